#pragma once
// SipHash-1-3 with both 64-bit keys zero: a keyed hash used here unkeyed, so
// that equal byte sequences give equal 64-bit digests in every run and on
// every machine (cache keys must not depend on the process). Words are read
// little-endian whatever the host's byte order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace core::geometry {

// The digest of the bytes.
std::uint64_t sip_hash_1_3(std::span<const std::byte> bytes);

// The same digest over bytes given in pieces: any split of a sequence gives
// the digest of the whole.
class SipHasher13 {
 public:
  void write(std::span<const std::byte> bytes);
  // The digest of everything written so far; more may be written after.
  std::uint64_t finish() const;

 private:
  std::array<std::uint64_t, 4> v_{0x736f6d6570736575ULL, 0x646f72616e646f6dULL, 0x6c7967656e657261ULL,
                                  0x7465646279746573ULL};
  std::array<std::byte, 8> tail_{};
  std::size_t tail_size_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace core::geometry

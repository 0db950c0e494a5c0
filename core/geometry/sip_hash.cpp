/*
 * Hashes a byte stream in 8-byte words: a word is mixed into the state as soon as it is complete,
 * and up to seven leftover bytes wait in the tail for the next write. Finishing works on a copy of
 * the state, so writing can go on afterwards.
 */
#include "core/geometry/sip_hash.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace core::geometry {

namespace {

using State = std::array<std::uint64_t, 4>;

void sip_round(State& v) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

// n must be at most 8; bytes not supplied stay zero at the top of the word.
std::uint64_t load_le(const std::byte* p, std::size_t n) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t(std::to_integer<std::uint8_t>(p[i])) << (8 * i);
  return word;
}

// A whole little-endian word; one load where the host is little-endian.
std::uint64_t load_word(const std::byte* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word;
    // memcpy because p may have any alignment.
    std::memcpy(&word, p, sizeof word);
    return word;
  } else {
    return load_le(p, 8);
  }
}

void compress(State& v, std::uint64_t m) {
  v[3] ^= m;
  sip_round(v);  // one compression round
  v[0] ^= m;
}

}  // namespace

void SipHasher13::write(std::span<const std::byte> bytes) {
  length_ += bytes.size();
  const std::byte* p = bytes.data();
  std::size_t left = bytes.size();
  // An empty span may hold a null pointer, which must not reach memcpy.
  if (left == 0) return;
  // With 3 bytes waiting, a write of 10 uses 5 to complete the word and leaves 5 in the tail.
  if (tail_size_ > 0) {
    const std::size_t take = std::min(8 - tail_size_, left);
    std::memcpy(tail_.data() + tail_size_, p, take);
    tail_size_ += take;
    p += take;
    left -= take;
    if (tail_size_ < 8) return;
    compress(v_, load_word(tail_.data()));
    tail_size_ = 0;
  }
  for (; left >= 8; p += 8, left -= 8) compress(v_, load_word(p));
  if (left > 0) std::memcpy(tail_.data(), p, left);
  tail_size_ = left;
}

std::uint64_t SipHasher13::finish() const {
  State v = v_;
  // The tail fills at most the low 56 bits, so the length's low byte has the top to itself.
  const std::uint64_t last = load_le(tail_.data(), tail_size_) | ((length_ & 0xffU) << 56);
  compress(v, last);
  v[2] ^= 0xff;
  for (int r = 0; r < 3; ++r) sip_round(v);  // three finalisation rounds
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

std::uint64_t sip_hash_1_3(std::span<const std::byte> bytes) {
  SipHasher13 hasher;
  hasher.write(bytes);
  return hasher.finish();
}

}  // namespace core::geometry

#pragma once
// A small 64-bit hasher for cache keys: FNV-1a over the bytes written, with a
// final mixing step so that nearby inputs spread over the whole range. Equal
// byte sequences always give equal keys, in every run.

#include <cstddef>
#include <cstdint>

namespace core::geometry {

class StableHasher64 {
 public:
  void write(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      state_ ^= p[i];
      state_ *= 0x100000001b3ULL;
    }
  }

  std::uint64_t finish() const {
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_ = 0xcbf29ce484222325ULL;
};

}  // namespace core::geometry

#pragma once
// A quick 64-bit fingerprint taken a machine word at a time, for keys that
// are checked every frame over every shape and must cost far less than
// what they spare. Not for anything stored: the mixing may change.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace app {

struct WordHasher {
  std::uint64_t state = 0x6a09e667f3bcc909ULL;

  void add(std::uint64_t word) {
    state ^= word + 0x9e3779b97f4a7c15ULL + (state << 6) + (state >> 2);
    state *= 0xff51afd7ed558ccdULL;
  }
  // The length, then the bytes eight at a time.
  void add_bytes(std::string_view bytes) {
    add(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + at, std::min<std::size_t>(8, bytes.size() - at));
      add(word);
    }
  }
};

}  // namespace app

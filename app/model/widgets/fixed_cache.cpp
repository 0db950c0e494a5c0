#include "app/model/widgets/fixed_cache.hpp"

#include <bit>
#include <cmath>

namespace app::widgets::fixed_cache {
namespace {

// FNV-1a over the contributed bytes, then a finaliser so that the low ten
// bits (the slot) depend on every input bit.
constexpr std::uint64_t kOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kPrime = 0x100000001b3ULL;

void add_byte(std::uint64_t& h, std::uint8_t byte) {
  h ^= byte;
  h *= kPrime;
}

void add_float(std::uint64_t& h, float value) {
  if (value == 0.0f) {
    add_byte(h, 0);
  } else if (std::isnan(value)) {
    add_byte(h, 1);
  } else {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) add_byte(h, static_cast<std::uint8_t>(bits >> shift));
  }
}

std::uint64_t finalise(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

std::uint64_t hash_four_floats(float a, float b, float c, float d) {
  std::uint64_t h = kOffset;
  add_float(h, a);
  add_float(h, b);
  add_float(h, c);
  add_float(h, d);
  return finalise(h);
}

}  // namespace app::widgets::fixed_cache

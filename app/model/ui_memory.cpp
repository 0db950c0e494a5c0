#include "app/model/ui_memory.hpp"

namespace app::ui_memory {
namespace {

// FNV-1a over the bytes, then a final avalanche so that nearby texts and
// indices spread over the whole 64 bits.
std::uint64_t hash_text(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

std::uint64_t combine(std::uint64_t a, std::uint64_t b) { return mix(mix(a) ^ (b + 0x632be59bd9b4e019ull)); }

// Distinct seeds keep the three ways of forming an id apart: ("a", 0) is not
// the id of "a", and a child of "a" named "b" is not ("b", id of "a").
constexpr std::uint64_t kIndexSeed = 0x1d8e4e27c47d124full;
constexpr std::uint64_t kChildSeed = 0x2545f4914f6cdd1dull;

}  // namespace

Id::Id(std::string_view text) : value_(mix(hash_text(text))) {}

Id::Id(std::string_view text, std::uint64_t index)
    : value_(combine(combine(kIndexSeed, hash_text(text)), index)) {}

Id Id::with(std::string_view text) const { return Id(combine(combine(kChildSeed, value_), hash_text(text))); }

void UiMemory::remove(Id id) {
  std::lock_guard lock(mutex_);
  values_.erase(id.value());
}

bool UiMemory::contains(Id id) const {
  std::lock_guard lock(mutex_);
  return values_.contains(id.value());
}

}  // namespace app::ui_memory

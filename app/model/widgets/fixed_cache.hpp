#pragma once
// A cache of 1024 directly mapped slots: a key goes to the slot its hash
// picks, and storing a key overwrites whatever that slot held. It never
// allocates after creation, and a lookup or a store is one hash and one slot.
//
// Keys of four 32-bit floats (colours) hash through `hash_four_floats`: 0.0
// and -0.0 hash alike, as do all not-a-number values, so every key that
// compares equal lands in the same slot.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace app::widgets::fixed_cache {

inline constexpr std::size_t kSlots = 1024;

// A fixed-seed 64-bit hash of four floats in order. Each float adds the
// byte 0 when it is zero (either sign), the byte 1 when it is not a number,
// and its 32-bit pattern otherwise.
std::uint64_t hash_four_floats(float a, float b, float c, float d);

// Key needs `operator==` and a free `fixed_cache_hash(const Key&)` found by
// argument-dependent lookup.
template <class Key, class Value>
class FixedCache {
 public:
  static std::size_t slot_of(const Key& key) { return static_cast<std::size_t>(fixed_cache_hash(key) % kSlots); }

  // The value stored for `key`, when its slot holds exactly this key.
  std::optional<Value> get(const Key& key) const {
    const Slot& slot = slots_[slot_of(key)];
    if (slot.used && slot.key == key) return slot.value;
    return std::nullopt;
  }

  void set(const Key& key, const Value& value) { slots_[slot_of(key)] = Slot{true, key, value}; }

 private:
  struct Slot {
    bool used = false;
    Key key{};
    Value value{};
  };
  std::array<Slot, kSlots> slots_{};
};

}  // namespace app::widgets::fixed_cache

/*
 * Exercises the cache through a key of four floats: keys that compare equal must share a hash, a
 * lookup must answer only for the exact key stored, and two keys of one slot must evict each
 * other.
 */
#include "app/model/widgets/fixed_cache.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace app::widgets::fixed_cache {

struct Key4 {
  float a = 0, b = 0, c = 0, d = 0;
  bool operator==(const Key4&) const = default;
};
// FixedCache calls this unqualified, so it has to stay in the namespace of Key4 for
// argument-dependent lookup to find it.
std::uint64_t fixed_cache_hash(const Key4& k) { return hash_four_floats(k.a, k.b, k.c, k.d); }

namespace fixed_cache_tests {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(FixedCache, EqualKeysHashAlike) {
  EXPECT_EQ(hash_four_floats(0.0f, 1.0f, -0.0f, 1.0f), hash_four_floats(-0.0f, 1.0f, 0.0f, 1.0f));
  // The two values differ in bit pattern, yet each adds the single byte 1.
  EXPECT_EQ(hash_four_floats(kNaN, 0, 0, 1), hash_four_floats(-std::numeric_limits<float>::signaling_NaN(), 0, 0, 1));
  // Order matters.
  EXPECT_NE(hash_four_floats(1, 0, 0, 1), hash_four_floats(0, 1, 0, 1));
}

TEST(FixedCache, LookupAnswersOnlyForTheStoredKey) {
  FixedCache<Key4, int> cache;
  EXPECT_FALSE(cache.get({0, 0, 0, 1}));  // an empty slot, even for the zero key
  cache.set({0.0f, 0.5f, 0, 1}, 7);
  EXPECT_EQ(cache.get({-0.0f, 0.5f, 0, 1}), 7);  // -0.0 equals 0.0
  EXPECT_FALSE(cache.get({0.0f, 0.25f, 0, 1}));

  cache.set({kNaN, 0, 0, 1}, 9);
  EXPECT_FALSE(cache.get({kNaN, 0, 0, 1}));  // not-a-number never matches
}

TEST(FixedCache, AKeyInAnOccupiedSlotReplacesIt) {
  FixedCache<Key4, int> cache;
  const Key4 first{0.5f, 0, 0, 1};
  Key4 second = first;
  // Only b varies, giving up to 99999 candidates for one of 1024 slots; the assertion after the
  // loop catches a search that found none.
  for (int i = 1; i < 100000; ++i) {
    second.b = float(i);
    if (FixedCache<Key4, int>::slot_of(second) == FixedCache<Key4, int>::slot_of(first)) break;
  }
  ASSERT_EQ((FixedCache<Key4, int>::slot_of(second)), (FixedCache<Key4, int>::slot_of(first)));
  cache.set(first, 1);
  cache.set(second, 2);
  EXPECT_EQ(cache.get(second), 2);
  EXPECT_FALSE(cache.get(first));
}

}  // namespace fixed_cache_tests
}  // namespace app::widgets::fixed_cache

/*
 * Fills a small LruMap, does one operation and checks which keys remain and in what order. Most
 * tests start from the same full map, where the next new key must push one out.
 */
#include "app/model/generation_service/lru_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lru_map_tests {

using app::generation_service::LruMap;

// A full map of capacity 48 holding the keys 1..48, 1 the oldest.
LruMap<int> full_map() {
  // Values are ten times their key, so a replaced value such as 11 under key 1 stands out from the
  // original 10.
  LruMap<int> map(48);
  for (std::uint64_t k = 1; k <= 48; ++k) map.insert(k, static_cast<int>(k) * 10);
  return map;
}

TEST(LruMap, ANewKeyEvictsExactlyTheLeastRecentlyUsed) {
  LruMap<int> map = full_map();
  map.insert(49, 490);
  EXPECT_EQ(map.size(), 48u);
  EXPECT_FALSE(map.contains(1));
  // Checking with contains does not refresh a key, unlike get.
  for (std::uint64_t k = 2; k <= 49; ++k) EXPECT_TRUE(map.contains(k)) << k;
}

TEST(LruMap, AKeyReadJustBeforeStays) {
  LruMap<int> map = full_map();
  // The read moves 1 to the back, which leaves 2 as the oldest.
  ASSERT_NE(map.get(1), nullptr);
  map.insert(49, 490);
  EXPECT_TRUE(map.contains(1));
  EXPECT_FALSE(map.contains(2));
  EXPECT_EQ(*map.get(1), 10);
}

TEST(LruMap, ReinsertingAPresentKeyWhenFullReplacesAndEvictsNothing) {
  LruMap<int> map = full_map();
  map.insert(1, 11);
  EXPECT_EQ(map.size(), 48u);
  for (std::uint64_t k = 1; k <= 48; ++k) EXPECT_TRUE(map.contains(k)) << k;
  EXPECT_EQ(*map.get(1), 11);
  // Refreshed: the next new key takes 2, not 1.
  map.insert(49, 490);
  EXPECT_TRUE(map.contains(1));
  EXPECT_FALSE(map.contains(2));
}

TEST(LruMap, AMissLeavesTheOrderUnchanged) {
  LruMap<int> map = full_map();
  const std::vector<std::uint64_t> before = map.keys_by_age();
  EXPECT_EQ(map.get(1000), nullptr);
  EXPECT_EQ(map.keys_by_age(), before);
}

TEST(LruMap, RemovingAndClearingKeepTheOrderInStepWithTheMap) {
  LruMap<int> map(3);
  map.insert(1, 1);
  map.insert(2, 2);
  map.insert(3, 3);
  // Two of three places are now taken, so key 4 fits without pushing out 1.
  map.remove(2);
  EXPECT_EQ(map.keys_by_age(), (std::vector<std::uint64_t>{1, 3}));
  // The room made by the removal takes a new key without eviction.
  map.insert(4, 4);
  EXPECT_TRUE(map.contains(1));
  map.clear();
  EXPECT_EQ(map.size(), 0u);
  EXPECT_TRUE(map.keys_by_age().empty());
  EXPECT_EQ(map.capacity(), 3u);
}

}  // namespace lru_map_tests

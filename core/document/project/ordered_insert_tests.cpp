#include "core/document/project/ordered_insert.hpp"

#include <gtest/gtest.h>
#include <tsl/ordered_map.h>

#include <algorithm>
#include <string>
#include <vector>

namespace core::project_store {
namespace ordered_insert_tests {

using Map = tsl::ordered_map<std::string, int>;

Map numbered(int count) {
  Map map;
  for (int i = 0; i < count; ++i) map.insert({"t" + std::to_string(i), i});
  return map;
}

TEST(InsertInOrder, EveryEntryStaysFindableAndInItsPlaceForEverySizeAndPosition) {
  // Three entries with an insertion at 1 is where the map's own shifting
  // insertion loses the last two keys; every size and place is tried.
  for (int count = 0; count <= 12; ++count) {
    for (int position = 0; position <= count + 1; ++position) {
      SCOPED_TRACE("count " + std::to_string(count) + ", position " + std::to_string(position));
      Map map = numbered(count);
      insert_in_order(map, static_cast<std::size_t>(position), {"new", -1});

      std::vector<std::string> expected;
      for (int i = 0; i < count; ++i) expected.push_back("t" + std::to_string(i));
      expected.insert(expected.begin() + std::min(position, count), "new");
      std::vector<std::string> order;
      for (const auto& [key, value] : map) order.push_back(key);
      EXPECT_EQ(order, expected);
      for (const std::string& key : expected) {
        const auto it = map.find(key);
        ASSERT_NE(it, map.end()) << key;
        EXPECT_EQ(it->second, key == "new" ? -1 : std::stoi(key.substr(1)));
      }
    }
  }
}

}  // namespace ordered_insert_tests
}  // namespace core::project_store

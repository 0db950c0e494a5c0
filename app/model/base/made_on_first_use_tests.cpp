/*
 * Counts calls of the maker to check that nothing is made before the first `get` and that a second
 * `get` makes nothing more.
 */
#include "app/model/base/made_on_first_use.hpp"

#include <gtest/gtest.h>

namespace app {
namespace made_on_first_use_tests {

TEST(MadeOnFirstUse, MadeOnTheFirstAskAndKeptAfter) {
  int makes = 0;
  MadeOnFirstUse<int> thing([&] {
    ++makes;
    return std::make_unique<int>(7);
  });
  EXPECT_EQ(makes, 0);
  int* first = thing.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, 7);
  EXPECT_EQ(thing.get(), first);
  EXPECT_EQ(makes, 1);
}

TEST(MadeOnFirstUse, AFailureIsNotTriedAgain) {
  int makes = 0;
  MadeOnFirstUse<int> thing([&] {
    ++makes;
    return std::unique_ptr<int>();
  });
  EXPECT_EQ(thing.get(), nullptr);
  // The maker was cleared by the first call, so this returns the kept null.
  EXPECT_EQ(thing.get(), nullptr);
  EXPECT_EQ(makes, 1);
}

}  // namespace made_on_first_use_tests
}  // namespace app

/*
 * Checks that an extension is lowered without its point, and that a bare name gives an empty
 * string.
 */
#include "app/model/importers/artwork_import.hpp"

#include <gtest/gtest.h>

namespace app::importers {
namespace artwork_import_tests {

TEST(DispatchFileImport, ExtensionsAreComparedInLowerCase) {
  EXPECT_EQ(lower_extension("/a/B.DxF"), "dxf");
  EXPECT_EQ(lower_extension("/a/b"), "");
}

}  // namespace artwork_import_tests
}  // namespace app::importers

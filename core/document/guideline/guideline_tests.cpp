/*
 * Reads guidelines from JSON text and values, checking the defaulted lock flag, the exact error
 * messages and equality field by field.
 */
#include "core/document/guideline/guideline.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core_types/json/record.hpp"

namespace core::project_store {
namespace guideline_tests {

namespace json = core_types::json;

// For well-formed text only, since `value()` is taken without a check.
json::Value doc(std::string_view text) { return json::parse_document(text).value(); }

TEST(GuidelineRecord, ReadingAndEquality) {
  auto g = json::from_text<Guideline>(R"({"name": "g", "start_x": 1, "start_y": 2, "end_x": 3, "end_y": 4})");
  ASSERT_TRUE(g.ok()) << g.message();
  EXPECT_EQ(g.value(), (Guideline{"g", 1, 2, 3, 4, false}));
  EXPECT_EQ(json::from_value<Guideline>(doc(R"({"start_x": 1, "start_y": 2, "end_x": 3, "end_y": 4})")).message(),
            "missing field `name`");
  // An array is read by position, and the expected length counts the optional `locked` too.
  EXPECT_EQ(json::from_value<Guideline>(doc(R"(["g", 1, 2, 3])")).message(),
            "invalid length 4, expected struct Guideline with 6 elements");

  Guideline other = g.value();
  other.name = "h";
  EXPECT_NE(other, g.value());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Guideline odd{"n", nan, nan, nan, nan, false};
  // NaN never equals itself, so a guideline with such coordinates differs even from itself.
  EXPECT_NE(odd, odd);
}

}  // namespace guideline_tests
}  // namespace core::project_store

/*
 * Checks that the four corner treatments have the same text in the plain conversions and in JSON,
 * and that unknown names are refused by both.
 */
#include "core/shapes/kinds/fillet.hpp"

#include <gtest/gtest.h>

#include "core_types/json/record.hpp"

namespace core::gcode::fillet {
namespace fillet_tests {

namespace json = core_types::json;

TEST(FilletType, TextFormRoundTrips) {
  for (FilletType type : kAllFilletTypes) {
    // The optional result compares equal only when it holds this type, so a failed lookup fails
    // here too.
    EXPECT_EQ(fillet_type_from_str(to_str(type)), type);
    auto v = json::to_value(type);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value().as_string(), to_str(type));
  }
  EXPECT_EQ(to_str(FilletType::TBoneEntry), "TBoneEntry");
  EXPECT_FALSE(fillet_type_from_str("dogbone").has_value());
  EXPECT_FALSE(fillet_type_from_str("").has_value());
}

TEST(FilletType, StoredForm) {
  // DogBone as a one-key object over null reads the same as a bare string.
  auto four = json::from_text<std::array<FilletType, 4>>(R"(["Regular", {"DogBone": null}, "TBoneEntry", "TBoneExit"])");
  ASSERT_TRUE(four.ok()) << four.message();
  EXPECT_EQ(four.value(),
            (std::array{FilletType::Regular, FilletType::DogBone, FilletType::TBoneEntry, FilletType::TBoneExit}));

  auto unknown = json::from_text<FilletType>(R"("Chamfer")");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.message().rfind(
                "unknown variant `Chamfer`, expected one of `Regular`, `DogBone`, `TBoneEntry`, `TBoneExit`", 0),
            0u)
      << unknown.message();
}

}  // namespace fillet_tests
}  // namespace core::gcode::fillet

/*
 * Checks the two-column number row by laying it out in a headless UI and reading back the places
 * it reports. The geometry tests build a fresh UI for a single frame through row_in. The typing
 * test keeps one UI over several frames, because it needs the field's place from the first frame
 * before it can click there and type.
 */
#include "app/ui/drawing_ops/shape_sections.hpp"

#include <gtest/gtest.h>

#include <string>

#include <imgui.h>

#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {
namespace shape_sections_tests {

using widgets::HeadlessUi;
using widgets::Region;

PairedRowPlaces row_in(float width, const char* left_label, const char* right_label) {
  HeadlessUi ui(true);
  std::string left = "1";
  std::string right = "2";
  PairedRowPlaces places;
  ui.frame([&](Region& region) {
    region.set_max_width(width);
    paired_field_row(region, "Size", left_label, right_label, left, right, DecimalField::unsigned_number, "mm",
                     &places);
  });
  return places;
}

TEST(PairedFieldRow, FieldWidthsFollowTheSidebar) {
  // A column is (300 - 8) / 2 = 146 wide here, more than the 118 a field may take, so the field
  // stops at 118.
  const PairedRowPlaces wide = row_in(300.0f, "Width ({}):", "Height ({}):");
  EXPECT_FLOAT_EQ(wide.left_field.width(), 118.0f);
  EXPECT_FLOAT_EQ(wide.right_field.width(), 118.0f);
  // The right column starts one column and the gap after the left one.
  EXPECT_FLOAT_EQ(wide.right_field.min.x - wide.left_field.min.x, 146.0f + 8.0f);

  // Here (200 - 8) / 2 = 96 is below 118, so the field fills its column.
  const PairedRowPlaces narrow = row_in(200.0f, "X ({}):", "Y ({}):");
  EXPECT_FLOAT_EQ(narrow.left_field.width(), 96.0f);

  // With (10 - 8) / 2 = 1 left per column, the fields still keep a width of 1.
  const PairedRowPlaces tiny = row_in(10.0f, "X:", "Y:");
  EXPECT_FLOAT_EQ(tiny.left_field.width(), 1.0f);
  EXPECT_FLOAT_EQ(tiny.right_field.width(), 1.0f);
}

TEST(PairedFieldRow, LabelsOfDifferentLengthsKeepTheFieldsLevel) {
  const PairedRowPlaces places =
      row_in(200.0f, "X:", "A label long enough to wrap over several lines in its column ({}):");
  EXPECT_FLOAT_EQ(places.left_field.min.y, places.right_field.min.y);
}

TEST(PairedFieldRow, TypedTextIsFilteredByTheFieldKind) {
  struct Case {
    DecimalField kind;
    const char* typed;
    const char* kept;
  };
  // Digits past the third decimal are cut, not rounded: 12.34567 gives 12.345. A minus survives in
  // front of a signed number and nowhere else.
  for (const Case& c : {Case{DecimalField::signed_number, "-1-2.34567", "-12.345"},
                        Case{DecimalField::unsigned_number, "-1-2.34567", "12.345"},
                        Case{DecimalField::unsigned_number, "4a.5", "4.5"}}) {
    HeadlessUi ui(true);
    std::string left;
    std::string right = "7";
    PairedRowPlaces places;
    bool changed = false;
    auto body = [&](Region& region) {
      region.set_max_width(300.0f);
      // The row stands before the || so that it is laid out in each frame, while an edit seen in
      // an earlier frame stays recorded.
      changed = paired_field_row(region, "", "X:", "Y:", left, right, c.kind, "mm", &places) || changed;
    };
    ui.frame(body);
    ui.click(places.left_field.center(), body);
    for (const char ch : std::string(c.typed)) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(ch));
    ui.frame(body);
    ui.frame(body);
    EXPECT_EQ(left, c.kept) << c.typed;
    EXPECT_EQ(right, "7");
    EXPECT_TRUE(changed);
  }
}

}  // namespace shape_sections_tests
}  // namespace app::drawing_ops

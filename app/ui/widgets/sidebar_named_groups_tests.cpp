/*
 * Draws the named sidebar cards in a headless UI and checks the scrolling list's height, the order
 * of the texts and the recessed box's fill.
 */
#include "app/ui/widgets/sidebar_named_groups.hpp"

#include <gtest/gtest.h>

#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace sidebar_named_groups_tests {

using Kind = Shape::Kind;

TEST(CurrentPointsGroup, GrowsWithItsPointsThenScrollsPast150) {
  // With rows of 12 and gaps of 8, 2 points need only 32 but the area is expected to be 64, its
  // least height. 5 points need 60 + 32 = 92 and get just that, and 40 would need 792 and stop at
  // 150.
  const struct {
    int points;
    float height;
  } cases[] = {{2, 64.0f}, {5, 5 * 12.0f + 4 * 8.0f}, {40, 150.0f}};
  for (const auto& c : cases) {
    HeadlessUi ui;
    ui_memory::UiMemory memory;
    Rect area;
    // The height is checked after a second frame with the same memory, so anything the first frame
    // stored there is in effect. Each case starts with new memory.
    for (int frame = 0; frame < 2; ++frame) {
      ui.frame([&](Region& r) {
        area = current_points_group(r, memory, [&](Region& list) {
          for (int i = 0; i < c.points; ++i) list.allocate_space({100, 12});
        });
      });
    }
    EXPECT_EQ(area.height(), c.height) << c.points;
  }
}

TEST(NamedGroups, HeadingsAndContents) {
  HeadlessUi ui;
  ui.frame([&](Region& r) { merged_vectors_group(r); });
  EXPECT_EQ(ui.painter().texts().front(), "Merged vectors");
  EXPECT_EQ(ui.painter().texts().back(), "Move and resize with the transform tool.");

  bool ran = false;
  ui.frame([&](Region& r) { mirror_direction_group(r, [&](Region&) { ran = true; }); });
  EXPECT_TRUE(ran);
  // The card's fill, then the recessed box's.
  const auto fills = ui.painter().of_kind(Kind::rect_filled);
  // Stops the test before fills[1] is read from too short a list.
  ASSERT_GE(fills.size(), 2u);
  EXPECT_EQ(fills[1].color, Color32::hex(0x2A2A30));
  EXPECT_EQ(fills[1].rounding, Rounding::same(4));

  bool snap = false;
  ui.frame([&](Region& r) { measure_options_group(r, snap); });
  EXPECT_EQ(ui.painter().texts().front(), "Options");
  EXPECT_EQ(ui.painter().texts().back(), "Snap to points");
}

}  // namespace sidebar_named_groups_tests
}  // namespace app::widgets

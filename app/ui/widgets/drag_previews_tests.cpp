#include "app/ui/widgets/drag_previews.hpp"

#include <gtest/gtest.h>

#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace drag_previews_tests {

using Kind = Shape::Kind;

TEST(DragPreview, FrameInBothThemes) {
  for (bool light : {false, true}) {
    HeadlessUi ui(light);
    ui.frame([&](Region& r) { sidebar_simple_list_row_drag_preview(r, "Sheet 2"); });
    // The shadow's translucent layers come first, then the frame's fill.
    const Shape fill = ui.painter().of_kind(Kind::rect_filled).back();
    EXPECT_EQ(fill.color, light ? Color32::hex(0xE8EAED) : Color32::hex(0x2D2D34)) << light;
    EXPECT_EQ(fill.rounding, Rounding::same(6));
    EXPECT_EQ(ui.painter().of_kind(Kind::rect_stroke).at(0).color,
              light ? Color32::hex(0xDCDFE6) : Color32::hex(0x3C3C44));
    // Contents 7 + 1 in from the left edge, 4 + 1 from the top.
    const Shape text = ui.painter().of_kind(Kind::text).at(0);
    EXPECT_EQ(text.text, "Sheet 2");
    EXPECT_GT(text.rect.min.x, fill.rect.min.x + 8.0f);
    const Frame f = drag_preview_frame(theme::style_for_theme(light ? theme::Theme::Light : theme::Theme::Dark));
    EXPECT_EQ(f.inner_margin, Margin::symmetric(7, 4));
    EXPECT_EQ(f.shadow.color.a, light ? 30 : 80);
  }
}

TEST(DragHandleSlot, KeepsTheHandlesSpaceWhileDragged) {
  HeadlessUi ui;
  Vec2 dragged_size;
  Vec2 at_rest;
  ui.frame([&](Region& r) {
    r.horizontal([&](Region& row) {
      const float before = row.cursor().x;
      drag_handle_slot(row, true);
      dragged_size = {row.cursor().x - before - row.spacing().x, row.min_rect().height()};
    });
  });
  EXPECT_TRUE(ui.painter().shapes().empty());
  EXPECT_FLOAT_EQ(dragged_size.x, 14.0f);
  ui.frame([&](Region& r) {
    r.horizontal([&](Region& row) {
      const float before = row.cursor().x;
      drag_handle_slot(row, false);
      at_rest = {row.cursor().x - before - row.spacing().x, 0};
    });
  });
  EXPECT_FALSE(ui.painter().shapes().empty());
  EXPECT_FLOAT_EQ(at_rest.x, 14.0f);
}

}  // namespace drag_previews_tests
}  // namespace app::widgets

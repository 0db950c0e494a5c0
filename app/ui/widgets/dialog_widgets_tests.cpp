#include "app/ui/widgets/dialog_widgets.hpp"

#include <gtest/gtest.h>

#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace dialog_widgets_tests {

using Kind = Shape::Kind;

TEST(DialogHeader, TileTitleAndSpaceBelowInBothThemes) {
  for (bool light : {false, true}) {
    HeadlessUi ui(light);
    Rect icon_tile;
    Color32 icon_color;
    float next_top = 0.0f;
    ui.frame([&](Region& r) {
      dialog_header(r, "Material", "", [&](Painter&, const Rect& tile, Color32 accent) {
        icon_tile = tile;
        icon_color = accent;
      });
      next_top = r.cursor().y;
    });
    const Shape tile = ui.painter().of_kind(Kind::rect_filled).at(0);
    EXPECT_EQ(tile.rect.size(), (Vec2{40, 40}));
    EXPECT_EQ(tile.rounding, Rounding::same(8));
    EXPECT_EQ(tile.color, light ? Color32::hex(0x0095FF, 36) : Color32::hex(0x3B82F6, 36));
    EXPECT_EQ(icon_tile, tile.rect);
    EXPECT_EQ(icon_color, light ? Color32::hex(0x0095FF) : Color32::hex(0x3B82F6));
    // The empty subtitle is left out: the title alone, 16 points.
    const auto texts = ui.painter().of_kind(Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Material");
    EXPECT_EQ(texts[0].points, 16.0f);
    EXPECT_EQ(texts[0].color, light ? Color32::hex(0x1A1A1B) : Color32::hex(0xE6E6EB));
    // The row (40), its spacing (8), then 12.
    EXPECT_EQ(next_top, 60.0f);
  }
}

TEST(DialogHeader, SubtitleIsSmallAndWeak) {
  HeadlessUi ui;
  ui.frame([&](Region& r) { dialog_header(r, "Save toolpaths", "Choose the files", [](Painter&, const Rect&, Color32) {}); });
  const auto texts = ui.painter().of_kind(Kind::text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "Choose the files");
  EXPECT_EQ(texts[1].points, 11.0f);
  EXPECT_EQ(texts[1].color, theme::weak_text_color(true));
  // Title and subtitle start 12 right of the tile.
  EXPECT_EQ(texts[0].rect.min.x, 52.0f);
}

TEST(DialogFieldRow, LabelKeepsOneLineAndSitsCentredOnATallerField) {
  HeadlessUi ui;
  const std::string long_label = "Distance from the material's top to the safe height above it";
  std::pair<Response, int> result;
  Rect field;
  auto draw = [&](Region& r) {
    Region row = r.child_in({{0, 0}, {200, 200}}, Direction::left_to_right);
    result = dialog_field_row(row, long_label, [&](Region& cell) {
      field = cell.allocate_space({80, 40});
      return 7;
    });
    r.end_child(row);
  };
  ui.frame(draw);
  EXPECT_EQ(result.second, 7);
  const Shape text = ui.painter().of_kind(Kind::text).at(0);
  EXPECT_EQ(text.text, long_label);
  EXPECT_EQ(result.first.rect.width(), text_width(long_label, 13.0f));
  EXPECT_FLOAT_EQ(text.rect.center().y, field.center().y);
  EXPECT_EQ(text.color, theme::weak_text_color(true));

  ui.pointer_at(result.first.rect.center());
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(result.first.hovered);
  const std::uint32_t id = result.first.id;
  ui.frame(draw);
  EXPECT_EQ(result.first.id, id);  // the same label keeps its id
}

}  // namespace dialog_widgets_tests
}  // namespace app::widgets

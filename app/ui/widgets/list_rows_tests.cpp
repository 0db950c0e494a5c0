/*
 * Tests the pill row and the playback bar by drawing them in headless frames and reading the
 * response, the painted shapes and the returned values. Pointer input is set between frames and
 * takes effect in the next one drawn. Bar tests go through bar_frame, which fixes the bar's
 * position so that pointer positions translate into known fractions.
 */
#include "app/ui/widgets/list_rows.hpp"

#include <gtest/gtest.h>

#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace list_rows_tests {

using Kind = Shape::Kind;

TEST(PillListRow, AtLeastOneWideAndTheHoveredFill) {
  HeadlessUi ui(/*light=*/false);
  Response row;
  ui.frame([&](Region& r) { row = pill_list_row_at(r, "Layer 1", 0.5f); });
  // The requested width of 0.5 is raised to 1.
  EXPECT_EQ(row.rect.size(), (Vec2{1, 24}));

  ui.pointer_at({50, 12});
  // The second frame's result is the one checked, which gives hovering a frame to settle.
  for (int i = 0; i < 2; ++i) ui.frame([&](Region& r) { row = pill_list_row_at(r, "Layer 1", 200.0f); });
  EXPECT_TRUE(row.hovered);
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled).at(0).color, Color32::hex(0x2A2A30));
  EXPECT_EQ(ui.context().cursor_request(), CursorShape::pointing_hand);

  ui.pointer_away();
  ui.frame([&](Region& r) { row = pill_list_row_at(r, "Layer 1", 200.0f); });
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled).at(0).color, theme::pill_fill(true));
}

TEST(PillListRow, ALongLabelIsCutAndBecomesTheTooltip) {
  HeadlessUi ui;
  const std::string long_label(80, 'W');
  Response row;
  ui.pointer_at({20, 12});
  for (int i = 0; i < 2; ++i) ui.frame([&](Region& r) { row = pill_list_row_at(r, long_label, 120.0f); });
  const std::string shown = ui.painter().texts().at(0);
  EXPECT_NE(shown, long_label);
  // The ellipsis takes three bytes in UTF-8, hence the last three of the string.
  EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
  // The row's 120 less 8 on either side leaves 104 for the text.
  EXPECT_LE(text_width(shown, 13.0f), 104.0f);
  EXPECT_EQ(row.hover_text, long_label);

  ui.frame([&](Region& r) { row = pill_list_row_at(r, "Short", 120.0f); });
  EXPECT_EQ(ui.painter().texts().at(0), "Short");
  EXPECT_TRUE(row.hover_text.empty());
}

// The bar in a column from x = 100 to 500.
std::pair<bool, float> bar_frame(HeadlessUi& ui, float fraction, std::optional<float> estimate = std::nullopt) {
  std::pair<bool, float> out;
  ui.frame([&](Region& r) {
    Region column = r.child_in({{100, 0}, {500, 100}}, Direction::top_down);
    out = playback_progress_bar_labeled(column, estimate, fraction);
    r.end_child(column);
  });
  return out;
}

TEST(ProgressBar, ClicksSeekAndDragsClamp) {
  const struct {
    float x;
    float fraction;
  } clicks[] = {{100.0f, 0.0f}, {200.0f, 0.25f}, {499.0f, 399.0f / 400.0f}};
  for (const auto& c : clicks) {
    // A fresh ui for each position, so no press or hover carries over from the one before.
    HeadlessUi ui;
    ui.pointer_at({c.x, 9});
    bar_frame(ui, 0.5f);
    ui.pointer_down();
    bar_frame(ui, 0.5f);
    ui.pointer_up();
    // The click is reported in the frame after the release, and its position replaces the 0.5
    // passed in.
    const auto result = bar_frame(ui, 0.5f);
    EXPECT_TRUE(result.first) << c.x;
    EXPECT_FLOAT_EQ(result.second, c.fraction) << c.x;
  }

  // Pressed on the bar, then dragged past either end.
  HeadlessUi ui;
  ui.pointer_at({300, 9});
  bar_frame(ui, 0.5f);
  ui.pointer_down();
  bar_frame(ui, 0.5f);
  const struct {
    Vec2 at;
    float fraction;
  } drags[] = {{{350, 9}, 0.625f}, {{700, 300}, 1.0f}, {{20, 300}, 0.0f}, {{500, 9}, 1.0f}};
  // The button stays down throughout. At 350 the fraction is 250 / 400 = 0.625; 700 and 20 lie
  // past the ends and clamp to 1 and 0, even at y = 300, far below the bar.
  for (const auto& d : drags) {
    ui.pointer_at(d.at);
    EXPECT_EQ(bar_frame(ui, 0.5f), std::make_pair(true, d.fraction)) << d.at.x;
  }
  ui.pointer_up();
  bar_frame(ui, 0.5f);
  ui.pointer_away();
  // With the button up and the pointer gone, the bar hands back the fraction it was given.
  EXPECT_EQ(bar_frame(ui, 0.5f), std::make_pair(false, 0.5f));
}

TEST(ProgressBar, PaintedFractionAndLabel) {
  HeadlessUi ui;
  EXPECT_EQ(bar_frame(ui, 1.7f).second, 1.0f);
  auto fills = ui.painter().of_kind(Kind::rect_filled);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].color, Color32::hex(0x3E404C));
  EXPECT_EQ(fills[1].rect, fills[0].rect);  // drawn full
  EXPECT_EQ(fills[1].color, Color32::hex(0x1E3A8A));
  EXPECT_EQ(ui.painter().texts().at(0), "100%");

  bar_frame(ui, 0.0f);
  // At zero the filled part is left out and the track alone is painted.
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled).size(), 1u);

  bar_frame(ui, 0.25f, 3725.0f);
  fills = ui.painter().of_kind(Kind::rect_filled);
  EXPECT_FLOAT_EQ(fills.at(1).rect.width(), 100.0f);
  // 3725 seconds are 1 h 2 min 5 s, shown without the seconds. A quarter of that is 931.25 s,
  // shown as 15:31.
  EXPECT_EQ(ui.painter().texts().at(0), "25% \u00B7 15:31 of 1 h 02 min");
  EXPECT_EQ(ui.painter().of_kind(Kind::text).at(0).points, 11.0f);

  HeadlessUi light(/*light=*/true);
  bar_frame(light, 0.5f);
  fills = light.painter().of_kind(Kind::rect_filled);
  EXPECT_EQ(fills.at(0).color, Color32::hex(0xDCDFE6));
  EXPECT_EQ(fills.at(1).color, Color32::hex(0xE6F4FF));
}

}  // namespace list_rows_tests
}  // namespace app::widgets

/*
 * Runs the pill widgets in a headless UI and checks them from two sides: the layout or response
 * they return, and the shapes and tooltips the recorder holds after a frame. Interaction tests
 * draw a frame first to learn where the control lies, then move or press the pointer and draw
 * again. Expected sizes follow from the pill's margins and text allowances, so changing those
 * constants means changing the numbers here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/pill.hpp"

namespace app::widgets {
namespace pill_tests {

using Kind = Shape::Kind;
using theme::Color32;

// The numbers follow from the 180 requested: 180 − 8 − 8 = 164 inside, and 164 − 28 = 136 for the
// text. The vertical insets of 4 go around a content height of 24, which makes the whole pill 32
// high.
TEST(PillCombo, ContentInsetsAndWidthsInBothThemes) {
  for (bool light : {false, true}) {
    HeadlessUi ui(light);
    PillLayout p;
    ui.frame([&](Region& region) { p = show_pill_combobox(region, "ramp_mode_combo", "Linear", 180.0f, {}); });
    EXPECT_NEAR(p.content.min.x - p.pill.min.x, 8.0f, 1e-3f) << light;
    EXPECT_NEAR(p.pill.max.x - (p.content.min.x + p.inner_width), 8.0f, 1e-3f) << light;
    EXPECT_NEAR(p.content.min.y - p.pill.min.y, 4.0f, 1e-3f) << light;
    EXPECT_NEAR(p.pill.max.y - p.content.max.y, 4.0f, 1e-3f) << light;
    EXPECT_FLOAT_EQ(p.inner_width, 164.0f);
    EXPECT_FLOAT_EQ(p.text_width, 136.0f);
    const auto fills = ui.painter().of_kind(Kind::rect_filled);
    // Only the pill's frame is filled through the Painter; ImGui draws the combo itself, so a
    // second fill would mean a second background.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color, light ? Color32::hex(0xEEF1F7) : Color32::hex(0x3E404C));
    EXPECT_EQ(fills[0].rounding.nw, 8);
    // Dark: a 1-point stroke that cannot be seen; light: none.
    const auto strokes = ui.painter().of_kind(Kind::rect_stroke);
    if (light) {
      EXPECT_TRUE(strokes.empty());
    } else {
      ASSERT_EQ(strokes.size(), 1u);
      EXPECT_EQ(strokes[0].color.a, 0);
    }
  }
}

// Zero, negative and NaN requests all become 1 before layout. The margins cannot fit in that, so
// the inner width stops at its own floor of 1 and the pill ends up 1 + 16 = 17 wide.
TEST(PillCombo, DegenerateWidthsGiveOnePoint) {
  for (float w : {0.0f, -5.0f, std::nanf("")}) {
    EXPECT_FLOAT_EQ(pill_width(w), 1.0f);
    HeadlessUi ui;
    PillLayout p;
    ui.frame([&](Region& region) { p = show_pill_combobox(region, "units", "mm", w, {}); });
    EXPECT_FLOAT_EQ(p.inner_width, 1.0f);
    EXPECT_FLOAT_EQ(p.text_width, 8.0f);  // never below 8
    EXPECT_NEAR(p.pill.width(), 17.0f, 1e-3f);  // the margins still surround it
  }
}

// A request of 120 leaves 104 inside and 76 for the text, enough for the short name but not for
// the long one.
TEST(PillCombo, LongTextIsShortenedWithTheFullTextAsTooltip) {
  struct Case {
    std::string text;
    bool shortened;
  };
  for (const Case& c : {Case{"Linear", false}, Case{"A very long manufacturer name that cannot fit", true}}) {
    HeadlessUi ui;
    PillLayout p;
    auto body = [&](Region& region) { p = show_pill_combobox(region, "manufacturer", c.text, 120.0f, {}); };
    ui.frame(body);
    EXPECT_EQ(p.shortened, c.shortened);
    if (c.shortened) {
      EXPECT_TRUE(p.shown.ends_with("\u2026"));
    } else {
      EXPECT_EQ(p.shown, c.text);
    }
    // The first frame supplied the rectangle to aim at; the pointer is placed before the frames
    // that have to see it.
    ui.pointer_at(p.combo.rect.center());
    ui.frame(body);
    ui.frame(body);
    EXPECT_TRUE(p.combo.hovered);
    // Compares the whole list, so a tooltip for unshortened text, or one left over from an earlier
    // frame, fails the test.
    EXPECT_EQ(ui.context().tooltips(), c.shortened ? std::vector<std::string>{c.text} : std::vector<std::string>{});
  }
}

// The contents callback runs only while its popup is open, so the counters tell which one opened.
// Both pills live in one region and differ by id; sharing a name would make them share a popup.
TEST(PillCombo, TwoPillsOpenIndependently) {
  HeadlessUi ui;
  int a_shown = 0;
  int b_shown = 0;
  PillLayout a;
  PillLayout b;
  auto body = [&](Region& region) {
    a = show_pill_combobox(region, "add_tool_units_combo", "mm", 150.0f, [&] { ++a_shown; });
    b = show_pill_combobox(region, "add_tool_type_combo", "End mill", 150.0f, [&] { ++b_shown; });
  };
  ui.frame(body);
  ui.click(b.combo.rect.center(), body);
  // Moving the pointer off the pill before the next frame checks that the popup stays usable
  // without hover.
  ui.pointer_away();
  ui.frame(body);
  EXPECT_GT(b_shown, 0);
  EXPECT_EQ(a_shown, 0);
}

// Covers three label cases in turn: empty, a button too narrow for its text, and a long label cut
// to fit.
TEST(IconPill, SizeLabelAndGroupPlacement) {
  HeadlessUi ui;
  Response r;
  ui.frame([&](Region& region) { r = icon_pill_button(region, "", 100.0f); });
  EXPECT_FLOAT_EQ(r.rect.width(), 100.0f);
  EXPECT_FLOAT_EQ(r.rect.height(), 24.0f);
  EXPECT_TRUE(ui.painter().texts().empty());
  // The shank's outline spans the middle of the 14-point square that runs from centre − 10 to centre + 4.
  const auto shank = ui.painter().of_kind(Kind::rect_stroke);
  ASSERT_EQ(shank.size(), 2u);  // the button's outline, then the shank
  const float cx = r.rect.center().x;
  // With no text the group is still counted as 20 wide, so it starts 10 left of the centre and the
  // pictogram's middle falls 7 further right, at centre − 3.
  EXPECT_NEAR(shank[1].rect.center().x, cx - 10.0f + 7.0f, 1e-3f);

  for (float w : {0.0f, -3.0f}) {
    ui.frame([&](Region& region) { r = icon_pill_button(region, "End mill 6 mm", w); });
    EXPECT_FLOAT_EQ(r.rect.width(), 1.0f);
    // The width is raised to 1 and the label's room is floored at 1 as well, which leaves nothing
    // but the ellipsis.
    EXPECT_EQ(ui.painter().texts(), std::vector<std::string>{"\u2026"});
  }

  const std::string label = "Flat end mill, 6 mm, two flutes";
  ui.frame([&](Region& region) { r = icon_pill_button(region, label, 120.0f); });
  const auto texts = ui.painter().of_kind(Kind::text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].text.ends_with("\u2026"));
  EXPECT_LE(texts[0].rect.width(), 120.0f - 36.0f);
  // The group (pictogram, gap, text) is centred on the cut width.
  const float group_left = texts[0].rect.min.x - 20.0f;
  // Uses the measured width of the shortened text; centring by the full label would shift the
  // group left.
  EXPECT_NEAR((group_left + texts[0].rect.max.x) * 0.5f, r.rect.center().x, 1e-3f);
}

// The button's own outline is drawn only in the dark theme, so light mode records a single stroke.
// Pressing scales whichever fill the hover state chose, alpha included.
TEST(IconPill, ThemeOutlineAndPressedFill) {
  HeadlessUi light(true);
  light.frame([&](Region& region) { icon_pill_button(region, "Tool", 100.0f); });
  EXPECT_EQ(light.painter().of_kind(Kind::rect_filled)[0].color, Color32::hex(0xEEF1F7));
  EXPECT_EQ(light.painter().of_kind(Kind::rect_stroke).size(), 1u);  // the shank only

  HeadlessUi ui;
  auto body = [&](Region& region) { icon_pill_button(region, "Tool", 100.0f); };
  ui.frame(body);
  ui.pointer_at({50.0f, 12.0f});
  ui.frame(body);
  const Color32 hovered = theme::current_style().visuals.hovered.bg_fill;
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled)[0].color, hovered);
  // The button is held, not released, so the next frame sees the pressed state over the hovered
  // one.
  ui.pointer_down();
  ui.frame(body);
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled)[0].color, scale_color(hovered, 0.94f));
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled)[0].color.a, 240);  // 255 × 0.94 rounded half up
  EXPECT_EQ(ui.context().cursor_request(), CursorShape::pointing_hand);
}

}  // namespace pill_tests
}  // namespace app::widgets

/*
 * Pins down the layout rules: where regions place items, how margins and corner radii convert, the
 * order in which frames paint, and how items react to pointer and keyboard. Text fitting, colour
 * scaling and cursor requests are checked as well. Placement tests build a Region from a rectangle
 * and compare the rectangles it hands out. Tests that need input, fonts or painting run a body
 * through HeadlessUi frames, then read the last Response, the recorded shapes or the frame
 * context. Input set between two frames is seen by the next one, so the order of these calls is
 * part of each such test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <imgui.h>

#include "app/ui/widgets/cursor.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::widgets {
namespace layout_tests {

using Kind = Shape::Kind;

// The expected positions below use this style's item spacing of 8 and its interact height of 18.
theme::Style dark_style() { return theme::style_for_theme(theme::Theme::Dark); }

TEST(RegionPlacement, TopDownStacksWithSpacingAndReportsWhatItUsed) {
  Region r({{10, 20}, {110, 500}}, Direction::top_down, dark_style());
  const Rect a = r.allocate_space({30, 10});
  const Rect b = r.allocate_space({50, 5});
  EXPECT_EQ(a, (Rect{{10, 20}, {40, 30}}));
  EXPECT_EQ(b, (Rect{{10, 38}, {60, 43}}));  // 8 points of item spacing
  // The used rectangle covers both items and the gap between them, but not the spacing after the
  // last one.
  EXPECT_EQ(r.min_rect(), (Rect{{10, 20}, {60, 43}}));
  // Stacking downwards uses up height, not width, so the full 100 points stay available.
  EXPECT_FLOAT_EQ(r.available_width(), 100.0f);
}

TEST(RegionPlacement, RowsCentreItemsOnTheRowHeight) {
  Region r({{0, 0}, {200, 100}}, Direction::left_to_right, dark_style());
  r.set_row_height(24);
  const Rect a = r.allocate_space({20, 10});
  const Rect b = r.allocate_space({20, 24});
  // An item of height 10 in a row of 24 is moved down by (24 - 10) / 2 = 7. The second item fills
  // the row and needs no shift.
  EXPECT_FLOAT_EQ(a.min.y, 7.0f);
  EXPECT_FLOAT_EQ(b.min.x, 28.0f);
  // Both items and the spacing after each are gone from the width: 20 + 8 + 20 + 8 = 56.
  EXPECT_FLOAT_EQ(r.available_width(), 200.0f - 56.0f);
}

TEST(RegionPlacement, RightToLeftRunsFromTheRightEdge) {
  Region r({{0, 0}, {200, 100}}, Direction::right_to_left, dark_style());
  const Rect a = r.allocate_space({20, 10});
  const Rect b = r.allocate_space({30, 10});
  EXPECT_FLOAT_EQ(a.max.x, 200.0f);
  // The second item ends one spacing left of the first: 200 - 20 - 8 = 172. Taking off its 30 and
  // another 8 leaves the 134 below.
  EXPECT_FLOAT_EQ(b.max.x, 172.0f);
  EXPECT_FLOAT_EQ(r.available_width(), 134.0f);
}

TEST(RegionPlacement, WrappingStartsANewLineWhenTheWidthIsUsedUp) {
  Region r({{0, 0}, {100, 300}}, Direction::wrapping, dark_style());
  r.set_row_height(18);
  r.allocate_space({60, 18});
  const Rect second = r.allocate_space({60, 18});
  EXPECT_FLOAT_EQ(second.min.x, 0.0f);
  // After the first item 100 - 60 - 8 = 32 points remain, too few for 60. The new line starts one
  // row height and one spacing down, 18 + 8 = 26.
  EXPECT_FLOAT_EQ(second.min.y, 26.0f);
  // An item wider than the whole line still goes on a line of its own.
  Region w({{0, 0}, {50, 300}}, Direction::wrapping, dark_style());
  EXPECT_FLOAT_EQ(w.allocate_space({80, 10}).min.x, 0.0f);
}

TEST(RegionPlacement, ChildrenHandTheirUsedRectangleToTheParent) {
  Region r({{0, 0}, {300, 300}}, Direction::top_down, dark_style());
  r.horizontal([](Region& row) {
    row.allocate_space({40, 10});
    row.allocate_space({40, 10});
  });
  // The row was at least the interact height (18) high.
  EXPECT_FLOAT_EQ(r.cursor().y, 18.0f + 8.0f);
  // 40 + 8 + 40 = 88: the row's trailing spacing is not handed to the parent as used width.
  EXPECT_FLOAT_EQ(r.min_rect().max.x, 88.0f);
}

TEST(RegionSizes, MinimumAndMaximumWidths) {
  Region r({{0, 0}, {300, 300}}, Direction::top_down, dark_style());
  r.set_max_width(120);
  EXPECT_FLOAT_EQ(r.available_width(), 120.0f);
  r.set_min_width(50);
  r.set_min_height(24);
  // Minimum sizes enlarge the used rectangle even though nothing has been allocated yet.
  EXPECT_EQ(r.min_rect(), (Rect{{0, 0}, {50, 24}}));
  // Nonsense minimums change nothing.
  r.set_min_width(std::numeric_limits<float>::quiet_NaN());
  r.set_min_width(-5);
  EXPECT_EQ(r.min_rect(), (Rect{{0, 0}, {50, 24}}));
}

// Margins are kept within -128 to 127, and a result past either end stays at that end instead of
// wrapping: -128 - 1 remains -128, and 127 - (-1) remains 127. A base of 300 is already cut to
// 127. Conversion from float holds the same limits and turns NaN into 0.
TEST(FrameMargins, SaturateAsSignedBytes) {
  struct Case {
    int base;
    int minus;
    int expected;
  };
  for (const Case c : {Case{8, 1, 7}, Case{0, 1, -1}, Case{-128, 1, -128}, Case{127, -1, 127}, Case{300, 0, 127}}) {
    EXPECT_EQ(Margin::same(c.base).minus(c.minus).left, c.expected) << c.base << " - " << c.minus;
  }
  EXPECT_EQ(Margin::from_float(1.4f), 1);
  EXPECT_EQ(Margin::from_float(1e9f), 127);
  EXPECT_EQ(Margin::from_float(std::numeric_limits<float>::quiet_NaN()), 0);
}

// Radii are kept within 0 to 255 and lose their fraction, so 6.9 becomes 6 and is not rounded to
// 7. NaN becomes 0.
TEST(FrameRounding, RadiiTruncateToBytes) {
  struct Case {
    float radius;
    int expected;
  };
  for (const Case c : {Case{300.0f, 255}, Case{-1.0f, 0}, Case{6.9f, 6}, Case{std::nanf(""), 0}}) {
    EXPECT_EQ(Rounding::same(c.radius).nw, c.expected) << c.radius;
  }
}

TEST(FrameLayout, StrokeAddsToTheInnerMarginAndBackgroundGoesBehind) {
  HeadlessUi ui;
  Rect content;
  Rect frame_rect;
  ui.frame([&](Region& r) {
    Frame f;
    f.inner_margin = Margin::symmetric(7, 3);
    f.stroke = {1.0f, Color32::hex(0x383A44)};
    f.fill = Color32::hex(0x282931);
    f.rounding = Rounding::same(8);
    frame_rect = f.show(r, [&](Region& inner) {
      content = inner.allocate_space({100, 16});
      inner.painter().text(content.min, 13.0f, Color32::hex(0xFFFFFF), "x");
    });
  });
  // The content is inset by the margin plus the stroke width: 7 + 1 = 8 at the sides and 3 + 1 = 4
  // at the top.
  EXPECT_FLOAT_EQ(content.min.x - frame_rect.min.x, 8.0f);
  EXPECT_FLOAT_EQ(content.min.y - frame_rect.min.y, 4.0f);
  EXPECT_FLOAT_EQ(frame_rect.max.x - content.max.x, 8.0f);
  const auto& shapes = ui.painter().shapes();
  // The list is in paint order, so fill and stroke have to stand before the text or they would
  // cover it.
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].kind, Kind::rect_filled);
  EXPECT_EQ(shapes[0].rect, frame_rect);
  EXPECT_EQ(shapes[1].kind, Kind::rect_stroke);
  // A stroke is centred on its path. Moving the path in by half of the 1-point width puts its
  // outer side exactly on the frame's edge.
  EXPECT_EQ(shapes[1].rect, frame_rect.shrink(0.5f));  // inside the edge
  EXPECT_EQ(shapes[2].kind, Kind::text);
}

TEST(FrameLayout, NestedFramesPaintOuterBackgroundFirst) {
  HeadlessUi ui;
  ui.frame([&](Region& r) {
    Frame outer;
    outer.fill = Color32::hex(0x111111);
    Frame inner;
    inner.fill = Color32::hex(0x222222);
    outer.show(r, [&](Region& a) {
      inner.show(a, [&](Region& b) { b.painter().text(b.cursor(), 13.0f, Color32::hex(0x333333), "t"); });
    });
  });
  const auto& shapes = ui.painter().shapes();
  ASSERT_EQ(shapes.size(), 3u);
  // Outer fill, inner fill, text: with the two fills swapped, the outer one would hide the inner.
  EXPECT_EQ(shapes[0].color, Color32::hex(0x111111));
  EXPECT_EQ(shapes[1].color, Color32::hex(0x222222));
  EXPECT_EQ(shapes[2].kind, Kind::text);
}

TEST(FrameLayout, ShadowIsStackedTranslucentRectanglesBehindTheFill) {
  RecordingPainter p;
  Frame f;
  f.fill = Color32::hex(0xFFFFFF);
  f.shadow = {0, 4, 8, 0, Color32::hex(0x000000, 40)};
  f.paint(p, {{0, 0}, {10, 10}});
  const auto fills = p.of_kind(Kind::rect_filled);
  // At least two shadow rectangles plus the fill. The fill comes last and so lies on top of them.
  ASSERT_GT(fills.size(), 2u);
  EXPECT_EQ(fills.back().color, Color32::hex(0xFFFFFF));
  // Stops before the last entry, which is the fill. Overlapping translucent layers add up, so a
  // single one must be fainter than the shadow colour's alpha of 40.
  for (std::size_t i = 0; i + 1 < fills.size(); ++i) EXPECT_LT(fills[i].color.a, 40);
}

TEST(ResponseSensing, PointerClickHoverAndTooltip) {
  HeadlessUi ui;
  Response last;
  auto body = [&](Region& r) {
    // Moves the item down by 10, so it covers y from 10 to 30 and contains the click at (20, 20).
    r.add_space(10);
    last = r.allocate({50, 20}, Sense::click);
    r.show_hover_text(last, "Tip");
    r.request_cursor(last, CursorShape::pointing_hand);
  };
  ui.frame(body);
  EXPECT_FALSE(last.hovered);
  EXPECT_TRUE(ui.context().tooltips().empty());
  EXPECT_EQ(ui.context().cursor_request(), CursorShape::none);
  ui.click({20, 20}, body);
  EXPECT_TRUE(last.clicked);
  EXPECT_TRUE(last.hovered);
  EXPECT_EQ(ui.context().tooltips(), std::vector<std::string>{"Tip"});
  EXPECT_EQ(ui.context().cursor_request(), CursorShape::pointing_hand);
  // A click lasts for one frame; drawing again without new input must not report it a second time.
  ui.frame(body);
  EXPECT_FALSE(last.clicked);
}

TEST(ResponseSensing, PressedWhileHeldAndNoClickOutside) {
  HeadlessUi ui;
  Response last;
  auto body = [&](Region& r) { last = r.allocate({50, 20}, Sense::click); };
  ui.pointer_at({10, 10});
  ui.frame(body);
  ui.pointer_down();
  ui.frame(body);
  // While the button is held the item counts as pressed, but the click has to wait for the
  // release.
  EXPECT_TRUE(last.pressed);
  EXPECT_FALSE(last.clicked);
  ui.pointer_at({300, 300});  // released elsewhere
  ui.frame(body);
  ui.pointer_up();
  ui.frame(body);
  // The button came up away from the item, so the press ends without a click.
  EXPECT_FALSE(last.clicked);
}

TEST(ResponseSensing, DisabledRegionsOnlyHover) {
  HeadlessUi ui;
  Response last;
  auto body = [&](Region& r) {
    r.set_enabled(false);
    last = r.allocate({50, 20}, Sense::click);
  };
  ui.click({10, 10}, body);
  // Disabling takes away clicks but keeps hovering, so a disabled item can still react to the
  // pointer.
  EXPECT_TRUE(last.hovered);
  EXPECT_FALSE(last.clicked);
  EXPECT_FALSE(last.enabled);
}

TEST(ResponseSensing, KeyboardActivationOfAFocusedItemIsAClick) {
  HeadlessUi ui;
  Response last;
  // The explicit id is what lets the test focus the item. It is known after the first frame,
  // through last.id.
  auto body = [&](Region& r) { last = r.allocate({50, 20}, Sense::click, r.make_id("item")); };
  ui.frame(body);
  ui.focus(last.id);
  ui.frame(body);
  ui.press_activate_key();
  ui.frame(body);
  ui.release_activate_key();
  // The click may show up in the frame with the key down or in the one after its release. The
  // first result is saved before the next frame overwrites last.
  bool clicked = last.clicked;
  ui.frame(body);
  clicked = clicked || last.clicked;
  EXPECT_TRUE(clicked);
}

TEST(TextMeasure, SizesGrowWithPointsAndCharactersStayWhole) {
  // The ui variable is not used again, but it has to exist while text is measured, as measuring
  // needs ImGui and its fonts.
  HeadlessUi ui;
  const float w11 = text_width("Draw", 11.0f);
  const float w115 = text_width("Draw", 11.5f);
  const float w13 = text_width("Draw", 13.0f);
  EXPECT_GT(w115, w11);
  EXPECT_GT(w13, w115);
  // Counts are in characters, not bytes: each of these letters takes two bytes in UTF-8, so two
  // characters are four bytes. The ellipsis below is three bytes but counts as one.
  EXPECT_EQ(first_characters("äöü", 2), "äö");
  EXPECT_EQ(first_characters("ab", 5), "ab");
  EXPECT_EQ(character_count("a…b"), 3u);
}

TEST(ElideText, Cases) {
  HeadlessUi ui;
  const float hello = text_width("Hello world", 13.0f);
  const float ellipsis = text_width("\u2026", 13.0f);
  EXPECT_EQ(elide_text_to_width("Hello world", 0.0f), "");
  EXPECT_EQ(elide_text_to_width("Hello world", -3.0f), "");
  EXPECT_EQ(elide_text_to_width("Hello world", std::nanf("")), "");
  EXPECT_EQ(elide_text_to_width("", 100.0f), "");
  // A width equal to the text's own is enough, so nothing is cut.
  EXPECT_EQ(elide_text_to_width("Hello world", hello), "Hello world");
  // With too little room even for the ellipsis, the ellipsis is still returned. The result can
  // therefore be wider than the width asked for, though not when that width is zero, negative or
  // NaN.
  EXPECT_EQ(elide_text_to_width("Hello world", ellipsis * 0.5f), "\u2026");
  // Cut after "Hello ": the space stays.
  const float cut = text_width("Hello \u2026", 13.0f);
  EXPECT_EQ(elide_text_to_width("Hello world", cut), "Hello \u2026");
  // Multi-byte characters are never split.
  const std::string umlauts = "ÄÖÜÄÖÜÄÖÜ";
  const std::string cut3 = elide_text_to_width(umlauts, text_width("ÄÖÜ\u2026", 13.0f));
  EXPECT_EQ(cut3, "ÄÖÜ\u2026");
}

TEST(ColorScale, RoundsHalfUpAndCaps) {
  // 250 * 1.04 = 260 is capped at 255.
  EXPECT_EQ(scale_color(Color32{100, 250, 0, 255}, 1.04f), (Color32{104, 255, 0, 255}));
  // Alpha is scaled along with the colour: 255 * 0.94 = 239.7 rounds to 240, while 76 * 0.94 =
  // 71.44 rounds to 71.
  EXPECT_EQ(scale_color(Color32{62, 64, 76, 255}, 0.94f), (Color32{58, 60, 71, 240}));
}

}  // namespace layout_tests
}  // namespace app::widgets

namespace app::widgets {
namespace layout_tests {

TEST(CursorRequest, TheLastRequestOfTheFrameGoesToImGuiOrToTheGrabCursor) {
  HeadlessUi ui;
  // Two requests made in one frame and what must remain of them. The grab and crosshair shapes
  // leave ImGui's own cursor at the arrow and are reported by separate flags.
  struct Case {
    CursorShape first;
    CursorShape last;
    int imgui_cursor;
    bool grab;
    bool crosshair = false;
  };
  // All cases share one ui, so the flags also have to clear again: the text case follows a grab
  // and expects none.
  for (const Case c : {Case{CursorShape::grab, CursorShape::pointing_hand, ImGuiMouseCursor_Hand, false},
                       Case{CursorShape::pointing_hand, CursorShape::grab, ImGuiMouseCursor_Arrow, true},
                       Case{CursorShape::none, CursorShape::text, ImGuiMouseCursor_TextInput, false},
                       Case{CursorShape::grab, CursorShape::resize_vertical, ImGuiMouseCursor_ResizeNS, false},
                       Case{CursorShape::grab, CursorShape::crosshair, ImGuiMouseCursor_Arrow, false, true}}) {
    // A value that is no ImGui cursor; even the hidden cursor is -1.
    int seen = -2;
    ui.frame([&](Region&) {
      begin_widget_frame();
      frame_context().request_cursor(c.first);
      frame_context().request_cursor(c.last);
      end_widget_frame();
      // Read after end_widget_frame and while the ImGui frame is still open.
      seen = ImGui::GetMouseCursor();
    });
    EXPECT_EQ(seen, c.imgui_cursor);
    EXPECT_EQ(grab_cursor_requested(), c.grab);
    EXPECT_EQ(crosshair_cursor_requested(), c.crosshair);
  }
  // The grab image has an opaque hot spot inside the hand.
  const std::vector<std::uint8_t> pixels = grab_cursor_pixels();
  ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
  // Four bytes per pixel with alpha last: row 8, column 8 starts at byte 544, and its alpha is
  // byte 547.
  EXPECT_EQ(pixels[(8 * 16 + 8) * 4 + 3], 255);
}

}  // namespace layout_tests
}  // namespace app::widgets

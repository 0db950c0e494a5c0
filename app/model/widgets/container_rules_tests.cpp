/*
 * Checks the container widgets' arithmetic and decisions, mostly with tables of named cases whose
 * name is printed when one fails. The pure functions are called directly with ordinary, infinite
 * and not-a-number input. The footer and scrolling tests also need a UiMemory, because their
 * results depend on what earlier calls stored there. For the footers, begin_escape_frame comes
 * first, then any slot the case needs, and then the calls under test, in the order the dialogs
 * would make them.
 */
#include "app/model/widgets/container_rules.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/widgets/keyboard_shortcuts.hpp"

namespace app::widgets::container_rules {
namespace container_rules_tests {

// Infinity stands for an unbounded region. EXPECT_EQ can compare it, whereas not-a-number equals
// nothing, so it serves below only as input.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(GroupWidth, FromAvailableMaximumAndClipDistance) {
  const struct {
    const char* name;
    float available, max_rect, to_clip, width;
  } cases[] = {
      {"ordinary sidebar", 280, 280, 290, 280},
      {"clip edge nearer", 280, 300, 250, 250},
      {"maximum narrower", 280, 200, 290, 200},
      {"zero available", 0, 280, 120, 120},
      {"negative available", -1, 280, 120, 120},
      {"not-a-number available", kNaN, 280, 120, 120},
      {"clip edge behind the cursor", 0, 280, -40, 1},
      {"clip distance not a number", 0, 280, kNaN, 1},
      {"unbounded clip, usable width", 300, kInf, kInf, 300},
      {"unbounded clip, unusable width", kNaN, kInf, kInf, kInf},
      {"infinite available, bounded clip", kInf, kInf, 310, 310},
      {"under a point", 0.25f, 0.25f, 0.25f, 1},
  };
  // In "clip edge nearer", 280 passes the maximum of 300 and is then cut to 250. In "under a
  // point", the clip distance is first raised to 1, the width stays 0.25, and the final floor
  // makes it 1.
  for (const auto& c : cases) EXPECT_EQ(group_width(c.available, c.max_rect, c.to_clip), c.width) << c.name;
}

TEST(GroupWidth, ColumnIsTwoNarrowerButAtLeastOne) {
  EXPECT_EQ(column_width(280), 278);
  // 2.5 less 2 is 0.5, which the floor raises to 1.
  EXPECT_EQ(column_width(2.5f), 1);
  EXPECT_EQ(column_width(1), 1);
  EXPECT_EQ(fill_width(258), 258);
  // Infinity is refused here although nested_section_width lets it through: contents cannot be
  // fixed to an unbounded width.
  for (float unusable : {0.0f, -3.0f, kInf, kNaN}) EXPECT_FALSE(fill_width(unusable)) << unusable;
  EXPECT_EQ(nested_section_width(kInf), kInf);
  EXPECT_EQ(nested_section_width(kNaN), 1);
  EXPECT_EQ(nested_section_width(-5), 1);
}

TEST(GroupMargin, CallerMarginLessTheStrokeSaturates) {
  // A margin of 0 becomes -1, as negative margins are allowed. The limit is at -128, which stays
  // put, while -127 in the next check can still drop by one.
  EXPECT_EQ(inner_margin_less_stroke({10, 12, 0, -128}), (Margins{9, 11, -1, -128}));
  EXPECT_EQ(inner_margin_less_stroke({127, 3, 5, -127}), (Margins{126, 2, 4, -128}));
}

TEST(DialogHeader, TileFillIsTheAccentAtAlpha36) {
  EXPECT_EQ(header_tile_fill_premultiplied(true), (theme::Color32{8, 18, 35, 36}));
  EXPECT_EQ(header_tile_fill_premultiplied(false), (theme::Color32{0, 21, 36, 36}));
  // Painted straight, the tile composes to the premultiplied value within
  // one step per channel.
  for (bool dark : {true, false}) {
    const theme::Color32 straight = header_tile_fill(dark);
    const theme::Color32 pre = header_tile_fill_premultiplied(dark);
    EXPECT_EQ(straight.a, 36);
    // Takes the straight colour through the same scaling in floating point. The premultiplied
    // bytes are rounded to whole steps, so an exact match cannot be asked for.
    EXPECT_NEAR(straight.r * 36 / 255.0, pre.r, 1.0);
    EXPECT_NEAR(straight.g * 36 / 255.0, pre.g, 1.0);
    EXPECT_NEAR(straight.b * 36 / 255.0, pre.b, 1.0);
  }
}

// Builds a frame whose only input is one Escape key event.
input::InputSnapshot escape_pressed() {
  input::InputSnapshot input;
  input.keys.push_back({input::Key::escape, true, false, {}});
  return input;
}

TEST(DialogFooter, ClicksAndTheEscapeRule) {
  using A = DialogFooterAction;
  const struct {
    const char* name;
    bool cancel, primary, enabled, escape, consumed_before;
    A action;
    bool consumed_after;
  } cases[] = {
      {"nothing", false, false, true, false, false, A::None, false},
      {"cancel click", true, false, true, false, false, A::Cancel, false},
      {"primary click", false, true, true, false, false, A::Primary, false},
      {"disabled primary", false, true, false, false, false, A::None, false},
      {"disabled primary, escape", false, true, false, true, false, A::Cancel, true},
      {"escape", false, false, true, true, false, A::Cancel, true},
      {"cancel click with escape", true, false, true, true, false, A::Cancel, false},
      {"primary click with escape", false, true, true, true, false, A::Primary, false},
      {"escape already used", false, false, true, true, true, A::None, true},
  };
  // A fresh memory for each case keeps one case's used press from deciding the next.
  for (const auto& c : cases) {
    ui_memory::UiMemory memory;
    keyboard_shortcuts::begin_escape_frame(memory);
    // Set after begin_escape_frame, so it stands for a dialog that already used the press in this
    // same frame.
    if (c.consumed_before) memory.set(slots::escape_consumed, true);
    const input::InputSnapshot input = c.escape ? escape_pressed() : input::InputSnapshot{};
    EXPECT_EQ(footer_action(c.cancel, c.primary, c.enabled, memory, input), c.action) << c.name;
    // The mark is read after the action. It must stay false when a click decided the result, even
    // with Escape pressed, so that the press is left for another dialog.
    EXPECT_EQ(memory.get_or(slots::escape_consumed, false), c.consumed_after) << c.name;
  }
}

// All four calls share one memory and one key press, as several dialogs drawn in one frame would.
// The first takes the press, the next two find it used, and a click on the last still closes it.
// This has to hold with and without routing.
TEST(DialogFooter, OneEscapeClosesOneDialogOfSeveral) {
  for (bool routed : {false, true}) {
    ui_memory::UiMemory memory;
    keyboard_shortcuts::begin_escape_frame(memory);
    // The frame's routing may hand the press to the dialog on top.
    if (routed) memory.set(slots::escape_dismiss_dialog, true);
    const input::InputSnapshot input = escape_pressed();
    EXPECT_EQ(footer_action(false, false, true, memory, input), DialogFooterAction::Cancel) << routed;
    EXPECT_FALSE(close_footer_closes(false, memory, input)) << routed;
    EXPECT_EQ(footer_action(false, false, true, memory, input), DialogFooterAction::None) << routed;
    EXPECT_TRUE(close_footer_closes(true, memory, input)) << routed;
  }
}

TEST(ListRow, WidthsAndPreviewMargins) {
  EXPECT_EQ(row_width(0.5f), 1);
  EXPECT_EQ(row_width(kNaN), 1);
  EXPECT_EQ(row_width(200), 200);
  // 200 - 16 = 184; a row of width 1 would give -15 and is raised to 1.
  EXPECT_EQ(row_text_width(200), 184);
  EXPECT_EQ(row_text_width(1), 1);
  EXPECT_EQ(drag_preview_margin(1.0f).x, 7);
  EXPECT_EQ(drag_preview_margin(1.0f).y, 4);
  // A stroke of 1.6 rounds to 2, and 8 - 2 = 6; cutting off the fraction would give 7.
  EXPECT_EQ(drag_preview_margin(1.6f).x, 6);
}

TEST(ProgressBar, SeekFractionClamps) {
  const struct {
    float pointer, fraction;
  } cases[] = {{100, 0}, {50, 0}, {150, 0.25f}, {300, 1}, {500, 1}, {kNaN, 0}};
  // The bar runs from 100 to 300, so a pointer at 150 gives 50 / 200 = 0.25. Pointers at 50 and
  // 500 give -0.25 and 2 before the clamp.
  for (const auto& c : cases) EXPECT_EQ(seek_fraction(c.pointer, 100, 200), c.fraction) << c.pointer;
  EXPECT_EQ(seek_fraction(100.5f, 100, 0), 0.5f);  // a bar under a point wide counts as 1
  EXPECT_EQ(clamp_fraction(1.7f), 1);
  EXPECT_EQ(clamp_fraction(-0.2f), 0);
}

TEST(RightSidebarScroll, ResetsOnlyWhenTheViewChanges) {
  ui_memory::UiMemory memory;
  EXPECT_TRUE(right_sidebar_view_changed(memory, 20));
  EXPECT_FALSE(right_sidebar_view_changed(memory, 20));
  EXPECT_TRUE(right_sidebar_view_changed(memory, 21));
  // Only the last key is remembered, so going back to view 20 after 21 counts as a change again.
  EXPECT_TRUE(right_sidebar_view_changed(memory, 20));
  EXPECT_FALSE(right_sidebar_view_changed(memory, 20));
}

TEST(RightColumn, ViewKeys) {
  // An exclusive state wins over both the transient panel and the tab; without it the same
  // arguments give 12, as checked below.
  EXPECT_EQ(right_column_view_key(3, true, 2), 3u);
  EXPECT_EQ(right_column_view_key(5, false, 0), 5u);
  EXPECT_EQ(right_column_view_key(0, true, 2), 12u);
  EXPECT_EQ(right_column_view_key(0, false, 2), 22u);
  // Another tab, or a transient panel opened, is another view.
  EXPECT_NE(right_column_view_key(0, false, 1), right_column_view_key(0, false, 2));
  EXPECT_NE(right_column_view_key(0, true, 1), right_column_view_key(0, false, 1));
}

TEST(ContainWidth, ReservedBox) {
  const Box column{10, 20, 210, 400};
  const struct {
    const char* name;
    Box available, used, reserved;
  } cases[] = {
      {"wider content", column, {10, 20, 500, 120}, {10, 20, 210, 120}},
      {"narrower content", column, {10, 20, 150, 60}, {10, 20, 150, 60}},
      {"nothing drawn", column, {10, 20, 10, 20}, {10, 20, 10, 20}},
      {"used edges before the box", column, {10, 20, 0, 5}, {10, 20, 10, 20}},
      {"inverted column", {10, 20, -30, 400}, {10, 20, 80, 90}, {10, 20, 10, 90}},
      {"not-a-number column", {10, 20, kNaN, 400}, {10, 20, 80, 90}, {10, 20, 10, 90}},
      {"not-a-number content", column, {10, 20, kNaN, kNaN}, {10, 20, 10, 20}},
  };
  // The inverted and not-a-number columns lose their width but keep the content's height, with the
  // bottom at 90. In "used edges before the box", the right edge 0 is raised to 10 and the bottom
  // 5 to 20, so the box never ends before it starts.
  for (const auto& c : cases) EXPECT_EQ(contained_box(c.available, c.used), c.reserved) << c.name;
}

TEST(CollapsingWrapped, WrapWidthIsAtLeastOne) {
  // 200 - 18 - 4 = 178; with 10 available the same sum is -12, and the result is 1.
  EXPECT_EQ(wrapped_title_width(200, 18, 4), 178);
  EXPECT_EQ(wrapped_title_width(10, 18, 4), 1);
  EXPECT_EQ(wrapped_title_width(kNaN, 18, 4), 1);
}

}  // namespace container_rules_tests
}  // namespace app::widgets::container_rules

/*
 * Checks the width-containing, collapsing, tooltip, scroll-area and right-column helpers by
 * drawing with them and reading back sizes, painted texts and scroll positions. Apart from the
 * first test, which builds its regions directly on a recording painter, the tests draw through
 * HeadlessUi: a callback runs inside a frame and stores what it saw in captured variables, which
 * are compared after the frame. ImGui carries scroll positions and content sizes from one frame to
 * the next, so several tests repeat a frame and compare the later one. The fixed numbers rest on
 * an item spacing of 8.
 */
#include "app/ui/widgets/layout_helpers.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/panel_scroll.hpp"
#include "app/ui/widgets/label.hpp"

namespace app::widgets {
namespace layout_helpers_tests {

using Kind = Shape::Kind;

theme::Style dark_style() { return theme::style_for_theme(theme::Theme::Dark); }

TEST(ContainWidth, WideContentNeitherWidensTheColumnNorLosesItsHeight) {
  RecordingPainter painter;
  FrameContext context(painter);
  ScopedFrameContext scoped(context);
  Region column({{0, 0}, {200, 1000}}, Direction::top_down, dark_style());
  column.allocate_space({120, 10});
  const Vec2 before = column.cursor();
  const int rows = contain_width(column, [](Region& table) {
    table.allocate_space({450, 40});  // a table wider than the column
    table.allocate_space({450, 40});
    return 2;
  });
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(column.min_rect().max.x, 200.0f);
  // The cursor starts at 10 + 8 = 18. The contents add 40 + 8 + 40 = 88 and the column's own
  // spacing another 8, so it ends at 114.
  EXPECT_EQ(column.cursor().y, before.y + 88.0f + 8.0f);  // two rows, their spacing, then the column's

  // A column whose right edge lies left of its left edge does not fail.
  Region inverted({{100, 0}, {40, 1000}}, Direction::top_down, dark_style());
  contain_width(inverted, [](Region& inner) { inner.allocate_space({30, 20}); });
  // The height still counts although the width is negative: 20 for the item plus 8 of spacing.
  EXPECT_EQ(inverted.cursor().y, 28.0f);
}

TEST(CollapsingWrapped, LongTitlesWrapAndNarrowPanelsWrapAtOnePoint) {
  HeadlessUi ui;
  const std::string title = "Offset the selected vectors inwards or outwards by the tool radius";
  CollapsingResponse<void> wide;
  CollapsingResponse<void> narrow;
  ui.frame([&](Region& r) {
    Region panel = r.child_in({{0, 0}, {120, 600}}, Direction::top_down);
    wide = collapsing_wrapped(panel, title, [](Region&) {});
    r.end_child(panel);
  });
  // The height of a header with one line of title: the text plus 2, but at least 18. The wrapped
  // header must be more than twice that.
  const float one_row = std::max(18.0f, text_size("", 13.0f).y + 2.0f);
  EXPECT_GT(wide.header.rect.height(), 2.0f * one_row);
  EXPECT_GT(ui.painter().texts().size(), 2u);

  ui.frame([&](Region& r) {
    // At 10 points wide there is no room for two characters side by side, so the title breaks
    // after each one.
    Region panel = r.child_in({{0, 0}, {10, 600}}, Direction::top_down);
    narrow = collapsing_wrapped(panel, "Abc", [](Region&) {});
    r.end_child(panel);
  });
  EXPECT_EQ(ui.painter().texts(), (std::vector<std::string>{"A", "b", "c"}));
}

TEST(CollapsingWrapped, EqualTitlesOpenTogether) {
  HeadlessUi ui;
  int bodies = 0;
  std::vector<Rect> headers;
  auto draw = [&](Region& r) {
    // Both results are cleared at the start of the callback because click() is handed it too;
    // otherwise counts from several frames would add up.
    headers.clear();
    bodies = 0;
    for (int i = 0; i < 2; ++i) {
      const auto section = collapsing_wrapped(r, "Passes", [&](Region& body) {
        body.allocate_space({10, 10});
        return ++bodies;
      });
      headers.push_back(section.header.rect);
    }
  };
  ui.frame(draw);
  EXPECT_EQ(bodies, 0);  // initially closed
  // One click on the first header has to open both sections, since they share the title and with
  // it the open state.
  ui.click(headers[0].center(), draw);
  ui.frame(draw);
  EXPECT_EQ(bodies, 2);
}

TEST(TooltipAtPointer, ShownOnlyInsideAFrame) {
  HeadlessUi ui;
  bool shown = false;
  ui.pointer_at({100, 100});
  ui.frame([&](Region&) {
    shown = show_tooltip_at_pointer("passes", [](Region& tip) { label(tip, "Depth per pass"); });
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(ui.painter().texts(), std::vector<std::string>{"Depth per pass"});
  // No frame is running here, so the call must report false instead of drawing.
  EXPECT_FALSE(show_tooltip_at_pointer("passes", [](Region&) {}));
}

// --- panel scrolling ----------------------------------------------------------

struct ScrollProbe {
  float scroll_y = -1.0f;
  float bar_inside = 0.0f;
};

// Draws one frame with 3000 points of content. Without a view_key the view-change check is
// skipped; with scroll_to the area is asked to move for a later frame.
ScrollProbe scroll_frame(HeadlessUi& ui, ui_memory::UiMemory& memory, std::optional<std::uint32_t> view_key,
                         std::optional<float> scroll_to = std::nullopt) {
  ScrollProbe probe;
  ui.frame([&](Region& r) {
    // The view check comes before the area opens, so that a reset can apply to the area drawn
    // right after it.
    if (view_key) sync_right_sidebar_main_scroll_on_view_change(memory, scroll_area_id(kRightPanelMainScroll), *view_key);
    with_pinned_floating_scrollbar_thumb_width(r, memory, kRightPanelMainScroll, [&](Region& inner) {
      inner.allocate_space({100, 3000});
      probe.scroll_y = ImGui::GetScrollY();
      probe.bar_inside = ImGui::GetStyle().ScrollbarSize;
      // ImGui applies this when the window next begins. The position read above is therefore the
      // one this frame was drawn with, not the one requested.
      if (scroll_to) ImGui::SetScrollY(*scroll_to);
    });
  });
  return probe;
}

TEST(PanelScroll, ANewViewStartsAtTheTopAndTheSameViewKeepsItsPlace) {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  const float bar_before = ImGui::GetStyle().ScrollbarSize;
  scroll_frame(ui, memory, 20u, 400.0f);
  EXPECT_EQ(scroll_frame(ui, memory, 20u).scroll_y, 400.0f);
  EXPECT_EQ(scroll_frame(ui, memory, 20u).scroll_y, 400.0f);  // the same key: no reset

  scroll_frame(ui, memory, 11u);
  // The second frame with key 11 is the one compared, and it must no longer be at the 400 left by
  // key 20.
  EXPECT_EQ(scroll_frame(ui, memory, 11u).scroll_y, 0.0f);

  const ScrollProbe probe = scroll_frame(ui, memory, std::nullopt);
  EXPECT_EQ(probe.bar_inside, kFloatingScrollbarWidth);
  // The scrollbar width is changed inside the area alone; the shared ImGui style must have its old
  // value back afterwards.
  EXPECT_EQ(ImGui::GetStyle().ScrollbarSize, bar_before);
}

TEST(PanelScroll, AnAreaGrowsToItsCapThenScrolls) {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  Rect area;
  auto frame = [&](float content) {
    ui.frame([&](Region& r) {
      ScrollAreaOptions options;
      options.salt = "points";
      options.max_height = 150.0f;
      area = scroll_area(r, memory, options, [&](Region& inner) { inner.allocate_space({50, content}); });
    });
  };
  // Drawn twice because ImGui knows a window's content size from the frame before. Content of 100
  // stays under the cap of 150 and sets the height; content of 400 is held at 150.
  frame(100.0f);
  frame(100.0f);
  EXPECT_EQ(area.height(), 100.0f);
  frame(400.0f);
  frame(400.0f);
  EXPECT_EQ(area.height(), 150.0f);
}

}  // namespace layout_helpers_tests
}  // namespace app::widgets

namespace app::widgets {
namespace layout_helpers_tests {

TEST(RightColumn, TabRowAcrossTheColumnAndScrollResetOnANewView) {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  float scroll = -1.0f;
  Rect tab_row;
  // Draws the column for one view key. The scroll position is read before the new one is
  // requested, so scroll holds where this frame started.
  auto frame = [&](std::uint32_t key, std::optional<float> scroll_to = std::nullopt) {
    ui.frame([&](Region& r) {
      Region column = r.child_in({{500, 0}, {800, 600}}, Direction::top_down);
      show_right_column(
          column, memory, key, [&](Region& row) { tab_row = row.max_rect(); },
          [&](Region& contents) {
            contents.allocate_space({100, 2000});
            scroll = ImGui::GetScrollY();
            if (scroll_to) ImGui::SetScrollY(*scroll_to);
          });
      r.end_child(column);
    });
  };
  frame(22, 300.0f);
  frame(22);
  EXPECT_EQ(scroll, 300.0f);
  // The column begins at (500, 0): the tab row sits 5 below its top and spans its full width, 800
  // - 500 = 300.
  EXPECT_EQ(tab_row.min, (Vec2{500, 5}));
  EXPECT_EQ(tab_row.width(), 300.0f);
  frame(12);
  frame(12);
  EXPECT_EQ(scroll, 0.0f);
}

}  // namespace layout_helpers_tests
}  // namespace app::widgets

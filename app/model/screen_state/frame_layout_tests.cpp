/*
 * Checks the panel widths, the open and closed states across a run of frames, and the central tab.
 * Each resolve_side_panels call stands for one frame, and the calls within a test share one
 * memory, so their order is part of what is tested: a step relies on the states stored by the
 * steps before it.
 */
#include "app/model/screen_state/frame_layout.hpp"
#include "app/model/slots/project_screen_slots.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace app::project_screen {
namespace frame_layout_tests {

using ui_memory::Id;

TEST(SidePanelWidths, FollowTheWindowWidthWithinEachLayoutsBounds) {
  struct Case {
    float window;
    ToolbarLayout layout;
    float right_open;
    float left_open;
  };
  // The expected values are base widths plus the 16 of an open panel. Both vertical layouts sit at
  // their upper bound even in a 600 wide window, because the toolbar share there is still 0.72 *
  // 180 = 129.6.
  const std::vector<Case> cases = {
      {2000.0f, ToolbarLayout::horizontal, 350.0f + 16.0f, 204.0f + 16.0f},
      {600.0f, ToolbarLayout::horizontal, 180.0f + 16.0f, 188.0f + 16.0f},
      // 1000 wide: right 220, toolbar 158.4, inside the horizontal bounds.
      {1000.0f, ToolbarLayout::horizontal, 220.0f + 16.0f, 188.0f + 16.0f},
      {2000.0f, ToolbarLayout::vertical_one_column, 350.0f + 16.0f, 66.0f + 16.0f},
      {600.0f, ToolbarLayout::vertical_one_column, 180.0f + 16.0f, 66.0f + 16.0f},
      {2000.0f, ToolbarLayout::vertical_two_columns, 350.0f + 16.0f, 108.0f + 16.0f},
      {600.0f, ToolbarLayout::vertical_two_columns, 180.0f + 16.0f, 108.0f + 16.0f},
  };
  for (const Case& c : cases) {
    const SidePanelWidths widths = side_panel_base_widths(c.window, c.layout);
    EXPECT_FLOAT_EQ(widths.right_base + kOpenPanelExtra, c.right_open) << c.window;
    EXPECT_FLOAT_EQ(widths.left_base + kOpenPanelExtra, c.left_open) << c.window << " layout " << int(c.layout);
  }
}

TEST(SidePanelWidths, TwoColumnsCountOnlyInTheVerticalLayout) {
  EXPECT_EQ(toolbar_layout(false, true), ToolbarLayout::horizontal);
  EXPECT_EQ(toolbar_layout(true, false), ToolbarLayout::vertical_one_column);
  EXPECT_EQ(toolbar_layout(true, true), ToolbarLayout::vertical_two_columns);
}

TEST(SidePanels, CloseOnceWhenTheWindowNarrowsAndOpenAgainWhenItWidens) {
  ui_memory::UiMemory memory;
  SidePanelsOpen open = resolve_side_panels(memory, 1400.0f);
  EXPECT_TRUE(open.left);
  EXPECT_TRUE(open.right);

  open = resolve_side_panels(memory, 800.0f);
  EXPECT_FALSE(open.left);
  EXPECT_FALSE(open.right);

  // Reopened while narrow: stays open on later narrow frames.
  set_right_panel_open(memory, true);
  // The crossing was spent on the 800 wide frame, so these frames read the stored states: the
  // right panel as just reopened, the left one as closed by the crossing.
  for (int frame = 0; frame < 3; ++frame) {
    open = resolve_side_panels(memory, 700.0f);
    EXPECT_TRUE(open.right);
    EXPECT_FALSE(open.left);
  }

  // Closed while wide stays closed until the next crossing.
  open = resolve_side_panels(memory, 1200.0f);
  // The crossing overrides what was stored, so the left panel opens although its stored state was
  // closed.
  EXPECT_TRUE(open.left);
  EXPECT_TRUE(open.right);
  set_left_panel_open(memory, false);
  open = resolve_side_panels(memory, 1300.0f);
  EXPECT_FALSE(open.left);
  EXPECT_TRUE(open.right);
  // The fallback is true, so this passes only if false was really stored.
  EXPECT_FALSE(memory.get_or<bool>(slots::left_sidebar_open, true));
}

TEST(SidePanels, AFirstFrameInANarrowWindowStartsClosedAndExactly900IsWide) {
  ui_memory::UiMemory narrow;
  const SidePanelsOpen closed = resolve_side_panels(narrow, 600.0f);
  EXPECT_FALSE(closed.left);
  EXPECT_FALSE(closed.right);

  ui_memory::UiMemory at_threshold;
  // The comparison with the threshold is a strict less-than, which puts 900 itself on the wide
  // side.
  const SidePanelsOpen open = resolve_side_panels(at_threshold, 900.0f);
  EXPECT_TRUE(open.left);
  EXPECT_TRUE(open.right);
}

TEST(CentralTab, SimulateFromDrawAsksForAViewResetOnlyOnce) {
  ui_memory::UiMemory memory;
  EXPECT_EQ(central_tab(memory), CentralTab::draw);

  pick_central_tab(memory, 1);
  EXPECT_EQ(central_tab(memory), CentralTab::simulate);
  // take also removes the flag, so the contains check after the second pick shows whether that
  // pick set it again.
  EXPECT_TRUE(memory.take<bool>(slots::reset_toolpath_view).value_or(false));

  pick_central_tab(memory, 1);
  EXPECT_FALSE(memory.contains(slots::reset_toolpath_view));

  pick_central_tab(memory, 0);
  EXPECT_EQ(central_tab(memory), CentralTab::draw);
  EXPECT_FALSE(memory.contains(slots::reset_toolpath_view));
}

TEST(CentralTab, AnyStoredIndexButZeroShowsSimulate) {
  ui_memory::UiMemory memory;
  // An index that no CentralTab value has: central_tab only compares with zero and does not cast
  // the number.
  memory.set<std::size_t>(slots::central_tab_index, 7);
  EXPECT_EQ(central_tab(memory), CentralTab::simulate);
}

}  // namespace frame_layout_tests
}  // namespace app::project_screen

/*
 * Checks the pane geometry, the drag conversion, the tab mapping and the toolbar's exchange
 * through interface memory. The geometry tests call the functions directly with extents chosen so
 * that the shared length, after the 8-point divider, is easy to work out by hand. The toolbar
 * tests play the toolbar's part themselves by writing slots into a fresh UiMemory between or
 * before the calls.
 */
#include "app/model/sim/simulate_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/sim_slots.hpp"

namespace simulate_layout_tests {

using namespace app::sim;
using app::canvas::Rect;
using app::ui_memory::Id;

TEST(SimulateLayout, StoredSplitOutsideTheRangeLaysOutClamped) {
  const Rect area{100, 50, 1108, 650};  // extent 1008: 1000 to share
  const PaneLayout wide = layout_simulate_panes(area, SimulateArrangement::SideBySide, 0.95f);
  // Fatal on failure, because the lines below dereference all three optionals.
  ASSERT_TRUE(wide.divider && wide.toolpath && wide.material);
  EXPECT_EQ(wide.divider->left, 900.0f);  // 100 + trunc(0.8 * 1000)
  EXPECT_EQ(wide.divider->right, 908.0f);
  EXPECT_EQ(wide.toolpath->right, 900.0f);
  EXPECT_EQ(wide.material->left, 908.0f);
  EXPECT_EQ(wide.material->right, 1108.0f);
  EXPECT_FALSE(wide.stacked);
  // Fresh settings: the middle.
  EXPECT_EQ(layout_simulate_panes(area, SimulateArrangement::SideBySide, 0.5f).divider->left, 600.0f);
  const PaneLayout stacked = layout_simulate_panes(area, SimulateArrangement::Stacked, 0.1f);
  EXPECT_TRUE(stacked.stacked);
  // The split 0.1 is raised to 0.2, and the height of 600 less the divider leaves 592:
  // trunc(118.4) = 118, so the divider's top is at 168.
  EXPECT_EQ(stacked.divider->top, 50.0f + std::trunc(0.2f * 592.0f));
  EXPECT_EQ(stacked.divider->left, 100.0f);
  EXPECT_EQ(stacked.divider->right, 1108.0f);
  EXPECT_EQ(used_split(NAN), 0.5f);
}

TEST(SimulateLayout, TinyExtentSharesTwoPoints) {
  // Extent 9 leaves only 1 point beside the divider, which is raised to 2, so half of it is 1.
  EXPECT_EQ(divider_start(10.0f, 9.0f, 0.5f), 11.0f);
  EXPECT_EQ(divider_start(10.0f, 9.0f, 0.8f), 11.0f);  // trunc(1.6)
  // Extent 3 is less than the divider itself; the shared length is still 2, and trunc(0.4) adds
  // nothing to 10.
  EXPECT_EQ(divider_start(10.0f, 3.0f, 0.2f), 10.0f);
}

TEST(SimulateLayout, DragClampsToTwentyAndEightyPercent) {
  struct Case {
    float pointer;
    float split;
  };
  // Extent 408 from 0: 400 to share, the pointer held at the divider's middle.
  for (const Case c : {Case{-50, 0.2f}, Case{0, 0.2f}, Case{204, 0.5f}, Case{104, 0.25f}, Case{408, 0.8f},
                       Case{5000, 0.8f}}) {
    // For example, 104 gives (104 - 4) / 400 = 0.25, while 0 gives -0.01 and 408 gives 1.01, which
    // clamp to the two limits.
    EXPECT_FLOAT_EQ(split_from_drag(c.pointer, 0.0f, 408.0f), c.split) << c.pointer;
  }
  // The divisor 4 - 8 is raised to 1, so the drag asks for (3 - 4) / 1 = -1 and ends at the lower
  // limit.
  EXPECT_EQ(split_from_drag(3.0f, 0.0f, 4.0f), 0.2f);
}

TEST(SimulateLayout, SinglePaneArrangements) {
  const Rect area{0, 0, 300, 200};
  const PaneLayout path = layout_simulate_panes(area, SimulateArrangement::ToolpathOnly, 0.5f);
  // Comparing the optional with a Rect also fails when the pane is empty, so no separate presence
  // check is needed.
  EXPECT_EQ(path.toolpath, area);
  EXPECT_FALSE(path.material || path.divider);
  for (SimulateArrangement a : {SimulateArrangement::MaterialOnly, SimulateArrangement::Combined}) {
    const PaneLayout material = layout_simulate_panes(area, a, 0.5f);
    EXPECT_EQ(material.material, area);
    EXPECT_FALSE(material.toolpath || material.divider);
  }
}

TEST(SimulateLayout, TabsMapBothWays) {
  EXPECT_EQ(arrangement_for_tab(2), SimulateArrangement::ToolpathOnly);
  EXPECT_EQ(arrangement_for_tab(3), SimulateArrangement::MaterialOnly);
  EXPECT_EQ(arrangement_for_tab(9), SimulateArrangement::Combined);
  // The round trip holds for tabs 0 to 4 only; a higher index such as 9 comes back as 4.
  for (std::uint32_t tab = 0; tab < 5; ++tab) EXPECT_EQ(tab_for_arrangement(arrangement_for_tab(tab)), tab);
}

TEST(SimulateLayout, PickingToolpathTakesThePickOnceAndMovesTheGizmo) {
  app::ui_memory::UiMemory memory;
  SimulateLayout layout;
  begin_simulate_toolbar(memory, layout);
  // Tab 0 here also pins the default arrangement of a new SimulateLayout to side by side.
  EXPECT_EQ(memory.get(app::slots::simulate_arrangement_picker), 0u);
  EXPECT_EQ(memory.get(app::slots::simulate_toolpath_visible), true);
  memory.set(app::slots::simulate_arrangement_pick, 2u);  // the toolbar's click
  EXPECT_TRUE(finish_simulate_toolbar(memory, layout));
  EXPECT_EQ(layout.arrangement, SimulateArrangement::ToolpathOnly);
  EXPECT_FALSE(memory.contains(app::slots::simulate_arrangement_picker));
  EXPECT_FALSE(memory.contains(app::slots::simulate_toolpath_visible));
  EXPECT_EQ(memory.get(app::slots::simulate_gizmo_pane), 0u);
  EXPECT_EQ(memory.get(app::slots::simulate_paths_on_stock), false);
  // The next frame has no pick: nothing to save.
  begin_simulate_toolbar(memory, layout);
  // The first finish took the pick out of memory, so the same click can't be reported twice.
  EXPECT_FALSE(finish_simulate_toolbar(memory, layout));
}

TEST(SimulateLayout, GizmoPane) {
  struct Case {
    SimulateArrangement arrangement;
    bool show;
    std::uint8_t pane;
  };
  const Case cases[] = {
      {SimulateArrangement::SideBySide, true, 1},   {SimulateArrangement::Stacked, true, 0},
      {SimulateArrangement::ToolpathOnly, true, 0}, {SimulateArrangement::MaterialOnly, true, 1},
      {SimulateArrangement::Combined, true, 1},     {SimulateArrangement::Stacked, false, 2},
  };
  for (const Case& c : cases) {
    app::ui_memory::UiMemory memory;
    SimulateLayout layout{c.arrangement, 0.5f};
    // Written only for the hidden case, so the other rows also prove that an absent switch means
    // the gizmo shows.
    if (!c.show) memory.set(app::slots::simulate_show_gizmo, false);
    finish_simulate_toolbar(memory, layout);
    EXPECT_EQ(memory.get(app::slots::simulate_gizmo_pane), c.pane);
    EXPECT_EQ(memory.get(app::slots::simulate_paths_on_stock), c.arrangement == SimulateArrangement::Combined);
  }
}

}  // namespace simulate_layout_tests

/*
 * Runs whole canvas frames on a small made-up screen and checks what one frame hands to the next
 * and to the drawing code. A test puts project data, memory slots or input on a Screen, calls
 * frame(), and reads the returned context or the interface memory. The zoom state lives in that
 * memory, so a view stored between two frames is the one the next frame starts from.
 */
#include "app/model/canvas/canvas_frame_steps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"

namespace app::canvas {
namespace canvas_frame_steps_tests {

using ui_memory::Id;
using ui_memory::UiMemory;

// The project screen's canvas of a 200 × 100 project in a 1000 × 1000 tab
// area, run frame by frame.
struct Screen {
  UiMemory memory;
  core::project_store::ProjectStore store;
  toolpath_model::ToolpathMap toolpaths;
  state::UiState ui;
  input::InputSnapshot input;
  PointerState pointer;
  bool rulers = false;

  Screen() {
    store.project.width() = 200;
    store.project.height() = 100;
  }
  CanvasFrameDeps deps() { return {memory, store, toolpaths, ui}; }

  // Begins and continues one frame on the same layout, as the two halves share the context. The
  // layout is computed anew, so a change to `rulers` or to the project size takes effect at the
  // next call.
  CanvasFrameContext frame(const CanvasHandlers& handlers = {}, const PointerServices& services = {}) {
    const CanvasLayout layout = *layout_canvas({0, 0}, 1000, 1000, rulers, store.project.width(), store.project.height());
    const CanvasFrameInput in{input, pointer, false, false, 800};
    CanvasFrameContext ctx = begin_canvas_frame(layout, deps(), in);
    continue_canvas_frame(ctx, deps(), in, handlers, services);
    // Keys and wheel steps last for one frame, while `pointer`, `memory` and `ui` stay until a
    // test changes them.
    input = {};
    return ctx;
  }
};

TEST(CanvasFrame, TheFirstFrameShowsTheMaterialALaterProjectFitsItsDrawingInTheSameFrame) {
  Screen screen;
  screen.store.project.drawing().add_square("part", 0, 0, 50, 25, {}, {}, 0, 0, screen.store.project.undo_manager());
  EXPECT_EQ(screen.frame().zoom.zoom, 1.0f);  // the first frame only records the generation

  ++screen.store.change_count;  // another project was opened
  const CanvasFrameContext fitted = screen.frame();
  // The 50 × 25 square goes four times into the 200 × 100 project both ways, 200 / 50 = 100 / 25 =
  // 4, and the fit takes 0.92 of that.
  EXPECT_FLOAT_EQ(fitted.zoom.zoom, 0.92f * 4.0f);
  EXPECT_FLOAT_EQ(read_zoom_state(screen.memory).zoom, 0.92f * 4.0f);  // and it persists
  EXPECT_FALSE(screen.memory.contains(slots::reset_canvas_view_requested));
  EXPECT_FLOAT_EQ(screen.frame().zoom.zoom, 0.92f * 4.0f);  // no second fit
}

TEST(CanvasFrame, FAndResetViewBringTheViewBackAndTheRulersKeepTheZoom) {
  Screen screen;
  screen.frame();
  ZoomState moved;
  moved.zoom = 3.0f;
  moved.pan_offset = {40, 40};
  store_zoom_state(screen.memory, moved);

  screen.rulers = true;
  // The whole state is compared, so neither zoom nor pan may change when the rulers alter the
  // layout.
  EXPECT_EQ(screen.frame().zoom, moved);

  screen.input.keys = {{input::Key::f, true, false, {}}};
  EXPECT_EQ(screen.frame().zoom.zoom, 1.0f);

  // The key has just brought the view back, so it is moved away again before the request is tried.
  store_zoom_state(screen.memory, moved);
  screen.memory.set(slots::reset_canvas_view_requested, true);
  const CanvasFrameContext reset = screen.frame();
  EXPECT_EQ(reset.zoom.zoom, 1.0f);  // an empty sheet
  EXPECT_EQ(reset.zoom.pan_offset, (Point{0, 0}));
}

TEST(CanvasFrame, HandlersRunInTheirFixedOrderAndSelectionSeesAConsumedClick) {
  Screen screen;
  // The click goes to the tab picker because both flags are set; tab placement without the panel
  // would leave it to the selection.
  screen.memory.set(slots::show_toolpath_panel, true);
  screen.memory.set(slots::tab_placement_active, true);
  screen.pointer = {.hover = Point{500, 500}, .primary_clicked = true};
  std::vector<std::string> order;
  CanvasHandlers handlers;
  handlers[HandlerSlot::early_polyline_click] = [&](CanvasFrameContext& ctx) {
    // pointer_inside is still false here, although the pointer is over the canvas, because the
    // pointer facts are gathered after this handler.
    order.push_back(ctx.pointer_inside ? "early click after facts" : "early click");
  };
  handlers[HandlerSlot::selection_interactions] = [&](CanvasFrameContext& ctx) {
    // The tab picker has taken the click by now, so the flag is off.
    order.push_back(ctx.primary_click_for_selection ? "selection with a click" : "selection without a click");
  };
  PointerServices services;
  services.tab_placement_click = [&](Point) { order.push_back("tab"); };
  screen.frame(handlers, services);
  EXPECT_EQ(order, (std::vector<std::string>{"early click", "tab", "selection without a click"}));
}

TEST(CanvasFrame, OverlaysFollowThePanelTheBoxDragAndTheCentreLineSwitch) {
  Screen screen;
  screen.store.project.show_cursor_cross = true;
  screen.store.project.show_center_grid = true;
  screen.memory.set(slots::box_select_active, true);
  screen.memory.set(slots::box_select_screen_start, Point{480, 500});
  screen.pointer = {.hover = Point{500, 500}, .primary_down = true};
  CanvasFrameContext ctx = screen.frame();
  OverlayPlan plan = plan_overlays(ctx, screen.deps());
  EXPECT_EQ(plan.cross_at, (Point{500, 500}));
  // The box runs from the stored start to the pointer, 20 px wide and with no height.
  EXPECT_EQ(plan.box_selection, (Rect{480, 500, 500, 500}));
  ASSERT_TRUE(plan.centre_lines);
  // The line starts at the left edge of the fitted material, x = 25, at half its height, y = 500.
  EXPECT_EQ(plan.centre_lines->horizontal_from, (Point{25, 500}));

  // The rest of the context stays as it was, so the missing cross is due to this flag alone.
  ctx.panel_on_drill_or_pocket = true;
  EXPECT_FALSE(plan_overlays(ctx, screen.deps()).cross_at);
}

}  // namespace canvas_frame_steps_tests
}  // namespace app::canvas

/*
 * Drives the direct editing tools through whole canvas frames and checks both what they change and
 * what still reaches the selection step. `Screen` keeps project, memory and pointer between frames
 * but builds the layout, context and handlers anew for each one. `click` turns one mouse click
 * into three such frames, and the tests then look at the shapes, the undo history and the flag
 * that the toolpaths need updating.
 */
#include "app/model/canvas/direct_edit_frame.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/canvas/canvas_frame_steps.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::canvas::direct_edit {
namespace direct_edit_frame_tests {

using ui_memory::Id;

// A 200 × 100 project in a 1000 × 1000 canvas holding one 40 × 30
// rectangle at the origin, run frame by frame with the direct editing tools
// in front of a selection step that records what reached it.
struct Screen {
  ui_memory::UiMemory memory;
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  state::UiState ui;
  input::InputSnapshot input;
  PointerState pointer;
  DirectEditFrame edit;
  // One entry for each frame that reached the selection step, including the frames run by `at`.
  // Tests therefore look at the last entry or clear the list first.
  std::vector<bool> selection_clicks;

  // The box is centred on the origin, so its corners lie at (±20, ±15). Its undo step goes to a
  // throwaway manager, which lets the tests count the project's undo steps from zero.
  Screen() {
    store.project.width() = 200;
    store.project.height() = 100;
    core::undo_manager::UndoManager scratch;
    store.project.drawing().add_square("Box", 0, 0, 40, 30, {}, {}, 0, 0, scratch);
  }
  CanvasFrameContext frame(bool fillet_mode = false) {
    const CanvasFrameDeps deps{memory, store, toolpaths.toolpaths, ui};
    const CanvasLayout layout = *layout_canvas({0, 0}, 1000, 1000, false, 200, 100);
    const CanvasFrameInput in{input, pointer, false, false, 800};
    CanvasFrameContext ctx = begin_canvas_frame(layout, deps, in);
    CanvasHandlers handlers;
    handlers[HandlerSlot::prepare_selection_state] = [fillet_mode](CanvasFrameContext& c) {
      c.fillet_mode_active = fillet_mode;
    };
    // Must be stored before `install_direct_edit_handlers`, which wraps whatever it finds in this
    // slot. As the handlers are new each frame, the wrapping never piles up.
    handlers[HandlerSlot::selection_interactions] = [this](CanvasFrameContext& c) {
      selection_clicks.push_back(c.primary_click_for_selection);
    };
    install_direct_edit_handlers(handlers, {memory, store, toolpaths, ui}, false, false, edit);
    continue_canvas_frame(ctx, deps, in, handlers, {});
    return ctx;
  }
  // The window point of a world point, as this view maps it.
  Point at(float x, float y) { return frame().transformer.to_screen({x, y}); }
  // Hover, press and release each get their own frame, as with a real mouse. The pointer keeps the
  // released state afterwards, so another `frame` or `at` would report the click once more.
  void click(Point p, bool fillet_mode = false) {
    pointer = PointerState{.hover = p, .over_canvas = true};
    frame(fillet_mode);
    pointer = PointerState{.hover = p, .primary_down = true, .primary_pressed = true, .over_canvas = true};
    frame(fillet_mode);
    pointer = PointerState{.hover = p, .primary_clicked = true, .primary_released = true, .over_canvas = true};
    frame(fillet_mode);
  }
  const core::drawing::Shape& box() { return store.project.drawing().shapes()[0]; }
};

TEST(DirectEditFrame, ANodeEditClickOnAHandleNeverReachesTheSelection) {
  Screen s;
  const Point corner = s.at(20, 15);
  s.click(corner);
  ASSERT_FALSE(s.selection_clicks.empty());
  EXPECT_TRUE(s.selection_clicks.back()) << "without the tool the click selects";

  // Node editing works on the primary shape, so both have to be set before the click.
  s.ui.node_edit = state::NodeEditDraftState{};
  s.ui.primary_shape = 0;
  s.selection_clicks.clear();
  // Three screen units beside the corner, to show that the handle is caught without being hit
  // exactly.
  s.click(Point{corner.x + 3, corner.y});
  EXPECT_FALSE(s.selection_clicks.back());
  EXPECT_TRUE(std::holds_alternative<core::drawing::Polyline>(s.box().geometry));
  // The press and release frames together leave a single undo step, turning the box into a
  // polyline included.
  EXPECT_EQ(s.store.project.undo_manager().undo_stack.size(), 1u);
  EXPECT_EQ(s.memory.get<bool>(slots::toolpaths_updated), true);
  EXPECT_TRUE(s.store.project.has_unsaved_changes);
}

TEST(DirectEditFrame, TheFilletSlotHoversAndFilletsTheCornerUnderAClick) {
  Screen s;
  // The radius is kept as the text of its input field, hence a string and not a number.
  s.memory.set(slots::fillet_radius_value, std::string("2"));
  const Point corner = s.at(20, 15);
  s.pointer = PointerState{.hover = corner, .over_canvas = true};
  const CanvasFrameContext hovering = s.frame(true);
  ASSERT_TRUE(hovering.hovered_fillet_corner);
  // The hovered corner is given in window coordinates, the same that `at` returns, and not in
  // project units.
  EXPECT_EQ(*hovering.hovered_fillet_corner, corner);
  s.click(corner, true);
  // Entry 1 belongs to the corner at (20, 15), the one that was clicked.
  EXPECT_EQ(std::get<core::drawing::Square>(s.box().geometry).corner_radius[1], 2.0f);
  // No shape was primary before; the fillet click made the box the primary one.
  EXPECT_EQ(s.ui.primary_shape, 0u);
  EXPECT_EQ(s.memory.get<bool>(slots::toolpaths_updated), true);
  EXPECT_TRUE(s.store.project.has_unsaved_changes);
}

TEST(DirectEditFrame, ATrimClickMakesWhatRemainsTheSelection) {
  Screen s;
  core::undo_manager::UndoManager scratch;
  // A vertical line through x = 0 from y = -40 to 40, crossing the box's edges at y = -15 and y =
  // 15. Its undo step also goes to a throwaway manager, so the single step counted at the end is
  // the trim's.
  s.store.project.drawing().add_polyline("Cross", {{0, -40}, {0, 40}}, 0, scratch);
  s.ui.trim = state::TrimDraftState{};
  // The point lies between the crossing at (0, 15) and the corner at (20, 15), so the line gives
  // the trim a place to cut the edge.
  s.click(s.at(10, 15));  // the top edge right of the line
  ASSERT_EQ(s.store.project.drawing().shapes().size(), 2u);
  EXPECT_TRUE(std::holds_alternative<core::drawing::Polyline>(s.box().geometry)) << "the rectangle became a path";
  const auto selected = s.memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
  ASSERT_FALSE(selected.empty());
  // The last index of the new selection becomes primary, unlike a paste, which takes the first.
  EXPECT_EQ(s.ui.primary_shape, selected.back());
  EXPECT_EQ(s.memory.get<bool>(slots::toolpaths_updated), true);
  EXPECT_EQ(s.store.project.undo_manager().undo_stack.size(), 1u);
}

}  // namespace direct_edit_frame_tests
}  // namespace app::canvas::direct_edit

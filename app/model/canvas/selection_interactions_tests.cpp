/*
 * Drives the per-frame selection steps with scripted pointer input and checks the memory slots,
 * the UI state and the returned frame context. The fixture keeps the project, memory and UI state
 * between frames, so a gesture is written as a row of frames such as hover, press, hold and
 * release. Hooks record their calls, which shows who received a click or a drag. The cases cover
 * click routing, box selection, drag starts and the hand-over of the pointer to the transform
 * tool, with a view of one pixel per unit so positions can be worked out by hand.
 */
#include "app/model/canvas/selection_interactions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/canvas_frame_steps.hpp"
#include "app/model/canvas/edit_follow_ups.hpp"
#include "app/model/canvas/guidelines_measure.hpp"
#include "app/model/canvas/selection_state.hpp"
#include "app/model/canvas/shape_drag.hpp"
#include "app/model/canvas/transform_tool.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sheets_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace selection_interactions_tests {

using namespace app::canvas;
using namespace app::canvas::selection;
using app::ui_memory::Id;
using core::drawing::Shape;
using Indices = std::vector<std::size_t>;

// One pixel per unit; world (x, y) is window pixel (x, 400 − y).
CoordinateTransformer unit_view() {
  // Canvas, fit and material rectangles are the same 400 by 400 square, which gives the scale of
  // one. The bottom-left reference point flips y: window pixel (100, 50) is world (100, 350).
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 400, 400};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 400;
  t.material_height = 400;
  t.reference_point = core_types::units::ReferencePoint::BottomLeft;
  return t;
}

// A square of side 2·half centred on window pixel (px, py).
Shape square_at(float px, float py, float half, std::uint64_t layer = 0) {
  // Takes window pixels and flips y for the world centre. square_at(100, 50, 20) is centred on
  // world (100, 350) and covers window columns 80 to 120 and rows 30 to 70.
  core::drawing::Square s;
  s.center_x = px;
  s.center_y = 400.0f - py;
  s.width = 2 * half;
  s.height = 2 * half;
  return Shape("sq", layer, s);
}

// A press sets both pressed and down; down alone is a held button, and no flag at all is a hover.
struct Pointer {
  Point at;
  bool pressed = false;
  bool released = false;
  bool down = false;
};
Pointer press(Point at) { return {at, true, false, true}; }
Pointer release(Point at) { return {at, false, true, false}; }

struct Interactions : ::testing::Test {
  core::project_store::ProjectStore store;
  app::ui_memory::UiMemory memory;
  app::toolpath_model::ToolpathMap toolpaths;
  app::state::UiState ui;
  SelectionFrameInput input;
  std::vector<std::string> calls;
  // Takes the undo steps of the set-up edits, so the project's own stack starts empty and tests
  // can count what a gesture adds.
  core::undo_manager::UndoManager scratch;

  // Squares 0 and 1 (grouped) along the top, square 2 on the left, and a
  // small square 3 (2 pixels wide) in the middle.
  Interactions() {
    // The order of this list fixes the shape indices that the tests use.
    for (Shape s : {square_at(100, 50, 20), square_at(200, 50, 20), square_at(50, 200, 20), square_at(200, 200, 1)})
      store.project.drawing().add_shape_as_built(std::move(s), scratch);
    store.project.drawing().assign_vector_group_to_indices({0, 1}, scratch);
    input.hooks.place_guideline = [this](CanvasFrameContext&) { calls.push_back("guideline"); };
    input.hooks.measure_click = [this](CanvasFrameContext&) { calls.push_back("measure"); };
  }
  CanvasFrameDeps deps() { return {memory, store, toolpaths, ui}; }

  // Runs both steps in the order they need. The click is reported on the press, not on the
  // release. The drag flag is not written back to memory, so a test that needs it on the next
  // frame has to store it itself.
  CanvasFrameContext frame(const Pointer& p) {
    CanvasFrameContext ctx;
    ctx.transformer = unit_view();
    ctx.hover = p.at;
    ctx.pointer_inside = true;
    ctx.primary_pressed = p.pressed;
    ctx.primary_clicked = p.pressed;
    ctx.primary_click_for_selection = p.pressed;
    ctx.primary_released = p.released;
    ctx.primary_down = p.down;
    prepare_selection_state(ctx, deps());
    handle_selection_interactions(ctx, deps(), input);
    return ctx;
  }
  Indices selection() const { return memory.get_or<Indices>(app::slots::canvas_selected_indices, {}); }
  // Square 2 alone selected, with the transform tool on.
  void select_square2_under_the_transform_tool() {
    // No handle is marked as hovered yet, so a test has to send a hover frame over a handle before
    // it presses there.
    app::canvas::transform_tool::TransformState on;
    on.active = true;
    app::canvas::transform_tool::write_state(memory, on);
    ui.primary_shape = 2;
    memory.set<Indices>(app::slots::canvas_selected_indices, Indices{2});
  }
  bool box_active() const { return memory.get_or<bool>(app::slots::box_select_active, false); }
};

// The left side of square 2 (window column 30) and its middle row.
constexpr Point kOnSquare2{31, 200};

// Each case but the last leaves the later receivers switched on as well, so a pass shows that the
// earlier one wins and not merely that it works alone.
TEST_F(Interactions, AClickGoesToTheFirstToolThatTakesIt) {
  struct Case {
    const char* name;
    bool guideline, measure, toolpath_panel, boolean_panel;
    std::string expected_call;
    std::string expected_key;  // the list that received index 2, if any
  };
  const std::vector<Case> cases{
      {"guideline placing", true, true, true, true, "guideline", ""},
      {"measure", false, true, true, true, "measure", ""},
      {"toolpath panel", false, false, true, true, "", std::string(app::slots::selected_indices.key())},
      {"boolean panel", false, false, false, true, "", std::string(app::slots::boolean_selected_indices.key())},
      {"plain", false, false, false, false, "", std::string(app::slots::canvas_selected_indices.key())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Memory outlives a case, so lists filled by the one before must go first.
    for (const std::string_view key : {app::slots::canvas_selected_indices.key(), app::slots::selected_indices.key(),
                                       app::slots::boolean_selected_indices.key()})
      memory.remove(Id(key));
    ui = {};
    calls.clear();
    ui.guideline_placing = c.guideline;
    input.hooks.measure_active = c.measure;
    memory.set<bool>(app::slots::show_toolpath_panel, c.toolpath_panel);
    // An engaged picks list is what makes the boolean panel count as open.
    if (c.boolean_panel) ui.boolean_op.picks.emplace();
    frame(press(kOnSquare2));
    EXPECT_EQ(calls, c.expected_call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected_call});
    for (const std::string_view key :
         {app::slots::selected_indices.key(), app::slots::boolean_selected_indices.key()}) {
      if (key == c.expected_key) continue;
      EXPECT_FALSE(memory.get<Indices>(Id(key))) << key;
    }
    if (!c.expected_key.empty()) {
      EXPECT_EQ(memory.get_or<Indices>(Id(c.expected_key), {}), (Indices{2}));
    }
    // In the two hook cases the click must leave the canvas selection empty as well.
    if (c.expected_key != app::slots::canvas_selected_indices.key() && c.expected_key.empty()) {
      EXPECT_TRUE(selection().empty());
    }
  }
}

TEST_F(Interactions, OnlyANewQrCodeWaitingForItsPlaceKeepsClicksAndBoxesAway) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> editing_group;
    bool takes_clicks;
  };
  for (const Case& c : {Case{"new code", std::nullopt, false}, Case{"installed code being edited", 3u, true}}) {
    SCOPED_TRACE(c.name);
    memory.remove(app::slots::canvas_selected_indices);
    ui = {};
    ui.qr_code_draft = app::state::QrCodeDraftState{};
    // The editing group tells an installed code from a new one; without it the draft is still
    // waiting for its position and counts as drafting.
    ui.qr_code_draft->editing_group = c.editing_group;
    frame(press(kOnSquare2));
    EXPECT_EQ(selection(), c.takes_clicks ? Indices{2} : Indices{});
    frame(release(kOnSquare2));
    frame(press({300, 350}));  // empty canvas
    EXPECT_EQ(box_active(), c.takes_clicks);
    frame(release({300, 350}));
  }
}

// Offsets of 4 and 3 give a distance of exactly 5, which is refused; 4 and 3.2 give about 5.12,
// which passes. The first gesture then counts as a click on empty canvas and clears the selection.
TEST_F(Interactions, ABoxSelectsOnlyPastFivePixels) {
  struct Case {
    Point end;
    Indices expected;
  };
  // Square 3 spans window pixels 199..201 both ways; both boxes enclose it.
  for (const Case& c : {Case{{198.5f + 4.0f, 198.5f + 3.0f}, {}}, Case{{198.5f + 4.0f, 198.5f + 3.2f}, {3}}}) {
    // Starts with square 0 selected, so the short gesture is seen to clear something and the long
    // one to replace it.
    memory.set<Indices>(app::slots::canvas_selected_indices, Indices{0});
    ui.primary_shape = 0;
    frame(press({198.5f, 198.5f}));
    frame(release(c.end));
    EXPECT_FALSE(box_active());
    EXPECT_EQ(selection(), c.expected);
    EXPECT_EQ(ui.primary_shape, c.expected.empty() ? std::nullopt : std::optional<std::size_t>(3));
  }
}

TEST_F(Interactions, ABoxTakesWhatItEnclosesTouchingCountsCrossingDoesNot) {
  // Square 2 spans 30..70 × 180..220; square 3 spans 199..201.
  frame(press({30, 180}));
  // In world units this box runs from x 30 to 202 and from y 179 to 220. Square 2 covers x 30 to
  // 70 and y 180 to 220, so it shares the left and top edges and still counts.
  frame(release({202, 221}));  // square 2's edges touch the box; 0 and 1 cross nothing, lie outside
  EXPECT_EQ(selection(), (Indices{2, 3}));
  frame(press({31, 180}));
  frame(release({202, 221}));  // square 2 now crosses the left edge
  EXPECT_EQ(selection(), (Indices{3}));
}

TEST_F(Interactions, LockedOrHiddenLayersIgnoreClicksButNotBoxes) {
  store.project.layers = {"a", "b"};
  for (const bool lock : {true, false}) {
    SCOPED_TRACE(lock);
    // The first round locks layer 1 and keeps it visible; the second unlocks it and hides it.
    // Either state alone has to stop the click.
    store.project.layer_locked = {false, lock};
    store.project.layer_visibility = {true, lock};
    core::drawing::Drawing& drawing = store.project.drawing();
    Shape moved = drawing.shapes()[2];
    // Square 2 goes to layer 1, the one whose flags change; the others stay on layer 0, which is
    // unlocked and visible in both rounds.
    moved.layer_index = 1;
    drawing.modify_shape(2, moved, scratch);
    memory.remove(app::slots::canvas_selected_indices);
    ui = {};
    frame(press(kOnSquare2));
    EXPECT_TRUE(selection().empty());
    EXPECT_FALSE(ui.primary_shape);
    // The box from (20, 170) to (80, 230) leaves 10 pixels around square 2 on each side.
    frame(press({20, 170}));
    frame(release({80, 230}));
    EXPECT_EQ(selection(), (Indices{2}));
  }
}

TEST_F(Interactions, ModifierClicksOnGroups) {
  // Command-click: the group, and the transform tool switched on by it.
  input.command_held = true;
  frame(press({81, 50}));  // the left side of square 0
  EXPECT_EQ(selection(), (Indices{0, 1}));
  EXPECT_EQ(ui.primary_shape, 0u);
  const app::canvas::transform_tool::TransformState transform = app::canvas::transform_tool::read_state(memory);
  EXPECT_TRUE(transform.active);
  // This mark records that a click switched the tool on, which is what lets a later deselect end
  // it.
  EXPECT_TRUE(transform.auto_activated);
  // Shift-click on the other member removes the whole group.
  input.command_held = false;
  input.shift_held = true;
  // Holds just one member of the group {0, 1}. Toggling must take 1 out without putting 0 in,
  // which leaves {2} and makes 2 primary.
  memory.set<Indices>(app::slots::canvas_selected_indices, Indices{1, 2});
  frame({{181, 50}, false, false, false});  // the tool now on sees the pointer off its handles
  frame(press({181, 50}));
  EXPECT_EQ(selection(), (Indices{2}));
  EXPECT_EQ(ui.primary_shape, 2u);
}

TEST_F(Interactions, NoBoxStartsOnASheetLabelOrWhileTheToolpathPanelPicksByLayers) {
  memory.set<std::vector<Rect>>(app::slots::sheets_view_label_rects, {Rect{300, 300, 350, 320}});
  frame(press({310, 310}));
  EXPECT_FALSE(box_active());
  frame(release({310, 310}));
  // Same column as the label's left edge but 10 pixels below its bottom at 320, so the label no
  // longer stops the box.
  frame(press({300, 330}));
  EXPECT_TRUE(box_active());
  frame(release({300, 330}));

  memory.set<bool>(app::slots::show_toolpath_panel, true);
  // With the panel open, this mode means it takes no canvas picks, and that bars the box at a spot
  // where one has just started.
  memory.set(app::slots::vector_selection_mode, "layers");
  frame(press({300, 330}));
  EXPECT_FALSE(box_active());
}

TEST_F(Interactions, NoDragStartsWhileTheToolpathPanelIsShown) {
  ui.primary_shape = 2;
  memory.set<Indices>(app::slots::canvas_selected_indices, Indices{2});
  // Down without pressed, so no click is dispatched and the drag has to start from the held button
  // alone.
  const Pointer hold{kOnSquare2, false, false, true};
  EXPECT_TRUE(frame(hold).shape_drag_in_progress);
  memory.set<bool>(app::slots::show_toolpath_panel, true);
  // The earlier frame's drag flag was not stored, so this frame has to decide about the drag
  // afresh.
  EXPECT_FALSE(frame(hold).shape_drag_in_progress);
}

TEST_F(Interactions, TheDragHookSeesTheDragOnItsReleaseFrame) {
  // The drag commits its move on release, so it must still be told that
  // the selection was being dragged on that frame.
  std::vector<std::pair<bool, Indices>> seen;
  // Copies the flag and the selection at the moment of the call, because the flag is cleared later
  // in the same frame.
  input.hooks.drag_selection = [&](CanvasFrameContext& ctx) {
    seen.emplace_back(ctx.shape_drag_in_progress, ctx.selection);
  };
  ui.primary_shape = 2;
  memory.set<Indices>(app::slots::canvas_selected_indices, Indices{2});
  // The frame records after each step whether shapes are moving.
  app::canvas::shape_drag::save_drag_state(memory, frame({kOnSquare2, false, false, true}).shape_drag_in_progress);
  // The button is up here, so no new drag can start; the true value the hook sees comes from the
  // flag stored after the hold. The returned context was cleared after the hook ran.
  const CanvasFrameContext last = frame(release(kOnSquare2));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], std::make_pair(true, Indices{2}));
  EXPECT_FALSE(last.shape_drag_in_progress);
}

TEST_F(Interactions, APressOnTheSelectionInFilletModeStartsNoDrag) {
  // The fillet tool takes clicks on the selected shape's corners; a drag
  // started by the same press would write the shape back over the fillet
  // on release.
  ui.primary_shape = 2;
  memory.set<Indices>(app::slots::canvas_selected_indices, Indices{2});
  memory.set<bool>(app::slots::fillet_mode_active, true);
  EXPECT_FALSE(frame({kOnSquare2, false, false, true}).shape_drag_in_progress);
  // The same hold now starts a drag, which shows that fillet mode alone had stopped it.
  memory.set<bool>(app::slots::fillet_mode_active, false);
  EXPECT_TRUE(frame({kOnSquare2, false, false, true}).shape_drag_in_progress);
}

TEST_F(Interactions, ASizingDraftOrAHoveredGuidelineKeepsTheBoxSelectionAndClicksAway) {
  struct Case {
    const char* name;
    bool pending, took, over_ghost, guideline;
    bool box;
  };
  const Case cases[] = {
      {"nothing in the way", false, false, false, false, true},
      {"a draft waits for its press", true, false, false, false, false},
      {"a draft took the pointer", false, true, false, false, false},
      {"over a draft's preview", false, false, true, false, false},
      {"over a guideline", false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These presses get no release, so a box opened by one case would still be active in the next.
    memory.remove(app::slots::box_select_active);
    store.project.guidelines().clear();
    // A vertical line at column 300, two pixels from the pointer at 302, which is near enough to
    // count as hovered.
    if (c.guideline) store.project.guidelines().push_back({"g", 300, 0, 300, 400, false});
    calls.clear();
    // Lets the hook record any click that gets through. Measuring is no bar to a box, so the first
    // case expects both.
    input.hooks.measure_active = true;
    // Built by hand because the draft flags have to be in place before the two steps run, and
    // frame() takes no such flags.
    CanvasFrameContext ctx;
    ctx.transformer = unit_view();
    ctx.hover = Point{302, 330};
    ctx.pointer_inside = true;
    ctx.primary_pressed = ctx.primary_clicked = ctx.primary_click_for_selection = ctx.primary_down = true;
    ctx.draft_placement_pending = c.pending;
    ctx.draft_took_pointer = c.took;
    ctx.over_draft_ghost = c.over_ghost;
    prepare_selection_state(ctx, deps());
    handle_selection_interactions(ctx, deps(), input);
    EXPECT_EQ(box_active(), c.box);
    // A draft preview or a guideline under the pointer stops the box but lets the click through; a
    // draft that waits for or has taken the pointer stops both.
    EXPECT_EQ(calls.empty(), c.pending || c.took);
  }
}

}  // namespace selection_interactions_tests

namespace selection_interactions_tests {

TEST_F(Interactions, TheTransformToolTakesAPressOnItsHandleFromBoxesAndDrags) {
  select_square2_under_the_transform_tool();
  // Square 2 spans window columns 30 to 70; its Right handle sits 8 further out.
  const Point handle{78, 200};
  // This hover frame is needed: the gates on the press go by the handle found on the frame before.
  EXPECT_EQ(frame({handle, false, false, false}).cursor, CanvasCursor::resize_horizontal);
  const CanvasFrameContext pressed = frame(press(handle));
  EXPECT_TRUE(pressed.transform_holds_pointer);
  EXPECT_FALSE(box_active());
  EXPECT_FALSE(pressed.shape_drag_in_progress);
  frame({{handle.x + 50, handle.y}, false, false, true});
  frame(release({handle.x + 50, handle.y}));
  const auto& square = std::get<core::drawing::Square>(store.project.drawing().shapes()[2].geometry);
  // The width was 40 and the handle moved 50 to the right, which gives 90.
  EXPECT_NEAR(square.width, 90.0f, 1e-3f);
  // The whole gesture of press, hold and release adds a single undo step.
  EXPECT_EQ(store.project.undo_manager().undo_stack.size(), 1u);
}

// Counts the raster-image syncs a transform asks for.
struct CountingFollowUps : app::canvas::follow_ups::EditFollowUpServices {
  int raster_syncs = 0;
  void sync_raster_image_toolpaths_after_drag(core::project_store::Project&) override { ++raster_syncs; }
};

TEST_F(Interactions, TheEditorAndTheToolpathsFollowAHandleDragOnItsRelease) {
  CountingFollowUps follow_ups;
  input.follow_up_services = &follow_ups;
  select_square2_under_the_transform_tool();
  const Point handle{78, 200};
  frame({handle, false, false, false});
  frame(press(handle));
  frame({{handle.x + 30, handle.y}, false, false, true});
  // Width 40 plus the 30 pixels dragged so far.
  EXPECT_EQ(ui.shape_form.width_text, "70.00") << "the editor follows every drag frame";
  EXPECT_EQ(follow_ups.raster_syncs, 0) << "the toolpaths wait for the release";
  frame(release({handle.x + 30, handle.y}));
  EXPECT_EQ(follow_ups.raster_syncs, 1);
  EXPECT_TRUE(memory.get_or<bool>(app::slots::toolpaths_updated, false));
}

TEST_F(Interactions, AGuidelineUnderADraggedTransformHandleStaysPut) {
  store.project.show_guidelines = true;
  store.project.guidelines().push_back(core::project_store::Guideline{"Guideline 1", 78, 0, 78, 400, false});
  const app::input::InputSnapshot keys;
  // Runs the real guideline handler from the drag hook, which is called after the context has been
  // told that the transform tool holds the pointer. Without that flag the same press could pick up
  // the guideline.
  input.hooks.drag_selection = [this, &keys](CanvasFrameContext& c) {
    app::canvas::guidelines::handle_guideline_interactions(c, memory, keys, store.project, ui);
  };
  select_square2_under_the_transform_tool();
  // Square 2's Right handle, right on the guideline.
  const Point handle{78, 200};
  frame({handle, false, false, false});
  frame(press(handle));
  frame({{handle.x + 30, handle.y}, false, false, true});
  EXPECT_FALSE(memory.get_or<bool>(app::slots::guideline_drag_active, false));
  EXPECT_FALSE(ui.selected_guideline);
  frame(release({handle.x + 30, handle.y}));
  // The square grew from 40 to 70, so the handle got the drag even though the guideline runs
  // through the same column.
  EXPECT_NEAR(std::get<core::drawing::Square>(store.project.drawing().shapes()[2].geometry).width, 70.0f, 1e-3f);
  EXPECT_EQ(store.project.undo_manager().undo_stack.size(), 1u) << "the resize alone";
}

}  // namespace selection_interactions_tests

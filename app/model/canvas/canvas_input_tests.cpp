/*
 * Feeds scripted wheel steps and pointer states to the canvas's input steps and checks the
 * context, the interface memory and the calls to the services. The frames share one fixed
 * geometry, so the expected positions can be worked out by hand. frame_at is enough for the wheel
 * and pan steps; mapped_frame_at adds the transformer for steps that need world positions. Most of
 * the tests walk a table of cases and print the case's name on failure.
 */
#include "app/model/canvas/canvas_input.hpp"
#include "app/model/canvas/drafting.hpp"
#include "app/model/slots/canvas_slots.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas {
namespace canvas_input_tests {

using input::Modifiers;
using input::WheelEvent;
using input::WheelUnit;
using ui_memory::Id;
using ui_memory::UiMemory;

constexpr Modifiers kNone{};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kShift{.shift = true};

// Checks the sum by itself, with a screen height of 800 that differs from the 50 points of a line,
// so a mix-up of the two units shows.
TEST(WheelSum, StepsCountInPointsLinesOrPagesAndShiftScrollsSideways) {
  struct Case {
    const char* name;
    std::vector<WheelEvent> steps;
    double dx, dy;
  };
  // Three lines with Control held are dropped and one plain line remains, 1 × 50 = 50. A page up
  // or down counts 800, the height passed in below.
  const Case cases[] = {
      {"a line is 50 points", {{0, 2, kNone, WheelUnit::lines}}, 0, 100},
      {"points count unchanged", {{3, -7, kNone, WheelUnit::points}}, 3, -7},
      {"a page is the screen height", {{0, -1, kNone, WheelUnit::pages}}, 0, -800},
      {"shift: vertical goes sideways", {{5, 40, kShift, WheelUnit::points}}, 45, 0},
      {"ctrl steps are not counted", {{0, 3, kCtrl, WheelUnit::lines}, {0, 1, kNone, WheelUnit::lines}}, 0, 50},
      {"ctrl with shift is still ctrl", {{0, 3, {.ctrl = true, .shift = true}, WheelUnit::lines}}, 0, 0},
  };
  for (const Case& c : cases) {
    const WheelSum sum = sum_wheel(c.steps, 800.0);
    EXPECT_EQ(sum.dx, c.dx) << c.name;
    EXPECT_EQ(sum.dy, c.dy) << c.name;
  }
}

// A frame over a 1000 × 1000 tab area at (0, 0) and a 200 × 100 material:
// without rulers the fit is (25, 262.5)-(975, 737.5), centred at (500, 500).
CanvasFrameContext frame_at(std::optional<Point> pointer, bool rulers = false) {
  // Sets what the wheel and pan steps read. The material rectangle and the transformer keep their
  // defaults; mapped_frame_at fills them.
  CanvasFrameContext ctx;
  ctx.layout = *layout_canvas({0, 0}, 1000, 1000, rulers, 200, 100);
  ctx.available_width = 1000;
  ctx.available_height = 1000;
  ctx.material_width = 200;
  ctx.material_height = 100;
  ctx.screen_height = 800;
  // Put in directly, because the wheel step reads the pointer from the context before
  // gather_pointer_input would set it.
  ctx.hover = pointer;
  return ctx;
}

// Goes through the conditions that let the wheel act, and the pan that keeps the point under the
// pointer in its place.
TEST(WheelZoom, ScriptedWheelInputZoomsOneStepOrScrollsOrDoesNothing) {
  struct Case {
    const char* name;
    std::vector<WheelEvent> steps;
    std::optional<Point> pointer;
    bool rulers = false;
    // The slot name of the dialog to open; null leaves every dialog closed.
    const char* dialog_flag = nullptr;
    bool popup_open = false;
    float zoom;
    Point pan;
  };
  const Point off_centre{600, 500};  // inside the material, 100 px right of its centre
  // A point 100 px right of the centre would move to 110 at zoom 1.1, so the pan becomes -10; at
  // 0.9 it would move to 90, so the pan is 10. Sideways steps count half, 40 points giving 20 px.
  // With both, 15 px come first and the step leaves 100 - 85 × 1.1 = 6.5. The point (600, 100)
  // lies above the fitted material, whose top is 262.5, and there the zoom changes without any
  // pan.
  const Case cases[] = {
      {"ctrl with the wheel", {{0, 1, kCtrl}}, off_centre, false, nullptr, false, 1.0f, {0, 0}},
      {"shift with a vertical 40", {{0, 40, kShift, WheelUnit::points}}, off_centre, false, nullptr, false, 1.0f,
       {20, 0}},
      {"2 lines are one step", {{0, 2, kNone, WheelUnit::lines}}, off_centre, false, nullptr, false, 1.1f, {-10, 0}},
      {"several events are one step", {{0, 1}, {0, 1}, {0, 1}}, off_centre, false, nullptr, false, 1.1f, {-10, 0}},
      {"down zooms out", {{0, -1}}, off_centre, false, nullptr, false, 0.9f, {10, 0}},
      {"dx and dy together", {{30, 10, kNone, WheelUnit::points}}, off_centre, false, nullptr, false, 1.1f,
       {6.5f, 0}},  // 15 px sideways first, then the step about the pointer
      {"over the rulers band", {{0, 1}}, Point{10, 500}, true, nullptr, false, 1.0f, {0, 0}},
      {"outside the canvas", {{0, 1}}, Point{1200, 500}, false, nullptr, false, 1.0f, {0, 0}},
      {"no pointer", {{0, 1}}, std::nullopt, false, nullptr, false, 1.0f, {0, 0}},
      {"a dialog is open", {{0, 1}}, off_centre, false, "edit_material_dialog_open", false, 1.0f, {0, 0}},
      {"a popup is open", {{0, 1}}, off_centre, false, nullptr, true, 1.0f, {0, 0}},
      {"beside the material at zoom 1", {{0, 1}}, Point{600, 100}, false, nullptr, false, 1.1f, {0, 0}},
  };
  for (const Case& c : cases) {
    UiMemory memory;
    if (c.dialog_flag) memory.set(Id(c.dialog_flag), true);
    CanvasFrameContext ctx = frame_at(c.pointer, c.rulers);
    // Set by hand, as the wheel step reads the popup from the context but works out the dialog
    // flag from the memory itself.
    ctx.popup_open = c.popup_open;
    input::InputSnapshot input;
    input.wheel = c.steps;
    handle_wheel_zoom(ctx, memory, input);
    EXPECT_FLOAT_EQ(ctx.zoom.zoom, c.zoom) << c.name;
    // Compared with a tolerance, since 1.1 and 0.9 have no exact float value.
    EXPECT_NEAR(ctx.zoom.pan_offset.x, c.pan.x, 1e-4) << c.name;
    EXPECT_NEAR(ctx.zoom.pan_offset.y, c.pan.y, 1e-4) << c.name;
    EXPECT_EQ(ctx.dialog_open, c.dialog_flag != nullptr) << c.name;
    // The working copy is written back every frame, moved or not.
    EXPECT_EQ(read_zoom_state(memory), ctx.zoom) << c.name;
  }
}

TEST(Pan, AMiddleDragPansUnlessAContextMenuWasOpenAtTheStartOfTheFrame) {
  // The same drag runs with and without the menu, so the flag is the one difference.
  for (const bool menu_open : {false, true}) {
    UiMemory memory;
    memory.set(slots::context_menu_open_at_frame_start, menu_open);
    CanvasFrameContext ctx = frame_at(Point{100, 100});
    PointerState pointer{.hover = Point{100, 100}, .middle_dragging = true, .over_canvas = true};
    // Starts the drag at x = 100. The second call, at x = 200, brings the pan to 50, half the
    // distance on the screen.
    handle_pan(ctx, memory, pointer);
    pointer.hover = Point{200, 100};
    handle_pan(ctx, memory, pointer);
    EXPECT_EQ(ctx.zoom.pan_offset, (menu_open ? Point{0, 0} : Point{50, 0})) << menu_open;
    // Holds with the menu open too: the pan is then not updated, but the offset is still copied
    // and the state still stored.
    EXPECT_EQ(ctx.transformer.offset, ctx.zoom.pan_offset);
    EXPECT_EQ(read_zoom_state(memory).pan_offset, ctx.zoom.pan_offset);
  }
}

// Notes which services were called, in order, and the last world point they were given. The
// functions returned by services() hold a pointer to this object, so it must outlive them and stay
// in place.
struct Calls {
  std::vector<std::string> order;
  // Stays empty when neither picker was called.
  std::optional<Point> world;
  PointerServices services() {
    // Given by position, so the order must follow the members of PointerServices.
    return {[this] { order.push_back("focus cleared"); },
            [this](Point p) {
              order.push_back("tab placement");
              world = p;
            },
            [this](Point p) {
              order.push_back("fill tune");
              world = p;
            }};
  }
};

CanvasFrameContext mapped_frame_at(std::optional<Point> pointer) {
  CanvasFrameContext ctx = frame_at(pointer);
  // At zoom 1 without pan the material fills the fit rectangle exactly. It must be set before the
  // next line, which copies it into the transformer.
  ctx.material_rect = ctx.layout.fit;
  ctx.transformer = frame_transformer(ctx);
  return ctx;
}

// Follows one click in the middle of the canvas to the place it ends up, under different panel and
// dialog flags.
TEST(PointerFacts, ACanvasClickEndsTheFieldEditFirstAndGoesToAPickerOrToSelection) {
  struct Case {
    const char* name;
    bool panel, tab_placement, fill_tune, dialog;
    std::vector<std::string> order;
    bool for_selection;
  };
  // Tab placement needs the panel flag as well, so without it the click stays with the selection.
  // Under a dialog no service is called, yet the click remains marked for the selection, because
  // the step returns before it reaches the pickers.
  const Case cases[] = {
      {"plain click", false, false, false, false, {"focus cleared"}, true},
      {"tab placement with the panel open", true, true, false, false, {"focus cleared", "tab placement"}, false},
      {"tab placement without the panel", false, true, false, false, {"focus cleared"}, true},
      {"fill tuning", false, false, true, false, {"focus cleared", "fill tune"}, false},
      {"a dialog is open", true, true, false, true, {}, true},
  };
  for (const Case& c : cases) {
    UiMemory memory;
    memory.set(slots::show_toolpath_panel, c.panel);
    memory.set(slots::tab_placement_active, c.tab_placement);
    memory.set(slots::pocket_manual_tune_canvas_active, c.fill_tune);
    CanvasFrameContext ctx = mapped_frame_at(Point{500, 500});
    // Set directly, since the wheel step that records it is not run here.
    ctx.dialog_open = c.dialog;
    Calls calls;
    const PointerState pointer{.hover = Point{500, 500}, .primary_clicked = true, .primary_released = true};
    gather_pointer_input(ctx, memory, pointer, calls.services());
    EXPECT_EQ(calls.order, c.order) << c.name;
    EXPECT_EQ(ctx.primary_click_for_selection, c.for_selection) << c.name;
    EXPECT_TRUE(ctx.pointer_inside) << c.name;
    // Just the cases in which a picker took the click have a point to check.
    if (calls.world) {  // the material's centre, with the reference point at the centre
      EXPECT_NEAR(calls.world->x, 0.0f, 1e-4) << c.name;
      EXPECT_NEAR(calls.world->y, 0.0f, 1e-4) << c.name;
    }
  }
}

// Sends all the button facts at once, to show which of them an open menu holds back and which
// pass.
TEST(PointerFacts, AContextMenuOpenAtTheStartOfTheFrameHidesThePrimaryButton) {
  UiMemory memory;
  memory.set(slots::context_menu_open_at_frame_start, true);
  CanvasFrameContext ctx = mapped_frame_at(Point{500, 500});
  Calls calls;
  gather_pointer_input(ctx, memory,
                       {.hover = Point{500, 500}, .primary_down = true, .primary_clicked = true,
                        .secondary_clicked = true, .primary_pressed = true, .primary_released = true},
                       calls.services());
  EXPECT_FALSE(ctx.primary_down || ctx.primary_clicked || ctx.primary_pressed || ctx.primary_click_for_selection);
  EXPECT_TRUE(ctx.secondary_clicked);
  EXPECT_TRUE(ctx.primary_released);
  // With the click and the press hidden, not even the keyboard focus is cleared.
  EXPECT_TRUE(calls.order.empty());
  // The position is gathered in spite of the menu: 500 - 25 = 475 and 500 - 262.5 = 237.5 from the
  // fit's corner.
  EXPECT_EQ(ctx.pointer_from_fit, (Point{475, 237.5f}));
}

TEST(PointerSideEffects, ThePointerPositionIsKeptWhileOverTheCanvasAndRemovedWhenItLeaves) {
  UiMemory memory;
  state::UiState ui;
  CanvasFrameContext over = mapped_frame_at(Point{975, 262.5f});  // the material's top-right corner
  // Empty services are allowed here, as each is tested before it is called.
  gather_pointer_input(over, memory, {.hover = Point{975, 262.5f}}, {});
  handle_pointer_side_effects(over, memory, ui);
  const std::optional<Point> kept = memory.get<Point>(slots::cursor_material_pos);
  ASSERT_TRUE(kept);
  // The reference point is the centre, so the right edge of the 200 wide material is at x = 100.
  // World y grows upwards, which puts the top edge of the 100 high material at y = 50.
  EXPECT_NEAR(kept->x, 100.0f, 1e-4);
  EXPECT_NEAR(kept->y, 50.0f, 1e-4);

  // Outside the 1000 px wide area. The memory is the same as above, so the check at the end sees
  // the stored position go.
  CanvasFrameContext left = mapped_frame_at(Point{1100, 500});
  gather_pointer_input(left, memory, {.hover = Point{1100, 500}}, {});
  handle_pointer_side_effects(left, memory, ui);
  EXPECT_FALSE(memory.contains(slots::cursor_material_pos));
}

TEST(PointerSideEffects, ASecondaryClickDropsOnlyAnEmptyPolylineDraft) {
  for (const bool empty : {true, false}) {
    UiMemory memory;
    state::UiState ui;
    // An empty list is a draft without points yet, which differs from having no draft at all.
    ui.polyline_points = empty ? std::vector<state::PointF32>{} : std::vector<state::PointF32>{{1, 2}};
    CanvasFrameContext ctx = mapped_frame_at(Point{500, 500});
    gather_pointer_input(ctx, memory, {.hover = Point{500, 500}, .secondary_clicked = true}, {});
    handle_pointer_side_effects(ctx, memory, ui);
    EXPECT_EQ(ui.polyline_points.has_value(), !empty);
  }
}

TEST(PointerSideEffects, AClickPlacesTheTextBeingDrafted) {
  // The side effects leave the click to the draft step after them, which
  // places the text once, with the caret at its start.
  UiMemory memory;
  state::UiState ui;
  core::project_store::ProjectStore store;
  // Without this the anchor could land on a grid point instead of the exact place of the click.
  store.project.snap_to_grid = false;
  ui.text_draft = state::TextDraftState{};
  ui.text_draft->text = "Hi";
  // The first frame has no click. It shows that hovering sets the text cursor and places nothing.
  CanvasFrameContext hover_only = mapped_frame_at(Point{975, 262.5f});
  gather_pointer_input(hover_only, memory, {.hover = Point{975, 262.5f}}, {});
  handle_pointer_side_effects(hover_only, memory, ui);
  // Runs after the side effects, in the order the two steps need: first the facts and the cursor,
  // then the draft.
  drafting::handle_parametric_and_text_draft(hover_only, memory, {}, store.project, ui);
  EXPECT_FALSE(ui.text_draft->anchored) << "hovering places nothing";
  EXPECT_EQ(hover_only.cursor, CanvasCursor::text);

  CanvasFrameContext click = mapped_frame_at(Point{975, 262.5f});  // the material's top-right corner
  gather_pointer_input(click, memory, {.hover = Point{975, 262.5f}, .primary_clicked = true}, {});
  handle_pointer_side_effects(click, memory, ui);
  // Checked between the two steps, so a placement by the wrong one would show.
  EXPECT_FALSE(ui.text_draft->anchored) << "not by the side effects";
  drafting::handle_parametric_and_text_draft(click, memory, {}, store.project, ui);
  ASSERT_TRUE(ui.text_draft->anchored);
  EXPECT_NEAR(ui.text_draft->anchor.x, 100.0f, 1e-4);
  EXPECT_NEAR(ui.text_draft->anchor.y, 50.0f, 1e-4);
  // The caret stands before "Hi", not after it.
  EXPECT_EQ(ui.text_draft->caret, 0u);
}

// Each row switches on a few conditions and names the cursor that wins among them.
TEST(InteractionCursor, TheCanvasAsksForTheCursorOfWhatIsUnderThePointer) {
  struct Case {
    const char* name;
    Point pointer;
    int guideline = 0;
    bool picker = false;
    bool dialog = false;
    bool selected_under = false;
    bool dragging = false;
    bool drafting = false;
    bool host = false;
    // None means that the canvas asks for no cursor of its own.
    std::optional<CanvasCursor> expected;
  };
  const Point in{500, 500};
  // The rows with several conditions show the priority: the picker beats a slanted guideline,
  // dragging beats hovering, and drafting beats both a guideline and a host shape. A dialog holds
  // back even the picker, and a pointer at x = 1200 holds back drafting.
  const Case cases[] = {
      {"nothing", in, 0, false, false, false, false, false, false, std::nullopt},
      {"vertical guideline", in, 1, false, false, false, false, false, false, CanvasCursor::resize_horizontal},
      {"horizontal guideline", in, 2, false, false, false, false, false, false, CanvasCursor::resize_vertical},
      {"slanted guideline", in, 3, false, false, false, false, false, false, CanvasCursor::grab},
      {"over a selected shape", in, 0, false, false, true, false, false, false, CanvasCursor::grab},
      {"dragging a shape", in, 0, false, false, true, true, false, false, CanvasCursor::grabbing},
      {"a picker", in, 3, true, false, false, false, false, false, CanvasCursor::crosshair},
      {"a picker under a dialog", in, 0, true, true, false, false, false, false, std::nullopt},
      {"wrap-text host", in, 0, false, false, false, false, false, true, CanvasCursor::pointing_hand},
      {"drafting wins", in, 2, false, false, false, false, true, true, CanvasCursor::crosshair},
      {"drafting outside the canvas", {1200, 500}, 0, false, false, false, false, true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    UiMemory memory;
    memory.set(slots::guideline_hover_orientation, c.guideline);
    // Fill tuning serves as the picker because it works without the toolpath panel's flag.
    memory.set(slots::pocket_manual_tune_canvas_active, c.picker);
    CanvasFrameContext ctx = mapped_frame_at(c.pointer);
    // Works out pointer_inside from the position; the other conditions are then put into the
    // context by hand.
    gather_pointer_input(ctx, memory, {.hover = c.pointer}, {});
    ctx.dialog_open_cursors = c.dialog;
    // Something is selected in every case, so the first row also shows that a selection alone
    // changes no cursor.
    ctx.selection = {0};
    ctx.pointer_over_selected_shape = c.selected_under;
    ctx.shape_drag_in_progress = c.dragging;
    ctx.drafting_ghosts = c.drafting;
    set_interaction_cursors(ctx, memory, [&](std::optional<Point>) { return c.host; });
    EXPECT_EQ(ctx.cursor, c.expected) << c.name;
    // The default of -1 tells a stored 0 from a missing slot. The reset happens in the dialog and
    // outside cases as well.
    EXPECT_EQ(memory.get_or<int>(slots::guideline_hover_orientation, -1), 0) << c.name;
  }
}

}  // namespace canvas_input_tests
}  // namespace app::canvas

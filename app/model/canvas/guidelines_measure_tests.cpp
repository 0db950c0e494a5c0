/*
 * Drives the guideline and measure functions with hand-made frames and checks the resulting
 * project, selection, memory slots and undo stack. Rig holds the state that must outlive a frame,
 * while a fresh CanvasFrameContext is built from a Pointer for each call. A drag is therefore
 * played as a sequence of interact calls: press, move, release. With one pixel per unit, expected
 * positions can be worked out by hand, minding only that window y runs opposite to world y.
 */
#include "app/model/canvas/guidelines_measure.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core/document/guideline/guideline.hpp"
#include "core/document/project/project.hpp"
#include "core_types/units.hpp"

namespace guidelines_measure_tests {

using namespace app::canvas;
using namespace app::canvas::guidelines;
using app::ui_memory::Id;
using core::project_store::Guideline;

// One pixel per unit over a 400 × 400 material; world (x, y) is window
// pixel (x, 400 − y).
CoordinateTransformer unit_view() {
  // The canvas starts at (0, 0), so window and canvas-local pixels coincide here. Equal rectangle
  // and material sizes give the scale of one, and the bottom-left reference point turns y over.
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 400, 400};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 400;
  t.material_height = 400;
  t.reference_point = core_types::units::ReferencePoint::BottomLeft;
  return t;
}

// Both helpers span the full 400 units. The values after the name are start x, start y, end x, end
// y and the lock.
Guideline vertical(float x, bool locked = false) { return {"v", x, 0, x, 400, locked}; }
Guideline horizontal(float y) { return {"h", 0, y, 400, y, false}; }

// Tests fill this by position, so the order of the fields matters: {{102, 50}, {}, true, true} is
// a press with the button held.
struct Pointer {
  Point at{};  // window pixels
  Point delta{};
  bool pressed = false;
  bool down = false;
  bool released = false;
  bool clicked = false;
  bool shift = false;
};

// Memory and ui carry over from one interact call to the next, which is what lets a drag span
// several frames. Use a new Rig for each case.
struct Rig {
  core::project_store::ProjectStore store;
  app::state::UiState ui;
  app::ui_memory::UiMemory memory;
  std::optional<std::size_t> click_hit;  // the frame's hit test under a click

  core::project_store::Project& project() { return store.project; }

  CanvasFrameContext frame(const Pointer& p) {
    CanvasFrameContext ctx;
    ctx.transformer = unit_view();
    ctx.layout.canvas = ctx.transformer.canvas_rect;
    ctx.pixels_per_unit = 1.0f;
    ctx.material_width = 400;
    // Differs from the transformer's 400 on purpose of the numbers: a placed vertical guideline
    // ending at 300 shows that its length comes from the context.
    ctx.material_height = 300;
    ctx.hover = p.at;
    ctx.pointer_delta = p.delta;
    ctx.pointer_inside = true;
    ctx.primary_pressed = p.pressed;
    ctx.primary_down = p.down;
    ctx.primary_released = p.released;
    ctx.primary_clicked = p.clicked;
    // The shape hit is reported only in a frame with a click, so plain moves and presses see no
    // shape.
    ctx.hits.click_hit = p.clicked ? click_hit : std::nullopt;
    return ctx;
  }
  app::input::InputSnapshot input(const Pointer& p) const {
    app::input::InputSnapshot in;
    in.held.shift = p.shift;
    return in;
  }
  void interact(const Pointer& p) {
    CanvasFrameContext ctx = frame(p);
    handle_guideline_interactions(ctx, memory, input(p), project(), ui);
  }
  // The fallback of -1 tells a slot that was never written from the 0 that means no hover.
  int hover_orientation() const { return memory.get_or<int>(app::slots::guideline_hover_orientation, -1); }
};

TEST(GuidelinePointer, AGuidelineIsWithinReachBelowEightPixels) {
  struct Case {
    const char* name;
    Guideline g;
    Point pointer;  // window pixels
    bool hovered;
  };
  // World y 100 is window y 300, so 292 is exactly 8 pixels off and 307.9 is 7.9. The slanted line
  // rises 400 over 300 with length 500, so a vertical offset of d / 0.6 lies d pixels from it at
  // right angles; at x 100 the line is at world y 133.33.
  const std::vector<Case> cases = {
      {"vertical at 8.0", vertical(100), {108, 50}, false},
      {"vertical at 7.9", vertical(100), {92.1f, 50}, true},
      {"horizontal at 8.0", horizontal(100), {50, 292}, false},
      {"horizontal at 7.9", horizontal(100), {50, 307.9f}, true},
      {"slanted at 7.9", {"s", 0, 0, 300, 400, false}, {100, 400 - 133.3333f - 7.9f / 0.6f}, true},
      {"slanted at 8.1", {"s", 0, 0, 300, 400, false}, {100, 400 - 133.3333f - 8.1f / 0.6f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.project().guidelines() = {c.g};
    EXPECT_EQ(guideline_hovered(r.frame({c.pointer}), r.project(), r.ui), c.hovered);
  }
  // The pointer is right on the guideline, at distance 0, so only the show_guidelines flag can
  // make the result false.
  Rig hidden;
  hidden.project().guidelines() = {vertical(100)};
  hidden.project().show_guidelines = false;
  EXPECT_FALSE(guideline_hovered(hidden.frame({{100, 50}}), hidden.project(), hidden.ui));
}

TEST(GuidelinePointer, OfTwoAtTheSameDistanceTheEarlierIsPicked) {
  const CoordinateTransformer t = unit_view();
  // The earlier entry is the one at 110. From 105 both are 5 pixels away and index 0 stays; from
  // 101 the distances are 9 and 1, so only index 1 is within reach; from 300 neither is.
  const std::vector<Guideline> list = {vertical(110), vertical(100)};
  EXPECT_EQ(nearest_guideline(t, list, {105, 50}), 0u);
  EXPECT_EQ(nearest_guideline(t, list, {101, 50}), 1u);
  EXPECT_EQ(nearest_guideline(t, list, {300, 50}), std::nullopt);
}

TEST(GuidelinePointer, AClickSelectsTheGuidelineUnlessItHitAShape) {
  struct Case {
    const char* name;
    std::optional<std::size_t> shape_hit;
    bool locked;
    std::optional<std::size_t> expected;
  };
  for (const Case c : {Case{"free", std::nullopt, false, 0u}, Case{"over a shape", 0u, false, std::nullopt},
                       Case{"locked", std::nullopt, true, 0u}}) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.project().guidelines() = {vertical(100, c.locked)};
    // Set beforehand so that the test can see it cleared by a guideline selection and left alone
    // when the click hit a shape.
    r.ui.primary_shape = 3;
    r.click_hit = c.shape_hit;
    // Pressed, released and clicked in one frame with the button not down, so no drag starts and
    // the selection must come from the click alone.
    r.interact({{102, 50}, {}, true, false, true, true});
    EXPECT_EQ(r.ui.selected_guideline, c.expected);
    // The right column shows the guideline panel by the stored selection.
    EXPECT_EQ(r.memory.get_or<std::optional<std::size_t>>(app::slots::selected_guideline_index,
                                                          std::nullopt),
              c.expected);
    EXPECT_EQ(r.ui.primary_shape.has_value(), !c.expected.has_value());
  }
}

TEST(GuidelinePointer, ALockedGuidelineShowsNoHoverAndDoesNotMove) {
  Rig r;
  r.project().guidelines() = {vertical(100, true)};
  // Two pixels away is well within reach, so the 0 expected next is due to the lock and not to the
  // distance.
  r.interact({{102, 50}});
  EXPECT_EQ(r.hover_orientation(), 0);
  r.interact({{102, 50}, {}, true, true});
  r.interact({{150, 50}, {48, 0}, false, true});
  // The release also carries a click, but at 150 the guideline at 100 is 50 pixels away, so
  // nothing is selected either.
  r.interact({{150, 50}, {}, false, false, true, true});
  EXPECT_EQ(r.project().guidelines()[0], vertical(100, true));
  EXPECT_FALSE(r.project().undo_manager().can_undo());
}

TEST(GuidelinePointer, ADragMovesTheGuidelineAndOnlyAMovedOneLeavesAnUndoStep) {
  // The pointer takes hold at 102, two units beside the guideline, so a free drag must end at
  // 123.5 and not at the pointer's 125.5.
  struct Case {
    const char* name;
    float move;
    bool grid;
    float expected_x;
    bool undo_step;
  };
  const std::vector<Case> cases = {
      {"free", 23.5f, false, 123.5f, true},
      {"back where it began", 0.0f, false, 100.0f, false},
      // A 10-unit grid at one pixel a unit: the guideline goes to the grid
      // line nearest the pointer (125.5), not to the nearest of its own.
      {"on the grid", 23.5f, true, 130.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.project().snap_to_grid = c.grid;
    r.project().guidelines() = {vertical(100)};
    // Starts the drag with no movement. In the grid case this frame already snaps, but the grid
    // line nearest to 102 is 100, where the guideline stands.
    r.interact({{102, 50}, {}, true, true});
    EXPECT_EQ(r.hover_orientation(), 1);
    r.interact({{102 + c.move, 50}, {c.move, 0}, false, true});
    // The button is up here but the drag is still active, so the move runs once more with a zero
    // delta before the drag is closed. On the grid it snaps to 130 again.
    r.interact({{102 + c.move, 50}, {}, false, false, true});
    EXPECT_FLOAT_EQ(r.project().guidelines()[0].start_x, c.expected_x);
    EXPECT_FLOAT_EQ(r.project().guidelines()[0].end_x, c.expected_x);
    EXPECT_EQ(r.project().undo_manager().can_undo(), c.undo_step);
    // The fallback is true, so this passes only if the release really stored false.
    EXPECT_FALSE(r.memory.get_or<bool>(app::slots::guideline_drag_active, true));
    if (c.undo_step) {
      const auto step = r.project().undo_manager().undo_stack.back();
      ASSERT_TRUE(step.is<core::undo_manager::GuidelineMoved>());
      // The recorded guideline must be the one from before the press, not a state from the middle
      // of the drag.
      EXPECT_EQ(step.as<core::undo_manager::GuidelineMoved>().old_guideline, vertical(100));
    }
  }
}

TEST(GuidelinePointer, PlacingAddsVerticalOrWithShiftHorizontalGuidelinesByNumber) {
  Rig r;
  r.project().guidelines() = {vertical(10), vertical(20)};
  // Window (50, 370) is world (50, 30). Shift takes the y for a horizontal guideline from 0 to
  // 400; the next call, without Shift, takes the x for a vertical one from 0 to 300.
  place_guideline(r.frame({{50, 370}}), r.input({.shift = true}), r.project(), r.memory);
  ASSERT_EQ(r.project().guidelines().size(), 3u);
  EXPECT_EQ(r.project().guidelines()[2], (Guideline{"Guideline 3", 0, 30, 400, 30, false}));
  place_guideline(r.frame({{50, 370}}), r.input({}), r.project(), r.memory);
  EXPECT_EQ(r.project().guidelines()[3], (Guideline{"Guideline 4", 50, 0, 50, 300, false}));
  // Each placement leaves its own undo step, so two calls give two entries.
  ASSERT_EQ(r.project().undo_manager().undo_stack.size(), 2u);
  EXPECT_TRUE(r.project().undo_manager().undo_stack[0].is<core::undo_manager::GuidelineAdded>());
  EXPECT_TRUE(r.project().has_unsaved_changes);
}

TEST(Measure, ShiftKeepsTheSecondPointOnAnAxisThroughTheFirst) {
  struct Case {
    Point second;  // world
    Point expected;
  };
  // The first point is world (10, 10). Offsets of (20, 4) keep y, (4, 20) keep x, and the tie of
  // (10, 10) goes to y, giving (20, 10).
  for (const Case c : {Case{{30, 14}, {30, 10}}, Case{{14, 30}, {10, 30}}, Case{{20, 20}, {20, 10}}}) {
    SCOPED_TRACE(::testing::Message() << c.second.x << ", " << c.second.y);
    Rig r;
    // Starts with no first point; mode 2 would make both measure functions return at once.
    r.ui.measure.mode = 0;
    measure_click(r.frame({{10, 390}}), r.input({}), r.project(), r.ui);
    // The live point and the clicked second point are checked separately, so what the preview
    // shows is also what the click stores.
    measure_preview(r.frame({{c.second.x, 400 - c.second.y}}), r.input({.shift = true}), r.project(), r.ui);
    ASSERT_TRUE(r.ui.measure.live);
    EXPECT_FLOAT_EQ(r.ui.measure.live->x, c.expected.x);
    EXPECT_FLOAT_EQ(r.ui.measure.live->y, c.expected.y);
    measure_click(r.frame({{c.second.x, 400 - c.second.y}}), r.input({.shift = true}), r.project(), r.ui);
    ASSERT_TRUE(r.ui.measure.second);
    EXPECT_FLOAT_EQ(r.ui.measure.second->x, c.expected.x);
    EXPECT_FLOAT_EQ(r.ui.measure.second->y, c.expected.y);
  }
}

TEST(Measure, AThirdClickStartsANewMeasurement) {
  Rig r;
  r.ui.measure.mode = 0;
  // World points (10, 10), (50, 10) and (70, 100). The third replaces the first and clears the
  // second, and mode stays 1 because a measurement is again under way.
  for (const Point p : {Point{10, 390}, Point{50, 390}, Point{70, 300}})
    measure_click(r.frame({p}), r.input({}), r.project(), r.ui);
  EXPECT_EQ(r.ui.measure.mode, 1);
  EXPECT_FLOAT_EQ(r.ui.measure.first.x, 70.0f);
  EXPECT_FLOAT_EQ(r.ui.measure.first.y, 100.0f);
  EXPECT_FALSE(r.ui.measure.second);
}

}  // namespace guidelines_measure_tests

/*
 * Drives process_shape_dragging one made-up frame at a time and checks where the shapes land, what
 * the undo history holds and which alignment guides stay in memory. A Gesture gives the pointer
 * for one frame and a Rig keeps the drawing, history and interface memory between frames, so a
 * test must send its press, moves and release in that order. Tests that look at the state in
 * mid-drag call frame() themselves; those that need only the outcome call drag(). The view maps
 * one unit to one pixel, so the expected numbers can be worked out by hand, with screen y running
 * against world y.
 */
#include "app/model/canvas/shape_drag.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/frame_overlays.hpp"
#include "app/model/canvas/rulers.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/guideline/guideline.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/stored_qr_code.hpp"
#include "core_types/units.hpp"

namespace shape_drag_tests {

using namespace app::canvas;
using namespace app::canvas::shape_drag;
using app::ui_memory::Id;
using core::drawing::Shape;
using core_types::units::ReferencePoint;
using Indices = std::vector<std::size_t>;

// One pixel per unit over a 400 × 400 material; world (x, y) is window
// pixel (x, 400 − y) for BottomLeft.
CoordinateTransformer unit_view(ReferencePoint reference = ReferencePoint::BottomLeft) {
  // The three rectangles are the same, so there is neither pan nor zoom and the 12-pixel alignment
  // reach is also 12 world units.
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 400, 400};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 400;
  t.material_height = 400;
  t.reference_point = reference;
  return t;
}

// A side of 0 is allowed and puts the left, right and middle lines on one coordinate, which the
// tie test uses to offer a single x.
Shape square(float cx, float cy, float side) {
  core::drawing::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = side;
  s.height = side;
  return Shape("sq", 0, s);
}

// The defaults describe a frame in mid-drag: button held, no edge, no Shift. The tests fill the
// fields by position, so changing their order would silently change what the gestures mean.
struct Gesture {
  Point at;        // window pixels
  Point delta;     // the pointer's movement this frame
  bool pressed = false;
  bool down = true;
  bool released = false;
  bool shift = false;
};

// A drawing, its history and the interface memory a drag works on.
struct Rig {
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  // Adding the shapes is given this history instead of `undo`, so that `undo` starts empty and a
  // test can count the steps the drag itself recorded.
  core::undo_manager::UndoManager scratch;
  app::ui_memory::UiMemory memory;
  std::vector<core::project_store::Guideline> guidelines;
  // The order matters: the first index names the shape that snaps, and the others follow by the
  // same movement.
  Indices selection;
  bool snap_to_grid = false;
  bool show_guidelines = true;
  ReferencePoint reference = ReferencePoint::BottomLeft;

  void add(Shape s) { drawing.add_shape_as_built(std::move(s), scratch); }

  // The context is built anew for each call, so whatever a drag remembers from one frame to the
  // next has to be in `memory` or `drawing`. The drag is always marked as in progress, which means
  // a press here needs no hit on a shape.
  DragResult frame(const Gesture& g) {
    CanvasFrameContext ctx;
    ctx.transformer = unit_view(reference);
    ctx.reference_point = reference;
    ctx.pixels_per_unit = 1.0f;
    ctx.material_width = 400;
    ctx.material_height = 400;
    ctx.hover = g.at;
    ctx.pointer_delta = g.delta;
    ctx.pointer_inside = true;
    ctx.primary_pressed = g.pressed;
    ctx.primary_down = g.down;
    ctx.primary_released = g.released;
    ctx.shape_drag_in_progress = true;
    ctx.selection = selection;
    app::input::InputSnapshot input;
    input.held.shift = g.shift;
    return process_shape_dragging(ctx, memory, input,
                                  {drawing, undo, snap_to_grid, core_types::units::Unit::Millimeter, guidelines,
                                   show_guidelines});
  }

  // Press at `from`, move by `by` in one frame and release there.
  void drag(Point from, Point by, bool shift = false) {
    // The whole movement sits in the middle frame; the press and the release carry a zero delta,
    // so it is counted once.
    frame({from, {}, true, true, false, shift});
    const Point to{from.x + by.x, from.y + by.y};
    frame({to, by, false, true, false, shift});
    frame({to, {}, false, false, true, shift});
  }

  // Empty when the slot is absent, which is how the tests tell that no line is matched.
  std::optional<DragAlignmentGuides> guides() const {
    return memory.get<DragAlignmentGuides>(app::slots::shape_drag_alignment_guides);
  }
  std::pair<float, float> centre(std::size_t i) const { return drawing.shapes().at(i).center(); }
};

TEST(ShapeDrag, GridModePutsTheFirstShapesCentreOnTheGridAndKeepsTheArrangement) {
  // The expected centres below hold only for a grid step of 10, so the test stops here if the step
  // differs.
  ASSERT_FLOAT_EQ(grid_spacing(core_types::units::Unit::Millimeter, 1.0f), 10.0f);
  Rig r;
  r.snap_to_grid = true;
  r.add(square(3, 4, 2));
  r.add(square(50, 60, 4));
  r.selection = {0, 1};
  // Screen x grows with world x, so (+6, 0) on screen is (+6, 0) in the world.
  r.drag({3, 396}, {6, 0});
  // The pointer takes the first centre from (3, 4) to (9, 4), whose nearest grid point is (10, 0).
  // The correction of (+1, -4) applies to the second shape too: (50 + 6 + 1, 60 - 4) is (57, 56).
  EXPECT_EQ(r.centre(0), std::make_pair(10.0f, 0.0f));
  EXPECT_EQ(r.centre(1), std::make_pair(57.0f, 56.0f));
}

TEST(ShapeDrag, ReleaseRecordsOneStepThatUndoesTheWholeMove) {
  // More shapes than the history keeps: one step per shape would lose the
  // oldest and leave the group half-moved after one Undo.
  Rig r;
  for (int i = 0; i < 60; ++i) r.add(square(5.0f * i, 100, 2));
  const std::vector<Shape> before = r.drawing.shapes();
  for (std::size_t i = 0; i < 60; ++i) r.selection.push_back(i);
  // Screen y grows downwards, so a delta of -20 raises the shapes from y 100 to 120.
  r.drag({0, 300}, {15, -20});
  EXPECT_EQ(r.centre(59), std::make_pair(5.0f * 59 + 15, 120.0f));
  // A single call has to bring back all 60 shapes.
  ASSERT_TRUE(r.drawing.undo_last_action(r.undo));
  for (std::size_t i = 0; i < 60; ++i) EXPECT_EQ(r.centre(i), before[i].center()) << i;
}

TEST(ShapeDrag, AMovedQrCodesRecordFollowsInTheSameUndoStep) {
  Rig r;
  core::qr_code::StoredQrCode record;
  record.payload = "abc";
  record.total_size_mm = 20;
  record.center_x = 100;
  record.center_y = 100;
  // The region is built from the same centre and size as the record, so the two agree before the
  // drag starts.
  auto geometry = core::qr_code::rebuild_qr_region_geometry(record, 100, 100, 20, 0);
  ASSERT_TRUE(geometry.ok()) << geometry.message();
  Shape code("QR", 0, std::move(geometry.value()));
  // The group id is the key under which the record is stored, and so what ties the moved shape to
  // it.
  code.vector_group_id = 5;
  r.add(std::move(code));
  r.drawing.qr_code_groups[5] = record;
  r.selection = {0};

  r.drag({100, 300}, {30, -20});
  const auto& stored = r.drawing.qr_code_groups.at(5);
  EXPECT_NEAR(stored.center_x, 130.0f, 1e-3);
  EXPECT_NEAR(stored.center_y, 120.0f, 1e-3);
  ASSERT_EQ(r.undo.undo_stack.size(), 1u) << "one step for the move and the record";

  ASSERT_TRUE(r.drawing.undo_last_action(r.undo));
  // The whole record is compared, not just its centre, so a field changed by the move and left
  // behind by the undo would show.
  EXPECT_EQ(r.drawing.qr_code_groups.at(5), record);
  ASSERT_TRUE(r.drawing.redo_last_action(r.undo));
  EXPECT_NEAR(r.drawing.qr_code_groups.at(5).center_x, 130.0f, 1e-3);
}

TEST(ShapeDrag, LiveFramesRecordNothingAndADragBackToTheStartRecordsNothing) {
  Rig r;
  r.add(square(100, 100, 10));
  r.selection = {0};
  r.frame({{100, 300}, {}, true});
  const DragResult live = r.frame({{110, 300}, {10, 0}});
  EXPECT_TRUE(live.moved);
  EXPECT_EQ(live.x, 110.0f);
  EXPECT_EQ(r.centre(0), std::make_pair(110.0f, 100.0f));
  EXPECT_TRUE(r.undo.undo_stack.empty());
  // This takes back the 10 units of the frame before, so at the release the shape stands where it
  // was pressed and there is no move to record.
  r.frame({{100, 300}, {-10, 0}});
  r.frame({{100, 300}, {}, false, false, true});
  EXPECT_TRUE(r.undo.undo_stack.empty());
  EXPECT_EQ(r.centre(0), std::make_pair(100.0f, 100.0f));
  // The copies taken at the press must be gone after the release, even when nothing was recorded.
  EXPECT_FALSE(r.memory.contains(app::slots::original_drag_shapes));
}

TEST(ShapeDrag, APressWhileAPopupWasOpenMovesNothingInAnyMode) {
  struct Case {
    const char* name;
    bool grid;
    bool shift;
  };
  for (const Case c : {Case{"free", false, false}, Case{"grid", true, false}, Case{"alignment", false, true}}) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.add(square(100, 100, 10));
    r.selection = {0};
    r.snap_to_grid = c.grid;
    // The flag is set for the press frame alone and cleared before the pointer moves, so the test
    // shows that the press decides for the whole gesture.
    r.memory.set<bool>(app::slots::context_menu_open_at_frame_start, true);
    r.frame({{100, 300}, {}, true, true, false, c.shift});
    r.memory.set<bool>(app::slots::context_menu_open_at_frame_start, false);
    r.frame({{140, 280}, {40, -20}, false, true, false, c.shift});
    r.frame({{140, 280}, {}, false, false, true, c.shift});
    EXPECT_EQ(r.centre(0), std::make_pair(100.0f, 100.0f));
    EXPECT_TRUE(r.undo.undo_stack.empty());
  }
}

TEST(ShapeDrag, AnEmptySelectionDoesNothingAlsoOnRelease) {
  Rig r;
  r.add(square(100, 100, 10));
  // Guides are planted beforehand to show that an empty selection leaves the slot alone, although
  // Shift is not held in these frames.
  r.memory.set(app::slots::shape_drag_alignment_guides, DragAlignmentGuides{1.0f, 2.0f});
  EXPECT_FALSE(r.frame({{100, 300}, {}, true}).moved);
  EXPECT_FALSE(r.frame({{120, 300}, {20, 0}}).moved);
  EXPECT_FALSE(r.frame({{120, 300}, {}, false, false, true}).moved);
  EXPECT_EQ(r.centre(0), std::make_pair(100.0f, 100.0f));
  EXPECT_FALSE(r.memory.contains(app::slots::original_drag_shapes));
  EXPECT_TRUE(r.guides().has_value());
}

TEST(ShapeDrag, ShiftSnapsOntoAnotherShapesLeftEdgeAndTheGuideGoesWithShift) {
  struct Case {
    const char* name;
    float move;  // the left edge starts at 50; the other shape's left edge is at 190
    float expected_centre_x;
    std::optional<float> guide;
  };
  // At 129 the left edge stands at 179, 11 short of 190, and snapping puts the centre at 190 + 50
  // = 240. At 128 the gap is exactly 12, which still counts. At 127.5 the gap is 12.5, so the
  // centre stays at 227.5.
  for (const Case c : {Case{"11 px short", 129, 240, 190.0f}, Case{"12 px short", 128, 240, 190.0f},
                       Case{"12.5 px short", 127.5f, 227.5f, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.add(square(100, 100, 100));  // moving: x 50..150
    r.add(square(200, 250, 20));   // x 190..210
    r.selection = {0};
    r.frame({{100, 300}, {}, true, true, false, true});
    r.frame({{100 + c.move, 300}, {c.move, 0}, false, true, false, true});
    EXPECT_EQ(r.centre(0).first, c.expected_centre_x);
    EXPECT_EQ(r.guides().has_value(), c.guide.has_value());
    if (r.guides()) {
      EXPECT_EQ(r.guides()->vertical_x, c.guide);
      EXPECT_EQ(r.guides()->horizontal_y, std::nullopt);
    }
    // The button is still held and only Shift is let go, so it is the change of mode and not the
    // release that drops the guides.
    r.frame({{100 + c.move, 300}, {}, false, true, false, false});
    EXPECT_FALSE(r.guides().has_value());
  }
}

TEST(ShapeDrag, OfEqualCandidatesTheFirstMetWins) {
  struct Case {
    const char* name;
    std::vector<Shape> others;  // after the moving square
    std::vector<core::project_store::Guideline> guidelines;
    float expected_centre_x;
  };
  // The moving square spans x 80..120 (middle 100) after the drag; each
  // case offers two candidates 4 units from its lines, one each way.
  const Shape a = square(66, 350, 20);   // right edge 76: left line −4
  const Shape b = square(134, 350, 20);  // left edge 124: right line +4
  const Shape c = square(94, 350, 20);   // left edge 84: left line +4
  const Shape d = square(96, 350, 0);    // 96 only: middle −4
  const std::vector<Case> cases = {
      {"left line before right line, whatever the drawing order", {b, a}, {}, 96.0f},
      {"one line: the earlier shape", {c, a}, {}, 104.0f},
      {"one line: the other earlier shape", {a, c}, {}, 96.0f},
      {"shapes before guidelines", {a}, {{"g", 84, 0, 84, 10, false}}, 96.0f},
      {"right line before the middle", {d, b}, {}, 104.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rig r;
    r.add(square(60, 100, 40));
    for (const Shape& s : k.others) r.add(s);
    r.guidelines = k.guidelines;
    r.selection = {0};
    r.frame({{60, 300}, {}, true, true, false, true});
    r.frame({{100, 300}, {40, 0}, false, true, false, true});
    EXPECT_EQ(r.centre(0).first, k.expected_centre_x);
  }
}

TEST(ShapeDrag, ShiftSnapsToTheLowerMaterialEdgeOfATopLeftSheet) {
  Rig r;
  r.reference = ReferencePoint::TopLeft;  // material x 0..400, y −400..0
  r.add(square(100, -100, 10));
  r.selection = {0};
  // World (0, 0) is the window's top-left corner and y = −screen y.
  r.frame({{100, 100}, {}, true, true, false, true});
  r.frame({{100, 390}, {0, 290}, false, true, false, true});  // lower edge at −395
  // The centre comes to -390 and the lower edge to -395. The sheet ends at -400, 5 units away, so
  // the shape moves down by 5.
  EXPECT_EQ(r.centre(0).second, -395.0f);
  ASSERT_TRUE(r.guides().has_value());
  EXPECT_EQ(r.guides()->horizontal_y, -400.0f);
}

TEST(ShapeDrag, ShiftPullsTheCentreOntoASlantedGuidelineOnlyWhenGuidelinesShow) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    Rig r;
    r.guidelines = {{"slant", 0, 0, 400, 400, false}};
    r.show_guidelines = shown;
    r.add(square(100, 100, 4));
    r.selection = {0};
    r.frame({{100, 300}, {}, true, true, false, true});
    r.frame({{150, 258}, {50, -42}, false, true, false, true});  // centre (150, 142), 5.7 from the line
    const auto [x, y] = r.centre(0);
    if (shown) {
      // The nearest point of the line y = x to (150, 142) has both coordinates at their mean, 146.
      EXPECT_NEAR(x, 146.0f, 1e-3);
      EXPECT_NEAR(y, 146.0f, 1e-3);
    } else {
      EXPECT_EQ(std::make_pair(x, y), std::make_pair(150.0f, 142.0f));
    }
    // A slanted line leaves no guide in either case, since the guides hold just one vertical x and
    // one horizontal y.
    EXPECT_FALSE(r.guides().has_value());
  }
}

}  // namespace shape_drag_tests

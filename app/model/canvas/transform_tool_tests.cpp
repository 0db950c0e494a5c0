/*
 * Exercises the transform tool at three levels. Layouts, hit tests, boxes, angles and rotations
 * are checked as plain functions. Resizing goes through `resize_members` with hand-made snapshots
 * and start boxes. Whole drags run through `Bench`, which owns the memory, drawing and undo
 * manager and feeds `update_transform_tool` one frame at a time: press, held moves, release. The
 * tool keeps its state in that memory between frames, so the order of the frames is part of each
 * test, and the checks read back the drawing, the stored state, the overlay and the undo history.
 */
#include "app/model/canvas/transform_tool.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/transform_state.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/shape_queries.hpp"
#include "core/shapes/stored_qr_code.hpp"
#include "core_types/units.hpp"

namespace transform_tool_tests {

using namespace app::canvas;
using namespace app::canvas::transform_tool;
using app::ui_memory::Id;
using core::drawing::Shape;
using Handle = TransformHandle;
using Snapshots = std::vector<std::pair<std::size_t, Shape>>;

// One pixel per unit over a 400 × 400 material: world (x, y) is window
// pixel (x, 400 − y).
CoordinateTransformer unit_view() {
  // The canvas, fit and material rectangles coincide and the material is 400 units wide, so no
  // offset or zoom enters the expected numbers. World y still grows upward while window y grows
  // downward, which is why upward moves appear as negative window steps in the tests below.
  CoordinateTransformer t;
  t.canvas_rect = {0, 0, 400, 400};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 400;
  t.material_height = 400;
  t.reference_point = core_types::units::ReferencePoint::BottomLeft;
  return t;
}

// Built from the centre and full width and height. The boxes the tests write by hand hold half
// sizes, so `rect(0, 0, 20, 10)` goes with `{0, 0, 10, 5, 0}`.
Shape rect(float cx, float cy, float w, float h, float rotation = 0.0f) {
  core::drawing::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = w;
  s.height = h;
  s.rotation = rotation;
  return Shape("sq", 0, s);
}

Shape circle(float cx, float cy, float r) { return Shape("c", 0, core::drawing::Circle{cx, cy, r}); }

// The points go in as given and the rotation is stored beside them; what is seen is the points
// turned by that angle.
Shape polyline(std::vector<core::drawing::Point> points, float rotation = 0.0f) {
  core::drawing::Polyline line;
  line.points = std::move(points);
  line.rotation = rotation;
  return Shape("pl", 0, line);
}

// Placed by its lower corner, unlike `rect`. The free angle and the quarter turns are separate
// fields, and the shape's rotation is the sum of both.
Shape raster(float min_x, float min_y, float w, float h, float rotation, std::uint8_t quarter_turns) {
  core::drawing::RasterImage image;
  image.min_x = min_x;
  image.min_y = min_y;
  image.width = w;
  image.height = h;
  image.rotation = rotation;
  image.quarter_turns = quarter_turns;
  return Shape("img", 0, image);
}

template <class G>
const G& as(const Shape& shape) {
  // Throws `std::bad_variant_access` when the shape is of another kind, which fails the test. The
  // result refers into the shape, so a caller that passes a temporary and uses the result beyond
  // that statement has to copy it.
  return std::get<G>(shape.geometry);
}

// --- handles -------------------------------------------------------------------

TEST(TransformHandles, CornerReachEndsAtSixPixelsAndTheRingTakesOver) {
  // The box fields are the centre and half sizes: x runs from 80 to 120, and so does y. The top
  // left corner at world (80, 120) is window (80, 280).
  const TransformLayout layout = compute_layout({100, 100, 20, 20, 0}, unit_view());
  const Point h = layout.corner_handles[0];
  // The corner sits at window (80, 280); its handle 8 px further out.
  EXPECT_NEAR(h.x, 80.0f - 8.0f / std::numbers::sqrt2_v<float>, 1e-3f);
  // The 8 pixels are measured along the diagonal, so each axis gets 8/√2, about 5.66, which puts
  // the handle near (74.34, 274.34).
  EXPECT_NEAR(h.y, 280.0f - 8.0f / std::numbers::sqrt2_v<float>, 1e-3f);
  // The reach is counted per axis and includes 6 itself. At 6.5 the corner lets go and the ring
  // answers, provided rotation is allowed; otherwise the same spot hits nothing.
  EXPECT_EQ(hit_test(layout, true, h.x - 6.0f, h.y - 6.0f), Handle::TopLeft);
  EXPECT_EQ(hit_test(layout, true, h.x - 6.5f, h.y - 6.5f), Handle::Rotate);
  EXPECT_EQ(hit_test(layout, false, h.x - 6.5f, h.y - 6.5f), Handle::None);
  EXPECT_EQ(hit_test(layout, true, h.x - 30.0f, h.y - 30.0f), Handle::None);  // beyond the ring
  // The move handle reaches further than a corner handle: 7 pixels off on both axes is still a
  // hit.
  EXPECT_EQ(hit_test(layout, true, layout.center.x + 7.0f, layout.center.y - 7.0f), Handle::Move);
}

// Turning a lone circle would change nothing visible, so the tool offers no rotation for it. The
// pointer therefore hovers nothing there, and the frame is left for the rest of the canvas to use.
TEST(TransformHandles, ASingleCircleHasNoRingAndLeavesTheCursorAlone) {
  app::ui_memory::UiMemory memory;
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  drawing.add_shape(circle(100, 100, 20), undo);
  TransformState state;
  state.active = true;
  write_state(memory, state);
  // The selection reaches the tool through this memory slot; the anchor passed to the update is a
  // separate argument and does not replace it.
  memory.set<std::vector<std::size_t>>(app::slots::canvas_selected_indices, {0});
  const CoordinateTransformer view = unit_view();
  const TransformLayout layout = compute_layout({100, 100, 20, 20, 0}, view);
  // Split over both axes this gives a point 20 pixels diagonally beyond the top right handle, well
  // outside the corner's 6 pixel reach. The step is subtracted from y because window y falls going
  // up.
  const float step = 20.0f / std::numbers::sqrt2_v<float>;
  TransformFrameInput in;
  in.inside = true;
  in.pointer = Point{layout.corner_handles[1].x + step, layout.corner_handles[1].y - step};
  const TransformFrameResult result = update_transform_tool(memory, drawing, 0, view, in, undo);
  EXPECT_FALSE(result.rotation_allowed);
  EXPECT_EQ(read_state(memory).hovered_handle, Handle::None);
  EXPECT_EQ(result.cursor, TransformCursor::unchanged);
  EXPECT_FALSE(result.consumed);
}

// With half sizes of 0.5 the corner handle lies near (93.84, 293.84) and the top handle at (100,
// 291.5). Their midpoint is about 3.1 and 1.2 pixels from each, within reach of both, so the order
// of the tests inside `hit_test` decides.
TEST(TransformHandles, OnATinyBoxTheCornerWinsOverTheEdge) {
  const TransformLayout layout = compute_layout({100, 100, 0.5f, 0.5f, 0}, unit_view());
  const Point corner = layout.corner_handles[0];
  const Point edge = layout.edge_handles[0];
  const Point between{(corner.x + edge.x) / 2.0f, (corner.y + edge.y) / 2.0f};
  // Makes sure the point really is contested. Being the midpoint, it is as far from the corner as
  // from the edge, so the two checks cover both handles.
  ASSERT_LE(std::abs(between.x - edge.x), 6.0f);
  ASSERT_LE(std::abs(between.y - edge.y), 6.0f);
  EXPECT_EQ(hit_test(layout, true, between.x, between.y), Handle::TopLeft);
}

// A quarter turn sends the box's own up direction to the left: the top edge, 10 from the centre,
// lands at x = 90 and its handle 8 further out at 82. The cursor follows the handle's name and not
// its direction on screen, so it stays vertical.
TEST(TransformHandles, TurnedBoxDrawsTopAtTheLeftWithTheVerticalCursor) {
  const TransformLayout layout = compute_layout({100, 100, 20, 10, 90}, unit_view());
  EXPECT_NEAR(layout.edge_handles[0].x, 82.0f, 1e-3f);
  EXPECT_NEAR(layout.edge_handles[0].y, 300.0f, 1e-3f);
  EXPECT_EQ(hit_test(layout, true, 82.0f, 300.0f), Handle::Top);
  EXPECT_EQ(cursor_for(Handle::None, Handle::Top), TransformCursor::resize_vertical);
}

// With no size there is no outward direction to push the handles along, so the 8 pixel offset is
// dropped and the points stay finite. All the handles then compete for one spot, and the first
// corner wins, even over the move handle at the centre.
TEST(TransformHandles, ZeroSizeBoxPutsEveryHandleOnTheCentre) {
  const TransformLayout layout = compute_layout({50, 50, 0, 0, 0}, unit_view());
  for (const Point& p : layout.corner_handles) EXPECT_EQ(p, layout.center);
  for (const Point& p : layout.edge_handles) EXPECT_EQ(p, layout.center);
  EXPECT_EQ(hit_test(layout, true, layout.center.x, layout.center.y), Handle::TopLeft);
}

// The row with `Move` dragged over `Top` is the one where both are set: the drag wins and shows
// the closed hand, whereas merely hovering `Move` shows the open one.
TEST(TransformHandles, CursorsFollowTheDraggedHandleBeforeTheHovered) {
  struct Case {
    Handle active;
    Handle hovered;
    TransformCursor cursor;
  };
  for (const Case& c : std::vector<Case>{
           {Handle::None, Handle::BottomRight, TransformCursor::resize_nwse},
           {Handle::None, Handle::BottomLeft, TransformCursor::resize_nesw},
           {Handle::None, Handle::Left, TransformCursor::resize_horizontal},
           {Handle::None, Handle::Move, TransformCursor::hand_open},
           {Handle::Move, Handle::Top, TransformCursor::hand_closed},
           {Handle::Rotate, Handle::None, TransformCursor::rotate},
       }) {
    EXPECT_EQ(cursor_for(c.active, c.hovered), c.cursor) << static_cast<int>(c.hovered);
  }
}

TEST(TransformHandles, RotateMarksBowAroundTheCornerAwayFromTheCentre) {
  // The outward direction is +x here, so the arc is centred on (110, 50). Index 6 is the middle of
  // the 13 points and therefore lies on the axis through the handle.
  const auto arc = rotate_mark_arc({100, 50}, {50, 50});
  EXPECT_NEAR(arc[6].x, 115.0f, 1e-3f);  // 10 beyond the handle, then the radius of 5
  EXPECT_NEAR(arc[6].y, 50.0f, 1e-3f);
  // Mirroring about y = 50 turns y into 100 − y, so the first and last points have to swap under
  // it. The check after this one fixes the order: the arc starts above the axis in the window.
  EXPECT_NEAR(arc[0].y, arc[12].y * -1.0f + 100.0f, 1e-3f);  // symmetric about the axis
  EXPECT_LT(arc[0].y, 50.0f);
}

// Two histories are compared. A tool that is already on keeps `auto_activated` false through the
// accelerator click, so clearing the selection leaves it on. A tool the click itself switched on
// carries the mark and goes off again.
TEST(TransformSwitch, AccelClickKeepsTheWayTheToolWasStartedAndDeselectOnlyEndsAutoStarts) {
  app::ui_memory::UiMemory memory;
  TransformState toolbar_started;
  toolbar_started.active = true;
  write_state(memory, toolbar_started);
  activate_transform_from_accel_click(memory);
  EXPECT_FALSE(read_state(memory).auto_activated);
  deactivate_transform_if_auto_on_deselect(memory);
  EXPECT_TRUE(read_state(memory).active);

  app::ui_memory::UiMemory fresh;
  activate_transform_from_accel_click(fresh);
  EXPECT_TRUE(read_state(fresh).active && read_state(fresh).auto_activated);
  deactivate_transform_if_auto_on_deselect(fresh);
  EXPECT_FALSE(read_state(fresh).active);
}

// --- boxes ----------------------------------------------------------------------

TEST(TransformBox, SquaresOfNoWidthAreNotFloored) {
  // Compared exactly, since a small minimum would be easy to miss. Other paths do apply one: a
  // union of nothing has half sizes of 0.005, and a resize to nothing leaves a width of 0.01.
  const Obb box = get_obb(rect(3, 4, 0, 10), true, true, std::nullopt, 0);
  EXPECT_EQ(box.half_width, 0.0f);
  EXPECT_EQ(box.half_height, 5.0f);
}

// With `clockwise` set the angle rises from 0 to 90°, covering x and y from 0 to 10, hence a box
// about (5, 5). Cleared, the arc takes the other 270° between the same ends and touches −10 and 10
// on both axes, hence a box about the origin with half sizes of 10.
TEST(TransformBox, QuarterArcFollowsItsDirection) {
  core::drawing::Arc arc;
  arc.radius = 10;
  arc.start_angle = 0;
  arc.end_angle = std::numbers::pi_v<float> / 2.0f;
  arc.clockwise = true;
  const Obb quarter = get_obb(Shape("a", 0, arc), true, true, std::nullopt, 0);
  EXPECT_NEAR(quarter.center_x, 5.0f, 1e-4f);
  EXPECT_NEAR(quarter.center_y, 5.0f, 1e-4f);
  EXPECT_NEAR(quarter.half_width, 5.0f, 1e-4f);
  EXPECT_NEAR(quarter.half_height, 5.0f, 1e-4f);
  arc.clockwise = false;
  const Obb rest = get_obb(Shape("a", 0, arc), true, true, std::nullopt, 0);
  EXPECT_NEAR(rest.center_x, 0.0f, 1e-4f);
  EXPECT_NEAR(rest.center_y, 0.0f, 1e-4f);
  EXPECT_NEAR(rest.half_width, 10.0f, 1e-4f);
  EXPECT_NEAR(rest.half_height, 10.0f, 1e-4f);
}

// The star is stored as a plain polyline, so its centre has to come from the points. Its lowest
// tips are only about 8.09 below the centre; plain bounds would run from 31.91 to 50 and be
// centred near 40.95 with a half height of 9.05.
TEST(TransformBox, StarIsBoxedAboutItsOwnCentre) {
  app::drawing_ops::StarParams star;
  star.points = 5;
  star.center_x = 30;
  star.center_y = 40;
  star.outer_radius = 10;
  star.inner_ratio = 0.5f;
  const Shape shape = polyline(app::drawing_ops::star_polyline_points_from_params(star));
  const Obb box = get_obb(shape, false, true, std::nullopt, 0);
  EXPECT_NEAR(box.center_x, 30.0f, 1e-3f);
  EXPECT_NEAR(box.center_y, 40.0f, 1e-3f);
  // The top tip is 10 above the centre; the box reaches as far below.
  EXPECT_NEAR(box.half_height, 10.0f, 1e-3f);
}

// Neither index exists, so no bounds are left to join. The result is still a usable box with a
// size of 0.01 each way instead of an empty or infinite one.
TEST(TransformBox, MembersPastTheEndGiveTheSmallestBoxAtTheOrigin) {
  const std::vector<Shape> shapes{rect(50, 50, 10, 10)};
  const std::vector<std::size_t> members{3, 7};
  EXPECT_EQ(union_box(shapes, members), (Obb{0, 0, 0.005f, 0.005f, 0}));
}

// A negative angle keeps its sign and is not lifted into 0 to 360. The two near-turn cases come
// from either side of a whole turn, and both snap to exactly 0 so that rounding leftovers do not
// pile up in stored shapes.
TEST(TransformBox, StoredRotationsAreNormalisedOnTheWayIn) {
  struct Case {
    float given;
    float stored;
  };
  for (const Case& c : std::vector<Case>{{-30.0f, -30.0f},
                                         {720.00005f, 0.0f},
                                         {359.99995f, 0.0f},
                                         {std::numeric_limits<float>::infinity(), 0.0f},
                                         {400.0f, 40.0f}}) {
    // Starts at 12° so that the cases expecting 0 fail if the setter does nothing.
    Shape shape = rect(0, 0, 1, 1, 12);
    set_shape_rotation_deg(shape, c.given);
    EXPECT_FLOAT_EQ(as<core::drawing::Square>(shape).rotation, c.stored) << c.given;
  }
  // A circle has no rotation to store, so setting one has to leave the whole shape equal to an
  // untouched one.
  Shape round = circle(1, 2, 3);
  set_shape_rotation_deg(round, 45);
  EXPECT_EQ(round, circle(1, 2, 3));
  // Five quarter turns and 10° make 460°, which wraps to 100.
  EXPECT_FLOAT_EQ(shape_rotation_deg(raster(0, 0, 4, 2, 10, 5)), 100.0f);
}

// --- rotations ------------------------------------------------------------------

TEST(TransformRotate, ShapesMoveRoundThePivotAndTurn) {
  // Positive degrees turn counterclockwise in the world: (10, 0) goes to (0, 10). The shape's own
  // angle grows by the same amount and wraps, as 300 + 90 gives 30 below.
  const Shape square = rotate_selection_member_about(rect(10, 0, 2, 2), 0, 0, 90);
  EXPECT_NEAR(as<core::drawing::Square>(square).center_x, 0.0f, 1e-4f);
  EXPECT_NEAR(as<core::drawing::Square>(square).center_y, 10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(as<core::drawing::Square>(square).rotation, 90.0f);
  EXPECT_FLOAT_EQ(as<core::drawing::Square>(rotate_selection_member_about(rect(0, 0, 2, 2, 300), 0, 0, 90)).rotation,
                  30.0f);
  const Shape twice = rotate_selection_member_about(rect(0, 0, 2, 2), 0, 0, 720);
  EXPECT_EQ(as<core::drawing::Square>(twice).rotation, 0.0f);
}

TEST(TransformRotate, RasterQuarterTurnsGoToThePixels) {
  // 40 × 20 centred at (20, 10).
  const auto turned = as<core::drawing::RasterImage>(rotate_selection_member_about(raster(0, 0, 40, 20, 0, 0), 20, 10, 90));
  // The image is copied out because `as` refers into a temporary that ends with the statement. A
  // full quarter goes into `quarter_turns`, which leaves the free angle at 0 and swaps width and
  // height.
  EXPECT_EQ(turned.quarter_turns, 1);
  EXPECT_NEAR(turned.rotation, 0.0f, 1e-4f);
  EXPECT_NEAR(turned.width, 20.0f, 1e-4f);
  EXPECT_NEAR(turned.height, 40.0f, 1e-4f);
  // The lower corner has to move for the centre to stay put: the image now spans x 10 to 30 and y
  // −10 to 30, so `min_x` becomes 10 and `min_y` −10.
  EXPECT_NEAR(turned.min_x + turned.width / 2.0f, 20.0f, 1e-3f);
  EXPECT_NEAR(turned.min_y + turned.height / 2.0f, 10.0f, 1e-3f);
  const auto slanted = as<core::drawing::RasterImage>(rotate_selection_member_about(raster(0, 0, 40, 20, 0, 0), 20, 10, 45));
  EXPECT_EQ(slanted.quarter_turns, 0);
  EXPECT_NEAR(slanted.rotation, 45.0f, 1e-4f);
}

// Turning by 0 isolates the folding: the stored 30° goes into the points and the field becomes 0,
// while the outline on the canvas stays where it was. Code that reads the points alone then sees
// the true positions.
TEST(TransformRotate, PolylineRotationIsFoldedIntoItsPoints) {
  const Shape line = polyline({{0, 0}, {10, 0}, {10, 5}}, 30);
  const Shape folded = rotate_polyline_shape_world_about(line, 0, 0, 0);
  const auto& out = as<core::drawing::Polyline>(folded);
  EXPECT_EQ(out.rotation, 0.0f);
  const auto world = core::drawing::polyline_world_points(as<core::drawing::Polyline>(line).points, 30);
  ASSERT_EQ(out.points.size(), world.size());
  for (std::size_t i = 0; i < world.size(); ++i) {
    EXPECT_NEAR(out.points[i].x, world[i].x, 1e-4f);
    EXPECT_NEAR(out.points[i].y, world[i].y, 1e-4f);
  }
  // Two points enclose no area and so have no winding; a `clockwise` flag set beforehand does not
  // survive the rotation.
  Shape two = polyline({{0, 0}, {5, 5}});
  std::get<core::drawing::Polyline>(two.geometry).clockwise = true;
  EXPECT_FALSE(as<core::drawing::Polyline>(rotate_polyline_shape_world_about(two, 0, 0, 10)).clockwise);
}

// Rotating a path has to turn each arc's own angle as well as its centre. 350 + 20 is 370, which
// is stored as 10.
TEST(TransformRotate, JoinedPathArcSegmentsWrapTheirRotation) {
  core::drawing::ArcSegment arc;
  arc.radius = 3;
  arc.rotation = 350;
  const auto turned = rotate_joined_path_segments({arc}, 0, 0, 20);
  EXPECT_NEAR(std::get<core::drawing::ArcSegment>(turned[0]).rotation, 10.0f, 1e-3f);
}

// 47 is 2 from 45 and snaps, while 51 is 6 away and stays. −50 is exactly 5 from −45 and still
// snaps, so the limit is inclusive, and negative angles go to the nearest multiple on their own
// side.
TEST(TransformRotate, ShiftSnapsNearMultiplesOf45) {
  struct Case {
    float raw;
    bool shift;
    float applied;
  };
  for (const Case& c : std::vector<Case>{{47, true, 45}, {51, true, 51}, {-43, true, -45}, {47, false, 47}, {-50, true, -45}}) {
    EXPECT_FLOAT_EQ(snapped_rotation(c.raw, c.shift), c.applied) << c.raw;
  }
}

// --- resizing -------------------------------------------------------------------

struct Resize {
  // The shift of the pointer is in world units with y upward, so pulling a top handle outward
  // takes a positive `dy`.
  Handle handle;
  float dx;
  float dy;
  bool shift = false;
};

// Starting the pointer at the origin makes its position equal to its displacement, which is what
// the resize works from. The box has to be the one that belongs to the snapshots, since the scale
// factors come from it and not from the shapes.
std::vector<Shape> resized(const Snapshots& shots, const Obb& box, Resize r) {
  ResizeStep step;
  step.handle = r.handle;
  step.start_box = box;
  step.start_pointer = {0, 0};
  step.pointer = {r.dx, r.dy};
  step.shift = r.shift;
  return resize_members(step, shots);
}

// A corner keeps proportions unless Shift is held: 10 more on a width of 20 is a factor of 1.5, so
// the height goes to 15 and the centre to (5, −2.5), with the top left corner fixed. Pulling the
// right side by −24 leaves −4, which becomes a width of 4 from −14 to −10. At exactly zero the
// width is held at 0.01 with the centre on the kept edge.
TEST(TransformResize, RectangleStretchesWithTheOppositeSideKept) {
  struct Case {
    Resize r;
    float width;
    float height;
    float cx;
    float cy;
  };
  // 20 × 10 centred at (0, 0).
  for (const Case& c : std::vector<Case>{
           {{Handle::Right, 5, 0}, 25, 10, 2.5f, 0},
           {{Handle::BottomRight, 10, 0}, 30, 15, 5, -2.5f},
           {{Handle::BottomRight, 10, 0, true}, 30, 10, 5, 0},
           {{Handle::Right, -24, 0}, 4, 10, -12, 0},  // past the left edge by 4
           {{Handle::Right, -20, 0}, 0.01f, 10, -10, 0},
       }) {
    const auto out = resized({{0, rect(0, 0, 20, 10)}}, {0, 0, 10, 5, 0}, c.r);
    const auto& s = as<core::drawing::Square>(out[0]);
    EXPECT_NEAR(s.width, c.width, 1e-4f) << static_cast<int>(c.r.handle) << " " << c.r.dx;
    EXPECT_NEAR(s.height, c.height, 1e-4f);
    EXPECT_NEAR(s.center_x, c.cx, 1e-4f);
    EXPECT_NEAR(s.center_y, c.cy, 1e-4f);
  }
}

// Pulling the top by 4 changes the height from 10 to 14 and leaves the width, which a circle
// cannot hold. At the corner the larger factor applies to both axes: 14/10 beats 11/10, so the
// radius is 5 × 1.4 = 7 and the kind stays.
TEST(TransformResize, CircleBecomesAnEllipseOnlyWhenStretchedUnevenly) {
  const auto by_top = resized({{0, circle(0, 0, 5)}}, {0, 0, 5, 5, 0}, {Handle::Top, 0, 4});
  ASSERT_TRUE(std::holds_alternative<core::drawing::Ellipse>(by_top[0].geometry));
  EXPECT_NEAR(as<core::drawing::Ellipse>(by_top[0]).radius_x, 5.0f, 1e-4f);
  EXPECT_NEAR(as<core::drawing::Ellipse>(by_top[0]).radius_y, 7.0f, 1e-4f);
  const auto by_corner = resized({{0, circle(0, 0, 5)}}, {0, 0, 5, 5, 0}, {Handle::TopRight, 4, 1});
  ASSERT_TRUE(std::holds_alternative<core::drawing::Circle>(by_corner[0].geometry));
  EXPECT_NEAR(as<core::drawing::Circle>(by_corner[0]).radius, 7.0f, 1e-4f);
}

// A regular polygon has one radius, so a pull on one side scales it whole: 30/20 = 1.5 takes the
// radius to 15 and the centre to 5, leaving the left at −10. In a mixed selection each member
// follows its own rule, and the square beside it still stretches in width alone.
TEST(TransformResize, PolygonGrowsUniformlyBesideAFreelyStretchedSquare) {
  core::drawing::Polygon p;
  p.radius = 10;
  p.sides = 6;
  const Shape polygon("p", 0, p);
  const auto alone = resized({{0, polygon}}, {0, 0, 10, 10, 0}, {Handle::Right, 10, 0});
  const auto& grown = as<core::drawing::Polygon>(alone[0]);
  EXPECT_NEAR(grown.radius, 15.0f, 1e-4f);
  EXPECT_NEAR(grown.center_x - grown.radius, -10.0f, 1e-4f);  // left side kept
  const auto both = resized({{0, rect(0, 0, 20, 20)}, {1, polygon}}, {0, 0, 10, 10, 0}, {Handle::Right, 10, 0});
  EXPECT_NEAR(as<core::drawing::Square>(both[0]).width, 30.0f, 1e-4f);
  EXPECT_NEAR(as<core::drawing::Square>(both[0]).height, 20.0f, 1e-4f);
  EXPECT_NEAR(as<core::drawing::Polygon>(both[1]).radius, 15.0f, 1e-4f);
}

// Pulling the left side 10 outward takes the width from 20 to 30, a factor of 1.5 put into
// `scale_x`. The 3 units of vertical movement are ignored because a side handle works along one
// axis.
TEST(TransformResize, TextByASideChangesOnlyThatScale) {
  core::drawing::Text text;
  text.text = "Hi";
  text.font_size = 10;
  const auto out = resized({{0, Shape("t", 0, text)}}, {0, 0, 10, 5, 0}, {Handle::Left, -10, 3});
  EXPECT_NEAR(as<core::drawing::Text>(out[0]).scale_x, 1.5f, 1e-4f);
  EXPECT_EQ(as<core::drawing::Text>(out[0]).scale_y, 1.0f);
}

// A closed "D": a straight back from (0, −10) to (0, 10) and a half circle
// round the right back down.
Shape closed_d() {
  core::drawing::JoinedPath path;
  path.closed = true;
  path.segments.emplace_back(core::drawing::LineSegment{{0, -10}, {0, 10}});
  // Runs from the top end of the back to its bottom end. With `clockwise` false the angle falls
  // from 90° through 0 to −90°, so the curve bulges to the right and meets the line at both ends.
  core::drawing::ArcSegment arc;
  arc.radius = 10;
  arc.start_angle = std::numbers::pi_v<float> / 2.0f;
  arc.end_angle = -std::numbers::pi_v<float> / 2.0f;
  arc.clockwise = false;
  path.segments.emplace_back(arc);
  return Shape("d", 0, path);
}

// Gives a segment's ends in the order it is travelled. An arc's start and end angles are in
// radians but its rotation is in degrees, hence the factor π/180; the two are added before the
// point is taken on the circle.
std::pair<core::drawing::Point, core::drawing::Point> ends_of(const core::drawing::JoinedPathSegment& segment) {
  if (const auto* line = std::get_if<core::drawing::LineSegment>(&segment)) return {line->start, line->end};
  const auto& a = std::get<core::drawing::ArcSegment>(segment);
  const float rho = a.rotation * 0.017453292f;
  return {{a.center_x + a.radius * std::cos(rho + a.start_angle), a.center_y + a.radius * std::sin(rho + a.start_angle)},
          {a.center_x + a.radius * std::cos(rho + a.end_angle), a.center_y + a.radius * std::sin(rho + a.end_angle)}};
}

// Stretching in x alone takes circular arcs out of round, so the resize has to choose new arcs,
// and their ends must still meet the neighbours. The test compares the ends only and accepts
// whatever mix of lines and arcs comes out.
TEST(TransformResize, ClosedJoinedPathWithArcsStaysClosed) {
  const Shape d = closed_d();
  const Obb box = get_obb(d, true, false, std::nullopt, 0);
  const auto out = resized({{0, d}}, box, {Handle::Right, 6, 0});
  const auto& segments = as<core::drawing::JoinedPath>(out[0]).segments;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto end = ends_of(segments[i]).second;
    // The modulo pairs the last segment with the first, so the closing joint is tested as well.
    const auto next = ends_of(segments[(i + 1) % segments.size()]).first;
    EXPECT_NEAR(end.x, next.x, 1e-3f) << i;
    EXPECT_NEAR(end.y, next.y, 1e-3f) << i;
  }
}

// --- the frame ------------------------------------------------------------------

struct Bench {
  // One memory, drawing and history live through the whole test, as the tool needs them to between
  // frames.
  app::ui_memory::UiMemory memory;
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  CoordinateTransformer view = unit_view();
  // The previous frame's pointer, from which the movement is worked out; unset means that the next
  // frame reports no movement.
  std::optional<Point> last;
  // Handed to the tool with each frame. A test raises it to stand for a change to the drawing made
  // outside the tool.
  std::uint64_t generation = 0;

  explicit Bench(std::vector<Shape> shapes, std::vector<std::size_t> selected) {
    for (Shape& s : shapes) drawing.add_shape(std::move(s), undo);
    // Adding the shapes goes through the same undo manager, so the history is emptied here; from
    // then on `can_undo` tells whether the tool itself recorded something.
    undo = {};
    TransformState state;
    state.active = true;
    write_state(memory, state);
    select(std::move(selected));
  }
  void select(std::vector<std::size_t> selected) {
    // Replaces the selection behind the tool's back; the tool finds out at its next frame.
    memory.set<std::vector<std::size_t>>(app::slots::canvas_selected_indices, std::move(selected));
  }
  std::vector<std::size_t> selected() const {
    return memory.get_or<std::vector<std::size_t>>(app::slots::canvas_selected_indices, {});
  }
  // A drag is a frame with `pressed` and `held`, then frames with `held` alone, then one with
  // `released` alone. Points are window pixels, the same units the layouts use.
  TransformFrameResult frame(Point at, bool pressed, bool held, bool released, bool shift = false,
                             bool menu = false) {
    TransformFrameInput in;
    in.pointer = at;
    in.pointer_delta = last ? Point{at.x - last->x, at.y - last->y} : Point{};
    in.pressed = pressed;
    in.held = held;
    in.released = released;
    in.shift = shift;
    in.inside = true;
    in.context_menu_open_at_frame_start = menu;
    in.document_generation = generation;
    last = at;
    return update_transform_tool(memory, drawing, std::nullopt, view, in, undo);
  }
  // World point to window pixel.
  static Point px(float x, float y) { return {x, 400.0f - y}; }
  // The box of an idle frame with the pointer away; the pointer's next
  // frame counts as its first.
  TransformLayout layout() {
    const TransformLayout out = *frame(Point{-100, -100}, false, false, false).layout;
    // Without this, the jump from (−100, −100) to the handle would be reported as pointer movement
    // in the press frame.
    last.reset();
    return out;
  }
};

// A click on a handle without movement counts as a finished drag, yet changes nothing and leaves
// no undo step. The selection was given as {1, 0} and comes back in ascending order, which shows
// that the release wrote it.
TEST(TransformFrame, PressAndReleaseInPlaceRecordsNothingButWritesTheMembers) {
  Bench b({rect(100, 100, 20, 10), rect(200, 200, 10, 10)}, {1, 0});
  const Point handle = b.layout().edge_handles[1];
  b.frame(handle, true, true, false);
  const TransformFrameResult end = b.frame(handle, false, false, true);
  EXPECT_TRUE(end.released);
  EXPECT_FALSE(end.changed);
  EXPECT_FALSE(b.undo.can_undo());
  EXPECT_EQ(b.selected(), (std::vector<std::size_t>{0, 1}));
}

// The dead zone is measured from the press point and still applies after the drag has left it: 30
// pixels widen the square from 20 to 50, and returning to 3 pixels puts back the shape as pressed,
// not one 3 wider.
TEST(TransformFrame, ComingBackIntoTheDeadZoneShowsThePressState) {
  Bench b({rect(100, 100, 20, 10)}, {0});
  const Shape before = b.drawing.shapes()[0];
  const Point handle = b.layout().edge_handles[1];
  b.frame(handle, true, true, false);
  b.frame({handle.x + 30, handle.y}, false, true, false);
  EXPECT_NEAR(as<core::drawing::Square>(b.drawing.shapes()[0]).width, 50.0f, 1e-3f);
  b.frame({handle.x + 3, handle.y}, false, true, false);
  EXPECT_EQ(b.drawing.shapes()[0], before);
}

// Pressing the centre grabs the move handle, and 10 pixels are 10 units in this view. One undo has
// to bring back all three squares and leave the history empty, which rules out a step per shape.
TEST(TransformFrame, GroupMoveIsOneUndoStep) {
  Bench b({rect(100, 100, 10, 10), rect(150, 100, 10, 10), rect(200, 100, 10, 10)}, {0, 1, 2});
  const std::vector<Shape> before = b.drawing.shapes();
  const Point centre = b.layout().center;
  b.frame(centre, true, true, false);
  b.frame({centre.x + 10, centre.y}, false, true, false);
  const TransformFrameResult end = b.frame({centre.x + 10, centre.y}, false, false, true);
  EXPECT_TRUE(end.changed);
  EXPECT_NEAR(as<core::drawing::Square>(b.drawing.shapes()[2]).center_x, 210.0f, 1e-3f);
  ASSERT_TRUE(b.drawing.undo_last_action(b.undo));
  EXPECT_EQ(b.drawing.shapes(), before);
  EXPECT_FALSE(b.undo.can_undo());
}

TEST(TransformFrame, ADeleteDuringADragPutsTheShapesBackAndCommitsNothing) {
  Bench b({rect(50, 50, 4, 4), rect(100, 100, 20, 10)}, {1});
  const Shape before = b.drawing.shapes()[1];
  const Point handle = b.layout().edge_handles[1];
  b.frame(handle, true, true, false);
  b.frame({handle.x + 30, handle.y}, false, true, false);
  // The delete is recorded in a separate history, so `b.undo` can later show that the tool added
  // nothing of its own.
  core::undo_manager::UndoManager other;
  ASSERT_TRUE(b.drawing.remove_shape(0, other));
  // The dragged shape has slid from index 1 to 0. The generation is not raised, so the tool has to
  // notice the change itself and find the shape by its revision; writing back to index 1 would
  // miss it.
  b.select({0});
  const TransformFrameResult next = b.frame({handle.x + 40, handle.y}, false, true, false);
  EXPECT_TRUE(next.aborted);
  // The release that follows an abandoned drag must not commit it after all.
  b.frame({handle.x + 40, handle.y}, false, false, true);
  ASSERT_EQ(b.drawing.shapes().size(), 1u);
  EXPECT_EQ(b.drawing.shapes()[0], before);
  EXPECT_FALSE(b.undo.can_undo());
}

// Here the shapes and selection stay as they are and only the generation changes. That alone has
// to end the drag and bring the square back from 110 to 100, without an undo step.
TEST(TransformFrame, AnUndoDuringADragEndsIt) {
  Bench b({rect(100, 100, 20, 10)}, {0});
  const Shape before = b.drawing.shapes()[0];
  const Point centre = b.layout().center;
  b.frame(centre, true, true, false);
  b.frame({centre.x + 10, centre.y}, false, true, false);
  b.generation = 1;  // an undo elsewhere
  EXPECT_TRUE(b.frame({centre.x + 20, centre.y}, false, true, false).aborted);
  b.frame({centre.x + 20, centre.y}, false, false, true);
  EXPECT_EQ(b.drawing.shapes()[0], before);
  EXPECT_FALSE(b.undo.can_undo());
}

TEST(TransformFrame, TheOverlayIsKeptOnlyWhileTheToolIsOnOverASelection) {
  Bench b({rect(100, 100, 20, 10)}, {0});
  const Point handle = b.layout().edge_handles[1];
  b.frame(handle, false, false, false);
  ASSERT_TRUE(read_overlay(b.memory));
  EXPECT_EQ(read_overlay(b.memory)->hovered, Handle::Right);
  EXPECT_TRUE(read_overlay(b.memory)->outline);
  b.select({});
  b.frame(handle, false, false, false);
  EXPECT_FALSE(read_overlay(b.memory));
  // Selects again and runs a frame so that an overlay exists once more; its absence after the
  // switch-off is then due to the switch and not left over from the empty selection.
  b.select({0});
  b.frame(handle, false, false, false);
  TransformState off = read_state(b.memory);
  off.active = false;
  write_state(b.memory, off);
  b.frame(handle, false, false, false);
  EXPECT_FALSE(read_overlay(b.memory));
}

// A press that closes an open menu must not also grab the handle beneath it. The snapshots are
// taken when a drag starts, so their absence shows that none began.
TEST(TransformFrame, NoDragStartsWhileTheContextMenuWasOpen) {
  Bench b({rect(100, 100, 20, 10)}, {0});
  const Point handle = b.layout().edge_handles[1];
  b.frame(handle, true, true, false, false, true);
  EXPECT_EQ(read_state(b.memory).active_handle, Handle::None);
  EXPECT_FALSE(read_state(b.memory).snapshots);
}

TEST(TransformFrame, RotateDragsSumFrameByFrame) {
  // The ring point straight right of the box: the pointer starts there.
  Bench b({rect(100, 100, 20, 20)}, {0});
  const TransformLayout layout = b.layout();
  // Press on the ring beside the top-right corner handle, then sweep.
  const Point ring{layout.corner_handles[1].x + 12.0f, layout.corner_handles[1].y};
  // The point lies 12 pixels from the corner handle, past its reach of 6. If it hit anything else,
  // the sweep would test a resize and not a rotation.
  ASSERT_EQ(hit_test(layout, true, ring.x, ring.y), Handle::Rotate);
  b.frame(ring, true, true, false);
  Point at = ring;
  const float r0 = std::hypot(ring.x - layout.center.x, ring.y - layout.center.y);
  // The window's y difference is negated to get a counterclockwise world angle; the sweep negates
  // the sine in turn to come back to window pixels.
  const float a0 = std::atan2(-(ring.y - layout.center.y), ring.x - layout.center.x);
  // Each step is 30°, small enough that its direction is clear, and 24 of them sum to two whole
  // turns. The stored angle has to come out as exactly 0, which relies on the normalising near a
  // whole turn.
  for (int i = 1; i <= 24; ++i) {  // 720°
    const float a = a0 + static_cast<float>(i) * std::numbers::pi_v<float> / 6.0f;
    at = {layout.center.x + r0 * std::cos(a), layout.center.y - r0 * std::sin(a)};
    b.frame(at, false, true, false);
  }
  b.frame(at, false, false, true);
  EXPECT_EQ(as<core::drawing::Square>(b.drawing.shapes()[0]).rotation, 0.0f);
}

TEST(TransformFrame, PolylinesTurnedTogetherFoldTheirRotationAloneTheyKeepIt) {
  const std::vector<core::drawing::Point> tri{{90, 90}, {110, 90}, {100, 110}};
  const std::vector<core::drawing::Point> tri2{{140, 90}, {160, 90}, {150, 110}};
  // Sweeps 90° in three steps with Shift held. The first two sums, 30 and 60, are 15 away from a
  // multiple of 45 and stay; the last snaps to 90 and so loses its rounding error.
  auto quarter_turn = [](Bench& b) {
    const TransformLayout layout = b.layout();
    const Point ring{layout.corner_handles[1].x + 12.0f, layout.corner_handles[1].y};
    b.frame(ring, true, true, false);
    const float r0 = std::hypot(ring.x - layout.center.x, ring.y - layout.center.y);
    const float a0 = std::atan2(-(ring.y - layout.center.y), ring.x - layout.center.x);
    Point at = ring;
    for (int i = 1; i <= 3; ++i) {
      const float a = a0 + static_cast<float>(i) * std::numbers::pi_v<float> / 6.0f;
      at = {layout.center.x + r0 * std::cos(a), layout.center.y - r0 * std::sin(a)};
      b.frame(at, false, true, false, true);
    }
    b.frame(at, false, false, true, true);
  };
  Bench pair({polyline(tri), polyline(tri2)}, {0, 1});
  quarter_turn(pair);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& line = as<core::drawing::Polyline>(pair.drawing.shapes()[i]);
    EXPECT_EQ(line.rotation, 0.0f);
    // The turn has to be in the points, since the rotation field is 0; unchanged points would mean
    // that it was lost.
    EXPECT_NE(line.points, i == 0 ? tri : tri2);
  }
  // A lone polyline keeps its points and stores the angle, so its box can stay turned with it.
  Bench one({polyline(tri)}, {0});
  quarter_turn(one);
  EXPECT_NEAR(as<core::drawing::Polyline>(one.drawing.shapes()[0]).rotation, 90.0f, 1e-3f);
}

TEST(TransformFrame, ReselectingAfterAClearStartsAFreshBox) {
  Bench b({rect(100, 100, 20, 20), rect(150, 100, 20, 20)}, {0, 1});
  // This idle frame lets the tool take in the selection before a group box and pivot are planted
  // for it.
  b.layout();
  TransformState state = read_state(b.memory);
  state.group_box = Obb{1, 2, 3, 4, 30};
  state.kept_pivot = WorldVector{1, 2};
  write_state(b.memory, state);
  b.select({});
  b.layout();
  b.select({0, 1});
  // The same two shapes are selected again, but the frame with nothing selected lies in between,
  // so the planted box and pivot must be gone and not return with the matching indices.
  b.layout();
  EXPECT_FALSE(read_state(b.memory).group_box);
  EXPECT_FALSE(read_state(b.memory).kept_pivot);
}

TEST(TransformFrame, AResizedGroupKeepsItsTurnedBoxStretchedWithIt) {
  // Two squares spanning x 90 to 160 and y 90 to 110, with the box a turn
  // of the group left behind (unturned here, so the numbers stay plain).
  Bench b({rect(100, 100, 20, 20), rect(150, 100, 20, 20)}, {0, 1});
  b.layout();
  TransformState state = read_state(b.memory);
  state.group_box = Obb{125, 100, 35, 10, 0};
  state.kept_pivot = WorldVector{125, 100};
  write_state(b.memory, state);
  const Point handle = b.layout().edge_handles[1];  // Right
  b.frame(handle, true, true, false);
  const TransformFrameResult dragging = b.frame({handle.x + 20, handle.y}, false, true, false);
  ASSERT_TRUE(dragging.layout);
  EXPECT_NEAR(dragging.layout->center.x, Bench::px(135, 100).x, 1e-3f) << "the box follows the drag";
  b.frame({handle.x + 20, handle.y}, false, false, true);
  // The box grows from 70 to 90 wide with its left side at 90, so its centre goes to 135. The
  // second square's centre was 25 right of the old box centre and ends up 25 × 45/35 right of the
  // new one, at about 167.14.
  EXPECT_NEAR(as<core::drawing::Square>(b.drawing.shapes()[1]).center_x, 135.0f + 25.0f * 45.0f / 35.0f, 1e-3f);
  const TransformState after = read_state(b.memory);
  ASSERT_TRUE(after.group_box);
  EXPECT_NEAR(after.group_box->center_x, 135.0f, 1e-3f);
  EXPECT_NEAR(after.group_box->half_width, 45.0f, 1e-3f);
  EXPECT_NEAR(after.group_box->half_height, 10.0f, 1e-3f);
  EXPECT_NEAR(b.layout().center.x, Bench::px(135, 100).x, 1e-3f);

  // A press and release in place leaves the box as it was.
  const Point again = b.layout().edge_handles[1];
  b.frame(again, true, true, false);
  b.frame(again, false, false, true);
  EXPECT_NEAR(read_state(b.memory).group_box->half_width, 45.0f, 1e-3f);
}

// Draws `code` 10 mm wide about (50, 50) as group 7 with its record, and
// leaves an empty history.
void add_qr_code(Bench& b, const core::qr_code::StoredQrCode& code) {
  // `ASSERT_TRUE` leaves only this helper when the rebuild fails, which is why callers wrap the
  // call in `ASSERT_NO_FATAL_FAILURE`.
  auto geometry = core::qr_code::rebuild_qr_region_geometry(code, 50.0f, 50.0f, 10.0f, 0.0f);
  ASSERT_TRUE(geometry.ok()) << geometry.message();
  Shape qr("QR", 0, std::move(geometry).value());
  // The group id ties the shape to its record in `qr_code_groups`; the two have to carry the same
  // number for the tool to update the record with the shape.
  qr.vector_group_id = 7;
  b.drawing.add_shape(std::move(qr), b.undo);
  b.drawing.qr_code_groups[7] = code;
  b.undo = {};
}

TEST(TransformFrame, AResizedQrCodeIsRedrawnAtItsNewSizeInOneUndoStep) {
  core::qr_code::StoredQrCode code;
  code.payload = "hello";
  code.ecc = core::qr_code::QrEcLevel::Low;
  code.total_size_mm = 10.0f;
  // Index 0 is selected before the code exists; that works because no frame runs until
  // `add_qr_code` has added the shape.
  Bench b({}, {0});
  ASSERT_NO_FATAL_FAILURE(add_qr_code(b, code));
  const Shape before = b.drawing.shapes()[0];
  const Point handle = b.layout().edge_handles[1];
  b.frame(handle, true, true, false);
  b.frame({handle.x + 10, handle.y}, false, true, false);
  // While the button is held the scale is kept in the state: 10 more on a width of 10 is a factor
  // of 2. The record is checked after the release.
  ASSERT_TRUE(read_state(b.memory).qr_live_scale);
  EXPECT_NEAR(*read_state(b.memory).qr_live_scale, 2.0f, 1e-3f);  // a QR code keeps its proportions
  b.frame({handle.x + 10, handle.y}, false, false, true);
  EXPECT_NEAR(b.drawing.qr_code_groups.at(7).total_size_mm, 20.0f, 1e-2f);
  // The left side stays at 45 and the code now reaches 65, hence a centre of 55. The record was
  // given no centre in this test, so the release has to supply it.
  EXPECT_NEAR(b.drawing.qr_code_groups.at(7).center_x, 55.0f, 1e-2f);
  const auto box = b.drawing.shapes()[0].bounding_box();
  EXPECT_NEAR(box.width(), 20.0f, 1e-2f);
  // One undo has to restore the drawn shape and the record together; otherwise the code and its
  // stored size would disagree.
  ASSERT_TRUE(b.drawing.undo_last_action(b.undo));
  EXPECT_EQ(b.drawing.shapes()[0], before);
  EXPECT_EQ(b.drawing.qr_code_groups.at(7), code);
  EXPECT_FALSE(b.undo.can_undo());
}

TEST(TransformFrame, AMovedQrCodeTakesItsRecordAlongInOneUndoStep) {
  core::qr_code::StoredQrCode code;
  code.payload = "hello";
  code.ecc = core::qr_code::QrEcLevel::Low;
  code.total_size_mm = 10.0f;
  code.center_x = 50.0f;
  code.center_y = 50.0f;
  Bench b({}, {0});
  ASSERT_NO_FATAL_FAILURE(add_qr_code(b, code));
  const Shape before = b.drawing.shapes()[0];
  const Point centre = b.layout().center;
  b.frame(centre, true, true, false);
  // The pointer goes down 5 pixels, which is 5 units less in world y, so the record's centre is
  // expected at (60, 45).
  b.frame({centre.x + 10, centre.y + 5}, false, true, false);
  const TransformFrameResult end = b.frame({centre.x + 10, centre.y + 5}, false, false, true);
  ASSERT_TRUE(end.changed);
  const auto box = b.drawing.shapes()[0].bounding_box();
  EXPECT_NEAR((box.min_x + box.max_x) / 2.0f, 60.0f, 1e-2f);
  EXPECT_NEAR(b.drawing.qr_code_groups.at(7).center_x, 60.0f, 1e-2f);
  EXPECT_NEAR(b.drawing.qr_code_groups.at(7).center_y, 45.0f, 1e-2f);
  // Compared exactly: a move leaves the size alone, without even a rounding difference from
  // redrawing.
  EXPECT_EQ(b.drawing.qr_code_groups.at(7).total_size_mm, 10.0f);
  ASSERT_TRUE(b.drawing.undo_last_action(b.undo));
  EXPECT_EQ(b.drawing.shapes()[0], before);
  EXPECT_EQ(b.drawing.qr_code_groups.at(7), code);
  EXPECT_FALSE(b.undo.can_undo());
}

}  // namespace transform_tool_tests

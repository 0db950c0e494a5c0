/*
 * Checks the mirror in two independent ways. The first group compares stored fields, sheet points,
 * undo steps, names and panel state with values worked out by hand. The second generates inside
 * and outside profile programs for shapes before and after mirroring, reads the cutter's path back
 * with cut_points, and measures it against outlines sampled from the source shapes and reflected
 * by the test's own arithmetic. An error in the stored winding would thus show as a cut on the
 * wrong side, even where the mirrored points are right.
 */
#include "app/model/drawing_ops/mirror_shapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/output/cnc_output.hpp"
#include "core/gcode/output/testing/plane_segments.hpp"
#include "core/gcode/output/testing/profile_config.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/shapes/qr_payload.hpp"
#include "core/shapes/ring_winding.hpp"
#include "core/shapes/shape_queries.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace mirror_shapes_tests {

using core::drawing::FilletType;
using core::drawing::Point;
using core::drawing::Shape;
using core::drawing::testing::square;
using ui_memory::Id;
using IndexList = std::vector<std::size_t>;

constexpr float kPi = std::numbers::pi_v<float>;

// The shapes are added through an undo manager that is thrown away, so a test's own undo stack
// starts empty and its size counts just the steps under test.
core::drawing::Drawing drawing_of(std::vector<Shape> shapes) {
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager scratch;
  for (Shape& s : shapes) drawing.add_shape_as_built(std::move(s), scratch);
  return drawing;
}

// The direction flag is fixed to true, which in these tests means that the angle grows from start
// to end.
Shape arc(float start, float end, float rotation = 0.0f) {
  core::drawing::Arc g;
  g.center_x = 3;
  g.center_y = 4;
  g.radius = 2;
  g.start_angle = start;
  g.end_angle = end;
  g.clockwise = true;
  g.rotation = rotation;
  return Shape("arc", 0, g);
}

// A 4 by 2 image at the origin with its centre at (2, 1); unequal sides make a mix-up of width and
// height show.
Shape raster(std::uint8_t quarter_turns) {
  core::drawing::RasterImage g;
  g.min_x = 0;
  g.min_y = 0;
  g.width = 4;
  g.height = 2;
  g.quarter_turns = quarter_turns;
  return Shape("image", 0, g);
}

// The sheet point of an arc at angle t.
template <class A>
Point arc_point(const A& a, float t) {
  // The angles are in radians and the rotation in degrees, hence the factor π/180.
  const float angle = t + a.rotation * 0.017453292f;
  return {a.center_x + a.radius * std::cos(angle), a.center_y + a.radius * std::sin(angle)};
}

// The mirrored geometry of one kind, kept by value.
template <class G>
G mirrored(const Shape& shape, MirrorDirection direction, float line_x, float line_y, bool copy = false) {
  // std::get throws when the kind differs, so each use also checks that the mirror keeps the kind
  // of geometry.
  return std::get<G>(create_mirrored_shape(shape, direction, copy, line_x, line_y).geometry);
}

void expect_near(Point a, Point b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
}

TEST(MirrorShapes, RightInPlaceAndAsACopy) {
  // The box runs from 0 to 10, so a mirror to the right reflects across x = 10 and lands on 10 to
  // 20.
  Shape source = square(5, 5, 10);
  source.name = "Box";
  source.vector_group_id = 3;
  {
    core::drawing::Drawing drawing = drawing_of({source});
    core::undo_manager::UndoManager undo;
    ASSERT_TRUE(mirror_shapes(drawing, IndexList{0}, MirrorDirection::right, false, undo));
    const ShapeBounds box = get_shape_bounds(drawing.shapes()[0]);
    EXPECT_FLOAT_EQ(box.min_x, 10.0f);
    EXPECT_FLOAT_EQ(box.max_x, 20.0f);
    EXPECT_EQ(drawing.shapes()[0].name, "Box");
    EXPECT_EQ(undo.undo_stack.size(), 1u);
  }
  core::drawing::Drawing drawing = drawing_of({source});
  core::undo_manager::UndoManager undo;
  // Index 5 lies outside the drawing and must be dropped without spoiling the valid index beside
  // it.
  ASSERT_TRUE(mirror_shapes(drawing, IndexList{0, 5}, MirrorDirection::right, true, undo));
  ASSERT_EQ(drawing.shapes().size(), 2u);
  // A copy leaves its source where it was.
  EXPECT_EQ(get_shape_bounds(drawing.shapes()[0]), get_shape_bounds(source));
  const Shape& copy = drawing.shapes()[1];
  EXPECT_EQ(copy.name, "Box_mirrored");
  // The source is in group 3, but a copy must not join it; the in-place path is the one that keeps
  // the group.
  EXPECT_FALSE(copy.vector_group_id.has_value());
  EXPECT_FLOAT_EQ(get_shape_bounds(copy).min_x, 10.0f);
  EXPECT_FLOAT_EQ(get_shape_bounds(copy).max_x, 20.0f);
  ASSERT_EQ(undo.undo_stack.size(), 1u);
  // The copies have to arrive as one repeated step, so that the single undo below removes them
  // together.
  EXPECT_TRUE(std::holds_alternative<core::undo_manager::ShapesRepeated>(undo.undo_stack[0].kind));
  ASSERT_TRUE(drawing.undo_last_action(undo));
  EXPECT_EQ(drawing.shapes().size(), 1u);
}

TEST(MirrorShapes, NothingWithinTheDrawingChangesNothing) {
  core::drawing::Drawing drawing = drawing_of({square(5, 5, 10)});
  core::undo_manager::UndoManager undo;
  // Covers the copy path with an index past the end and the in-place path with an empty selection;
  // both must return before a line is taken from an empty box.
  EXPECT_FALSE(mirror_shapes(drawing, IndexList{4}, MirrorDirection::up, true, undo));
  EXPECT_FALSE(mirror_shapes(drawing, IndexList{}, MirrorDirection::up, false, undo));
  EXPECT_TRUE(mirrored_copies(drawing.shapes(), IndexList{1, 9}, MirrorDirection::left).empty());
  EXPECT_EQ(drawing.shapes().size(), 1u);
  EXPECT_TRUE(undo.undo_stack.empty());
}

TEST(MirrorShapes, TwoShapesMirroredUpKeepTheirDistance) {
  core::drawing::Drawing drawing = drawing_of({square(5, 5, 2), square(8, 10, 2)});
  core::undo_manager::UndoManager undo;
  // The indices are given out of order on purpose, since the result must not depend on the order
  // of selection.
  ASSERT_TRUE(mirror_shapes(drawing, IndexList{1, 0}, MirrorDirection::up, false, undo));
  // Both reflect across y = 11, the top of their common box.
  const ShapeBounds low = get_shape_bounds(drawing.shapes()[0]);
  const ShapeBounds high = get_shape_bounds(drawing.shapes()[1]);
  // The low square spans y 4 to 6 and goes to 16 to 18, the high one spans 9 to 11 and goes to 11
  // to 13. Had each used its own top edge, the low one would end at 6 to 8 and their spacing would
  // be lost.
  EXPECT_FLOAT_EQ(low.min_y, 16.0f);
  EXPECT_FLOAT_EQ(low.max_y, 18.0f);
  EXPECT_FLOAT_EQ(high.min_y, 11.0f);
  EXPECT_FLOAT_EQ(high.max_y, 13.0f);
  // A mirror upwards leaves x alone.
  EXPECT_FLOAT_EQ(low.min_x, 4.0f);
  EXPECT_FLOAT_EQ(high.min_x, 7.0f);
  EXPECT_EQ(undo.undo_stack.size(), 1u);
}

TEST(MirrorShapes, EachKindAcrossBothAxes) {
  core::drawing::Square rounded = std::get<core::drawing::Square>(square(0, 0, 10).geometry);
  // One corner gets a radius, a fillet type and the internal flag together, so the loop below can
  // tell whether all three travel to the same new position.
  rounded.corner_radius[0] = 3.0f;
  rounded.fillet_type[0] = FilletType::DogBone;
  rounded.internal_corners[0] = true;
  rounded.rotation = 20.0f;
  const Shape rect("r", 0, rounded);

  struct SquareCase {
    MirrorDirection direction;
    std::size_t corner;
  };
  // Corner 0 moves to position 1 when x is reflected and to position 3 when y is; the other three
  // positions must hold the defaults.
  for (const SquareCase c : {SquareCase{MirrorDirection::left, 1}, SquareCase{MirrorDirection::down, 3}}) {
    const auto g = mirrored<core::drawing::Square>(rect, c.direction, 0, 0);
    for (std::size_t i = 0; i < 4; ++i) {
      const bool moved_here = i == c.corner;
      EXPECT_EQ(g.corner_radius[i], moved_here ? 3.0f : 0.0f) << i;
      EXPECT_EQ(g.fillet_type[i], moved_here ? FilletType::DogBone : FilletType::Regular) << i;
      EXPECT_EQ(g.internal_corners[i], moved_here) << i;
    }
    // Rotations keep their sign when they wrap.
    EXPECT_FLOAT_EQ(g.rotation, -20.0f);
  }

  struct RasterCase {
    MirrorDirection direction;
    std::uint8_t before;
    std::uint8_t after;
  };
  // Turns follow (4 − q) mod 4 across x and (6 − q) mod 4 across y. So left takes 1 to 3, up
  // leaves 1 and 3 alone, and down takes 0 to 2.
  const RasterCase rasters[] = {{MirrorDirection::left, 1, 3}, {MirrorDirection::up, 1, 1},
                                {MirrorDirection::right, 0, 0}, {MirrorDirection::down, 0, 2},
                                {MirrorDirection::left, 2, 2},  {MirrorDirection::up, 3, 3}};
  for (const RasterCase& c : rasters) {
    const auto g = mirrored<core::drawing::RasterImage>(raster(c.before), c.direction, 10, 10);
    EXPECT_EQ(g.quarter_turns, c.after) << int(c.before);
    // The flag is set for both axes, because a vertical reflection is stored as the same flip with
    // half a turn added.
    EXPECT_TRUE(g.mirrored);
  }
  const auto image = mirrored<core::drawing::RasterImage>(raster(0), MirrorDirection::left, 10, 0);
  // The centre moves from x = 2 to 18, and half the width of 4 taken off gives 16; y is untouched.
  EXPECT_FLOAT_EQ(image.min_x, 16.0f);
  EXPECT_FLOAT_EQ(image.min_y, 0.0f);

  struct ArcCase {
    MirrorDirection direction;
    float start;
    float end;
  };
  // The quarter arc from 0 to π/2 swaps its ends: across x it becomes π − π/2 to π − 0, across y
  // −π/2 to 0.
  for (const ArcCase c : {ArcCase{MirrorDirection::left, kPi / 2, kPi}, ArcCase{MirrorDirection::down, -kPi / 2, 0}}) {
    const auto g = mirrored<core::drawing::Arc>(arc(0, kPi / 2), c.direction, 0, 0);
    EXPECT_FLOAT_EQ(g.start_angle, c.start);
    EXPECT_FLOAT_EQ(g.end_angle, c.end);
  }

  core::drawing::Polyline line;
  // Three points with different ends make an open path, the case without a closing point. The
  // fields set below are those the mirror treats differently from one another.
  line.points = {{0, 0}, {4, 0}, {4, 3}};
  line.corner_fillets = {{1, 1.0f}};
  line.fillet_type = {{1, FilletType::DogBone}};
  line.start_point_index = 2;
  line.start_point_mid_edge = true;
  const auto mirrored_line = mirrored<core::drawing::Polyline>(Shape("p", 0, line), MirrorDirection::right, 4, 0, true);
  // Across x = 4 the point at 0 goes to 8 and the points on the line stay, with the order of the
  // points unchanged.
  EXPECT_EQ(mirrored_line.points, (std::vector<Point>{{8, 0}, {4, 0}, {4, 3}}));
  EXPECT_TRUE(mirrored_line.corner_fillets.empty());
  // The fillet types stay although the radii are cleared.
  EXPECT_EQ(mirrored_line.fillet_type, line.fillet_type);
  EXPECT_EQ(mirrored_line.rotation, 0.0f);
  EXPECT_FALSE(mirrored_line.start_point_index.has_value());
  EXPECT_FALSE(mirrored_line.start_point_mid_edge);
}

TEST(MirrorShapes, TurnedShapesReflectOnTheSheet) {
  // A turned polyline: its sheet points reflect, whatever the turn.
  core::drawing::Polyline line;
  line.points = {{0, 0}, {6, 0}, {6, 2}};
  line.rotation = 30.0f;
  const std::vector<Point> before = core::drawing::polyline_world_points(line.points, line.rotation);
  // The line x = −1 turns x into −2 − x, the formula used in the loop below.
  const auto turned_line = mirrored<core::drawing::Polyline>(Shape("p", 0, line), MirrorDirection::left, -1, 0);
  // Both sides are compared through polyline_world_points, so the check holds whether the mirror
  // stores a rotation or works it into the points.
  const std::vector<Point> after = core::drawing::polyline_world_points(turned_line.points, turned_line.rotation);
  // The loop indexes both lists by one counter, so unequal lengths must stop the test first.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) expect_near(after[i], {-2.0f - before[i].x, before[i].y}, "point");

  // A turned arc: its end points reflect.
  const Shape turned = arc(0.2f, 1.3f, 25.0f);
  const auto& a = std::get<core::drawing::Arc>(turned.geometry);
  for (const MirrorDirection d : {MirrorDirection::right, MirrorDirection::up}) {
    const auto m = mirrored<core::drawing::Arc>(turned, d, 7, 7);
    // Reflection across 7 is 14 minus the coordinate, on x or on y as the direction asks.
    auto reflect = [&](Point p) { return d == MirrorDirection::right ? Point{14 - p.x, p.y} : Point{p.x, 14 - p.y}; };
    // The mirrored arc runs between swapped ends, so its end is matched with the reflection of the
    // old start, and the other way round.
    expect_near(arc_point(m, m.end_angle), reflect(arc_point(a, a.start_angle)), "arc start");
    expect_near(arc_point(m, m.start_angle), reflect(arc_point(a, a.end_angle)), "arc end");
  }

  // A polygon's rounded vertex stays on the same corner of the outline.
  core::drawing::Polygon hexagon;
  hexagon.radius = 5;
  hexagon.sides = 6;
  hexagon.rotation = 10;
  hexagon.corner_fillets = {{1, 1.5f}};
  hexagon.fillet_type = {{1, FilletType::DogBone}};
  const Shape poly("h", 0, hexagon);
  auto vertex = [](const core::drawing::Polygon& g, std::size_t i) {
    // Vertex 0 points up at 90 degrees and the rest follow in steps of −60, then the rotation is
    // added. Vertex 1 of the hexagon turned by 10 therefore lies at 40 degrees.
    const float angle = (90.0f - static_cast<float>(i) * 60.0f + g.rotation) * 0.017453292f;
    return Point{g.center_x + g.radius * std::cos(angle), g.center_y + g.radius * std::sin(angle)};
  };
  for (const MirrorDirection d : {MirrorDirection::left, MirrorDirection::down}) {
    const auto m = mirrored<core::drawing::Polygon>(poly, d, 0, 0);
    ASSERT_EQ(m.corner_fillets.size(), 1u);
    // The new index is read from the result, and its place on the sheet is what gets tested.
    // Across x, vertex 1 becomes 5 with rotation −10: 90 − 300 − 10 is −220, the same as 140,
    // which is 40 degrees reflected.
    const std::size_t moved_to = m.corner_fillets.begin()->first;
    EXPECT_EQ(m.fillet_type.at(moved_to), FilletType::DogBone);
    const Point old_corner = vertex(hexagon, 1);
    const Point reflected = d == MirrorDirection::left ? Point{-old_corner.x, old_corner.y}
                                                       : Point{old_corner.x, -old_corner.y};
    expect_near(vertex(m, moved_to), reflected, "rounded vertex");
  }
}

TEST(MirrorShapes, JoinedPathArcsStayJoined) {
  core::drawing::JoinedPath path;
  core::drawing::ArcSegment bend;
  // The bend runs from (10, 0) through (15, 5) to (10, 10), joining the ends of the two lines.
  bend.center_x = 10;
  bend.center_y = 5;
  bend.radius = 5;
  bend.start_angle = -kPi / 2;
  bend.end_angle = kPi / 2;
  bend.clockwise = true;
  path.segments = {core::drawing::LineSegment{{0, 0}, {10, 0}}, bend, core::drawing::LineSegment{{10, 10}, {0, 10}}};
  for (const MirrorDirection d : {MirrorDirection::left, MirrorDirection::up}) {
    const auto m = mirrored<core::drawing::JoinedPath>(Shape("j", 0, path), d, 0, 10);
    const auto& first = std::get<core::drawing::LineSegment>(m.segments[0]);
    const auto& middle = std::get<core::drawing::ArcSegment>(m.segments[1]);
    const auto& last = std::get<core::drawing::LineSegment>(m.segments[2]);
    // Start must meet the line before and end the line after. This fails if the ends are swapped
    // as they are for a single arc.
    expect_near(arc_point(middle, middle.start_angle), first.end, "arc joins the line before it");
    expect_near(arc_point(middle, middle.end_angle), last.start, "arc joins the line after it");
    // Halfway along its travel the arc passes the reflection of the old
    // bend's far point.
    const float mid = middle.start_angle + (middle.clockwise ? 1.0f : -1.0f) * kPi / 2;
    const Point far_point = d == MirrorDirection::left ? Point{-15, 5} : Point{15, 15};
    expect_near(arc_point(middle, mid), far_point, "arc bulges the mirrored way");
  }
}

TEST(MirrorPicker, ClicksChooseByTheLargerOffsetOutsideTheDiamond) {
  struct Case {
    float dx;
    float dy;
    std::optional<MirrorDirection> expected;
  };
  // The first three lie within the diamond or on its edge: 12 + 13 and 25 + 0 both make exactly
  // 25, which still chooses nothing, while 26 is enough. The last case is a tie, which goes to the
  // vertical choice.
  const Case cases[] = {
      {0, 0, std::nullopt},
      {12, -13, std::nullopt},
      {-25, 0, std::nullopt},
      {-26, 0, MirrorDirection::left},
      {30, 10, MirrorDirection::right},
      {10, -30, MirrorDirection::up},
      {-5, 40, MirrorDirection::down},
      {20, 20, MirrorDirection::down},
  };
  for (const Case& c : cases) EXPECT_EQ(mirror_picker_direction(c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
}

TEST(MirrorPanelModel, ListComesFromThePickSetAndApplyCloses) {
  ui_memory::UiMemory memory;
  state::MirrorPanel panel;
  // With no list in memory yet, the first sync has to build one from these picks.
  panel.picks = state::ShapeIndexSet{1, 0};
  EXPECT_EQ(sync_mirror_list(memory, panel), (IndexList{0, 1}));
  // A list already in memory now disagrees with the pick set and holds a repeat. The list must
  // win, lose its repeat, and be copied back into the picks.
  memory.set<IndexList>(slots::mirror_selected_indices, IndexList{1, 1});
  EXPECT_EQ(sync_mirror_list(memory, panel), (IndexList{1}));
  EXPECT_EQ(*panel.picks, (state::ShapeIndexSet{1}));

  core::drawing::Drawing drawing = drawing_of({square(0, 0, 2), square(5, 5, 10)});
  core::undo_manager::UndoManager undo;
  panel.direction = static_cast<std::uint8_t>(MirrorDirection::right);
  panel.copy = true;
  // No raster image is selected, so the empty adder is not called.
  ASSERT_TRUE(apply_mirror_panel(memory, panel, drawing, undo, nullptr));
  // The list holds just index 1 after the second sync, so two shapes become three and not four.
  ASSERT_EQ(drawing.shapes().size(), 3u);
  EXPECT_EQ(drawing.shapes()[2].name, "square_mirrored");
  EXPECT_FALSE(panel.picks.has_value());
  EXPECT_FALSE(memory.contains(slots::mirror_selected_indices));
}

TEST(MirrorPanelModel, RasterCopiesAreNamedAsDuplicatesAndHandedOn) {
  ui_memory::UiMemory memory;
  state::MirrorPanel panel;
  Shape image = raster(0);
  image.name = "photo";
  // This shape occupies the first duplicate name, which forces the image's copy on to number 2.
  Shape taken = square(40, 0, 2);
  taken.name = "photo copy";
  core::drawing::Drawing drawing = drawing_of({image, square(0, 0, 2), taken});
  core::undo_manager::UndoManager undo;
  panel.picks = state::ShapeIndexSet{0, 1};
  panel.copy = true;
  std::vector<std::pair<std::string, std::string>> handed;
  // The adder records what it receives and adds nothing to the drawing, so the counts below show
  // what the panel itself appended.
  ASSERT_TRUE(apply_mirror_panel(memory, panel, drawing, undo, [&](const std::string& source, Shape copy) {
    handed.emplace_back(source, copy.name);
  }));
  EXPECT_EQ(handed, (std::vector<std::pair<std::string, std::string>>{{"photo", "photo copy 2"}}));
  // Three shapes and the square's copy make four; the image's copy went to the adder instead.
  ASSERT_EQ(drawing.shapes().size(), 4u);
  EXPECT_EQ(drawing.shapes()[3].name, "square_mirrored");
  // The one step belongs to the square's copy, as the adder here touches no undo stack.
  EXPECT_EQ(undo.undo_stack.size(), 1u);
}

TEST(MirrorPanelModel, DuplicateNames) {
  const std::vector<Shape> none;
  EXPECT_EQ(unique_duplicate_shape_name(none, ""), "Vector copy");
  Shape a = square(0, 0, 1);
  a.name = "A copy";
  Shape b = square(0, 0, 1);
  b.name = "A copy 2";
  // The taken names stand in reverse order, since the search must not depend on the order of the
  // shapes. "A copy" and "A copy 2" are both refused before 3 is free.
  const std::vector<Shape> taken{b, a};
  EXPECT_EQ(unique_duplicate_shape_name(taken, "A"), "A copy 3");
  EXPECT_EQ(unique_duplicate_shape_name(taken, "B"), "B copy");
}

}  // namespace mirror_shapes_tests
}  // namespace app::drawing_ops

namespace app::drawing_ops {
namespace mirror_side_tests {

// Inside and outside profiles of mirrored and flipped outlines stay on their
// side. The outline a profile is measured against is sampled and reflected
// here, from the shapes as they were drawn; the cut is read back from the
// program. Nothing of the profile writer's own geometry is used.

using core::drawing::ArcSegment;
using core::drawing::JoinedPath;
using core::drawing::LineSegment;
using core::drawing::Point;
using core::drawing::Polyline;
using core::drawing::Region;
using core::drawing::Shape;
using core::gcode::tool_compensation::ProfileType;
using core::gcode::output::testing::profile_config;

constexpr double kPi = std::numbers::pi;
// Slack allowed on the cutter radius: with a cutter of 6, a cut point must lie at least 2.99 from
// the outline.
constexpr double kTolerance = 0.01;

using P = core::gcode::output::testing::Pt;
using Ring = std::vector<P>;  // closed: the last point repeats the first

// --- the drawn outlines, sampled here ------------------------------------------

void add_arc_samples(Ring& ring, const ArcSegment& a) {
  // `clockwise` set: the angle grows from start to end.
  const double turn = a.rotation * kPi / 180.0;
  double start = a.start_angle + turn;
  double end = a.end_angle + turn;
  // Whole turns are added until the end lies on the proper side of the start, so equal angles give
  // a full circle and the arc is sampled the way it travels.
  if (a.clockwise) {
    while (end <= start) end += 2.0 * kPi;
  } else {
    while (end >= start) end -= 2.0 * kPi;
  }
  // A step of a quarter degree gives a half circle 720 pieces; at least 8 are used, however short
  // the arc. Both ends are sampled, so the ring meets the neighbouring segments.
  const int steps = std::max(8, static_cast<int>(std::fabs(end - start) / (kPi / 720.0)));
  for (int k = 0; k <= steps; ++k) {
    const double t = start + (end - start) * k / steps;
    ring.push_back({a.center_x + a.radius * std::cos(t), a.center_y + a.radius * std::sin(t)});
  }
}

// Gives one closed ring per outline in sheet coordinates. The three kinds below are the ones
// sampled; another kind gives an empty list, which would leave nothing to measure against.
std::vector<Ring> outline_rings(const Shape& shape) {
  std::vector<Ring> rings;
  if (const auto* line = std::get_if<Polyline>(&shape.geometry)) {
    Ring ring;
    for (const Point& p : core::drawing::polyline_world_points(line->points, line->rotation)) {
      ring.push_back({p.x, p.y});
    }
    // No closing point is added here, so a polyline passed in must already end on its first point.
    rings.push_back(ring);
  } else if (const auto* path = std::get_if<JoinedPath>(&shape.geometry)) {
    Ring ring;
    for (const auto& segment : path->segments) {
      if (const auto* l = std::get_if<LineSegment>(&segment)) {
        ring.push_back({l->start.x, l->start.y});
        ring.push_back({l->end.x, l->end.y});
      } else {
        add_arc_samples(ring, std::get<ArcSegment>(segment));
      }
    }
    // Needs at least one segment, as front() on an empty ring is undefined.
    ring.push_back(ring.front());
    rings.push_back(ring);
  } else if (const auto* region = std::get_if<Region>(&shape.geometry)) {
    for (const auto& component : region->components) {
      auto add = [&](const core::drawing::Ring& points) {
        Ring ring;
        for (const Point& p : points) ring.push_back({p.x, p.y});
        // Region rings are closed here by repeating the first point; an empty ring has none to
        // repeat.
        if (!ring.empty()) ring.push_back(ring.front());
        rings.push_back(ring);
      };
      add(component.exterior);
      for (const auto& hole : component.holes) add(hole);
    }
  }
  return rings;
}

struct Box {
  // The box starts inverted so that the first point sets all four sides. The later initialisers
  // read min_x, so it has to be declared first.
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = min_x;
  double max_x = -min_x;
  double max_y = -min_x;
};

// One box over all the shapes, because the mirror uses a single line for the whole selection.
Box box_of(const std::vector<std::vector<Ring>>& outlines) {
  Box b;
  for (const auto& rings : outlines) {
    for (const Ring& ring : rings) {
      for (const P& p : ring) {
        b.min_x = std::min(b.min_x, p.x);
        b.min_y = std::min(b.min_y, p.y);
        b.max_x = std::max(b.max_x, p.x);
        b.max_y = std::max(b.max_y, p.y);
      }
    }
  }
  return b;
}

// The rings reflected across x = line (across_x) or y = line.
std::vector<Ring> reflected(std::vector<Ring> rings, bool across_x, double line) {
  for (Ring& ring : rings) {
    // The conditional yields a reference to x or y, so one statement both reads and writes the
    // chosen coordinate. The rings came in by value, so the caller's stay as they were drawn.
    for (P& p : ring) (across_x ? p.x : p.y) = 2.0 * line - (across_x ? p.x : p.y);
  }
  return rings;
}

// --- measuring a cut ------------------------------------------------------------

double distance_to_rings(P p, const std::vector<Ring>& rings) {
  double best = std::numeric_limits<double>::infinity();
  for (const Ring& ring : rings) {
    // Writing k + 1 < size() instead of subtracting 1 avoids wrap-around on an empty ring. As
    // rings repeat their first point, the closing edge is covered too.
    for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
      best = std::min(best, core::gcode::output::testing::distance_to_segment(p, {ring[k], ring[k + 1]}));
    }
  }
  return best;
}

// Even-odd over all rings, so that a hole counts as outside.
bool inside_rings(P p, const std::vector<Ring>& rings) {
  bool inside = false;
  for (const Ring& ring : rings) {
    for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
      const P a = ring[k], b = ring[k + 1];
      // Counts crossings of a ray towards greater x. An edge counts when just one of its ends is
      // above the point, so a vertex at the ray's height is not counted twice and level edges are
      // skipped, which also keeps the division away from zero.
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
  }
  return inside;
}

// Every point the cutter centre passes below the surface, arcs sampled
// every quarter degree.
std::vector<P> cut_points(const std::string& program) {
  std::vector<P> out;
  P at;
  double z = 0.0;
  int motion = 0;
  for (const auto& block : core::gcode::program_reader::read_program(program)) {
    // The motion code carries over: a block without a G word, or with one outside 0 to 3,
    // continues the last motion.
    if (const auto* g = block.find('G'); g != nullptr && g->value >= 0 && g->value <= 3) {
      motion = static_cast<int>(g->value);
    }
    // A coordinate the block leaves out keeps its former value.
    P to = at;
    double next_z = z;
    if (const auto* w = block.find('X')) to.x = w->value;
    if (const auto* w = block.find('Y')) to.y = w->value;
    if (const auto* w = block.find('Z')) next_z = w->value;
    // A move counts when either end is below the surface, so plunges and retracts are measured
    // along with level cuts.
    const bool below = z < -1e-6 || next_z < -1e-6;
    if (below && (motion == 2 || motion == 3)) {
      const auto* i = block.find('I');
      const auto* j = block.find('J');
      const P c{at.x + (i != nullptr ? i->value : 0.0), at.y + (j != nullptr ? j->value : 0.0)};
      const double r = std::hypot(at.x - c.x, at.y - c.y);
      const double a0 = std::atan2(at.y - c.y, at.x - c.x);
      double a1 = std::atan2(to.y - c.y, to.x - c.x);
      // G2 turns with a falling angle and G3 with a growing one. Equal start and end angles are
      // pushed a whole turn apart, so an arc that returns to its start is sampled as a full
      // circle.
      if (motion == 2) {
        while (a1 >= a0) a1 -= 2.0 * kPi;
      } else {
        while (a1 <= a0) a1 += 2.0 * kPi;
      }
      const int steps = std::max(2, static_cast<int>(std::fabs(a1 - a0) / (kPi / 720.0)));
      for (int k = 0; k <= steps; ++k) {
        const double t = a0 + (a1 - a0) * k / steps;
        out.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
      }
    } else if (below && motion == 1) {
      const double length = std::hypot(to.x - at.x, to.y - at.y);
      // Samples lie about 0.25 apart. The minimum of one step lets a straight plunge, whose length
      // in the plane is 0, give its point without dividing by zero.
      const int steps = std::max(1, static_cast<int>(length / 0.25));
      for (int k = 0; k <= steps; ++k) {
        out.push_back({at.x + (to.x - at.x) * k / steps, at.y + (to.y - at.y) * k / steps});
      }
    }
    // The position is carried on after rapid moves too, as the next arc's centre is reckoned from
    // it.
    at = to;
    z = next_z;
  }
  return out;
}

// Checks one shape's inside and outside cuts against the rings it should
// have: every cut point on the named side and at least the cutter radius
// (less the tolerance) from the outline.
void expect_cuts_on_their_side(const Shape& shape, const std::vector<Ring>& rings, float cutter,
                               const std::string& what) {
  const double r = cutter / 2.0;
  for (const ProfileType side : {ProfileType::Inside, ProfileType::Outside}) {
    const bool want_inside = side == ProfileType::Inside;
    const std::string label = what + (want_inside ? ", inside" : ", outside");
    core::gcode::gcode::GCodeConfig config = profile_config(side, cutter);
    const std::string program = core::gcode::cnc_output::generate_cnc_output_for_shape(shape, config).text;
    const std::vector<P> points = cut_points(program);
    // Without this check a program that cuts nothing would pass, since no point could then lie on
    // the wrong side.
    ASSERT_FALSE(points.empty()) << label << "\n" << program;
    std::size_t wrong_side = 0;
    double closest = std::numeric_limits<double>::infinity();
    P where;
    for (const P& p : points) {
      // Points are counted and reported once at the end, instead of one failure for every sample.
      if (inside_rings(p, rings) != want_inside) ++wrong_side;
      const double d = distance_to_rings(p, rings);
      if (d < closest) {
        // Kept so that a failure names the spot where the cutter came too close.
        closest = d;
        where = p;
      }
    }
    EXPECT_EQ(wrong_side, 0u) << label << ": " << wrong_side << " of " << points.size() << " points";
    EXPECT_GE(closest, r - kTolerance) << label << ": near " << where.x << ", " << where.y;
  }
}

// --- the shapes -----------------------------------------------------------------

// A closed polyline of `count` distinct points around (cx, cy): a star whose
// points alternate between two radii (a regular polygon for fewer than 6).
Shape star_polyline(std::size_t count, bool clockwise, float cx, float cy) {
  Polyline line;
  for (std::size_t k = 0; k < count; ++k) {
    // A negative angle step lists the same kind of outline clockwise, with point 0 still at the
    // right.
    const double t = 2.0 * kPi * static_cast<double>(k) / static_cast<double>(count) * (clockwise ? -1.0 : 1.0);
    const double radius = count >= 6 && k % 2 == 1 ? 34.0 : 40.0;
    line.points.push_back(
        {static_cast<float>(cx + radius * std::cos(t)), static_cast<float>(cy + radius * std::sin(t))});
  }
  // An exact copy of the first point, because the mirror decides whether an outline is closed by
  // comparing the two with ==.
  line.points.push_back(line.points.front());
  // The flag is taken from the points, so each source starts with a winding that matches its
  // outline.
  line.clockwise = core::drawing::ring_runs_clockwise(line.points);
  return Shape("star", 0, line);
}

// A slot of two straight sides and two half circles.
Shape slot_path(bool clockwise) {
  JoinedPath path;
  const float half = static_cast<float>(kPi / 2.0);
  // From (10, 10) along the bottom to (60, 10), around through (75, 25) to (60, 40), back along
  // the top, and around through (−5, 25) to the start: anticlockwise with y up. The arcs carry a
  // true flag, which means a growing angle.
  path.segments = {LineSegment{{10, 10}, {60, 10}}, ArcSegment{60, 25, 15, -half, half, true, 0},
                   LineSegment{{60, 40}, {10, 40}}, ArcSegment{10, 25, 15, half, 3 * half, true, 0}};
  path.closed = true;
  if (clockwise) {
    std::vector<core::drawing::JoinedPathSegment> back;
    // To reverse the travel, the segments are taken from last to first and each one swaps its
    // ends. An arc must also turn its flag over, or it would take the other way round the circle.
    for (auto it = path.segments.rbegin(); it != path.segments.rend(); ++it) {
      if (const auto* l = std::get_if<LineSegment>(&*it)) {
        back.emplace_back(LineSegment{l->end, l->start});
      } else {
        ArcSegment a = std::get<ArcSegment>(*it);
        std::swap(a.start_angle, a.end_angle);
        a.clockwise = !a.clockwise;
        back.emplace_back(a);
      }
    }
    path.segments = std::move(back);
  }
  path.clockwise = clockwise;
  return Shape("slot", 0, path);
}

struct Case {
  std::string name;
  std::vector<Shape> shapes;  // mirrored together
  float cutter;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  // Each count appears in both windings, since an error in the side could hide in one of them.
  for (const std::size_t count : {3u, 4u, 7u, 12u, 40u}) {
    for (const bool clockwise : {false, true}) {
      out.push_back({std::to_string(count) + "-point polyline" + (clockwise ? ", clockwise" : ""),
                     {star_polyline(count, clockwise, 50, 60)}, 6});
    }
  }
  Shape turned = star_polyline(7, false, 50, 60);
  // The outline is measured as turned on the sheet, so this tests that the rotation is worked in
  // before the reflection.
  std::get<Polyline>(turned.geometry).rotation = 30.0f;
  out.push_back({"turned 7-point polyline", {turned}, 6});
  Shape left = star_polyline(5, false, 50, 60);
  // The two members have opposite windings, so a single rule for the whole group would put one of
  // them on the wrong side.
  Shape right = star_polyline(12, true, 150, 60);
  left.vector_group_id = 4;
  right.vector_group_id = 4;
  out.push_back({"imported group", {left, right}, 6});
  out.push_back({"slot of lines and arcs", {slot_path(false)}, 6});
  out.push_back({"slot of lines and arcs, clockwise", {slot_path(true)}, 6});
  return out;
}

// Takes the shapes by constant reference and stores copies, because the caller compares with the
// originals after each mirror.
core::drawing::Drawing drawing_of(const std::vector<Shape>& shapes) {
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager scratch;
  for (const Shape& s : shapes) drawing.add_shape_as_built(s, scratch);
  return drawing;
}

void check_mirrors(const Case& c) {
  std::vector<std::vector<Ring>> drawn;
  for (const Shape& s : c.shapes) drawn.push_back(outline_rings(s));
  // The unmirrored shapes are checked first, so a failure here points to the profile or the
  // measurement and not to the mirror.
  for (std::size_t i = 0; i < c.shapes.size(); ++i) {
    expect_cuts_on_their_side(c.shapes[i], drawn[i], c.cutter, c.name + " as drawn");
  }
  const Box box = box_of(drawn);
  // The expected lines come from the sampled outlines, not from the shape bounds the mirror itself
  // uses. For reflected x the line is a side in x, for reflected y one in y.
  const struct {
    MirrorDirection direction;
    bool across_x;
    double line;
    const char* name;
  } mirrors[] = {{MirrorDirection::left, true, box.min_x, "left"},
                 {MirrorDirection::right, true, box.max_x, "right"},
                 {MirrorDirection::up, false, box.max_y, "up"},
                 {MirrorDirection::down, false, box.min_y, "down"}};
  std::vector<std::size_t> all(c.shapes.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  for (const auto& m : mirrors) {
    for (const bool copy : {false, true}) {
      // Each trial starts from a fresh drawing, as mirroring in place would otherwise feed one
      // result into the next.
      core::drawing::Drawing drawing = drawing_of(c.shapes);
      core::undo_manager::UndoManager undo;
      ASSERT_TRUE(mirror_shapes(drawing, all, m.direction, copy, undo)) << c.name;
      // Copies follow their sources in the same order, so the copy of shape i is found at the
      // number of sources plus i.
      const std::size_t first = copy ? c.shapes.size() : 0;
      for (std::size_t i = 0; i < c.shapes.size(); ++i) {
        const Shape& result = drawing.shapes().at(first + i);
        const std::string what = c.name + (copy ? " mirrored copy " : " mirrored ") + m.name;
        if (!copy) {
          EXPECT_EQ(result.vector_group_id, c.shapes[i].vector_group_id) << what;
        }
        expect_cuts_on_their_side(result, reflected(drawn[i], m.across_x, m.line), c.cutter, what);
      }
    }
  }
}

TEST(MirroredProfiles, InsideAndOutsideStayOnTheirSide) {
  for (const Case& c : cases()) check_mirrors(c);
}

TEST(MirroredProfiles, AQrCodeKeepsItsRecordAndItsSide) {
  core::project_store::ProjectStore store;
  store.project.machine_type = core_types::machine::MachineType::LaserCutter;
  store.project.width() = 300;
  store.project.height() = 200;
  toolpath_sync::ToolpathStore toolpaths;
  QrCodeDraftState draft;
  draft.payload = "mirror";
  draft.total_size_mm = 60;
  draft.center_x = 80;
  draft.center_y = 70;
  const auto installed = install_qr_code_shapes(store, draft, toolpaths);
  ASSERT_TRUE(installed.ok()) << installed.message();
  core::drawing::Drawing& drawing = store.project.drawing();
  const std::uint32_t group = installed->group_id;
  // Held by value, because the mirror changes the stored record and the old one is needed for
  // comparison.
  const core::qr_code::StoredQrCode before = drawing.qr_code_groups.at(group);
  std::vector<std::size_t> members;
  std::vector<std::vector<Ring>> drawn;
  for (std::size_t i = 0; i < drawing.shapes().size(); ++i) {
    // The mirror gets every shape of the group, so the line comes from the box of the whole code.
    if (drawing.shapes()[i].vector_group_id != group) continue;
    members.push_back(i);
    drawn.push_back(outline_rings(drawing.shapes()[i]));
  }
  ASSERT_FALSE(members.empty());
  const Box box = box_of(drawn);
  const std::vector<Shape> shapes_before = drawing.shapes();
  core::undo_manager::UndoManager& undo = store.project.undo_manager();
  // Installing the code may have left steps of its own, so the test compares with this count
  // instead of expecting exactly one.
  const std::size_t steps_before = undo.undo_stack.size();
  ASSERT_TRUE(mirror_shapes(drawing, members, MirrorDirection::right, false, undo));

  for (std::size_t k = 0; k < members.size(); ++k) {
    const Shape& result = drawing.shapes()[members[k]];
    EXPECT_EQ(result.vector_group_id, group);
    EXPECT_TRUE(core::qr_code::is_qr_code_shape(result, drawing.qr_code_groups));
  }
  // The record stays and follows the code to the other side of the line.
  ASSERT_TRUE(drawing.qr_code_groups.contains(group));
  const core::qr_code::StoredQrCode& after = drawing.qr_code_groups.at(group);
  // The record's centre must reflect across the right side of the code, 2 · line − x, just as its
  // shapes do; y, the payload and the size stay.
  EXPECT_NEAR(after.center_x, 2.0 * box.max_x - before.center_x, 0.01);
  EXPECT_NEAR(after.center_y, before.center_y, 0.01);
  EXPECT_EQ(after.payload, before.payload);
  EXPECT_NEAR(after.total_size_mm, before.total_size_mm, 0.01);

  // One step for the whole code; undoing it gives back the code and its
  // record.
  EXPECT_EQ(undo.undo_stack.size(), steps_before + 1);
  ASSERT_TRUE(drawing.undo_last_action(undo));
  // Exact equality is right here: undo restores the earlier shapes, so no rounding from a second
  // reflection can creep in.
  EXPECT_EQ(drawing.shapes(), shapes_before);
  EXPECT_EQ(drawing.qr_code_groups.at(group), before);
}

// A flip made by a transform that leaves the stored winding behind (a
// negative scale of the points): the cut still follows the points.
TEST(MirroredProfiles, AFlipThatKeepsTheOldWindingStillCutsOnTheSide) {
  for (const std::size_t count : {3u, 4u, 12u, 40u}) {
    for (const bool clockwise : {false, true}) {
      Shape shape = star_polyline(count, clockwise, 50, 60);
      auto& line = std::get<Polyline>(shape.geometry);
      // Negating x reverses the order in which the points run, while the flag still holds the old
      // direction.
      for (Point& p : line.points) p.x = -p.x;  // x scaled by -1, flag untouched
      const std::string what =
          std::to_string(count) + "-point polyline scaled by -1" + (clockwise ? ", clockwise" : "");
      // The expected rings are sampled after the flip, so inside and outside refer to the outline
      // as its points now stand.
      expect_cuts_on_their_side(shape, outline_rings(shape), 6.0f, what);
    }
  }
}

}  // namespace mirror_side_tests
}  // namespace app::drawing_ops

/*
 * Trims small hand-built drawings with single clicks and checks what remains: geometry, names,
 * group ids, reported positions and undo steps. Most cases trim a bare drawing under its own
 * history, while the joining case trims a whole project, follows its toolpaths' shape lists and
 * undoes back to the starting state. The expected positions rest on the order of the edits: a
 * trimmed shape keeps its place, a further piece goes to the end, and only then are used-up shapes
 * removed, which moves later positions down.
 */
#include "core/document/edits/trim_apply.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "core/document/edits/edit_test_support.hpp"
#include "core/geometry/polygon.hpp"

namespace core::geometry::trim {
namespace trim_apply_tests {

using namespace core::drawing;
using namespace core::edits::test;
using core::undo_manager::ShapeAdded;
using core::undo_manager::ShapeModified;
using core::undo_manager::ShapeRemoved;
using core_types::units::Unit;

// Wide enough for a click 0.1 off a line to hit it, and narrow enough for a click 3 away to miss.
constexpr float kPick = 0.5f;

Shape line(std::string name, std::vector<Point> points) {
  Polyline p;
  p.points = std::move(points);
  return Shape(std::move(name), 0, p);
}

// List order becomes shape position. The additions go to a scratch history that is thrown away, so
// a test's own history holds nothing but the steps of its trims.
Drawing drawing_of(std::vector<Shape> shapes) {
  Drawing d;
  UndoManager scratch;
  for (Shape& s : shapes) d.add_shape_as_built(std::move(s), scratch);
  return d;
}

// `std::get` throws when shape `i` is not a polyline, so a wrong kind of geometry fails the test
// here. The index itself is not checked.
const Polyline& polyline_of(const Drawing& d, std::size_t i) { return std::get<Polyline>(d.shapes()[i].geometry); }

// With nothing crossing it the line has no cuts, so the clicked stretch is the entire line and no
// piece is left to select.
TEST(ApplyTrim, AnUncrossedLineIsRemovedWhole) {
  Drawing d = drawing_of({line("L", {{0, 0}, {10, 0}})});
  UndoManager undo;
  const TrimOutcome out = apply_trim_for_unit(d, true, undo, Unit::Millimeter, 5, 0.1f, kPick);
  EXPECT_TRUE(out.changed);
  EXPECT_TRUE(out.selected.empty());
  EXPECT_EQ(out.removed, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(d.shapes().empty());

  // A click on nothing changes nothing.
  Drawing other = drawing_of({line("L", {{0, 0}, {10, 0}})});
  const Drawing before = other;
  EXPECT_FALSE(apply_trim_for_unit(other, true, undo, Unit::Millimeter, 5, 3, kPick).changed);
  EXPECT_EQ(other, before);
}

// The cutters at x = 10 and x = 20 divide the frame into three stretches. The click at 15 takes
// the middle one, the first remainder stays at position 0 and the second is appended after both
// cutters, at 3.
TEST(ApplyTrim, MiddleThirdOfALineLeavesTwoGroupedPieces) {
  Drawing d = drawing_of({line("Frame", {{0, 0}, {30, 0}}), line("a", {{10, -5}, {10, 5}}),
                          line("b", {{20, -5}, {20, 5}})});
  // Read before the trim, because the trim gives this id to both pieces and moves the counter on
  // by one.
  const std::uint32_t group = d.next_vector_group_id();
  UndoManager undo;
  const TrimOutcome out = apply_trim_for_unit(d, true, undo, Unit::Millimeter, 15, 0, kPick);
  ASSERT_EQ(d.shapes().size(), 4u);
  EXPECT_EQ(polyline_of(d, 0).points, (Ring{{0, 0}, {10, 0}}));
  EXPECT_EQ(d.shapes()[3].name, "Frame (2)");
  EXPECT_EQ(polyline_of(d, 3).points, (Ring{{20, 0}, {30, 0}}));
  EXPECT_EQ(d.shapes()[0].vector_group_id, group);
  EXPECT_EQ(d.shapes()[3].vector_group_id, group);
  EXPECT_EQ(d.next_vector_group_id(), group + 1);
  EXPECT_EQ(out.selected, (std::vector<std::size_t>{0, 3}));
  EXPECT_TRUE(out.removed.empty());

  // The end stretch leaves one piece.
  Drawing e = drawing_of({line("L", {{0, 0}, {30, 0}}), line("a", {{10, -5}, {10, 5}})});
  // The only cut is at 10 and the click lies beyond it, so the stretch from 10 to 30 goes. One
  // piece needs no added shape, and the count stays at two.
  apply_trim_for_unit(e, true, undo, Unit::Millimeter, 25, 0, kPick);
  ASSERT_EQ(e.shapes().size(), 2u);
  EXPECT_EQ(polyline_of(e, 0).points, (Ring{{0, 0}, {10, 0}}));
}

// The sign carries the winding: a clockwise ring has a negative area. Coordinates are widened to
// double before summing.
double ring_area(const Ring& ring) {
  RingF64 r;
  for (Point p : ring) r.push_back({p.x, p.y});
  return ring_signed_area(r);
}

// The cut along x = 0 halves a 10 by 10 square, so each click must leave an area of 50, closed
// along the cutting line.
TEST(ApplyTrim, RectangleCrossedByALineIsCappedAlongIt) {
  Square sq;
  sq.width = 10;
  sq.height = 10;
  for (float click_x : {5.0f, -5.0f}) {
    Drawing d = drawing_of({Shape("R", 0, sq), line("cut", {{0, -10}, {0, 10}})});
    UndoManager undo;
    const TrimOutcome out = apply_trim_for_unit(d, true, undo, Unit::Millimeter, click_x, 1, kPick);
    EXPECT_EQ(out.selected, (std::vector<std::size_t>{0}));
    const Polyline& p = polyline_of(d, 0);
    // Four corners and the repeated first point make five; the outline may carry more points than
    // that.
    ASSERT_GE(p.points.size(), 5u);
    EXPECT_EQ(p.points.front(), p.points.back());
    EXPECT_NEAR(std::fabs(ring_area(p.points)), 50.0, 1e-3);
    EXPECT_EQ(p.clockwise, ring_area(p.points) < 0);
    // The product is positive only for a point on the clicked side. After a click at 5 the
    // remaining x values are at most 0, after one at -5 at least 0, so either way it stays at or
    // below zero, within rounding.
    for (Point q : p.points) EXPECT_LE(q.x * click_x, 1e-4f) << click_x;  // the other side remains
  }

  // A closed cutter does not cap a rectangle: the remainder stays open.
  Drawing d = drawing_of({Shape("R", 0, sq), Shape("C", 0, Circle{5, 0, 3})});
  UndoManager undo;
  // The circle of radius 3 around (5, 0) meets the square's right side at y = 3 and y = -3. The
  // click removes the stretch between them, which leaves both loose ends on x = 5.
  apply_trim_for_unit(d, true, undo, Unit::Millimeter, 5, 0.5f, kPick);
  const Polyline& open = polyline_of(d, 0);
  EXPECT_NE(open.points.front(), open.points.back());
  EXPECT_NEAR(open.points.front().x, 5, 1e-3);
  EXPECT_NEAR(open.points.back().x, 5, 1e-3);
}

TEST(ApplyTrim, JoinsAtTheCutsAndRecordsStepsInOrder) {
  // A, crossed by B at 10; C stands on A at 20. Clicking A between them joins
  // A's right remainder with C.
  Project p;
  Drawing& d = p.drawing() = drawing_of({line("A", {{0, 0}, {30, 0}}), line("B", {{10, -5}, {10, 5}}),
                                       line("C", {{20, 0}, {20, 10}}), Shape("D", 0, Circle{50, 50, 2})});
  // The lists hold shape positions: B is 1 and D is 3. D lies after the shape that will be
  // removed, so this toolpath tests renumbering, the next one loss and the last one no change.
  p.toolpaths().insert({"B and D", on_shapes("B and D", {1, 3})});
  p.toolpaths().insert({"C", on_shapes("C", {2})});
  p.toolpaths().insert({"A", on_shapes("A", {0})});
  const Project before = p;

  const TrimOutcome out = apply_trim_to_project(p, true, 15, 0, kPick);
  ASSERT_EQ(d.shapes().size(), 4u);
  EXPECT_EQ(polyline_of(d, 0).points, (Ring{{0, 0}, {10, 0}}));
  EXPECT_EQ(d.shapes()[3].name, "A (2)");
  // The joined path starts at A's far end, runs back to the cut at (20, 0) and then up C, so A's
  // remainder is traversed backwards.
  EXPECT_EQ(polyline_of(d, 3).points, (Ring{{30, 0}, {20, 0}, {20, 10}}));
  // C was absorbed into the joined piece, so position 2 goes. The piece was added at 4 and slides
  // to 3, which is the position `selected` reports.
  EXPECT_EQ(out.removed, (std::vector<std::size_t>{2}));
  EXPECT_EQ(out.selected, (std::vector<std::size_t>{0, 3}));

  // The toolpaths still name the same shapes.
  EXPECT_EQ(p.toolpaths().at("B and D").shape_indices, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(d.shapes()[2].name, "D");
  // Only the numbering of its shapes changed, so the G-code stays valid and is kept.
  EXPECT_EQ(p.toolpaths().at("B and D").gcode, "G1 X1");
  EXPECT_TRUE(p.toolpaths().at("C").shape_indices.empty());
  EXPECT_EQ(p.toolpaths().at("C").gcode, "");
  // Its one shape, 0, lies before the removed position, so the toolpath is untouched and gets no
  // undo step.
  EXPECT_EQ(p.toolpaths().at("A"), before.toolpaths().at("A"));

  const auto& steps = p.undo_manager().undo_stack;
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].as<ShapeModified>().index, 0u);
  // Index 4 is the position at the time of the step, before C's removal shifted it to 3. Undoing
  // in reverse order depends on this.
  EXPECT_EQ(steps[1].as<ShapeAdded>().index, 4u);
  EXPECT_EQ(steps[2].as<ShapeRemoved>().index, 2u);
  EXPECT_EQ(steps[3].as<ToolpathUpdated>().new_name, "B and D");
  EXPECT_EQ(steps[4].as<ToolpathUpdated>().new_name, "C");

  while (undo_step(p)) {
  }
  EXPECT_EQ(p.drawing().shapes(), before.drawing().shapes());
  EXPECT_EQ(p.toolpaths(), before.toolpaths());

  // Without joining, C stays a shape of its own.
  Project q = before;
  apply_trim_to_project(q, false, 15, 0, kPick);
  // The four shapes and A's right remainder make five. Nothing was removed, so no position moved
  // and no toolpath needed renumbering.
  EXPECT_EQ(q.drawing().shapes().size(), 5u);
  EXPECT_EQ(q.toolpaths(), before.toolpaths());
}

TEST(ApplyTrim, TextTrimmedByAClosedShapeBecomesARegionWithItsCounter) {
  Text t;
  t.text = "O";
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 10;
  t.line_height = 1.2f;
  const Shape text("T", 0, t);
  const std::vector<TrimPath> rings = flatten_shape(text);
  // The letter flattens to two rings. The code below takes the first as the outer edge and the
  // second as the counter, and the comparison of their right edges confirms it.
  ASSERT_EQ(rings.size(), 2u);
  auto max_x = [](const TrimPath& r) {
    return std::max_element(r.points.begin(), r.points.end(), [](Point a, Point b) { return a.x < b.x; })->x;
  };
  const float outer = max_x(rings[0]);
  const float counter = max_x(rings[1]);
  ASSERT_GT(outer, counter);
  // A box over the right edge of the O that does not reach the counter.
  const float left = (outer + counter) / 2;
  Square box;
  // The box runs from `left` to 2 beyond the letter. With a counter edge of 6 and an outer edge of
  // 8, left is 7, the centre 8.5 and the width 3, so it spans 7 to 10.
  box.center_x = (left + outer + 2) / 2;
  box.width = outer + 2 - left;
  box.height = 2;
  const Point rightmost = *std::max_element(rings[0].points.begin(), rings[0].points.end(),
                                            [](Point a, Point b) { return a.x < b.x; });
  // Centring the box on the rightmost point puts the click both on the outline and inside the box.
  box.center_y = rightmost.y;

  Drawing d = drawing_of({text, Shape("box", 0, box)});
  UndoManager undo;
  const TrimOutcome out = apply_trim_for_unit(d, true, undo, Unit::Millimeter, rightmost.x, rightmost.y, kPick);
  EXPECT_EQ(out.selected, (std::vector<std::size_t>{0}));
  ASSERT_EQ(d.shapes().size(), 2u);
  const auto* region = std::get_if<Region>(&d.shapes()[0].geometry);
  ASSERT_TRUE(region);
  ASSERT_EQ(region->components.size(), 1u);
  // The box never touches the counter, so it must survive as the hole of the one remaining
  // component.
  EXPECT_EQ(region->components[0].holes.size(), 1u);
  // Nothing of the O is left inside the box; the cap runs along its side.
  bool capped = false;
  for (Point q : region->components[0].exterior) {
    // (the region's rings are on the 0.01 mm grid of the clipping unit)
    EXPECT_FALSE(q.x > left + 0.02f && std::fabs(q.y - box.center_y) < 1 - 0.02f) << q.x << " " << q.y;
    if (std::fabs(q.x - left) < 0.02f) capped = true;
  }
  EXPECT_TRUE(capped);
}

// The ring goes up, right and down, which is clockwise with a signed area of -1. The smooth-node
// setting belongs to the old geometry and must be cleared.
TEST(ReplaceShapeWithPath, ClosedPolylineFollowsTheNewWinding) {
  Shape s("S", 3, Circle{0, 0, 1});
  s.vector_group_id = 7;
  s.node_edit_smooth = 4;
  const Shape r = replace_shape_with_path(s, TrimPath{{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, true});
  const Polyline& p = std::get<Polyline>(r.geometry);
  EXPECT_EQ(p.points, (Ring{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}));
  EXPECT_TRUE(p.clockwise);
  EXPECT_EQ(r.name, "S");
  EXPECT_EQ(r.layer_index, 3u);
  EXPECT_EQ(r.vector_group_id, 7u);
  EXPECT_FALSE(r.node_edit_smooth);

  // Three points with equal ends hold only two distinct corners and enclose nothing. Three
  // distinct points are accepted and closed by repeating the first, which gives four.
  EXPECT_FALSE(trim_path_to_polygon(std::vector<PointF32>{{0, 0}, {1, 0}, {0, 0}}));
  const auto polygon = trim_path_to_polygon(std::vector<PointF32>{{0, 0}, {1, 0}, {0, 1}});
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->exterior.size(), 4u);
}

}  // namespace trim_apply_tests
}  // namespace core::geometry::trim

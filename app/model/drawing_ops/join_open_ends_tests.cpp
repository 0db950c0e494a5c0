/*
 * Exercises open ends on small drawings whose results can be worked out by hand: finding them,
 * pairing them, moving them, bridging them and merging shapes. The lower-level tests pass shapes,
 * end lists or geometry straight to one function. The quick join and merge tests fill a project
 * store with put_shapes, run the operation, then read back the shapes, toolpaths and undo stack.
 * Picks and results are positions in the shape list, so a merge, which removes the picked shapes
 * and appends the joined path, makes earlier positions stale.
 */
#include "app/model/drawing_ops/join_open_ends.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::drawing_ops {
namespace join_open_ends_tests {

using namespace app::drawing_ops::testing;
using core::drawing::ArcSegment;
using core::drawing::JoinedPath;
using core::drawing::JoinedPathSegment;
using core::drawing::LineSegment;
using core::project_store::ProjectStore;
using core::project_store::Toolpath;
using core::undo_manager::Batch;
using std::numbers::pi_v;

// Arc angles are in radians while every rotation is in degrees. Being a float like the stored
// angles, this value can be compared with EXPECT_EQ where a merge passes an angle through
// unchanged.
constexpr float kHalfPi = pi_v<float> / 2.0f;

// The body text is a marker: a toolpath that still holds it after a merge kept its body, and an
// empty string shows that the body was dropped.
Toolpath on_shapes(std::vector<std::uint64_t> shapes) {
  Toolpath t;
  t.shape_indices = std::move(shapes);
  t.gcode = "G1 X1";
  return t;
}

// Each axis is compared on its own, so the reach is a square around the wanted point rather than a
// circle. A reach of 0 demands exact equality.
void expect_near(Point got, Point want, float reach, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, reach) << what;
  EXPECT_NEAR(got.y, want.y, reach) << what;
}

// --- open ends ------------------------------------------------------------------

TEST(CollectEndpoints, WhichShapesHaveOpenEnds) {
  JoinedPath closed_path;
  closed_path.segments = {LineSegment{{0, 0}, {1, 0}}, LineSegment{{1, 0}, {0, 0}}};
  closed_path.closed = true;
  JoinedPath open_path;
  // The arc starts at -90° about (1, 1) with radius 1, which is (1, 0), just where the line ends,
  // and it finishes at (2, 1). The two segments therefore form one real chain with two distinct
  // ends.
  open_path.segments = {LineSegment{{0, 0}, {1, 0}}, ArcSegment{1, 1, 1, -kHalfPi, 0, true, 0}};
  struct Case {
    const char* name;
    Shape shape;
    std::vector<EndKind> kinds;
  };
  // The order of the expected kinds counts, since whole vectors are compared. Coinciding ends
  // close a polyline but not an arc, so the full circle still gives two. A bridge line needs both
  // the name prefix and exactly two points, which is why the three-point polyline with the same
  // name keeps its ends.
  const Case cases[] = {
      {"open polyline", polyline("p", {{0, 0}, {5, 0}, {5, 5}}), {EndKind::path_start, EndKind::path_end}},
      {"closed polyline", polyline("p", {{0, 0}, {5, 0}, {5, 5}, {0, 0}}), {}},
      {"one point", polyline("p", {{0, 0}}), {}},
      {"full-circle arc", arc("a", 0, 0, 3, 0, 2 * pi_v<float>), {EndKind::arc_start, EndKind::arc_end}},
      {"open joined path", Shape("j", 0, open_path), {EndKind::path_start, EndKind::path_end}},
      {"closed joined path", Shape("j", 0, closed_path), {}},
      {"empty joined path", Shape("j", 0, JoinedPath{}), {}},
      {"bridge line", polyline("Join Line 4", {{0, 0}, {5, 0}}), {}},
      {"three points named like a bridge", polyline("Join Line 4", {{0, 0}, {5, 0}, {5, 5}}),
       {EndKind::path_start, EndKind::path_end}},
      {"circle", Shape("c", 0, core::drawing::Circle{0, 0, 4}), {}},
  };
  for (const Case& c : cases) {
    const std::vector<Shape> shapes{c.shape};
    const std::vector<std::size_t> picked{0, 7};  // 7 lies outside the drawing
    std::vector<EndKind> kinds;
    for (const EndpointRef& end : collect_endpoints(shapes, picked)) kinds.push_back(end.kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
  }
}

TEST(CollectEndpoints, PolylineEndsAreWorldPointsAndArcEndsFollowTheRotation) {
  // Turned by 90° about (5, 0): the ends are (5, -5) and (5, 5).
  Shape arc_shape = arc("a", 1, 1, 2, 0, kHalfPi);
  // The rotation is added to both angles about the arc's own centre (1, 1) with radius 2. The
  // start at 90° is (1, 3) and the end at 180° is (-1, 1).
  std::get<Arc>(arc_shape.geometry).rotation = 90.0f;  // start at 90°, end at 180°
  const std::vector<Shape> shapes{polyline("p", {{0, 0}, {10, 0}}, 90.0f), arc_shape};
  // Picked against drawing order, so the arc must fill ends 0 and 1 and the polyline ends 2 and 3.
  // Sorting the picks would swap the two groups.
  const std::vector<std::size_t> picked{1, 0};
  const std::vector<EndpointRef> ends = collect_endpoints(shapes, picked);
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_EQ(ends[0].shape_index, 1u);  // in the order picked
  expect_near(ends[0].point, {1, 3}, 1e-5f, "arc start");
  expect_near(ends[1].point, {-1, 1}, 1e-5f, "arc end");
  expect_near(ends[2].point, {5, -5}, 1e-5f, "polyline start");
  expect_near(ends[3].point, {5, 5}, 1e-5f, "polyline end");
}

// --- pairing ---------------------------------------------------------------------

TEST(BuildClosestPairs, GrowingGapsTiesToScanOrderAndNeverOneShape) {
  // Shape 0's own ends are 1 apart and must not pair. Between shapes: end 1
  // and end 2 are 2 apart; ends 0–3 and 0–4 are both 3 apart (tie).
  const std::vector<EndpointRef> ends{
      {0, {0, 0}, EndKind::path_start}, {0, {1, 0}, EndKind::path_end}, {1, {3, 0}, EndKind::path_start},
      {1, {20, 0}, EndKind::path_end},  {2, {-3, 0}, EndKind::arc_start}, {2, {0, 3}, EndKind::arc_end}};
  const ClosestPairs closest = build_closest_pairs(ends);
  using P = std::pair<std::size_t, std::size_t>;
  // (1, 2) gap 2; swap removal leaves the candidates [0, 4, 5, 3]; (0, 4)
  // and (0, 5) tie at 3 and (0, 4) comes first in scan order; (5, 3) last.
  ASSERT_EQ(closest.pairs.size(), 3u);
  // End 2 is also 3 away from end 0, but the smaller gap to end 1 uses it up first. End 0 then has
  // to look among the ends of the other shapes.
  EXPECT_EQ(closest.pairs[0], (P{1, 2}));
  EXPECT_EQ(closest.pairs[1], (P{0, 4}));
  // The order inside a pair is the candidates' scan order after the swaps, not the order of their
  // indices. Taking 0 and 4 out of [0, 4, 5, 3] moves 3 and then 5 forward and leaves [5, 3],
  // hence (5, 3) with a gap of about 20.2.
  EXPECT_EQ(closest.pairs[2], (P{5, 3}));
  // A reach of 0 works here because the midpoints, such as (1 + 3) / 2 = 2 and -3 / 2 = -1.5, are
  // exact in binary floating point.
  expect_near(closest.targets.at(1), {2, 0}, 0, "midpoint of 1 and 2");
  expect_near(closest.targets.at(4), {-1.5f, 0}, 0, "midpoint of 0 and 4");
  // Both ends of a pair get an entry with the same midpoint, so three pairs give six targets.
  EXPECT_EQ(closest.targets.size(), 6u);
}

// The ends are only 0.5 apart, yet a shape is never paired with itself. Joining one shape's own
// start and end is left to mode 0, which does not need a pair for it.
TEST(BuildClosestPairs, EndsOfASingleShapeGiveNoPairs) {
  const std::vector<EndpointRef> ends{{3, {0, 0}, EndKind::path_start}, {3, {0, 0.5f}, EndKind::path_end}};
  const ClosestPairs closest = build_closest_pairs(ends);
  EXPECT_TRUE(closest.pairs.empty());
  EXPECT_TRUE(closest.targets.empty());
}

TEST(BridgeLineExists, EitherDirectionWithinAHundredthOnEachAxis) {
  // The second polyline runs exactly from (0, 0) to (9, 9) but lacks the name prefix, so it shows
  // that matching points alone do not make a bridge line.
  const std::vector<Shape> shapes{polyline("Join Line 1", {{0, 0}, {5, 0}}), polyline("x", {{0, 0}, {9, 9}})};
  struct Case {
    const char* name;
    Point a, b;
    bool exists;
  };
  // The tolerance is applied per axis: an end off by 0.01 in both x and y is about 0.014 away and
  // still matches, while 0.02 in x alone does not. Both ends must match the same line, so a shared
  // start is not enough.
  const Case cases[] = {
      {"same way", {0, 0}, {5, 0}, true},
      {"other way", {5, 0}, {0, 0}, true},
      {"0.01 off on both axes", {0.01f, -0.01f}, {5, 0}, true},
      {"0.02 off in x", {0.02f, 0}, {5, 0}, false},
      {"only one end matches", {0, 0}, {6, 0}, false},
      {"an ordinary polyline", {0, 0}, {9, 9}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge_line_exists(shapes, c.a, c.b), c.exists) << c.name;
}

// --- moving ends -------------------------------------------------------------------

TEST(ApplyEndpointTarget, JoinedPathArcSegmentMovesWholeAndItsLineFollows) {
  JoinedPath path;
  path.segments = {LineSegment{{-5, 0}, {0, 0}}, ArcSegment{0, 1, 1, -kHalfPi, 0, true, 0}};
  core::drawing::ShapeGeometry geometry = path;
  ArcShiftSums shifts;
  // The arc segment runs from (0, 0) to (1, 1) about (0, 1). Sending its end to (3, 2) is a shift
  // of (2, 1), so the centre goes to (2, 2) and the start to (2, 1), with radius and angles
  // untouched.
  apply_endpoint_target(geometry, {0, {1, 1}, EndKind::path_end}, shifts, {3, 2});
  const auto& moved = std::get<JoinedPath>(geometry);
  const auto& arc_segment = std::get<ArcSegment>(moved.segments[1]);
  EXPECT_NEAR(arc_segment.center_x, 2.0f, 1e-5f);  // end (1, 1) went to (3, 2)
  EXPECT_NEAR(arc_segment.center_y, 2.0f, 1e-5f);
  // Without this follow-up the line would still stop at (0, 0) and the chain would have a gap
  // inside it. The line's far end stays put, so the line changes length and direction.
  expect_near(std::get<LineSegment>(moved.segments[0]).end, {2, 1}, 1e-5f, "line end follows the arc start");
  EXPECT_EQ(std::get<LineSegment>(moved.segments[0]).start, (Point{-5, 0}));
  // Arc segments inside a joined path are moved at once. The shift sums are for arc shapes, whose
  // two ends may ask for different moves.
  EXPECT_TRUE(shifts.empty());

  // An arc shape only adds up its shifts; it is moved later by their average.
  core::drawing::ShapeGeometry arc_geometry = arc("a", 0, 0, 1, 0, kHalfPi).geometry;
  // The start asks for a shift of (1, 0) and the end for (0, 3), summed under shape index 4 as (1,
  // 3) with a count of 2. The average applied later would be (0.5, 1.5). The geometry must stay as
  // it was meanwhile, so that both shifts are measured from the same position.
  apply_endpoint_target(arc_geometry, {4, {1, 0}, EndKind::arc_start}, shifts, {2, 0});
  apply_endpoint_target(arc_geometry, {4, {0, 1}, EndKind::arc_end}, shifts, {0, 4});
  EXPECT_EQ(arc_geometry, arc("a", 0, 0, 1, 0, kHalfPi).geometry);
  EXPECT_EQ(shifts.at(4).count, 2u);
  EXPECT_DOUBLE_EQ(shifts.at(4).sum_x, 1.0);
  EXPECT_DOUBLE_EQ(shifts.at(4).sum_y, 3.0);
}

// Stored points are turned about a pivot that itself depends on the points. Replacing one stored
// end therefore shifts the pivot, and the other points would drift on the sheet unless they are
// corrected too. Comparing world points before and after catches that drift, which an unturned
// polyline cannot show.
TEST(ApplyEndpointTarget, TurnedPolylineEndLandsOnItsSheetTargetAndTheRestStays) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    float rotation;
    EndKind kind;
    Point target;
  };
  const Case cases[] = {
      {"unturned end", {{0, 0}, {10, 0}, {10, 5}}, 0.0f, EndKind::path_end, {12, 7}},
      {"quarter turn end", {{0, 0}, {10, 0}, {10, 5}}, 90.0f, EndKind::path_end, {-3, 12}},
      {"quarter turn start", {{0, 0}, {10, 0}, {10, 5}}, 90.0f, EndKind::path_start, {9, -4}},
      {"odd turn, two points", {{-4, 2}, {6, 9}}, 37.5f, EndKind::path_start, {1, 1}},
      {"negative turn, many points", {{0, 0}, {3, 4}, {8, 4}, {12, 0}, {15, -6}}, -120.0f, EndKind::path_end, {30, 2}},
  };
  for (const Case& c : cases) {
    core::drawing::ShapeGeometry geometry = polyline("p", c.points, c.rotation).geometry;
    const std::vector<Point> before = core::drawing::polyline_world_points(c.points, c.rotation);
    ArcShiftSums shifts;
    apply_endpoint_target(geometry, {0, c.kind == EndKind::path_start ? before.front() : before.back(), c.kind},
                          shifts, c.target);
    const Polyline& moved = std::get<Polyline>(geometry);
    // Writing turned points with a rotation of 0 would give the same picture, but the shape has to
    // keep its own rotation value.
    EXPECT_EQ(moved.rotation, c.rotation) << c.name;
    const std::vector<Point> after = core::drawing::polyline_world_points(moved.points, moved.rotation);
    ASSERT_EQ(after.size(), before.size()) << c.name;
    const std::size_t moved_index = c.kind == EndKind::path_start ? 0 : after.size() - 1;
    for (std::size_t i = 0; i < after.size(); ++i) {
      expect_near(after[i], i == moved_index ? c.target : before[i], 1e-4f, std::string(c.name) + " point " +
                                                                                 std::to_string(i));
    }
  }
}

TEST(MoveArcRigidly, FirstEndLandsOnItsTargetAndTheTurnIsKeptInTheRotation) {
  Arc a = std::get<Arc>(arc("a", 0, 0, 1, 0, kHalfPi).geometry);  // ends (1, 0) and (0, 1)
  // The chord turns from 135° to -135°: by -270°, the sign kept.
  ASSERT_TRUE(move_arc_rigidly(a, {1, 0}, {10, 10}, {0, 1}, {9, 9}));
  EXPECT_NEAR(a.rotation, -270.0f, 1e-3f);
  EXPECT_EQ(a.radius, 1.0f);
  expect_near(arc_start_point(a.center_x, a.center_y, a.radius, a.start_angle, a.rotation), {10, 10}, 1e-5f,
              "p0 on t0");
  // The second end is guaranteed only the direction of the target chord. It lands exactly on its
  // target here because both chords are √2 long.
  expect_near(arc_start_point(a.center_x, a.center_y, a.radius, a.end_angle, a.rotation), {9, 9}, 1e-5f, "p1");

  // A turn that brings the rotation back to a whole circle stores 0.
  Arc b = a;
  b.rotation = 270.0f;
  // The given chord turns from 0° to 90°, so 270° + 90° makes 360°, which is stored as exactly 0.
  // The points need not be the arc's real ends for this, since the turn comes from the chord
  // directions alone.
  ASSERT_TRUE(move_arc_rigidly(b, {0, 0}, {0, 0}, {1, 0}, {0, 1}));
  EXPECT_EQ(b.rotation, 0.0f);

  Arc untouched = a;
  // A chord without length has no direction to turn from or to. The first call has coinciding
  // source points and the second coinciding targets; both must be refused before anything in the
  // arc is written.
  EXPECT_FALSE(move_arc_rigidly(untouched, {1, 0}, {3, 3}, {1, 0}, {4, 4}));
  EXPECT_FALSE(move_arc_rigidly(untouched, {1, 0}, {3, 3}, {0, 1}, {3, 3}));
  EXPECT_EQ(untouched, a);
}

// --- quick joins ---------------------------------------------------------------------

struct Sheet {
  // The store holds the project with its drawing, toolpaths and undo history. The separate
  // toolpaths member is the interface's copy, which a merge has to rebuild.
  ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  core::project_store::Project& project() { return store.project; }
};

// Two polylines whose nearest ends, (10, 0) and (15, 0), are 5 apart.
void two_lines_five_apart(Sheet& sheet) {
  put_shapes(sheet.store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", {{15, 0}, {25, 0}})});
}

TEST(QuickJoin, BridgeLineBetweenTwoShapesIsMergedWithThem) {
  Sheet sheet;
  two_lines_five_apart(sheet);
  const std::vector<std::size_t> picked{0, 1};
  // With a tolerance of 0.1 the merge accepts gaps up to 0.2, so the 5 wide gap can be passed only
  // because the new bridge line joins the merge as a third shape.
  const std::optional<QuickJoinResult> result = apply_quick_join(sheet.store, sheet.toolpaths, picked, 0, 0.1f);
  ASSERT_TRUE(result);
  // All three shapes are removed before the joined path is appended, so it ends up at index 0.
  ASSERT_EQ(result->joined, std::optional<std::size_t>(0));
  ASSERT_EQ(shape_names(sheet.project()), std::vector<std::string>{"Joined Vectors 1"});
  const auto& path = std::get<JoinedPath>(sheet.project().drawing().shapes()[0].geometry);
  ASSERT_EQ(path.segments.size(), 3u);
  EXPECT_FALSE(path.closed);
  // One step: first the bridge line, named by the count then (2) + 1, then
  // the merge.
  const auto& history = sheet.project().undo_manager().undo_stack;
  ASSERT_EQ(history.size(), 1u);
  const auto& members = history[0].as<Batch>().actions;
  // The merge contributes a number of members of its own that is not fixed here. What matters is
  // that the bridge line comes first, because the merge that follows uses it.
  ASSERT_GE(members.size(), 2u);
  EXPECT_EQ(members[0].as<core::undo_manager::ShapeAdded>().shape.name, "Join Line 3");
  const auto& bridge = std::get<Polyline>(members[0].as<core::undo_manager::ShapeAdded>().shape.geometry);
  EXPECT_EQ(bridge.points, (std::vector<Point>{{10, 0}, {15, 0}}));
}

TEST(QuickJoin, BridgeOnTheJoinedPathAloneStaysASeparateShape) {
  Sheet sheet;
  two_lines_five_apart(sheet);
  const std::vector<std::size_t> both{0, 1};
  ASSERT_TRUE(apply_quick_join(sheet.store, sheet.toolpaths, both, 0, 0.1f));
  const std::vector<std::size_t> joined{0};
  const std::optional<QuickJoinResult> again = apply_quick_join(sheet.store, sheet.toolpaths, joined, 0, 0.1f);
  ASSERT_TRUE(again);
  // Bridging a single shape reports a change but no merge. The line is named by the shape count, 1
  // + 1, and runs from the path's start (0, 0) to its end (25, 0).
  EXPECT_FALSE(again->joined);
  EXPECT_EQ(shape_names(sheet.project()), (std::vector<std::string>{"Joined Vectors 1", "Join Line 2"}));
  EXPECT_EQ(std::get<Polyline>(sheet.project().drawing().shapes()[1].geometry).points,
            (std::vector<Point>{{0, 0}, {25, 0}}));
  // Its ends are now touched by the bridge line: nothing more happens.
  EXPECT_FALSE(apply_quick_join(sheet.store, sheet.toolpaths, joined, 0, 0.1f));
  EXPECT_EQ(sheet.project().drawing().shapes().size(), 2u);
}

TEST(QuickJoin, BridgeTakesTheNextPairWhenTheClosestIsTouchedAndNothingWhenAllAre) {
  // Lines a (0,0)-(10,0) and b (12,0)-(12,30); pairs: (10,0)-(12,0), then (0,0)-(12,30).
  Sheet sheet;
  // The existing bridge line touches only (10, 0), being 0.005 off in x and within the 0.01 reach;
  // its other end is far away. One touched end is enough to rule out the closest pair.
  put_shapes(sheet.store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", {{12, 0}, {12, 30}}),
                           polyline("Join Line 1", {{10.005f, 0}, {50, 50}})});
  const std::vector<std::size_t> picked{0, 1};
  // Calling the engine directly leaves out the merge, so the picked indices 0 and 1 still name the
  // same shapes for the second call.
  const JoinCounts first =
      apply_join_selected_shapes(sheet.project().drawing(), picked, sheet.project().undo_manager(), 0);
  EXPECT_EQ(first.changed, 1u);
  EXPECT_TRUE(first.bridged_two);
  ASSERT_EQ(sheet.project().drawing().shapes().size(), 4u);
  // The free end (12, 0) is not offered to (0, 0), although that gap is only 12. The pairs are
  // fixed first, each end used once, and a pair with a touched end is passed over as a whole,
  // which leaves the gap of about 32.3.
  EXPECT_EQ(std::get<Polyline>(sheet.project().drawing().shapes()[3].geometry).points,
            (std::vector<Point>{{0, 0}, {12, 30}}));
  const JoinCounts second =
      apply_join_selected_shapes(sheet.project().drawing(), picked, sheet.project().undo_manager(), 0);
  // The new line touches (0, 0) and (12, 30), so now each pair has a touched end. A call that
  // changes nothing must not add an undo step either.
  EXPECT_EQ(second.changed, 0u);
  EXPECT_EQ(sheet.project().drawing().shapes().size(), 4u);
  EXPECT_EQ(sheet.project().undo_manager().undo_stack.size(), 1u);
}

TEST(QuickJoin, SnapMovesBothShapesByHalfTheGapWithoutChangingThem) {
  Sheet sheet;
  put_shapes(sheet.store, {polyline("a", {{0, 0}, {10, 0}, {10, -5}}), polyline("b", {{14, -5}, {14, 5}})});
  const std::vector<Shape> before = sheet.project().drawing().shapes();
  const std::vector<std::size_t> picked{0, 1};
  const JoinCounts counts =
      apply_join_selected_shapes(sheet.project().drawing(), picked, sheet.project().undo_manager(), 1);
  EXPECT_EQ(counts.changed, 2u);
  EXPECT_FALSE(counts.bridged_two);
  const auto& shapes = sheet.project().drawing().shapes();
  // The closest ends are (10, -5) and (14, -5), a gap of 4, so the first shape moves by +2 in x
  // and the second by -2. Every point of a shape gets the same shift, which keeps its form.
  EXPECT_EQ(std::get<Polyline>(shapes[0].geometry).points, (std::vector<Point>{{2, 0}, {12, 0}, {12, -5}}));
  EXPECT_EQ(std::get<Polyline>(shapes[1].geometry).points, (std::vector<Point>{{12, -5}, {12, 5}}));
  EXPECT_GT(shapes[0].geometry_revision, before[0].geometry_revision);
  // The engine records each shape by itself; the grouping into a single step belongs to
  // apply_quick_join.
  EXPECT_EQ(sheet.project().undo_manager().undo_stack.size(), 2u);  // one step per shape
}

TEST(QuickJoin, SnapThenMergesWhenTheEndsNowMeet) {
  Sheet sheet;
  put_shapes(sheet.store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", {{14, 0}, {24, 0}})});
  const std::vector<std::size_t> picked{1, 0};
  // Each line moves by 2 and the ends meet at (12, 0), so the merge finds no gap. The picks are
  // given in reverse to show that the order of picking does not prevent the chain.
  const std::optional<QuickJoinResult> result = apply_quick_join(sheet.store, sheet.toolpaths, picked, 1, 0.1f);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->joined, std::optional<std::size_t>(0));
  EXPECT_EQ(shape_names(sheet.project()), std::vector<std::string>{"Joined Vectors 1"});
}

TEST(QuickJoin, DeformBendsTheLargerArcToTheSmallerRadiusAndPullsTheEndsTogether) {
  // Arc a about (0, 0), radius 10, ends (10, 0) and (0, 10); arc b about
  // (30, 0), radius 12, ends (30, 12) and (18, 0).
  Sheet sheet;
  put_shapes(sheet.store, {arc("a", 0, 0, 10, 0, kHalfPi), arc("b", 30, 0, 12, kHalfPi, pi_v<float>)});
  const std::vector<std::size_t> picked{0, 1};
  const JoinCounts counts =
      apply_join_selected_shapes(sheet.project().drawing(), picked, sheet.project().undo_manager(), 2);
  EXPECT_EQ(counts.changed, 2u);
  const auto& shapes = sheet.project().drawing().shapes();
  EXPECT_EQ(std::get<Arc>(shapes[0].geometry).radius, 10.0f);
  // Both arcs are quarter circles, so equal radii make their chords equal, about 14.14. With radii
  // of 10 and 12 the chords would be 14.14 and 16.97, and rigid arcs could not meet at both ends.
  EXPECT_EQ(std::get<Arc>(shapes[1].geometry).radius, 10.0f);
  // Equal radii and chords: the gaps of 8 and about 30 close up pairwise.
  const std::vector<EndpointRef> ends = collect_endpoints(shapes, picked);
  // Ends and pairs are collected again from the changed drawing, so the check covers the gaps that
  // remain now. The 0.05 limit allows for a result approached in a bounded number of passes.
  const ClosestPairs closest = build_closest_pairs(ends);
  ASSERT_EQ(closest.pairs.size(), 2u);
  for (const auto& [a, b] : closest.pairs) {
    EXPECT_NE(ends[a].shape_index, ends[b].shape_index);
    EXPECT_LT(std::hypot(ends[a].point.x - ends[b].point.x, ends[a].point.y - ends[b].point.y), 0.05f);
  }
}

TEST(QuickJoin, DeformMeetsTurnedPolylinesOnTheSheet) {
  // Deforming pulls each pair of sheet ends to its midpoint; the corner of
  // the turned polyline stays where it is on the sheet.
  Sheet sheet;
  put_shapes(sheet.store, {polyline("a", {{0, 0}, {10, 0}, {10, 6}}, 90.0f),
                           polyline("b", {{20, 0}, {30, 0}}, 30.0f)});
  // This is a reference into the drawing, so it shows the new geometry after the join, while the
  // collected ends hold copies of the old points.
  const auto& shapes = sheet.project().drawing().shapes();
  const Point corner = core::drawing::polyline_world_points(std::get<Polyline>(shapes[0].geometry).points, 90.0f)[1];
  const std::vector<std::size_t> picked{0, 1};
  const std::vector<EndpointRef> ends = collect_endpoints(shapes, picked);
  const ClosestPairs closest = build_closest_pairs(ends);
  ASSERT_EQ(closest.pairs.size(), 2u);
  const JoinCounts counts =
      apply_join_selected_shapes(sheet.project().drawing(), picked, sheet.project().undo_manager(), 2);
  EXPECT_EQ(counts.changed, 2u);
  const std::vector<EndpointRef> after = collect_endpoints(shapes, picked);
  // The old pair indices are reused on the new list, which works only if the same picks give the
  // same ends in the same order.
  ASSERT_EQ(after.size(), ends.size());
  for (const auto& [first, second] : closest.pairs) {
    const Point meet{(ends[first].point.x + ends[second].point.x) / 2.0f,
                     (ends[first].point.y + ends[second].point.y) / 2.0f};
    expect_near(after[first].point, meet, 1e-3f, "end " + std::to_string(first));
    expect_near(after[second].point, meet, 1e-3f, "end " + std::to_string(second));
  }
  const Polyline& a = std::get<Polyline>(shapes[0].geometry);
  EXPECT_EQ(a.rotation, 90.0f);
  expect_near(core::drawing::polyline_world_points(a.points, a.rotation)[1], corner, 1e-3f, "corner");
}

TEST(QuickJoin, OneShapeGivesNoPairsToSnapOrDeform) {
  for (int mode : {1, 2}) {
    Sheet sheet;
    put_shapes(sheet.store, {polyline("a", {{0, 0}, {10, 0}}), arc("b", 0, 0, 10, 0, kHalfPi)});
    // Both a polyline and an arc are tried, since modes 1 and 2 treat them differently. Neither
    // yields a pair, so the call must return nothing and leave no empty batch in the history.
    for (std::size_t index : {0u, 1u}) {
      const std::vector<std::size_t> picked{index};
      EXPECT_FALSE(apply_quick_join(sheet.store, sheet.toolpaths, picked, mode, 0.1f)) << mode << " " << index;
    }
    EXPECT_TRUE(sheet.project().undo_manager().undo_stack.empty()) << mode;
  }
  Sheet three;
  put_shapes(three.store, {polyline("a", {{0, 0}, {1, 0}}), polyline("b", {{2, 0}, {3, 0}}),
                           polyline("c", {{4, 0}, {5, 0}})});
  const std::vector<std::size_t> all{0, 1, 2};
  // The three lines lie in a row with gaps of 1 and could be bridged in principle. The refusal
  // depends on the number of picks alone.
  EXPECT_FALSE(apply_quick_join(three.store, three.toolpaths, all, 0, 0.1f));
  EXPECT_EQ(three.project().drawing().shapes().size(), 3u);
}

// --- merging ---------------------------------------------------------------------------

TEST(MergeIntoJoinedPath, SmallToleranceIsRaisedToATenthOfAMillimetreTimesTwo) {
  // The arc starts at (10.0015, 0): 0.0015 from the line's end.
  Sheet sheet;
  put_shapes(sheet.store, {polyline("line", {{0, 0}, {10, 0}}), arc("arc", 10.0015f, 5, 5, -kHalfPi, 0)});
  const std::vector<std::size_t> picked{0, 1};
  const std::optional<std::size_t> joined =
      merge_selection_into_joined_path(sheet.store, sheet.toolpaths, picked, 0.0005f);
  ASSERT_EQ(joined, std::optional<std::size_t>(0));
  const auto& path = std::get<JoinedPath>(sheet.project().drawing().shapes()[0].geometry);
  ASSERT_EQ(path.segments.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<LineSegment>(path.segments[0]));
  EXPECT_EQ(std::get<ArcSegment>(path.segments[1]).center_x, 10.0015f);  // kept exactly
}

TEST(MergeIntoJoinedPath, SeparateChainsLeaveEveryShapeInPlace) {
  Sheet sheet;
  put_shapes(sheet.store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", {{10, 0}, {10, 10}}),
                           polyline("c", {{50, 0}, {60, 0}})});
  // A full copy, so the drawing can be compared as a whole. The first two lines do meet at (10,
  // 0), but a merge takes all segments or none, and the third line is 40 away.
  const ProjectStore before = sheet.store;
  const std::vector<std::size_t> picked{0, 1, 2};
  EXPECT_FALSE(merge_selection_into_joined_path(sheet.store, sheet.toolpaths, picked, 0.1f));
  EXPECT_EQ(sheet.project().drawing(), before.project.drawing());
  EXPECT_TRUE(sheet.project().undo_manager().undo_stack.empty());
  const std::vector<std::size_t> one{0, 0};  // two picks, one shape: one segment
  EXPECT_FALSE(merge_selection_into_joined_path(sheet.store, sheet.toolpaths, one, 0.1f));
}

TEST(MergeIntoJoinedPath, ReversedArcSwapsItsAnglesAndTurnsTheOtherWay) {
  // The arc runs from (10, 10) to (10, 0), where the line ends: it is
  // appended reversed.
  Sheet sheet;
  put_shapes(sheet.store, {polyline("line", {{0, 0}, {10, 0}}), arc("arc", 10, 5, 5, kHalfPi, -kHalfPi)});
  const std::vector<std::size_t> picked{0, 1};
  ASSERT_TRUE(merge_selection_into_joined_path(sheet.store, sheet.toolpaths, picked, 0.1f));
  const auto& path = std::get<JoinedPath>(sheet.project().drawing().shapes()[0].geometry);
  const auto& reversed = std::get<ArcSegment>(path.segments[1]);
  EXPECT_EQ(reversed.start_angle, -kHalfPi);
  EXPECT_EQ(reversed.end_angle, kHalfPi);
  // The same two angles describe either half of the circle, and the direction flag chooses between
  // them. Swapping the angles without turning the flag would put the arc on the wrong side.
  EXPECT_TRUE(reversed.clockwise);
}

TEST(MergeIntoJoinedPath, ClosedAndClockwiseFromTheVertices) {
  struct Case {
    const char* name;
    std::vector<Point> second;
    bool closed, clockwise;
  };
  // First line (0,0)-(10,0); the second runs back near the start.
  const Case cases[] = {
      {"counter-clockwise, closed", {{10, 0}, {10, 10}, {0.1f, 0.1f}}, true, false},
      {"clockwise, closed within 2t", {{10, 0}, {10, -10}, {0.14f, -0.14f}}, true, true},
      {"just over 2t", {{10, 0}, {10, -10}, {0.15f, -0.15f}}, false, true},
      {"open", {{10, 0}, {10, 10}, {0.3f, 0}}, false, false},
  };
  for (const Case& c : cases) {
    Sheet sheet;
    put_shapes(sheet.store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", c.second)});
    const std::vector<std::size_t> picked{0, 1};
    ASSERT_TRUE(merge_selection_into_joined_path(sheet.store, sheet.toolpaths, picked, 0.1f)) << c.name;
    const auto& path = std::get<JoinedPath>(sheet.project().drawing().shapes()[0].geometry);
    // The limit is twice the tolerance, 0.2, measured as a distance: (0.14, -0.14) is about 0.198
    // from the start and closes the path, while (0.15, -0.15) is about 0.212 and leaves it open.
    EXPECT_EQ(path.closed, c.closed) << c.name;
    // The direction is set for open paths too. Through (10, 0) and (10, 10) the vertices enclose
    // an area of +50, counter-clockwise; through (10, -10) it is -50, clockwise.
    EXPECT_EQ(path.clockwise, c.clockwise) << c.name;
  }
}

TEST(MergeIntoJoinedPath, NamesLayerAndShapesWithoutSegments) {
  JoinedPath earlier;
  earlier.segments = {LineSegment{{0, 0}, {10, 0}}};
  Shape kept_name("Joined Open Ends 3", 0, earlier);
  Shape other_joined("Joined Vectors 7", 0, JoinedPath{});
  Shape circle("circle", 0, core::drawing::Circle{50, 50, 2});
  Shape line = polyline("line", {{10, 0}, {10, 10}});
  line.layer_index = 2;
  {
    Sheet sheet;
    put_shapes(sheet.store, {other_joined, line, kept_name, circle});
    // The circle is picked first but sits at index 3 on layer 0; the line at index 1 on layer 2
    // decides the layer. The circle has no segments to add, yet it is removed along with the other
    // picked shapes.
    const std::vector<std::size_t> picked{3, 2, 1};
    ASSERT_EQ(merge_selection_into_joined_path(sheet.store, sheet.toolpaths, picked, 0.1f),
              std::optional<std::size_t>(1));
    EXPECT_EQ(shape_names(sheet.project()), (std::vector<std::string>{"Joined Vectors 7", "Joined Open Ends 3"}));
    EXPECT_EQ(sheet.project().drawing().shapes()[1].layer_index, 2u);  // the lowest picked shape's layer
  }
  {
    // No picked joined path keeps its name: one more than those with either prefix.
    Sheet sheet;
    put_shapes(sheet.store, {other_joined, line, polyline("l2", {{10, 10}, {0, 10}}), kept_name});
    const std::vector<std::size_t> picked{1, 2};
    ASSERT_TRUE(merge_selection_into_joined_path(sheet.store, sheet.toolpaths, picked, 0.1f));
    // The number is a count, not the highest suffix plus one: two shapes carry a joined prefix, so
    // the new name ends in 3 rather than 8. The unpicked joined path counts here but does not lend
    // its name.
    EXPECT_EQ(sheet.project().drawing().shapes().back().name, "Joined Vectors 3");
  }
}

// Five shapes; 1 and 2 chain up.
void five_shapes_with_toolpaths(ProjectStore& store, toolpath_sync::ToolpathStore& toolpaths) {
  put_shapes(store, {polyline("s0", {{0, 50}, {1, 50}}), polyline("s1", {{0, 0}, {10, 0}}),
                           polyline("s2", {{10, 0}, {10, 10}}), polyline("s3", {{0, 80}, {1, 80}}),
                           polyline("s4", {{0, 90}, {1, 90}})});
  store.project.toolpaths().insert({"on four", on_shapes({4})});
  store.project.toolpaths().insert({"on one", on_shapes({1})});
  store.project.toolpaths().insert({"on zero", on_shapes({0})});
  store.project.toolpaths().insert({"on one and two and three", on_shapes({1, 2, 3})});
  // Builds the interface's copy from the state before the merge, so a merge that forgot to rebuild
  // it would leave a stale copy to be noticed.
  toolpath_sync::sync_project_toolpaths(store, toolpaths);
}

TEST(MergeIntoJoinedPath, ToolpathsFollowTheShapesTheyCut) {
  Sheet sheet;
  five_shapes_with_toolpaths(sheet.store, sheet.toolpaths);
  const std::vector<std::size_t> picked{1, 2};
  // Removing shapes 1 and 2 leaves s0, s3 and s4 at 0, 1 and 2, and the joined path is appended at
  // 3.
  ASSERT_EQ(merge_selection_into_joined_path(sheet.store, sheet.toolpaths, picked, 0.1f),
            std::optional<std::size_t>(3));
  const auto& toolpaths = sheet.project().toolpaths();
  EXPECT_EQ(toolpaths.at("on four").shape_indices, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(toolpaths.at("on four").gcode, "G1 X1");
  EXPECT_EQ(sheet.project().drawing().shapes()[2].name, "s4");
  EXPECT_EQ(toolpaths.at("on one").shape_indices, (std::vector<std::uint64_t>{3}));
  // The body was made for a shape that no longer exists, so it is cleared. A toolpath that is
  // merely renumbered keeps its body, because its shape is unchanged.
  EXPECT_EQ(toolpaths.at("on one").gcode, "");
  EXPECT_EQ(toolpaths.at("on zero"), on_shapes({0}));
  // Shapes 1 and 2 both become 3, which is listed once, and old shape 3 becomes 1. Index 3 means
  // s3 before the merge and the joined path after it, so each entry must be translated exactly
  // once from its old value.
  EXPECT_EQ(toolpaths.at("on one and two and three").shape_indices, (std::vector<std::uint64_t>{3, 1}));
  toolpath_sync::ToolpathStore rebuilt;
  toolpath_sync::sync_project_toolpaths(sheet.store, rebuilt);
  EXPECT_EQ(sheet.toolpaths.toolpaths, rebuilt.toolpaths);  // the interface's copy was rebuilt
}

TEST(MergeIntoJoinedPath, OneUndoRestoresShapesNamesAndToolpaths) {
  project_screen::testing::Frame frame;
  five_shapes_with_toolpaths(frame.store, frame.toolpaths);
  // Copied before the merge as the reference for the undo. Shapes are compared as an ordered list,
  // so each must return to its old index, or the restored toolpath indices would point at the
  // wrong shapes.
  const ProjectStore before = frame.store;
  const std::vector<std::size_t> picked{1, 2};
  ASSERT_TRUE(merge_selection_into_joined_path(frame.store, frame.toolpaths, picked, 0.1f));
  ASSERT_EQ(frame.project().undo_manager().undo_stack.size(), 1u);

  project_screen::FrameState state = frame.state();
  project_screen::undo_dispatch(state);
  EXPECT_EQ(frame.project().drawing().shapes(), before.project.drawing().shapes());
  EXPECT_EQ(frame.project().toolpaths(), before.project.toolpaths());
  toolpath_sync::ToolpathStore restored;
  toolpath_sync::sync_project_toolpaths(before, restored);
  // The undo has to refresh the interface's copy as well as the project's toolpaths; it is
  // compared with one built anew from the saved store.
  EXPECT_EQ(frame.toolpaths.toolpaths, restored.toolpaths);
}

TEST(QuickJoin, OneUndoTakesBackTheMergeAndTheBridgeLine) {
  project_screen::testing::Frame frame;
  put_shapes(frame.store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", {{15, 0}, {25, 0}})});
  const std::vector<std::size_t> picked{0, 1};
  ASSERT_TRUE(apply_quick_join(frame.store, frame.toolpaths, picked, 0, 0.1f));
  project_screen::FrameState state = frame.state();
  project_screen::undo_dispatch(state);
  EXPECT_EQ(shape_names(frame.project()), (std::vector<std::string>{"a", "b"}));
  // An empty stack after one undo proves that bridge line and merge were a single step. Recorded
  // separately, the first undo would bring back the bridge line as a shape and leave one entry.
  EXPECT_TRUE(frame.project().undo_manager().undo_stack.empty());
}

}  // namespace join_open_ends_tests
}  // namespace app::drawing_ops

/*
 * Checks the mapping to the screen, the turning of path segments and the corner records and
 * outline used for picking. The mapping tests share one material rectangle, and the polygon tests
 * share one triangle with sides of about 200 pixels. Results of plain multiplying and adding are
 * compared exactly, while those that pass through a sine, cosine or square root mostly get a
 * tolerance. The outline test feeds the output of the record builder into the outline function, so
 * it covers the two together.
 */
#include "app/model/canvas_draw/overlay_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app::canvas_draw {
namespace overlay_geometry_tests {

using core::drawing::ArcSegment;
using core::drawing::JoinedPathSegment;
using core::drawing::LineSegment;
using core_types::units::ReferencePoint;

// A 200 × 100 unit material shown at 2 px per unit, its rectangle at
// (100, 50)–(500, 250).
ScreenMapping mapping(ReferencePoint reference, float pan_x = 0, float pan_y = 0) {
  // The values are in the order of ScreenMapping's fields, so reordering those would change this
  // setup without an error. 400 pixels over 200 units and 200 over 100 give a scale of 2 on both
  // axes.
  return ScreenMapping{100, 50, 500, 250, 200, 100, pan_x, pan_y, reference};
}

TEST(WorldToScreen, EmptyListsStayEmpty) {
  EXPECT_TRUE(world_to_screen_points(mapping(ReferencePoint::Center), std::span<const PointF32>{}).empty());
  EXPECT_TRUE(world_to_screen_points(mapping(ReferencePoint::Center), std::span<const PointF64>{}).empty());
  EXPECT_TRUE(rotate_joined_path_segments({}, 0, 0, 90).empty());
}

TEST(WorldToScreen, OriginFollowsTheReferencePointAndThePan) {
  struct Case {
    ReferencePoint reference;
    PointF32 world;
    PointF32 pan;
    PointF32 screen;
  };
  // Each origin is a corner of the rectangle or its middle, (300, 150). Ten units left of the top
  // right corner is 500 − 20 = 480. In the last case the pan moves (500, 250) by (7, −3).
  const Case cases[] = {
      {ReferencePoint::Center, {0, 0}, {0, 0}, {300, 150}},
      {ReferencePoint::TopLeft, {0, -1}, {0, 0}, {100, 52}},  // one sy below the corner
      {ReferencePoint::TopRight, {-10, 0}, {0, 0}, {480, 50}},
      {ReferencePoint::BottomLeft, {1, 1}, {0, 0}, {102, 248}},
      {ReferencePoint::BottomRight, {0, 0}, {7, -3}, {507, 247}},
  };
  for (const Case& c : cases) {
    const ScreenMapping m = mapping(c.reference, c.pan.x, c.pan.y);
    EXPECT_EQ(m.world_to_screen(c.world.x, c.world.y), c.screen) << static_cast<int>(c.reference);
  }
}

TEST(WorldToScreen, ListsKeepTheirLengthAndOrder) {
  const ScreenMapping m = mapping(ReferencePoint::BottomLeft);
  // A ring that repeats its first point keeps the repeat.
  const std::vector<PointF64> ring{{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  const std::vector<PointF32> screen = world_to_screen_points(m, ring);
  // The origin is at (100, 250), and 10 units make 20 pixels, right for x and up for y.
  EXPECT_EQ(screen, (std::vector<PointF32>{{100, 250}, {120, 250}, {120, 230}, {100, 250}}));
  // 64-bit points are narrowed before the arithmetic.
  const std::vector<PointF64> fine{{0.1, 0.1}};
  const std::vector<PointF32> narrow{{0.1f, 0.1f}};
  // Exact equality holds only if the narrowing comes first: 0.1 as a double differs from 0.1f, and
  // arithmetic in 64 bits could round to another result.
  EXPECT_EQ(world_to_screen_points(m, fine), world_to_screen_points(m, narrow));
}

TEST(SegmentRotation, ArcRotationIsWrapped) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float rotation;
    float by;
    float expected;
  };
  // 350 + 20 passes a full turn and leaves 10, while −30 + 10 keeps its sign instead of becoming
  // 340. 359.99995 lies within the snapping limit and gives 0, and an infinite rotation is reset
  // to 0.
  const Case cases[] = {{350, 20, 10}, {-30, 10, -20}, {350, 10, 0}, {359.99995f, 0, 0}, {inf, 10, 0}, {100, 0, 100}};
  for (const Case& c : cases) {
    // The centre is off the pivot, so it moves, yet the angles, radius and direction checked below
    // must come through untouched.
    const ArcSegment arc{5, 0, 2, 0.5f, 1.5f, true, c.rotation};
    const auto out = rotate_joined_path_segments(std::vector<JoinedPathSegment>{arc}, 0, 0, c.by);
    const auto& turned = std::get<ArcSegment>(out.at(0));
    EXPECT_EQ(turned.rotation, c.expected) << c.rotation << " + " << c.by;
    EXPECT_EQ(turned.start_angle, 0.5f);
    EXPECT_EQ(turned.end_angle, 1.5f);
    EXPECT_EQ(turned.radius, 2.0f);
    EXPECT_TRUE(turned.clockwise);
  }
  EXPECT_EQ(wrap_rotation(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  // At this size a float can't hold the last digits, so the value is −720 itself, two whole turns
  // backwards.
  EXPECT_EQ(wrap_rotation(-720.00001f), 0.0f);
}

TEST(SegmentRotation, LinesAndArcCentresTurnAboutThePivot) {
  const std::vector<JoinedPathSegment> segments{LineSegment{{1, 0}, {2, 0}}, ArcSegment{3, 1, 1, 0, 1, false, 0}};
  const auto out = rotate_joined_path_segments(segments, 0, 0, 90);
  ASSERT_EQ(out.size(), 2u);
  const auto& line = std::get<LineSegment>(out[0]);
  EXPECT_NEAR(line.start.x, 0, 1e-6f);
  EXPECT_NEAR(line.start.y, 1, 1e-6f);
  EXPECT_NEAR(line.end.x, 0, 1e-6f);
  EXPECT_NEAR(line.end.y, 2, 1e-6f);
  const auto& arc = std::get<ArcSegment>(out[1]);
  // A quarter turn about the origin takes (x, y) to (−y, x), so the centre (3, 1) goes to (−1, 3).
  EXPECT_NEAR(arc.center_x, -1, 1e-6f);
  EXPECT_NEAR(arc.center_y, 3, 1e-6f);
  EXPECT_EQ(arc.rotation, 90.0f);
  // About another pivot.
  const auto about = rotate_joined_path_segments(segments, 1, 0, 180);
  // The end (2, 0) lies one unit right of the pivot (1, 0), and half a turn puts it one unit left,
  // at x = 0.
  EXPECT_NEAR(std::get<LineSegment>(about[0]).end.x, 0, 1e-5f);
}

// A screen triangle; vertex 0 at the top.
const std::vector<PointF32> kTriangle{{100, 0}, {200, 173.2f}, {0, 173.2f}};

TEST(PolygonCornerRecords, PlainAndRoundCorners) {
  // Vertex 0 has a radius exactly at the limit, which has to be exceeded for a fillet. Vertex 1's
  // 10 units become 20 pixels, small enough to fit between its edges.
  const auto records = polygon_screen_corner_records(kTriangle, {{0, 0.001f}, {1, 10.0f}}, {}, 2.0f);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], plain_corner(kTriangle[0]));  // 0.001 or less
  EXPECT_EQ(records[2], plain_corner(kTriangle[2]));  // no entry
  EXPECT_EQ(records[1].kind, CornerKind::Round);      // no type: Regular
  EXPECT_NEAR(records[1].radius, 20.0f, 1e-4f);       // in pixels
}

TEST(PolygonCornerRecords, TBonesAreHalfCirclesOnOneEdge) {
  const float r = 3.0f, k = 2.0f;
  struct Case {
    FilletType type;
    CornerKind kind;
    PointF32 towards;  // the neighbour along whose edge the diameter runs
  };
  for (const Case c : {Case{FilletType::TBoneEntry, CornerKind::TBoneEntry, kTriangle[2]},
                       Case{FilletType::TBoneExit, CornerKind::TBoneExit, kTriangle[1]}}) {
    // With n = 3, vertex 0's previous is vertex 2.
    const auto records = polygon_screen_corner_records(kTriangle, {{0, r}}, {{0, c.type}}, k);
    const CornerRecord& t = records[0];
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_FLOAT_EQ(t.radius, r * k);
    // The corner itself is the end of an entry bone and the start of an exit bone, so the two are
    // swapped to let the same checks serve both.
    const PointF32 far = c.kind == CornerKind::TBoneEntry ? t.start : t.end;
    const PointF32 near = c.kind == CornerKind::TBoneEntry ? t.end : t.start;
    EXPECT_EQ(near, kTriangle[0]);
    EXPECT_NEAR(std::hypot(far.x - near.x, far.y - near.y), 2 * r * k, 1e-3f);
    // On the edge towards that neighbour.
    const float cross = (c.towards.x - near.x) * (far.y - near.y) - (c.towards.y - near.y) * (far.x - near.x);
    // The cross product is the edge length times the far point's distance from the edge. With an
    // edge of about 200 pixels, 0.05 allows roughly 0.00025 pixels.
    EXPECT_NEAR(cross, 0.0f, 0.05f);
    EXPECT_NEAR(t.centre.x, (far.x + near.x) / 2, 1e-3f);
  }
  // The next vertex of vertex 2 is vertex 0.
  const auto exit2 = polygon_screen_corner_records(kTriangle, {{2, 1.0f}}, {{2, FilletType::TBoneExit}}, 1.0f);
  // The edge climbs at 60°, so a diameter of 2 pixels raises the end by about 1.73, which lies
  // between these bounds.
  EXPECT_GT(exit2[2].end.y, kTriangle[2].y - 2.0f);
  EXPECT_LT(exit2[2].end.y, kTriangle[2].y);  // up towards the top vertex
}

TEST(PolygonCornerRecords, OutlineVisitsEveryRecordAndStartsAfterRecordZero) {
  const auto records =
      polygon_screen_corner_records(kTriangle, {{0, 5.0f}, {1, 5.0f}, {2, 5.0f}},
                                    {{0, FilletType::Regular}, {1, FilletType::DogBone}, {2, FilletType::TBoneExit}}, 1.0f);
  const std::vector<PointF32> outline = polygon_screen_outline(records);
  // One starting point, then a start and its arc for each record in the order 1, 2, 0: dog-bone,
  // T-bone, round, 84 points in all.
  EXPECT_EQ(outline.size(), 1u + (1 + 32) + (1 + 32) + (1 + 16));
  EXPECT_EQ(outline.front(), records[0].end);
  // The last point comes from the sampled arc and the first is the stored end, so they agree only
  // up to rounding.
  EXPECT_NEAR(outline.back().x, records[0].end.x, 1e-3f);
  EXPECT_NEAR(outline.back().y, records[0].end.y, 1e-3f);
  EXPECT_TRUE(polygon_screen_outline({}).empty());
}

}  // namespace overlay_geometry_tests
}  // namespace app::canvas_draw

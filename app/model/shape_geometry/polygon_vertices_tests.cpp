/*
 * Checks that stars and regular polygons come out with their corners at the expected places, and
 * that a star's parameters can be read back from bare points. Parameters go to points through
 * star_polyline_points_from_params and return through parse_star_polyline, so most star tests are
 * round trips with a known answer. The later tests put such points into a Shape and look at how a
 * star draft is filled from it and compared with it. Expected corners come from the small helpers
 * at the top, which do their own trigonometry instead of calling the tested functions.
 */
#include "app/model/shape_geometry/polygon_vertices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/model/settings/ui_drafts.hpp"
#include "core/gcode/profile/polygon_profile.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {
namespace polygon_vertices_tests {

using core::drawing::Polyline;
using core::drawing::Shape;

constexpr float kDegrees = 0.017453292f;

// Compares one axis at a time with non-fatal checks, so a failure reports both coordinates;
// `reach` is the absolute tolerance on each.
void expect_near(Point got, Point want, const std::string& what, float reach = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, reach) << what;
  EXPECT_NEAR(got.y, want.y, reach) << what;
}

// Angles run counter-clockwise from the x axis, so the top is 90 and a clockwise step is
// subtracted: 90 - 36 = 54 degrees.
Point at(float cx, float cy, float r, float degrees) {
  return {cx + r * std::cos(degrees * kDegrees), cy + r * std::sin(degrees * kDegrees)};
}

// The star's own rotation is already worked into the points, while `own_rotation` is stored on the
// polyline; a star can thus carry two turns at once.
Shape star_shape(const StarParams& star, float own_rotation = 0.0f) {
  Polyline line;
  line.points = star_polyline_points_from_params(star);
  line.rotation = own_rotation;
  return Shape("Star", 0, std::move(line));
}

// --- vertices ---------------------------------------------------------------------

TEST(StarVertices, FirstTipOnTopThenClockwiseAlternatingRadii) {
  // Five tips give ten corners, 360 / 10 = 36 degrees apart. With the centre at (3, 4) and radius
  // 10 the first tip is at y 14, and the ratio 0.5 puts inner corners 5 from the centre.
  const std::vector<Point> v = star_world_vertices(5, 3, 4, 10, 0.5f, 0);
  ASSERT_EQ(v.size(), 10u);
  expect_near(v[0], {3, 14}, "first tip");
  expect_near(v[1], at(3, 4, 5, 90 - 36), "first inner corner, 36 degrees clockwise");
  expect_near(v[2], at(3, 4, 10, 90 - 72), "second tip");

  const std::vector<Point> outline = star_polyline_points_from_params({5, 3, 4, 10, 0.5f, 0});
  ASSERT_EQ(outline.size(), 11u);
  // The closing point must equal the first one exactly, not just within a tolerance.
  EXPECT_EQ(outline.back(), outline.front());
}

TEST(StarVertices, FewPointsClampedRatioAndTurn) {
  for (const std::uint32_t points : {0u, 1u, 2u}) {
    // Tip counts below two are raised to two, and two tips with two inner corners make the four
    // vertices.
    EXPECT_EQ(star_world_vertices(points, 0, 0, 10, 0.5f, 0).size(), 4u) << points;
  }
  // The ratio is held to [0, 1].
  expect_near(star_world_vertices(4, 0, 0, 10, 2.0f, 0)[1], at(0, 0, 10, 45), "ratio above 1");
  // A ratio held at 0 lets the inner corners fall onto the centre.
  expect_near(star_world_vertices(4, 0, 0, 10, -1.0f, 0)[1], {0, 0}, "ratio below 0");
  // A positive rotation turns counter-clockwise: the first tip points left.
  expect_near(star_world_vertices(5, 1, 1, 10, 0.5f, 90)[0], {-9, 1}, "turned a quarter");
}

TEST(PolygonVertices, CornerZeroOnTopClockwiseAtLeastThreeCorners) {
  // Around (1, 2) with radius 3 the top corner is (1, 2 + 3) and the next one clockwise is (1 + 3,
  // 2).
  const std::vector<Point> square = regular_polygon_world_vertices(4, 1, 2, 3, 0);
  ASSERT_EQ(square.size(), 4u);
  expect_near(square[0], {1, 5}, "top");
  expect_near(square[1], {4, 2}, "right, clockwise from the top");
  // Side counts below three are treated as three, so these all yield the same triangle.
  for (const std::uint64_t sides : {0u, 1u, 2u}) {
    const std::vector<Point> v = regular_polygon_world_vertices(sides, 0, 0, 1, 0);
    ASSERT_EQ(v.size(), 3u) << sides;
    expect_near(v[0], {0, 1}, "triangle top");
  }
}

// The shape's outline (trims, fills, nesting, export), the cut's corners
// and the drawn corners are the same points in the same order, so that a
// corner treatment keyed by corner number lands on one corner everywhere.
TEST(PolygonVertices, OutlineCutAndWorldCornersAgree) {
  struct Case {
    std::uint64_t sides;
    float rotation;
  };
  // Turned cases matter here: a generator that started at another corner or ran the other way
  // could still match the others as a set of points, but not index by index.
  const Case cases[] = {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {3, 30}, {5, 200}, {6, 45}};
  for (const Case c : cases) {
    const std::string name = std::to_string(c.sides) + " sides, turned " + std::to_string(c.rotation);
    core::drawing::Polygon polygon;
    polygon.center_x = 2;
    polygon.center_y = -1;
    polygon.radius = 5;
    polygon.sides = c.sides;
    polygon.rotation = c.rotation;
    const std::vector<Point> world = regular_polygon_world_vertices(c.sides, 2, -1, 5, c.rotation);
    const auto outline = core::geometry::outline::shape_outline(Shape("p", 0, polygon));
    const auto cut = core::gcode::profile::polygon_profile::regular_polygon_pocket_outline_closed(
        c.sides, 0, false, {}, {}, 2, -1, 5, c.rotation);
    ASSERT_TRUE(outline) << name;
    ASSERT_TRUE(cut) << name;
    // The sizes are asserted before the loop so that no index below runs past an end. The outline
    // lists its corners once, so a square has 4 points there and 5 in the cut ring.
    ASSERT_EQ(outline->points.size(), c.sides) << name;
    ASSERT_EQ(cut->points.size(), c.sides + 1) << name;  // the cut ring repeats its first corner
    ASSERT_EQ(world.size(), c.sides) << name;
    for (std::size_t k = 0; k < c.sides; ++k) {
      const std::string corner = name + ", corner " + std::to_string(k);
      expect_near(outline->points[k], world[k], "outline " + corner);
      expect_near(cut->points[k], world[k], "cut " + corner);
    }
  }
  // The unturned triangle's corner 0 is straight above its centre.
  expect_near(regular_polygon_world_vertices(3, 2, -1, 5, 0)[0], {2, 4}, "triangle top");
}

// --- recognition --------------------------------------------------------------------

TEST(ParseStarPolyline, WhatIsAStar) {
  const StarParams star{5, 3, 4, 10, 0.5f, 0};
  const std::vector<Point> closed = star_polyline_points_from_params(star);
  const std::vector<Point> open(closed.begin(), closed.end() - 1);
  std::vector<Point> moved = closed;
  for (Point& p : moved) p = {p.x + 7, p.y - 2};
  std::vector<Point> pushed = closed;
  // Index 2 is the second tip, 72 degrees clockwise from the top. It keeps its direction but lies
  // 11 from the centre instead of 10, so the tips no longer share one radius.
  pushed[2] = at(3, 4, 11, 90 - 72);
  // Six even corners are also what a three-tip star with ratio 1 would draw; the hexagon must
  // still not be taken for a star.
  const std::vector<Point> hexagon = regular_polygon_world_vertices(6, 0, 0, 10, 0);
  // Drops the last inner corner together with the closing point, which leaves an odd count that
  // cannot alternate between tips and inner corners.
  const std::vector<Point> nine(closed.begin(), closed.begin() + 9);

  struct Case {
    const char* name;
    std::vector<Point> points;
    std::optional<Point> centre;  // none: not a star
  };
  const Case cases[] = {
      {"closed outline", closed, Point{3, 4}},
      {"without its closing point", open, Point{3, 4}},
      {"moved whole", moved, Point{10, 2}},
      {"one tip pushed out by 1", pushed, std::nullopt},
      {"nine points", nine, std::nullopt},
      {"regular hexagon", hexagon, std::nullopt},
      {"one point", {{1, 1}}, std::nullopt},
      {"a closed triangle", {{0, 0}, {1, 0}, {0, 1}, {0, 0}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<StarParams> got = parse_star_polyline(c.points);
    // Stops the test when presence differs, so past the `continue` below both optionals hold a
    // value and `*c.centre` may be read.
    ASSERT_EQ(got.has_value(), c.centre.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->points, 5u) << c.name;
    expect_near({got->center_x, got->center_y}, *c.centre, c.name);
    EXPECT_NEAR(got->outer_radius, 10, 1e-4) << c.name;
    EXPECT_NEAR(got->inner_ratio, 0.5, 1e-5) << c.name;
    // Compared without tolerance: an upright star has to read back as exactly 0, also after it was
    // moved.
    EXPECT_EQ(got->rotation, 0.0f) << c.name;
  }
}

TEST(ParseStarPolyline, RotationOfTheFirstTipKeepsItsSign) {
  struct Case {
    float drawn;  // the turn the star was drawn with
    float read;   // what recognition reports
  };
  // Straight down reads as -180: the remainder keeps the sign.
  for (const Case c : {Case{180, -180}, Case{-45, -45}, Case{30, 30}, Case{-100, -100}}) {
    // A five-tip star looks the same after every 72 degrees, yet the turn is read from its first
    // point and not reduced: -100 stays -100 and does not become -28. Drawn at 180, the first tip
    // points down, at -90 from the x axis, which is -180 from the top.
    const auto got = parse_star_polyline(star_polyline_points_from_params({5, 0, 0, 10, 0.4f, c.drawn}));
    ASSERT_TRUE(got) << c.drawn;
    EXPECT_NEAR(got->rotation, c.read, 1e-3) << c.drawn;
  }
  // A two-tip star written out exactly, its first tip straight left of the
  // centre: 90.
  const auto got = parse_star_polyline({{-10, 0}, {0, 5}, {10, 0}, {0, -5}, {-10, 0}});
  ASSERT_TRUE(got);
  // The first tip lies at 180 degrees from the x axis, and the top is at 90, so the turn is 180 -
  // 90 = 90.
  EXPECT_NEAR(got->rotation, 90, 1e-3);
}

TEST(StarParamsOfShape, OwnRotationIsAddedAndWrapped) {
  // The points hold a turn of 20 and the polyline adds 350; the sum 370 wraps to 10.
  const auto got = star_params_of_shape(star_shape({6, 0, 0, 10, 0.5f, 20}, 350));
  ASSERT_TRUE(got);
  EXPECT_NEAR(got->rotation, 10, 1e-3);
  EXPECT_EQ(got->points, 6u);

  core::drawing::Polygon hexagon;
  hexagon.sides = 6;
  hexagon.radius = 10;
  // Polygon geometry is not read as a star, whatever its corners are.
  EXPECT_FALSE(star_params_of_shape(Shape("p", 0, hexagon)));
}

TEST(SyncStarDraft, FilledSlotTakesTheShapesStarEmptySlotStaysEmpty) {
  // Radius 8 with ratio 0.25 puts the inner corners 2 from the centre, so a draft holding 0.25
  // cannot be confused with one holding that length.
  const Shape shape = star_shape({7, 1, 2, 8, 0.25f, 15});
  std::optional<app::state::StarDraft> empty;
  // The star is still returned when there is no draft to fill; the result tells what the shape is,
  // not whether something was stored.
  EXPECT_TRUE(sync_star_draft_from_shape(empty, shape));
  EXPECT_FALSE(empty);

  // All six starting values differ from the shape's, so each check below proves that its field was
  // overwritten.
  std::optional<app::state::StarDraft> filled = app::state::StarDraft{5, 0, 0, 3, 1, 0};
  const auto got = sync_star_draft_from_shape(filled, shape);
  ASSERT_TRUE(got);
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->points, 7u);
  EXPECT_NEAR(filled->center_x, 1, 1e-4);
  EXPECT_NEAR(filled->center_y, 2, 1e-4);
  EXPECT_NEAR(filled->outer_radius, 8, 1e-4);
  // The inner radius is kept as a share of the outer one, as the toolbar
  // and the New Star form keep it.
  EXPECT_NEAR(filled->inner_radius, 0.25, 1e-4);
  EXPECT_NEAR(filled->rotation, 15, 1e-3);

  // A polyline that is no star leaves the slot alone.
  std::optional<app::state::StarDraft> kept = app::state::StarDraft{5, 0, 0, 3, 1, 0};
  EXPECT_FALSE(sync_star_draft_from_shape(kept, Shape("l", 0, Polyline{{{0, 0}, {1, 0}}})));
  EXPECT_EQ(kept->outer_radius, 3.0f);
}

TEST(StarDraftMatchesShape, Tolerances) {
  // The rotation sits just above 0 so that a draft at 359.8 lies across the wrap: the two are 0.3
  // degrees apart, not 359.7.
  const Shape shape = star_shape({5, 10, 20, 10, 0.5f, 0.1f});
  const StarParams same{5, 10, 20, 10, 0.5f, 0.1f};
  struct Case {
    const char* name;
    StarParams draft;
    bool matches;
  };
  // Changes one field of a fresh copy of the matching star, so a refused case can be blamed on
  // that field alone.
  auto with = [&](auto change) {
    StarParams d = same;
    change(d);
    return d;
  };
  // Pairs of cases enclose the limits: rotation passes at 0.3 degrees and fails at 0.6, the centre
  // passes at 0.04 and fails at 0.06, the ratio passes at 0.004 and fails at 0.006.
  const Case cases[] = {
      {"the same star", same, true},
      {"rotation 359.8 against 0.1", with([](StarParams& d) { d.rotation = 359.8f; }), true},
      {"rotation 0.7 against 0.1", with([](StarParams& d) { d.rotation = 0.7f; }), false},
      {"centre x off by 0.04", with([](StarParams& d) { d.center_x += 0.04f; }), true},
      {"centre y off by 0.06", with([](StarParams& d) { d.center_y += 0.06f; }), false},
      {"outer radius off by 0.06", with([](StarParams& d) { d.outer_radius += 0.06f; }), false},
      {"another tip count", with([](StarParams& d) { d.points = 6; }), false},
      {"ratio off by 0.004", with([](StarParams& d) { d.inner_ratio += 0.004f; }), true},
      {"ratio off by 0.006", with([](StarParams& d) { d.inner_ratio += 0.006f; }), false},
  };
  for (const Case& c : cases) EXPECT_EQ(star_draft_matches_shape(c.draft, shape), c.matches) << c.name;

  core::drawing::Circle circle;
  circle.radius = 10;
  // The circle shares the star's radius of 10, but a shape that is no star never matches a draft.
  EXPECT_FALSE(star_draft_matches_shape(same, Shape("c", 0, circle)));
}

}  // namespace polygon_vertices_tests
}  // namespace app::drawing_ops

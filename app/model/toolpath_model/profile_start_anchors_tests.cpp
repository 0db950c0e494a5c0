/*
 * Checks the anchors through the public functions, with small builders for the cut settings and
 * shapes. The tests cover the order and place of rectangle anchors, the effect of the cut side on
 * circles and ellipses, the number of anchors for closed outlines, and the shapes that give none.
 * The last test ties the lookup of a stored choice to the enumerated list. Positions are compared
 * with a tolerance, except where the same calculation is run twice.
 */
#include "app/model/toolpath_model/profile_start_anchors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/shapes/shape.hpp"

namespace app::toolpath_model {
namespace profile_start_anchors_tests {

namespace d = core::drawing;
using core::gcode::gcode::GCodeConfig;
using core::gcode::tool_compensation::ProfileType;
using core::geometry::PointF32;

// Sharp corners are off unless asked for, so a plain outside cut made here rounds the corners of a
// rectangle.
GCodeConfig cut(ProfileType side, float cutter, bool sharp = false) {
  GCodeConfig config;
  config.profile_type = side;
  config.cutter_diameter = cutter;
  config.sharp_corners = sharp;
  return config;
}

// Takes the centre and not a corner; rotation, corner radii and fillet types keep their defaults.
d::Shape square(float cx, float cy, float w, float h) {
  d::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = w;
  s.height = h;
  return d::Shape("r", 0, s);
}

// The points are used as given, so a caller who wants a closed outline must repeat the first point
// at the end.
d::Shape polyline(std::vector<d::Point> points) {
  d::Polyline line;
  line.points = std::move(points);
  return d::Shape("p", 0, line);
}

float distance(PointF32 a, PointF32 b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(ProfileStartAnchors, ARectangleAlternatesCornerAndEdgeAnchors) {
  // Centred on (10, 10) with size 20 by 10, the rectangle spans x 0 to 20 and y 5 to 15.
  const std::vector<ProfileStartAnchor> anchors =
      enumerate_profile_start_anchors(7, square(10, 10, 20, 10), cut(ProfileType::OnLine, 6.0f));
  // Stops the test on a wrong count, because the loops below index up to 7.
  ASSERT_EQ(anchors.size(), 8u);
  for (std::size_t k = 0; k < anchors.size(); ++k) {
    // Two entries per vertex: entry 5 belongs to vertex 5 / 2 = 2 and, being odd, is its mid-edge.
    EXPECT_EQ(anchors[k].anchor_index, k / 2) << k;
    EXPECT_EQ(anchors[k].mid_edge, k % 2 == 1) << k;
    EXPECT_EQ(anchors[k].shape_index, 7u);
    EXPECT_TRUE(anchors[k].toolpath_name.empty());
  }
  // On the line with sharp corners the corner anchors are the corners,
  // top-left first and then clockwise.
  const std::vector<PointF32> corners{{0, 15}, {20, 15}, {20, 5}, {0, 5}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(anchors[2 * k].position.x, corners[k].x, 1e-4) << k;
    EXPECT_NEAR(anchors[2 * k].position.y, corners[k].y, 1e-4) << k;
    // A mid-edge anchor lies half-way along one of the corner's two edges.
    const PointF32 next = corners[(k + 1) % 4];
    // Adding 3 modulo 4 steps back one corner without taking the unsigned index below zero: corner
    // 0 gives 3.
    const PointF32 previous = corners[(k + 3) % 4];
    const PointF32 mid = anchors[2 * k + 1].position;
    const PointF32 ahead{(corners[k].x + next.x) / 2, (corners[k].y + next.y) / 2};
    const PointF32 behind{(corners[k].x + previous.x) / 2, (corners[k].y + previous.y) / 2};
    // The smaller distance is used, so the test does not fix which of the two edges the generator
    // picks.
    EXPECT_LT(std::min(distance(mid, ahead), distance(mid, behind)), 1e-3f) << k;
  }
}

TEST(ProfileStartAnchors, AnOutsideCutRoundsARectanglesCornersUnlessTheyAreKeptSharp) {
  const d::Shape shape = square(0, 0, 20, 10);
  const auto rounded = enumerate_profile_start_anchors(0, shape, cut(ProfileType::Outside, 6.0f));
  const auto sharp = enumerate_profile_start_anchors(0, shape, cut(ProfileType::Outside, 6.0f, true));
  ASSERT_EQ(rounded.size(), 8u);
  ASSERT_EQ(sharp.size(), 8u);
  // The two lists differ only in the sharp corner setting, so any difference in position comes
  // from the rounding.
  EXPECT_NE(rounded, sharp);
  // Every anchor lies on the tool's path, 3 mm away from the outline.
  for (const auto& anchors : {rounded, sharp}) {
    for (const ProfileStartAnchor& a : anchors) {
      // Half the size is 10 by 5, so the value is positive as soon as a point is past one side:
      // (0, 8) gives max(-10, 3) = 3.
      const float outside = std::max(std::fabs(a.position.x) - 10.0f, std::fabs(a.position.y) - 5.0f);
      EXPECT_GT(outside, 0.0f) << a.anchor_index << (a.mid_edge ? " mid" : "");
    }
  }
}

TEST(ProfileStartAnchors, CirclesFollowTheCutSideAndEllipsesTheirOutline) {
  d::Circle circle;
  circle.center_x = 5.0f;
  circle.center_y = -3.0f;
  circle.radius = 2.0f;
  const d::Shape small("c", 0, circle);

  // Cut inside with a 6 mm cutter: nothing is left of the radius.
  for (const ProfileStartAnchor& a : enumerate_profile_start_anchors(0, small, cut(ProfileType::Inside, 6.0f))) {
    EXPECT_NEAR(a.position.x, 5.0f, 1e-5) << a.anchor_index;
    EXPECT_NEAR(a.position.y, -3.0f, 1e-5) << a.anchor_index;
  }

  // Half the 6 mm cutter is added for the outside cut only, 2 + 3 = 5; on the line and for a
  // pocket the drawn radius of 2 stays.
  const std::vector<std::pair<ProfileType, float>> sides = {
      {ProfileType::OnLine, 2.0f}, {ProfileType::Pocket, 2.0f}, {ProfileType::Outside, 5.0f}};
  for (const auto& [side, radius] : sides) {
    const std::vector<ProfileStartAnchor> anchors = enumerate_profile_start_anchors(0, small, cut(side, 6.0f));
    ASSERT_EQ(anchors.size(), 8u);
    for (const ProfileStartAnchor& a : anchors) {
      EXPECT_NEAR(distance(a.position, {5.0f, -3.0f}), radius, 1e-4) << a.anchor_index;
      EXPECT_FALSE(a.mid_edge);
    }
    // Top first, then clockwise: the third is due east.
    EXPECT_NEAR(anchors[0].position.y, -3.0f + radius, 1e-4);
    // Compass point 2 stands at 0 degrees, so the whole radius goes into x.
    EXPECT_NEAR(anchors[2].position.x, 5.0f + radius, 1e-4);
  }

  d::Ellipse ellipse;
  ellipse.radius_x = 4.0f;
  ellipse.radius_y = 2.0f;
  ellipse.rotation = 90.0f;
  // Both sides must give the same points, because the cutter offset is not applied to ellipses.
  for (const ProfileType side : {ProfileType::Inside, ProfileType::Outside}) {
    const auto anchors = enumerate_profile_start_anchors(0, d::Shape("e", 0, ellipse), cut(side, 6.0f));
    ASSERT_EQ(anchors.size(), 8u);
    // The top of the unturned ellipse, turned a quarter: due west.
    EXPECT_NEAR(anchors[0].position.x, -2.0f, 1e-4);
    EXPECT_NEAR(anchors[0].position.y, 0.0f, 1e-4);
    for (const ProfileStartAnchor& a : anchors) {
      // On the drawn ellipse, whose axes are now swapped.
      const float on = std::pow(a.position.x / 2.0f, 2.0f) + std::pow(a.position.y / 4.0f, 2.0f);
      // The ellipse equation gives 1 for a point on the curve; after the quarter turn the radius
      // of 2 lies along x and that of 4 along y.
      EXPECT_NEAR(on, 1.0f, 1e-4) << a.anchor_index;
    }
  }
}

TEST(ProfileStartAnchors, ClosedOutlinesGiveTwoAnchorsPerVertex) {
  d::Polygon hexagon;
  hexagon.sides = 6;
  hexagon.radius = 10.0f;
  // Six vertices with a corner and a mid-edge each make 12.
  EXPECT_EQ(enumerate_profile_start_anchors(0, d::Shape("h", 0, hexagon), cut(ProfileType::Inside, 3.0f)).size(),
            12u);
  d::Polygon too_few = hexagon;
  too_few.sides = 2;  // drawn as a triangle
  EXPECT_EQ(enumerate_profile_start_anchors(0, d::Shape("t", 0, too_few), cut(ProfileType::Inside, 3.0f)).size(),
            6u);
  // Four points, the last repeating the first, are three vertices and so six anchors.
  const d::Shape triangle = polyline({{0, 0}, {10, 0}, {5, 8}, {0, 0}});
  EXPECT_EQ(enumerate_profile_start_anchors(0, triangle, cut(ProfileType::Outside, 3.0f)).size(), 6u);
}

TEST(ProfileStartAnchors, OpenAndUnsupportedShapesHaveNone) {
  // The open polyline fails the closing test. The two-point one does close, but has only two
  // distinct vertices. The arc, joined path and text are kinds that the enumeration has no branch
  // for.
  const std::vector<std::pair<const char*, d::Shape>> shapes = {
      {"open polyline", polyline({{0, 0}, {10, 0}, {5, 8}})},
      {"two-point polyline", polyline({{0, 0}, {10, 0}, {0, 0}})},
      {"arc", d::Shape("a", 0, d::Arc{0, 0, 5, 0, 1, false, 0})},
      {"joined path", d::Shape("j", 0, d::JoinedPath{{}, true, false})},
      {"text", d::Shape("t", 0, d::Text{})},
  };
  for (const auto& [name, shape] : shapes) {
    EXPECT_TRUE(enumerate_profile_start_anchors(0, shape, cut(ProfileType::Outside, 3.0f)).empty()) << name;
  }
}

TEST(ProfileStartAnchors, TheStoredChoiceFindsItsPositionOrNothing) {
  const GCodeConfig config = cut(ProfileType::OnLine, 3.0f);
  const d::Shape rectangle = square(0, 0, 20, 10);
  // The mid-edge of vertex 3 is entry 2 * 3 + 1 = 7, the last of a rectangle's eight.
  const std::optional<PointF32> last = profile_start_world_xy(rectangle, config, 3, true);
  ASSERT_TRUE(last.has_value());
  // Exact equality holds because the lookup enumerates with the same shape and settings; the shape
  // index does not enter the position.
  EXPECT_EQ(*last, enumerate_profile_start_anchors(0, rectangle, config)[7].position);
  EXPECT_FALSE(profile_start_world_xy(rectangle, config, 4, false).has_value()) << "past the last vertex";

  d::Circle circle;
  circle.radius = 5.0f;
  const d::Shape round("c", 0, circle);
  // Compass points run from 0 to 7, so 7 is the last that can be found and 8 below gives nothing.
  EXPECT_TRUE(profile_start_world_xy(round, config, 7, false).has_value());
  EXPECT_FALSE(profile_start_world_xy(round, config, 0, true).has_value()) << "circles have no mid-edge";
  EXPECT_FALSE(profile_start_world_xy(round, config, 8, false).has_value());
}

}  // namespace profile_start_anchors_tests
}  // namespace app::toolpath_model

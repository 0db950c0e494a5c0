/*
 * Draws each shape into a recording painter and checks the recorded shapes: their number, their
 * kind, the length of their paths and a few points that can be worked out by hand. Positions that
 * pass through sine and cosine are compared with a tolerance. Exact comparison is kept for values
 * that must match to the bit, such as a repeated first point. Between checks the painter is
 * cleared or a new one is made, so counts start from zero.
 */
#include "app/ui/drawing_ops/shape_glyphs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/ui/widgets/painter.hpp"

namespace app::drawing_ops {
namespace shape_glyphs_tests {

using widgets::Color32;
using widgets::RecordingPainter;
using widgets::Shape;
using widgets::Vec2;

constexpr Color32 kInk{10, 20, 30, 255};

TEST(ShapeGlyphs, PolygonHasAtLeastThreeSidesAndPointsUp) {
  struct Case {
    int sides;
    std::size_t points;
  };
  // Counts 0 to 2 are drawn as triangles, whose path has 3 vertices plus the repeated first one; 6
  // sides give 7 points.
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{2, 4}, Case{3, 4}, Case{6, 7}}) {
    RecordingPainter painter;
    draw_polygon(painter, c.sides, kInk, {100, 100}, {10, 0}, 20.0f, 0.0f);
    ASSERT_EQ(painter.shapes().size(), 1u) << c.sides;
    const Shape& line = painter.shapes()[0];
    EXPECT_EQ(line.kind, Shape::Kind::polyline);
    EXPECT_FALSE(line.closed);
    EXPECT_EQ(line.width, 2.0f);
    ASSERT_EQ(line.path.size(), c.points) << c.sides;
    EXPECT_NEAR(line.path.front().x, 110.0f, 1e-4f) << "vertex 0 straight above the centre";
    EXPECT_NEAR(line.path.front().y, 80.0f, 1e-4f);
    // Exact equality holds because the last index wraps to 0 and runs the same arithmetic, not an
    // angle one full turn further.
    EXPECT_EQ(line.path.front().x, line.path.back().x) << "closed by repeating the first point";
    EXPECT_EQ(line.path.front().y, line.path.back().y);
  }
  RecordingPainter turned;
  // Vertex 0 starts at -90 degrees and the turn takes off 90 more, so it lies at -180 degrees, or
  // (-10, 0).
  draw_polygon(turned, 6, kInk, {0, 0}, {0, 0}, 10.0f, 90.0f);
  EXPECT_NEAR(turned.shapes()[0].path[0].x, -10.0f, 1e-4f) << "a positive turn goes counter-clockwise on screen";
}

TEST(ShapeGlyphs, OutlinesOfSquareCircleAndEllipse) {
  RecordingPainter painter;
  draw_square(painter, kInk, {50, 50}, {0, 0}, 20, 10, 0);
  ASSERT_EQ(painter.of_kind(Shape::Kind::line).size(), 4u);
  const Shape first = painter.of_kind(Shape::Kind::line)[0];
  // The first corner is (50 - 20 / 2, 50 - 10 / 2) = (40, 45); at rotation 0 the cosine is 1 and
  // the sine 0, so no tolerance is needed.
  EXPECT_EQ(first.rect.min.x, 40.0f);
  EXPECT_EQ(first.rect.min.y, 45.0f);

  painter.clear();
  draw_circle(painter, kInk, {0, 0}, {5, 5}, 3.0f);
  ASSERT_EQ(painter.shapes().size(), 1u);
  EXPECT_EQ(painter.shapes()[0].path.size(), 65u);
  for (const Vec2 p : painter.shapes()[0].path) EXPECT_NEAR(std::hypot(p.x - 5.0f, p.y - 5.0f), 3.0f, 1e-4f);

  painter.clear();
  // The first sample is (8, 0) before the turn, and a quarter turn carries it to (0, 8).
  draw_ellipse(painter, kInk, {0, 0}, {0, 0}, 8.0f, 2.0f, 90.0f);
  ASSERT_EQ(painter.shapes()[0].path.size(), 49u);
  EXPECT_NEAR(painter.shapes()[0].path[0].x, 0.0f, 1e-4f) << "turned a quarter";
  EXPECT_NEAR(painter.shapes()[0].path[0].y, 8.0f, 1e-4f);

  painter.clear();
  draw_square(painter, theme::kTransparent, {0, 0}, {0, 0}, 1, 1, 0);
  draw_circle(painter, theme::kTransparent, {0, 0}, {0, 0}, 1);
  EXPECT_TRUE(painter.shapes().empty());
}

TEST(ShapeGlyphs, ArcPreviewTravelsLikeTheArc) {
  // Start (0, 0), end (10, 0) about (5, 0): increasing angles from π pass
  // 3π/2, decreasing ones π/2.
  for (const bool clockwise : {false, true}) {
    RecordingPainter painter;
    draw_arc_preview_fixed_endpoints(painter, clockwise, {1.5f, kInk}, {0, 0}, {10, 0}, {5, 0});
    ASSERT_EQ(painter.shapes().size(), 1u);
    const std::vector<Vec2>& path = painter.shapes()[0].path;
    ASSERT_EQ(path.size(), 33u);
    // Index 16 of 32 is the middle of the sweep, where the two directions lie on opposite sides of
    // the centre.
    EXPECT_NEAR(path[16].x, 5.0f, 1e-4f);
    EXPECT_NEAR(path[16].y, clockwise ? -5.0f : 5.0f, 1e-4f);
    EXPECT_NEAR(path[32].x, 10.0f, 1e-4f);
  }
  RecordingPainter none;
  // Width 0 with a visible colour and width 2 with a transparent one test the two conditions
  // separately.
  draw_arc_preview_fixed_endpoints(none, true, {0.0f, kInk}, {0, 0}, {10, 0}, {5, 0});
  draw_arc_preview_fixed_endpoints(none, true, {2.0f, theme::kTransparent}, {0, 0}, {10, 0}, {5, 0});
  EXPECT_TRUE(none.shapes().empty());
}

}  // namespace shape_glyphs_tests
}  // namespace app::drawing_ops

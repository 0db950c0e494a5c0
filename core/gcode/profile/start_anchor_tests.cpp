#include "core/gcode/profile/start_anchor.hpp"

#include <gtest/gtest.h>

#include "core/gcode/text/gcode.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::start_anchor {
namespace start_anchor_tests {

using core::gcode::gcode::GCodeConfig;

void expect_points(const std::vector<PointF32>& got, const std::vector<PointF32>& expected, const char* what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k].x, expected[k].x, 1e-5f) << what << " point " << k;
    EXPECT_NEAR(got[k].y, expected[k].y, 1e-5f) << what << " point " << k;
  }
}

TEST(StartAnchor, RectangleCornersClockwiseFromTopLeft) {
  expect_points(square_closed_polyline_points(0, 0, 4, 2, 0), {{-2, 1}, {2, 1}, {2, -1}, {-2, -1}, {-2, 1}}, "0°");
  expect_points(square_closed_polyline_points(0, 0, 4, 2, 90), {{-1, -2}, {-1, 2}, {1, 2}, {1, -2}, {-1, -2}},
                "90°");
  const std::array<PointF32, 4> moved = square_world_corners(10, 5, 4, 2, 0);
  EXPECT_EQ(moved[2], (PointF32{12, 4}));
}

TEST(StartAnchor, RegularPolygonFromTheTopClockwise) {
  expect_points(polygon_closed_polyline_points(4, 0, 0, 1, 0), {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}}, "square");
  // Fewer than three sides make a triangle.
  EXPECT_EQ(polygon_closed_polyline_points(2, 0, 0, 1, 0).size(), 4u);
  expect_points(polygon_closed_polyline_points(4, 3, 4, 2, 90), {{1, 4}, {3, 6}, {5, 4}, {3, 2}, {1, 4}},
                "turned and moved");
}

TEST(StartAnchor, TinyRotationsIgnoredByThePolygonOnly) {
  // 1e-8 degrees is below the 32-bit epsilon. Turned, the polygon's vertex 0
  // (x ≈ −4.4e-8) would move; it does not.
  EXPECT_EQ(polygon_closed_polyline_points(4, 0, 0, 1, 1e-8f), polygon_closed_polyline_points(4, 0, 0, 1, 0));
  // The rectangle turns: a flat one shows it in its corners' y.
  const std::array<PointF32, 4> flat = square_world_corners(0, 0, 4, 2e-9f, 1e-8f);
  EXPECT_NE(flat[0].y, 1e-9f);
  EXPECT_NEAR(flat[0].y, 1e-9f - 2 * 1.7453292e-10f, 1e-12f);
}

GCodeConfig config() {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 1;
  c.feed_rate = 999.0f;  // not used: the loop takes its feed as an argument
  return c;
}

TEST(SharpClosedLoop, VertexOrderPerDirection) {
  const std::vector<PointF32> points{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  const PointF32 start_point{0.5f, 1};  // on the edge from vertex 3 to vertex 0
  struct Case {
    const char* name;
    bool has_start_point, forward;
    const char* expected;
  };
  const Case cases[] = {
      {"forward with a start point", true, true,
       "G1 X0.0 Y0.0 F500\nG1 X1.0 Y0.0 F500\nG1 X1.0 Y1.0 F500\nG1 X0.0 Y1.0 F500\nG1 X0.5 Y1.0 F500\n"},
      {"backward with a start point", true, false,
       "G1 X0.0 Y1.0 F500\nG1 X1.0 Y1.0 F500\nG1 X1.0 Y0.0 F500\nG1 X0.0 Y0.0 F500\nG1 X0.5 Y1.0 F500\n"},
      {"no start point: forward either way", false, false,
       "G1 X0.0 Y0.0 F500\nG1 X1.0 Y0.0 F500\nG1 X1.0 Y1.0 F500\nG1 X0.0 Y1.0 F500\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    emit_sharp_closed_loop(out, points, 4, 3, c.has_start_point, c.forward, config(), start_point, 500.0f);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(SharpClosedLoop, NothingForTooFewVerticesOrPoints) {
  const std::vector<PointF32> points{{0, 0}, {1, 0}, {1, 1}};
  std::string out = "kept";
  emit_sharp_closed_loop(out, points, 2, 0, true, true, config(), {}, 500.0f);
  emit_sharp_closed_loop(out, points, 4, 0, true, true, config(), {}, 500.0f);  // more vertices than points
  EXPECT_EQ(out, "kept");
  // A start index past the loop counts modulo its vertices.
  emit_sharp_closed_loop(out, points, 3, 5, false, true, config(), {}, 500.0f);
  EXPECT_EQ(out, "keptG1 X0.0 Y0.0 F500\nG1 X1.0 Y0.0 F500\nG1 X1.0 Y1.0 F500\n");
}

}  // namespace start_anchor_tests
}  // namespace core::gcode::profile::start_anchor

// Shape fills in a program that links the G-code layer: every kind but text
// and regions is traced from its on-line cut through the laser bridge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/gcode/laser/cnc_bridge.hpp"
#include "core/gcode/laser/fill_route.hpp"
#include "core/shape_geometry/shape_fill.hpp"

namespace core::shape_fill {
namespace fill_route_tests {

using core::drawing::Shape;
using core::geometry::PointF64;
using core::geometry::RingF64;
using core_types::units::Unit;
using core::laser::fill_route::gcode_xy_to_point_ring_stripped;

// The fill the route gives: the bridge's text read back as a closed ring,
// its arcs within 0.005 mm.
RingF64 traced_ring(const Shape& shape, Unit unit) {
  const std::string text = core::laser::cnc_bridge::on_line_cnc_path_xy_stripped_for_raster(shape, fill_laser_settings(unit));
  auto ring = gcode_xy_to_point_ring_stripped(text, unit == Unit::Inch ? 0.005f / 25.4f : 0.005f);
  if (!ring) return {};
  RingF64 out;
  for (const PointF32& p : *ring) out.push_back({p.x, p.y});
  return out;
}

Shape rounded_square() {
  core::drawing::Square s;
  s.center_x = 5;
  s.center_y = 5;
  s.width = 10;
  s.height = 10;
  s.corner_radius = {2, 2, 2, 2};
  return Shape("rounded", 0, s);
}

std::vector<Shape> traced_kinds() {
  std::vector<Shape> shapes;
  shapes.push_back(rounded_square());
  core::drawing::Circle c;
  c.center_x = 1;
  c.center_y = 2;
  c.radius = 5;
  shapes.emplace_back("circle", 0, c);
  core::drawing::Ellipse e;
  e.center_x = 3;
  e.radius_x = 6;
  e.radius_y = 2;
  e.rotation = 30;
  shapes.emplace_back("ellipse", 0, e);
  core::drawing::Arc a;
  a.radius = 3;
  a.start_angle = 0;
  a.end_angle = 2;
  shapes.emplace_back("arc", 0, a);
  core::drawing::Polygon hex;
  hex.radius = 4;
  hex.sides = 6;
  shapes.emplace_back("hexagon", 0, hex);
  core::drawing::Polyline open;
  open.points = core::drawing::Ring({PointF32{0, 0}, PointF32{10, 0}, PointF32{10, 10}, PointF32{0, 10}});
  shapes.emplace_back("open polyline", 0, open);
  return shapes;
}

TEST(FillRoute, TheBridgeIsInstalled) {
  EXPECT_EQ(on_line_cut_route(), &core::laser::fill_route::on_line_cut_ring);
}

TEST(FillRoute, EveryTracedKindIsFilledFromItsCut) {
  for (const Shape& shape : traced_kinds()) {
    for (Unit unit : {Unit::Millimeter, Unit::Inch}) {
      SCOPED_TRACE(shape.name + (unit == Unit::Inch ? " in" : " mm"));
      // A kind whose cut traces to nothing would take the geometry's fill.
      const RingF64 expected = traced_ring(shape, unit);
      ASSERT_GT(expected.size(), 3u);
      const std::vector<PolygonF64> fill = shape_fill_polygons_for_boolean(shape, unit);
      ASSERT_EQ(fill.size(), 1u);
      EXPECT_EQ(fill[0].exterior, expected);
      EXPECT_TRUE(fill[0].holes.empty());
    }
  }
}

TEST(FillRoute, RoundedRectangleFollowsItsCornerArcs) {
  const std::vector<PolygonF64> fill = shape_fill_polygons_for_boolean(rounded_square(), Unit::Millimeter);
  ASSERT_EQ(fill.size(), 1u);
  const RingF64& ring = fill[0].exterior;
  EXPECT_GT(ring.size(), 20u);  // arc samples, not the four corners of the primitive square
  for (const PointF64& p : ring) {
    // No point lies in a cut-off corner: every point near a corner keeps the
    // radius from that corner's arc centre.
    const double cx = p.x < 5 ? 2 : 8, cy = p.y < 5 ? 2 : 8;
    if (std::fabs(p.x - 5) > 3 && std::fabs(p.y - 5) > 3) {
      EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), 2.0, 1e-3) << p.x << "," << p.y;
    }
  }
  EXPECT_NE(fill, primitive_shape_fill_polygons(rounded_square()));
}

TEST(FillRoute, AnOpenPolylineIsItsCutClosedBackToItsStart) {
  // Every corner of the open path, its first included, then back to the
  // first: the fill of the cut, which the geometry's fill matches here.
  for (const auto& [points, expected] :
       {std::pair{core::drawing::Ring({PointF32{0, 0}, PointF32{10, 0}, PointF32{10, 10}}),
                  RingF64{{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
        std::pair{core::drawing::Ring({PointF32{0, 0}, PointF32{10, 0}, PointF32{10, 10}, PointF32{0, 10}}),
                  RingF64{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}}) {
    core::drawing::Polyline pl;
    pl.points = points;
    const Shape shape("open " + std::to_string(points.size()), 0, pl);
    SCOPED_TRACE(shape.name);
    EXPECT_EQ(traced_ring(shape, Unit::Millimeter), expected);
    const std::vector<PolygonF64> fill = shape_fill_polygons_for_boolean(shape, Unit::Millimeter);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_EQ(fill[0].exterior, expected);
  }
}

TEST(FillRoute, TracedFillsAreComputedOncePerShapeAndUnit) {
  Shape s = rounded_square();
  s.name = "traced-once";
  const auto before = detail::fill_computation_count();
  const auto a = shape_fill_polygons_for_boolean(s, Unit::Millimeter);
  const auto b = shape_fill_polygons_for_boolean(s, Unit::Millimeter);
  EXPECT_EQ(a, b);
  EXPECT_EQ(detail::fill_computation_count(), before + 1);
  shape_fill_polygons_for_boolean(s, Unit::Inch);
  shape_fill_polygons_for_boolean(s, Unit::Inch);
  EXPECT_EQ(detail::fill_computation_count(), before + 2);
}

TEST(FillRoute, FillSettingsCarryEveryFixedValue) {
  const core::laser::LaserOutputSettings mm = fill_laser_settings(Unit::Millimeter);
  const core::laser::LaserOutputSettings in = fill_laser_settings(Unit::Inch);
  EXPECT_EQ(mm.unit_text, "mm");
  EXPECT_EQ(in.unit_text, "in");
  EXPECT_EQ(mm.decimals, 3u);
  EXPECT_EQ(in.decimals, 4u);
  EXPECT_EQ(mm.cut_feed, 6000.0f);
  EXPECT_EQ(in.travel_feed, 118.11024f);
  for (const auto& s : {mm, in}) {
    EXPECT_EQ(s.power_percent, 20.0f);
    EXPECT_EQ(s.max_power_value, 1000u);
    EXPECT_EQ(s.passes, 1u);
    EXPECT_EQ((std::array{s.cnc_climb, s.cnc_sharp_corners, s.laser_mode, s.air_assist, s.dynamic_power,
                          s.spare_switch}),
              (std::array{false, false, true, true, false, false}));
  }
}

TEST(GcodeRing, RapidsMoveWithoutAddingPoints) {
  auto r = gcode_xy_to_point_ring_stripped("G0 X0 Y0\nG1 X10\nG1 Y10\nG1 X0\nG1 Y0\n");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (std::vector<PointF32>{{10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}));

  auto closed = gcode_xy_to_point_ring_stripped("G1 X0 Y0\r\nG1 X10 Y0\n  G1 X10 Y10  \nG1 X0 Y0");
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(*closed, (std::vector<PointF32>{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));

  // No G word: mode 1 from the first line; comments, blank lines and other
  // words are passed over.
  auto plain = gcode_xy_to_point_ring_stripped("(outline)\n; note\n\nx0 y0 z-1\nX10 Y0 F500\nX10 Y10 Sabc\n");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain, (std::vector<PointF32>{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));

  EXPECT_FALSE(gcode_xy_to_point_ring_stripped("G1 X0 Y0\nG1 X10 Y0\n").has_value());
  EXPECT_FALSE(gcode_xy_to_point_ring_stripped("G0 X0 Y0\nG1 X10 Y0\n").has_value());
  EXPECT_FALSE(gcode_xy_to_point_ring_stripped("G1 X0 Y0\nG1 X10 Y0\nG1 X0 Y0.00005\n").has_value());
  EXPECT_FALSE(gcode_xy_to_point_ring_stripped("").has_value());
}

TEST(GcodeRing, AnOpenCutKeepsThePointItStartedFrom) {
  // The rapid's target is where the cut began; an open cut does not come
  // back to it, so without it the ring would lose a corner.
  struct Case {
    const char* name;
    const char* text;
    std::vector<PointF32> ring;
  };
  const Case cases[] = {
      {"three points", "G0 X0 Y0\nG1 X10 Y0\nG1 X10 Y10\n", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
      {"four points", "G0 X0 Y0 S0\nG1 X10 Y0 S200\nG1 X10 Y10\nG1 X0 Y10\n",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"only the last rapid counts", "G0 X7 Y7\nG0 X0 Y0\nG1 X10 Y0\nG1 X10 Y10\n",
       {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
      {"an arc from the rapid", "G0 X0 Y0\nG1 X10 Y0\nG3 X10 Y10 I0 J5\nG1 X0 Y10\n", {}},
  };
  for (const Case& c : cases) {
    auto r = gcode_xy_to_point_ring_stripped(c.text);
    ASSERT_TRUE(r.has_value()) << c.name;
    if (c.ring.empty()) {
      ASSERT_GT(r->size(), 20u) << c.name;
      EXPECT_EQ(r->front(), (PointF32{0, 0})) << c.name;
      EXPECT_EQ((*r)[1], (PointF32{10, 0})) << c.name;
      EXPECT_EQ((*r)[r->size() - 2], (PointF32{0, 10})) << c.name;
    } else {
      EXPECT_EQ(*r, c.ring) << c.name;
    }
  }
}

TEST(GcodeRing, ArcsGetStepsUntilTheirChordsKeepToTheTolerance) {
  // Each text: a rapid to (r, 0), an arc about the origin, then lines back
  // through the origin, so the ring holds the arc's steps and three more
  // points.
  struct Case {
    const char* name;
    const char* text;
    float tolerance;
    double radius;
    std::size_t steps;  // 0: not counted
  };
  const Case cases[] = {
      {"30 degrees of r = 400 in mm", "G0 X400 Y0\nG3 X346.4102 Y200 I-400 J0\nG1 X0 Y0\nG1 X400 Y0\n", 0.005f,
       400.0, 0},
      {"a quarter of r = 4 in inches", "G0 X4 Y0\nG3 X0 Y4 I-4 J0\nG1 X0 Y0\nG1 X4 Y0\n", 0.005f / 25.4f, 4.0, 0},
      {"a small arc keeps 20 steps", "G0 X1 Y0\nG3 X0 Y1 I-1 J0\nG1 X0 Y0\nG1 X1 Y0\n", 0.005f, 1.0, 20},
      {"no tolerance keeps 20 steps", "G0 X400 Y0\nG3 X346.4102 Y200 I-400 J0\nG1 X0 Y0\nG1 X400 Y0\n", 0.0f,
       400.0, 20},
      {"a full turn of r = 1e6 is bounded", "G0 X1000000 Y0\nG2 X1000000 Y0 I-1000000 J0\nG1 X0 Y0\n", 0.005f,
       1e6, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = gcode_xy_to_point_ring_stripped(c.text, c.tolerance);
    ASSERT_TRUE(r.has_value());
    if (c.steps != 0) {
      EXPECT_EQ(r->size(), c.steps + 3);
      continue;
    }
    // Between neighbouring points on the arc, the chord's middle lies no
    // farther inside the arc than the tolerance (and a float's rounding).
    double worst = 0.0;
    for (std::size_t k = 0; k + 1 < r->size(); ++k) {
      const PointF32 a = (*r)[k], b = (*r)[k + 1];
      if (std::fabs(std::hypot(a.x, a.y) - c.radius) > 1e-3 || std::fabs(std::hypot(b.x, b.y) - c.radius) > 1e-3) {
        continue;
      }
      worst = std::max(worst, c.radius - std::hypot((a.x + b.x) / 2.0, (a.y + b.y) / 2.0));
    }
    EXPECT_GT(worst, 0.0);
    EXPECT_LE(worst, c.tolerance * 1.05 + c.radius * 1e-7);
  }
}

TEST(GcodeRing, FullCircleArc) {
  auto r = gcode_xy_to_point_ring_stripped("G2 X0 Y0 I5 J0");
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 21u);
  EXPECT_NEAR((*r)[19].x, 0, 1e-4);
  EXPECT_NEAR((*r)[19].y, 0, 1e-4);
  EXPECT_EQ(r->back(), r->front());
  // Clockwise about (5, 0) from (0, 0): the first points go up.
  EXPECT_GT((*r)[0].y, 0);

}

}  // namespace fill_route_tests
}  // namespace core::shape_fill

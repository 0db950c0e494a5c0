#include "core/geometry/clipper_binding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"

namespace core::geometry {
namespace clipper_binding_tests {

ClipperPolygon open_path(IntPath points) { return ClipperPolygon{ClipperPath{std::move(points), false}}; }

// Rings of a clipping result back in project units, with their holes.
std::vector<PolygonF64> to_geo(const ClipperPolygons& result) { return boolean::clipper_boolean_result_to_geo(result); }

bool covered(const std::vector<PolygonF64>& polys, PointF64 p) {
  for (const PolygonF64& poly : polys) {
    if (point_position_in_ring(p, poly.exterior) == RingPosition::Outside) continue;
    bool in_hole = false;
    for (const RingF64& h : poly.holes) in_hole |= point_position_in_ring(p, h) == RingPosition::Inside;
    if (!in_hole) return true;
  }
  return false;
}

double total_area(const std::vector<PolygonF64>& polys) {
  double a = 0;
  for (const auto& p : polys) a += polygon_area(p);
  return a;
}

TEST(ClipperBinding, CodesOutsideTheirRangesAreRefused) {
  EXPECT_EQ(*join_type_from_code(1), JoinType::Bevel);
  EXPECT_EQ(*end_type_from_code(4), EndType::Round);
  EXPECT_EQ(join_type_from_code(4).message(), "Unknown JoinTypeC value");
  EXPECT_EQ(join_type_from_code(-1).message(), "Unknown JoinTypeC value");
  EXPECT_EQ(end_type_from_code(5).message(), "Unknown EndTypeC value");
}

TEST(ClipperBinding, TinyDeltaReturnsInputPathsUnchangedOpenOnesIncluded) {
  ClipperPolygons in{open_path({{0, 0}, {1000, 0}, {1000, 500}})};
  in.push_back(polygon_to_clipper_polygons(
                   PolygonF64{{{0, 0}, {5, 0}, {5, 5}, {0, 0}}, {{{1, 1}, {1, 2}, {2, 2}, {1, 1}}}})
                   .front());
  // 0.004 mm is 0.4 integer units: below half a unit.
  ClipperPolygons out = clipper_inflate(in, JoinType::Round, EndType::Round, 0.004, 2, 0.01);
  ASSERT_EQ(out.size(), 3u);  // one polygon per path
  EXPECT_EQ(out[0], in[0]);
  EXPECT_FALSE(out[0][0].closed);
  EXPECT_EQ(out[1][0], in[1][0]);
  EXPECT_EQ(out[2][0], in[1][1]);
}

TEST(ClipperAdapter, OffsetsKeepTheTurnOfTheInput) {
  // A framed square: the outer ring turns one way, the hole the other. The
  // offsets come back turning as the input did, holes opposite.
  const IntPath outer{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  const IntPath hole{{300, 300}, {300, 700}, {700, 700}, {700, 300}};
  auto reversed = [](IntPath p) {
    std::reverse(p.begin(), p.end());
    return p;
  };
  for (const bool clockwise : {false, true}) {
    const IntPaths in = clockwise ? IntPaths{reversed(outer), reversed(hole)} : IntPaths{outer, hole};
    for (const auto join : {clipper::JoinType::Square, clipper::JoinType::Bevel, clipper::JoinType::Round,
                            clipper::JoinType::Miter}) {
      for (const double delta : {50.0, -50.0}) {
        SCOPED_TRACE(::testing::Message() << (clockwise ? "clockwise" : "counter-clockwise") << ", join "
                                          << static_cast<int>(join) << ", delta " << delta);
        const IntPaths out = clipper::inflate_paths(in, delta, join, clipper::EndType::Polygon, 2, 1);
        ASSERT_EQ(out.size(), 2u);
        const double a0 = clipper::path_area(out[0]), a1 = clipper::path_area(out[1]);
        const double outer_area = std::fabs(a0) > std::fabs(a1) ? a0 : a1;
        const double hole_area = std::fabs(a0) > std::fabs(a1) ? a1 : a0;
        EXPECT_EQ(outer_area < 0, clockwise);
        EXPECT_EQ(hole_area > 0, clockwise);
        EXPECT_NEAR(std::fabs(outer_area) - std::fabs(hole_area),
                    delta > 0 ? 1100.0 * 1100 - 300 * 300 : 900.0 * 900 - 500 * 500, 6000.0);
      }
    }
  }
  // Two separate clockwise squares: both come back clockwise.
  const IntPath far{{5000, 0}, {5000, 1000}, {6000, 1000}, {6000, 0}};
  const IntPaths two = clipper::inflate_paths({reversed(outer), far}, 10, clipper::JoinType::Miter,
                                              clipper::EndType::Polygon, 2, 1);
  ASSERT_EQ(two.size(), 2u);
  for (const IntPath& p : two) EXPECT_LT(clipper::path_area(p), 0);
}

TEST(ClipperAdapter, BevelJoinCutsTheCornerWithAChord) {
  // An open right angle, bands 1 mm to either side.
  ClipperPolygons corner{open_path({{0, 0}, {1000, 0}, {1000, 1000}})};
  auto bevel = to_geo(clipper_inflate(corner, JoinType::Bevel, EndType::Butt, 1.0, 2, 0.01));
  auto miter = to_geo(clipper_inflate(corner, JoinType::Miter, EndType::Butt, 1.0, 2, 0.01));
  // The outer corner: the chord from (10, -1) to (11, 0) bounds the bevel.
  EXPECT_TRUE(covered(bevel, {10.4, -0.4}));
  EXPECT_FALSE(covered(bevel, {10.9, -0.9}));
  EXPECT_TRUE(covered(miter, {10.9, -0.9}));
  // Inner side and the straight runs are covered; butt ends add nothing.
  EXPECT_TRUE(covered(bevel, {9.5, 0.5}));
  EXPECT_TRUE(covered(bevel, {5, 0.9}));
  EXPECT_FALSE(covered(bevel, {-0.1, 0}));
  EXPECT_NEAR(total_area(bevel), total_area(miter) - 0.5, 1e-6);
}

TEST(ClipperAdapter, BevelJoinOnPolygonsAndRings) {
  PolygonF64 sq{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {}};
  ClipperPolygons in = geo_polygons_to_clipper({sq});
  // Grown by 1: 100 + 4·10 + four corner triangles of 0.5.
  EXPECT_NEAR(total_area(to_geo(clipper_inflate(in, JoinType::Bevel, EndType::Polygon, 1, 2, 0.01))), 142.0, 1e-6);
  EXPECT_NEAR(total_area(to_geo(clipper_inflate(in, JoinType::Bevel, EndType::Polygon, -1, 2, 0.01))), 64.0, 1e-6);
  auto band = to_geo(clipper_inflate(in, JoinType::Bevel, EndType::Joined, 1, 2, 0.01));
  ASSERT_EQ(band.size(), 1u);
  EXPECT_EQ(band[0].holes.size(), 1u);
  EXPECT_NEAR(polygon_area(band[0]), 142.0 - 64.0, 1e-6);

  // An L: every one of its six right angles has a convex side, where the
  // bevel cuts half a square off the miter's corner.
  PolygonF64 l{{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}, {0, 0}}, {}};
  ClipperPolygons l_in = geo_polygons_to_clipper({l});
  double l_bevel = total_area(to_geo(clipper_inflate(l_in, JoinType::Bevel, EndType::Joined, 1, 2, 0.01)));
  double l_miter = total_area(to_geo(clipper_inflate(l_in, JoinType::Miter, EndType::Joined, 1, 2, 0.01)));
  EXPECT_NEAR(l_bevel, l_miter - 3.0, 1e-6);
  // The ring's direction does not matter.
  std::reverse(l.exterior.begin(), l.exterior.end());
  ClipperPolygons l_cw{polygon_to_clipper_polygons(l)};
  EXPECT_NEAR(total_area(to_geo(clipper_inflate(l_cw, JoinType::Bevel, EndType::Joined, 1, 2, 0.01))), l_bevel,
              1e-6);
}

TEST(ClipperAdapter, OpenPathEndsFollowTheEndType) {
  ClipperPolygons seg{open_path({{0, 0}, {1000, 0}})};
  const double pi = std::acos(-1.0);
  EXPECT_NEAR(total_area(to_geo(clipper_inflate(seg, JoinType::Round, EndType::Butt, 1, 2, 0.001))), 20.0, 1e-6);
  EXPECT_NEAR(total_area(to_geo(clipper_inflate(seg, JoinType::Round, EndType::Square, 1, 2, 0.001))), 24.0, 1e-6);
  EXPECT_NEAR(total_area(to_geo(clipper_inflate(seg, JoinType::Round, EndType::Round, 1, 2, 0.001))), 20.0 + pi,
              0.01);
  EXPECT_NEAR(total_area(to_geo(clipper_inflate(seg, JoinType::Bevel, EndType::Round, 1, 2, 0.001))), 20.0 + pi,
              0.01);
  EXPECT_NEAR(total_area(to_geo(clipper_inflate(seg, JoinType::Bevel, EndType::Square, 1, 2, 0.001))), 24.0, 1e-6);
  // A negative delta on open paths means the same width.
  EXPECT_NEAR(total_area(to_geo(clipper_inflate(seg, JoinType::Round, EndType::Butt, -1, 2, 0.001))), 20.0, 1e-6);
}

// Benchmarks weigh the library's share of a piece of work by this total; it
// must grow with library calls only while counting is on.
TEST(ClipperAdapter, LibraryTimeIsCountedOnlyWhileCountingIsOn) {
  IntPath circle;
  for (int i = 0; i < 20000; ++i) {
    const double a = 2 * 3.141592653589793 * i / 20000;
    circle.push_back({std::llround(1e6 * std::cos(a)), std::llround(1e6 * std::sin(a))});
  }
  const IntPaths paths{circle};
  auto library_work = [&] {
    EXPECT_FALSE(clipper::inflate_paths(paths, -1000, JoinType::Round, EndType::Polygon, 2, 100).empty());
    EXPECT_FALSE(clipper::union_paths(paths, clipper::FillRule::NonZero).empty());
  };
  const double at_start = clipper::library_seconds();
  library_work();
  EXPECT_EQ(clipper::library_seconds(), at_start);  // off unless asked for

  clipper::count_library_time(true);
  library_work();
  clipper::count_library_time(false);
  const double counted = clipper::library_seconds();
  EXPECT_GT(counted, at_start);

  library_work();
  EXPECT_EQ(clipper::library_seconds(), counted);
}

TEST(ClipperAdapter, CoordinatesBeyondTheLibraryRangeAreClamped) {
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  IntPaths square{{{-big, -big}, {big, -big}, {big, big}, {-big, big}}};
  IntPaths out;
  EXPECT_NO_THROW(out = clipper::union_paths(square, clipper::FillRule::NonZero));
  ASSERT_EQ(out.size(), 1u);
  for (const IntPoint& p : out[0]) EXPECT_LE(std::llabs(p.x), clipper::kMaxCoordinate);
  EXPECT_NO_THROW(out = clipper::inflate_paths(square, 1e300, clipper::JoinType::Miter, clipper::EndType::Polygon,
                                               200, 1));
  EXPECT_NO_THROW(out = clipper::inflate_paths(square, -1e300, clipper::JoinType::Round, clipper::EndType::Polygon,
                                               2, 1));
}

}  // namespace clipper_binding_tests
}  // namespace core::geometry

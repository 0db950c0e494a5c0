#include "core/gcode/pocket/offset_geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace core::gcode::pocket {
namespace offset_geometry_tests {

// n equal chords round a circle, closed; holes run clockwise.
RingF64 circle(double radius, int n, bool ccw) {
  RingF64 ring;
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * std::numbers::pi * (i % n) / n * (ccw ? 1 : -1);
    ring.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return ring;
}

// The farthest any point of `from` lies from the edges of `to`.
double farthest_from(const RingF64& from, const RingF64& to) {
  double worst = 0.0;
  for (const PointF64& p : from) worst = std::max(worst, distance_to_ring_edges(p, to));
  return worst;
}

bool points_of(const RingF64& kept, const RingF64& source) {
  return std::all_of(kept.begin(), kept.end(), [&](const PointF64& p) {
    return std::find(source.begin(), source.end(), p) != source.end();
  });
}

// A traced disc: far more points than the tolerance needs. Each ring is
// judged on its own, keeps its turn and stays within the tolerance.
TEST(ThinDenseRings, DenseRingsKeepAFewOfTheirOwnPointsWithinTheTolerance) {
  const double tolerance = 0.001;
  const PolygonF64 traced{circle(50, 20000, true), {circle(10, 64, false), circle(20, 8000, false)}};
  const PolygonF64 thin = thin_dense_rings(traced, tolerance);

  struct Ring {
    const char* name;
    const RingF64& before;
    const RingF64& after;
  };
  for (const Ring& r : {Ring{"exterior", traced.exterior, thin.exterior},
                        Ring{"dense hole", traced.holes[1], thin.holes.at(1)}}) {
    EXPECT_LE(4 * r.after.size(), r.before.size()) << r.name;
    ASSERT_GE(r.after.size(), 4u) << r.name;
    EXPECT_EQ(r.after.front(), r.after.back()) << r.name;
    EXPECT_TRUE(points_of(r.after, r.before)) << r.name;
    EXPECT_LE(farthest_from(r.before, r.after), tolerance) << r.name;
    EXPECT_EQ(core::geometry::ring_signed_area(r.after) > 0, core::geometry::ring_signed_area(r.before) > 0)
        << r.name;
  }
  EXPECT_EQ(thin.holes.at(0), traced.holes[0]);  // 65 points: not dense
}

// Rings below the point count, and rings whose points the shape needs, come
// back as they were.
TEST(ThinDenseRings, RingsOfFewOrNeededPointsComeBackAsTheyWere) {
  RingF64 teeth;  // 2000 sharp teeth of 1 mm: no point within 0.001 of a chord
  for (int i = 0; i <= 4000; ++i) {
    const double a = 2 * std::numbers::pi * (i % 4000) / 4000;
    const double radius = i % 2 == 0 ? 50.0 : 49.0;
    teeth.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  struct Case {
    const char* name;
    RingF64 ring;
  };
  const Case cases[] = {
      {"circle of 1999 points", circle(50, 1998, true)},
      {"toothed wheel of 4001 points", teeth},
  };
  for (const Case& c : cases) {
    const PolygonF64 p{c.ring, {}};
    EXPECT_EQ(thin_dense_rings(p, 0.001).exterior, c.ring) << c.name;
  }
}

}  // namespace offset_geometry_tests
}  // namespace core::gcode::pocket

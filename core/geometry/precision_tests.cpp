/*
 * Checks how floating-point coordinates become integer units and how a thread's multiplier is set,
 * restored and handed on. Conversions get the multiplier either as an argument or, through a small
 * helper, from the calling thread. Tests that need a fresh or second thread start a jthread and
 * read the captured locals only after it has been joined, so those locals need no locking.
 */
#include "core/geometry/precision.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "core/geometry/convert.hpp"

namespace core::geometry {
namespace precision_tests {

// The multiplier is read at the moment of the call, so this must run inside the scope and on the
// thread whose scale is being tested.
IntPoint convert_here(PointF64 p) { return to_clipper_point(p, clipper_multiplier()); }

TEST(ClipperMultiplier, FreshThreadTruncatesTowardZeroAtMillimetreScale) {
  double start = 0;
  IntPoint a, b, c;
  // A new thread shows the starting value whatever this thread has been set to. At 100, -1.239
  // becomes -123.9 and then -123, where rounding down would give -124.
  std::jthread([&] {
    start = clipper_multiplier();
    a = convert_here({1.234, 0});
    b = convert_here({-1.239, 0});
    // 1.234 × 2539.99996 is about 3134.36, which truncates to 3134.
    c = with_clipper_unit_precision("in", [] { return convert_here({1.234, 0}); });
  }).join();
  EXPECT_EQ(start, 100.0);
  EXPECT_EQ(a, (IntPoint{123, 0}));
  EXPECT_EQ(b, (IntPoint{-123, 0}));
  EXPECT_EQ(c, (IntPoint{3134, 0}));
}

TEST(ClipperMultiplier, IntegerPointsComeBackToTheSameUnits) {
  // X / m · m lands a few units in the last place off X, often below it
  // (29 / 100 · 100 = 28.999999999999996); truncating that would take one unit
  // off on every pass through the kernel.
  for (const double m : {kMillimeterClipperMultiplier, kInchClipperMultiplier}) {
    // Misses are counted so that a failure gives one message per multiplier instead of one per
    // point; y reaches about ±900,000.
    int moved = 0;
    for (std::int64_t x = -300000; x <= 300000; x += 7) {
      const IntPoint p{x, x * 3 + 1};
      if (to_clipper_point(from_clipper_point(p, m), m) != p) ++moved;
    }
    EXPECT_EQ(moved, 0) << m;
  }
  // Values meant to lie between two units still truncate toward zero.
  EXPECT_EQ(to_clipper_coordinate(1.2399999, 100), 123);
  // The product -1.99999 lies about 5e-6 (relative) from -2, far outside the 1e-12 tolerance, so
  // it is truncated to -1 and not snapped to -2.
  EXPECT_EQ(to_clipper_coordinate(-0.0199999, 100), -1);
}

TEST(ClipperMultiplier, UnitTexts) {
  EXPECT_EQ(clipper_multiplier_for_unit_text("in"), 2539.9999618530273);
  EXPECT_EQ(clipper_multiplier_for_unit_text("mm"), 100.0);
  EXPECT_EQ(clipper_multiplier_for_unit_text("IN"), 100.0);
  EXPECT_EQ(clipper_multiplier_for_unit_text("inch"), 100.0);
  EXPECT_EQ(clipper_multiplier_for_unit(core_types::units::Unit::Inch), kInchClipperMultiplier);
}

TEST(ClipperMultiplier, OutOfRangeValuesSaturateAndNanBecomesZero) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(to_clipper_coordinate(std::nan(""), 100), 0);
  // 1e30 × 100 is far above the 64-bit limit of about 9.2e18, and a plain cast of such a double is
  // undefined behaviour in C++.
  EXPECT_EQ(to_clipper_coordinate(1e30, 100), max);
  EXPECT_EQ(to_clipper_coordinate(-1e30, 100), min);
  EXPECT_EQ(to_clipper_coordinate(std::numeric_limits<double>::infinity(), 100), max);
  EXPECT_EQ(to_clipper_coordinate(-std::numeric_limits<double>::infinity(), 100), min);
}

TEST(ClipperMultiplier, HugeCoordinatesGoThroughClippingWithoutThrowing) {
  PolygonF64 huge{{{-1e30, -1e30}, {1e30, -1e30}, {1e30, 1e30}, {-1e30, 1e30}, {-1e30, -1e30}}, {}};
  ClipperPolygons in = geo_polygons_to_clipper({huge});
  ClipperPolygons out;
  EXPECT_NO_THROW(out = clipper_union(in));
  EXPECT_EQ(out.size(), 1u);
  // For the two inflate calls it is enough that they return; their results are not inspected.
  EXPECT_NO_THROW(out = clipper_inflate(in, JoinType::Miter, EndType::Polygon, 1e30, 2, 0.01));
  EXPECT_NO_THROW(out = clipper_inflate(in, JoinType::Bevel, EndType::Joined, 5, 2, 0.01));
}

TEST(ClipperMultiplier, ScopesRestoreOnReturnOnThrowAndWhenNested) {
  ASSERT_EQ(clipper_multiplier(), 100.0);
  EXPECT_THROW(with_clipper_multiplier(kInchClipperMultiplier,
                                       []() -> int { throw std::runtime_error("work failed"); }),
               std::runtime_error);
  EXPECT_EQ(clipper_multiplier(), 100.0);

  double inner = 0, between = 0;
  with_clipper_multiplier(7.0, [&] {
    with_clipper_multiplier(9.0, [&] { inner = clipper_multiplier(); });
    // Leaving the inner scope must give 7, not 100: a scope puts back the value it found, not the
    // thread's starting value.
    between = clipper_multiplier();
  });
  EXPECT_EQ(inner, 9.0);
  EXPECT_EQ(between, 7.0);
  EXPECT_EQ(clipper_multiplier(), 100.0);
}

TEST(ClipperMultiplier, WorkersTakeTheStartingThreadsValue) {
  double carried = 0, plain = 0;
  with_clipper_unit_precision("in", [&] {
    // The wrapper is built here, on the starting thread and inside the inch scope, so the value is
    // captured before the worker runs. Both threads join when this lambda ends, before the checks
    // below.
    std::jthread a(carry_clipper_multiplier([&] { carried = clipper_multiplier(); }));
    std::jthread b([&] { plain = clipper_multiplier(); });
  });
  EXPECT_EQ(carried, kInchClipperMultiplier);
  EXPECT_EQ(plain, 100.0);  // the value is never shared by itself
  EXPECT_EQ(clipper_multiplier(), 100.0);
}

}  // namespace precision_tests
}  // namespace core::geometry

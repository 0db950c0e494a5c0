/*
 * Checks the fallback search mostly against a fake inflater whose survival depth is known exactly,
 * so that both the resulting offset and the number of inflate calls can be predicted. The last
 * test runs the default inflater on a real narrow rectangle.
 */
#include "core/gcode/pocket/outer_inset_fallback.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/convert.hpp"

namespace core::gcode::pocket {
namespace outer_inset_fallback_tests {

RingF64 rect(double x0, double y0, double x1, double y1) {
  // The first point is repeated at the end, so the ring is closed.
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// A region that survives insets down to `deepest` and counts the insets asked.
struct FakeRegion {
  explicit FakeRegion(double deepest_) : deepest(deepest_) {}
  double deepest;
  int calls = 0;
  Inflater fn() {
    // The lambda holds a pointer to this object, so the FakeRegion must outlive the inflater it
    // hands out.
    return [this](const ClipperPolygons&, double delta, double, double) {
      ++calls;
      // Depth is compared by magnitude, so outward offsets beyond the limit vanish too, and a
      // negative limit rejects even a zero offset.
      if (std::fabs(delta) > deepest) return ClipperPolygons{};
      // The same unit square comes back whatever was passed in; the search looks only at whether
      // something is left. It lies within kBounds.
      return core::geometry::polygon_to_clipper_polygons(PolygonF64{rect(0, 0, 1, 1), {}});
    };
  }
};

const Bounds kBounds{0, 0, 20, 20};
constexpr double kReference = 400.0;

TEST(OuterInsetFallback, WideEnoughRegionKeepsTheWantedOffset) {
  FakeRegion fake(5.0);
  auto layer = outer_inset_layer_fallback(PolygonF64{rect(0, 0, 20, 20), {}}, kBounds, -3.0, 1.0, kReference, 1.0f,
                                          3.0, 0.01, fake.fn());
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->offset, -3.0);
  // A single call shows that a successful first attempt starts neither a retry nor a search.
  EXPECT_EQ(fake.calls, 1);
}

TEST(OuterInsetFallback, NothingWithoutASearch) {
  {
    FakeRegion fake(-1.0);  // nothing survives, not even a zero offset
    EXPECT_FALSE(outer_inset_layer_fallback(PolygonF64{rect(0, 0, 20, 20), {}}, kBounds, 0.0, 1.0, kReference, 1.0f,
                                            3.0, 0.01, fake.fn()));
  }
  {
    // A floor above |d|: only the wanted offset itself was tried.
    FakeRegion fake(0.5);
    // The floor is 2 - 0.01 = 1.99, deeper than the wanted 1, so the function returns before
    // probing it.
    EXPECT_FALSE(outer_inset_layer_fallback(PolygonF64{rect(0, 0, 20, 20), {}}, kBounds, -1.0, 2.0, kReference, 1.0f,
                                            3.0, 0.01, fake.fn()));
    EXPECT_EQ(fake.calls, 6);  // one inflate with its five arc-tolerance retries
  }
  {
    // Narrower than the floor.
    FakeRegion fake(0.5);
    // Here the floor is 0.99, within the wanted depth of 3 but beyond the 0.5 that survives, so
    // the probe at the floor ends the search.
    EXPECT_FALSE(outer_inset_layer_fallback(PolygonF64{rect(0, 0, 20, 20), {}}, kBounds, -3.0, 1.0, kReference, 1.0f,
                                            3.0, 0.01, fake.fn()));
  }
}

TEST(OuterInsetFallback, BisectsToTheLargestSurvivingInset) {
  for (float e : {1.0f, 0.03937008f}) {
    FakeRegion fake(1.7 * e);
    auto layer = outer_inset_layer_fallback(PolygonF64{rect(0, 0, 20, 20), {}}, kBounds, -3.0 * e, 1.0 * e,
                                            kReference, e, 3.0, 0.01, fake.fn());
    ASSERT_TRUE(layer) << e;
    EXPECT_LE(-layer->offset, 1.7 * e) << e;
    // The tolerance does not shrink with a unit scale below 1: for 0.03937008 it is still 1e-9.
    EXPECT_NEAR(-layer->offset, 1.7 * e, std::max<double>(e, 1.0) * 1e-9) << e;
  }
}

TEST(OuterInsetFallback, PositiveWantedOffsetFallsBackToTheInset) {
  FakeRegion fake(3.5);
  // Positive offsets come back empty, so the first attempt fails; the inset of 3 lies within the
  // surviving 3.5 and is returned without bisection.
  auto sink = [&fake](const ClipperPolygons& p, double delta, double m, double t) {
    return delta > 0 ? ClipperPolygons{} : fake.fn()(p, delta, m, t);
  };
  auto layer = outer_inset_layer_fallback(PolygonF64{rect(0, 0, 20, 20), {}}, kBounds, 3.0, 1.0, kReference, 1.0f,
                                          3.0, 0.01, sink);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->offset, -3.0);
}

TEST(OuterInsetFallback, RealNarrowRegion) {
  // 4.2 wide: an inset of 2.5 leaves nothing, the search stops just short of 2.1.
  auto layer = outer_inset_layer_fallback(PolygonF64{rect(0, 0, 4.2, 30), {}}, {0, 0, 4.2, 30}, -2.5, 1.0, 126.0, 1.0f,
                                          3.0, 0.01);
  ASSERT_TRUE(layer);
  EXPECT_LT(layer->offset, -2.0);
  EXPECT_GT(layer->offset, -2.1);
  EXPECT_FALSE(layer->polygons.empty());
}

}  // namespace outer_inset_fallback_tests
}  // namespace core::gcode::pocket

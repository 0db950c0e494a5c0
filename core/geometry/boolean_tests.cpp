#include "core/geometry/boolean.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/geometry/precision.hpp"

namespace core::geometry::boolean {
namespace boolean_tests {

PolygonF64 square(double x0, double y0, double side) {
  return {{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}}, {}};
}

double total_area(const PolygonSet& polys) {
  double a = 0;
  for (const auto& p : polys) a += polygon_area(p);
  return a;
}

// A ring of n points on a circle.
PolygonF64 circle(double cx, double cy, double r, int n) {
  PolygonF64 p;
  for (int k = 0; k < n; ++k) {
    double a = 2 * std::acos(-1.0) * k / n;
    p.exterior.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

TEST(BooleanCombine, UnionDifferenceIntersectionAndXor) {
  PolygonSet a{square(0, 0, 10)};
  PolygonSet disjoint{square(20, 0, 10)};
  PolygonSet overlapping{square(5, 5, 10)};
  EXPECT_EQ(boolean_combine_geo(a, disjoint, kCombineUnion).size(), 2u);
  PolygonSet u = boolean_combine_geo(a, overlapping, kCombineUnion);
  ASSERT_EQ(u.size(), 1u);
  EXPECT_NEAR(polygon_area(u[0]), 175.0, 1e-9);
  EXPECT_NEAR(total_area(boolean_combine_geo(a, overlapping, 1)), 75.0, 1e-9);
  EXPECT_NEAR(total_area(boolean_combine_geo(a, overlapping, 2)), 75.0, 1e-9);
  EXPECT_NEAR(total_area(boolean_combine_geo(a, overlapping, kCombineIntersection)), 25.0, 1e-9);
  EXPECT_NEAR(total_area(boolean_combine_geo(a, overlapping, 200)), 150.0, 1e-9);
  EXPECT_TRUE(boolean_combine_geo(a, {}, kCombineIntersection).empty());

  // A difference with nothing gives the first set with its winding normalised.
  PolygonF64 cw = square(0, 0, 10);
  std::reverse(cw.exterior.begin(), cw.exterior.end());
  PolygonSet d = boolean_combine_geo({cw}, {}, kCombineDifference);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_GT(ring_signed_area(d[0].exterior), 0);
  EXPECT_NEAR(polygon_area(d[0]), 100.0, 1e-9);

  EXPECT_TRUE(boolean_union_geo({}).empty());
}

TEST(BooleanFolds, EmptySetsAndOrder) {
  PolygonSet first{square(0, 0, 10)};
  PolygonSet a{square(0, 0, 5)}, b{square(5, 5, 5)};
  EXPECT_NEAR(total_area(boolean_difference_first_from_rest(first, {{}, a, b})), 50.0, 1e-9);
  EXPECT_EQ(boolean_difference_first_from_rest(first, {{}, {}}), first);
  EXPECT_TRUE(boolean_difference_first_from_rest({}, {a}).empty());

  EXPECT_TRUE(boolean_intersect_many({a, b, first}).empty());
  EXPECT_NEAR(total_area(boolean_intersect_many({first, a})), 25.0, 1e-9);
  EXPECT_TRUE(boolean_intersect_many({}).empty());

  EXPECT_NEAR(total_area(boolean_xor_many({first, a, b})), 50.0, 1e-9);
  EXPECT_NEAR(total_area(boolean_union_shape_fills({a, b, {square(2, 2, 1)}})), 50.0, 1e-9);
}

TEST(Offsets, GrowShrinkAndVanish) {
  PolygonSet sq{square(0, 0, 10)};
  EXPECT_TRUE(clipper_offset_geo(sq, false, -6).empty());
  EXPECT_TRUE(clipper_offset_geo(sq, true, -6).empty());
  EXPECT_EQ(clipper_offset_geo(sq, true, 1e-13), sq);
  EXPECT_TRUE(clipper_offset_geo({}, true, 1).empty());

  // Miter joins keep the corners sharp; round joins round them, at the wall
  // arc tolerance (0.001 mm) finer than the smooth offset (0.002 mm).
  EXPECT_NEAR(total_area(clipper_offset_geo(sq, true, 1)), 144.0, 1e-6);
  const double pi = std::acos(-1.0);
  const double round = total_area(clipper_offset_geo(sq, false, 1));
  const double smooth = total_area(clipper_offset_geo_smooth(sq, 1));
  EXPECT_NEAR(round, 140.0 + pi, 0.01);
  EXPECT_NEAR(smooth, 140.0 + pi, 0.02);
  EXPECT_GT(round, smooth);
  EXPECT_NEAR(total_area(clipper_offset_geo(sq, false, -1)), 64.0, 1e-6);
}

// The largest distance from a point of the result to the ring's outline.
double farthest_from(const PolygonSet& result, const RingF64& ring) {
  double farthest = 0;
  for (const PolygonF64& p : result) {
    for (const PointF64& q : p.exterior) {
      double nearest = 1e300;
      for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const PointF64 a = ring[i], b = ring[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t = std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(q.x - a.x - t * dx, q.y - a.y - t * dy));
      }
      farthest = std::max(farthest, nearest);
    }
  }
  return farthest;
}

TEST(Offsets, MiterLimitIsAMultipleOfTheDistanceInEveryUnit) {
  // A wedge with a 10° corner at the origin, 100 mm legs, grown for a 6 mm
  // cutter: a full miter would reach 3 / sin 5° = 34 mm past the corner; the
  // limit of 2 keeps every point within 6 mm of the outline.
  const double d = 3, mm_per_inch = 25.4;
  const double half = 5 * std::acos(-1.0) / 180;
  auto wedge = [&](double leg) {
    return PolygonF64{{{0, 0}, {leg * std::cos(half), -leg * std::sin(half)},
                       {leg * std::cos(half), leg * std::sin(half)}, {0, 0}},
                      {}};
  };
  const PolygonF64 mm_wedge = wedge(100);
  const PolygonSet mm = clipper_offset_geo({mm_wedge}, true, d);
  ASSERT_EQ(mm.size(), 1u);
  EXPECT_LE(farthest_from(mm, mm_wedge.exterior), 2 * d + 0.02);

  // The same drawing in an inch project gives the same shape, scaled.
  const PolygonF64 in_wedge = wedge(100 / mm_per_inch);
  const PolygonSet in = with_clipper_unit_precision(
      "in", [&] { return clipper_offset_geo({in_wedge}, true, d / mm_per_inch); });
  ASSERT_EQ(in.size(), 1u);
  EXPECT_LE(farthest_from(in, in_wedge.exterior) * mm_per_inch, 2 * d + 0.02);
  ASSERT_EQ(in[0].exterior.size(), mm[0].exterior.size());
  for (std::size_t i = 0; i < mm[0].exterior.size(); ++i) {
    EXPECT_NEAR(in[0].exterior[i].x * mm_per_inch, mm[0].exterior[i].x, 0.02) << i;
    EXPECT_NEAR(in[0].exterior[i].y * mm_per_inch, mm[0].exterior[i].y, 0.02) << i;
  }
}

TEST(Offsets, ChainedInsetsDoNotWalkAway) {
  // Sixty inward offsets, each result converted back to project units and
  // handed on, of a 300 mm square about (1000, 1000): the centre stays put.
  struct Case {
    const char* unit;
    bool miter;
    double step;  // mm
  };
  for (const Case c : {Case{"mm", true, 2}, Case{"mm", false, 2.03}, Case{"in", true, 2}, Case{"in", false, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.unit << (c.miter ? " miter " : " round ") << c.step);
    const double s = std::string_view(c.unit) == "in" ? 1 / 25.4 : 1.0;
    PolygonSet p{square(850 * s, 850 * s, 300 * s)};
    with_clipper_unit_precision(c.unit, [&] {
      for (int i = 0; i < 60 && !p.empty(); ++i) p = clipper_offset_geo(p, c.miter, -c.step * s);
    });
    ASSERT_EQ(p.size(), 1u);
    const std::optional<PointF64> centre = polygon_centroid(p[0]);
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->x / s, 1000, 0.02);
    EXPECT_NEAR(centre->y / s, 1000, 0.02);
    const double side = 300 - 2 * 60 * c.step;
    EXPECT_NEAR(polygon_area(p[0]) / (s * s), side * side, side * 4 * 0.02);
  }
}

TEST(Offsets, ExactInsetDropsPiecesBelowTheSmallestArea) {
  PolygonSet sq{square(0, 0, 10)};
  EXPECT_TRUE(clipper_inset_exact_geo(sq, true, 4.9).empty());
  PolygonSet kept = clipper_inset_exact_geo(sq, true, 4.8);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NEAR(polygon_area(kept[0]), 0.16, 1e-9);
  EXPECT_EQ(clipper_inset_exact_geo(sq, true, 0), sq);
  // In an inch project the same physical threshold applies: 0.05 mm².
  with_clipper_unit_precision("in", [] {
    const double s = 0.3937008;  // 10 mm in inches
    EXPECT_TRUE(clipper_inset_exact_geo({square(0, 0, s)}, true, 4.9 / 25.4).empty());
    EXPECT_EQ(clipper_inset_exact_geo({square(0, 0, s)}, true, 4.8 / 25.4).size(), 1u);
  });
}

TEST(Offsets, OnePointPolylineBecomesADisc) {
  const double w = 2.0;
  PolygonSet disc = inflate_open_polylines({{{3, 4}}}, w);
  ASSERT_EQ(disc.size(), 1u);
  EXPECT_NEAR(polygon_area(disc[0]), std::acos(-1.0) * w * w, 0.15);
  for (const PointF64& p : disc[0].exterior) EXPECT_NEAR(std::hypot(p.x - 3, p.y - 4), w, 0.02);
  EXPECT_TRUE(inflate_open_polylines({{{0, 0}, {1, 0}}}, 0).empty());
  EXPECT_TRUE(inflate_open_polylines({{}}, 1).empty());
  // A line becomes a round-ended band.
  PolygonSet band = inflate_open_polylines({{{0, 0}, {10, 0}}, {}}, 1);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_NEAR(polygon_area(band[0]), 20.0 + std::acos(-1.0), 0.06);
}

TEST(SweptBand, BandsAroundEveryRing) {
  PolygonSet sq{square(0, 0, 10)};
  auto band = clipper_swept_band_joined(sq, JoinType::Round, 1);
  ASSERT_TRUE(band.ok());
  ASSERT_EQ(band->size(), 1u);
  EXPECT_EQ((*band)[0].holes.size(), 1u);
  EXPECT_NEAR(polygon_area((*band)[0]), 140.0 + std::acos(-1.0) - 64.0, 0.06);
  auto bevel = clipper_swept_band_joined(sq, JoinType::Bevel, 1);
  ASSERT_TRUE(bevel.ok());
  EXPECT_NEAR(total_area(*bevel), 142.0 - 64.0, 1e-6);
  EXPECT_TRUE(clipper_swept_band_joined(sq, JoinType::Round, 0)->empty());
  EXPECT_TRUE(clipper_swept_band_joined({}, JoinType::Round, 1)->empty());
}

// Seven nested rings 2 apart, split over three chunks of three, three and
// one: their bands of half-width 1.5 overlap into one annulus, whichever
// chunk or pairing a ring's band is merged in.
TEST(SweptBand, NestedRingsMergeIntoOneAnnulus) {
  PolygonSet rings;
  for (int i = 0; i < 7; ++i) rings.push_back(circle(0, 0, 10.0 + 2.0 * i, 700));
  ASSERT_EQ(detail::swept_band_chunks(rings).size(), 3u);
  for (const JoinType join : {JoinType::Round, JoinType::Bevel}) {
    auto band = clipper_swept_band_joined(rings, join, 1.5);
    ASSERT_TRUE(band.ok());
    ASSERT_EQ(band->size(), 1u);
    EXPECT_EQ((*band)[0].holes.size(), 1u);
    const double pi = std::acos(-1.0);
    EXPECT_NEAR(polygon_area((*band)[0]), pi * (23.5 * 23.5 - 8.5 * 8.5), 2.0);
  }
}

TEST(SweptBand, LargeInputsAreSplitOverWorkers) {
  PolygonSet two{circle(0, 0, 10, 1500), circle(30, 0, 10, 1500)};
  EXPECT_EQ(detail::swept_band_chunks(two).size(), 2u);
  PolygonSet short_one{circle(0, 0, 10, 1500), circle(30, 0, 10, 1499)};
  EXPECT_EQ(detail::swept_band_chunks(short_one).size(), 1u);
  // Ten polygons of 1500 points: at most eight workers.
  PolygonSet ten;
  for (int i = 0; i < 10; ++i) ten.push_back(circle(30.0 * i, 0, 10, 1500));
  auto chunks = detail::swept_band_chunks(ten);
  EXPECT_EQ(chunks.size(), 5u);  // 15000 points, 8 workers: 1875 a chunk, two polygons each
  EXPECT_EQ(chunks.front(), (std::pair<std::size_t, std::size_t>{0, 2}));
  EXPECT_EQ(chunks.back(), (std::pair<std::size_t, std::size_t>{8, 10}));

  std::mutex m;
  std::set<std::thread::id> threads;
  std::set<double> multipliers;
  auto recording = [&](std::span<const PolygonF64> chunk, JoinType j, double w, double tol) {
    {
      std::lock_guard lock(m);
      threads.insert(std::this_thread::get_id());
      multipliers.insert(clipper_multiplier());
    }
    return detail::swept_band_chunk(chunk, j, w, tol);
  };
  auto result = with_clipper_unit_precision(
      "in", [&] { return detail::swept_band_joined(two, JoinType::Round, 0.01, recording); });
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->size(), 2u);
  EXPECT_EQ(threads.size(), 2u);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  EXPECT_EQ(multipliers, (std::set<double>{kInchClipperMultiplier}));

  threads.clear();
  ASSERT_TRUE(detail::swept_band_joined(short_one, JoinType::Round, 1, recording).ok());
  EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
}

TEST(SweptBand, AFailingWorkerFailsTheCall) {
  PolygonSet two{circle(0, 0, 10, 1500), circle(30, 0, 10, 1500)};
  auto failing = [](std::span<const PolygonF64> chunk, JoinType, double, double) -> ClipperPolygons {
    if (chunk.front().exterior.front().x > 20) throw std::runtime_error("out of memory");
    return {};
  };
  auto result = detail::swept_band_joined(two, JoinType::Bevel, 1, failing);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message().rfind("swept band chunk", 0), 0u);
  // The same on the calling thread.
  auto single = detail::swept_band_joined({circle(30, 0, 10, 10)}, JoinType::Bevel, 1, failing);
  ASSERT_FALSE(single.ok());
  EXPECT_EQ(single.message().rfind("swept band chunk", 0), 0u);
}

TEST(RingRepair, KeepsRingsTheOffsetLost) {
  PolygonF64 framed = square(0, 0, 20);
  framed.holes.push_back({{5, 5}, {5, 15}, {15, 15}, {15, 5}, {5, 5}});
  PolygonSet p{framed};
  PolygonSet r = clipper_offset_geo(p, false, 1);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].holes.size(), 1u);
  // Same ring count: the offset result stays.
  EXPECT_EQ(keep_rings_clipper_dropped(p, false, r, 1), r);
  // An offset that lost the hole is replaced by one that keeps it.
  PolygonSet lost{PolygonF64{r[0].exterior, {}}};
  PolygonSet repaired = keep_rings_clipper_dropped(p, false, lost, 1);
  ASSERT_EQ(repaired.size(), 1u);
  EXPECT_EQ(repaired[0].holes.size(), 1u);
  // Inward offsets that vanished become the exact inset.
  PolygonSet sq{square(0, 0, 10)};
  PolygonSet inset = keep_rings_clipper_dropped(sq, true, {}, -4.8);
  ASSERT_EQ(inset.size(), 1u);
  EXPECT_NEAR(polygon_area(inset[0]), 0.16, 1e-9);
  EXPECT_EQ(keep_rings_clipper_dropped(sq, true, lost, 0), lost);
}

TEST(JoinedPathProfileOffset, MiterWithRoundFallback) {
  PolygonSet sq{square(0, 0, 10)};
  EXPECT_NEAR(total_area(clipper_offset_geo_for_joined_path_closed_profile(sq, true, 1, 2)), 144.0, 1e-6);
  EXPECT_NEAR(total_area(clipper_offset_geo_for_joined_path_closed_profile(sq, false, -1, 2)), 64.0, 1e-6);
  EXPECT_EQ(clipper_offset_geo_for_joined_path_closed_profile(sq, true, 0, 2), sq);
  EXPECT_TRUE(clipper_offset_geo_for_joined_path_closed_profile(sq, true, -6, 2).empty());
}

// The distance from p to the segment a–b.
double segment_distance(PointF64 p, PointF64 a, PointF64 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 == 0.0 ? 0.0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// A ring whose closing point misses its first by a few hundred-thousandths,
// as an imported outline closed by "Z" a hair away from where it started,
// is offset as the ring it stands for: no point of the offset comes nearer
// the outline than the offset distance (less the chords' tolerance), at a
// sharp corner or elsewhere.
TEST(JoinedPathProfileOffset, HairlineClosingEdgeKeepsTheOffsetOffTheCorner) {
  struct Case {
    const char* name;
    RingF64 ring;
  };
  const Case cases[] = {
      {"triangle", {{165.0, 80.0}, {265.0, 80.0}, {215.0, 20.0}, {165.00006, 80.00003}, {165.0, 80.0}}},
      {"triangle turned the other way", {{165.0, 80.0}, {215.0, 20.0}, {265.0, 80.0}, {164.99994, 80.00003}, {165.0, 80.0}}},
      {"rectangle", {{0.0, 0.0}, {100.0, 0.0}, {100.0, 60.0}, {0.0, 60.0}, {0.00004, 0.00003}, {0.0, 0.0}}},
      // An SVG import's 32-bit numbers.
      {"imported triangle",
       {{164.99997f, 79.99997f}, {265.0f, 79.99997f}, {214.99997f, 20.0f}, {165.00003f, 80.0f}, {164.99997f, 79.99997f}}},
  };
  for (const Case& c : cases) {
    for (const bool miter : {false, true}) {
      const PolygonSet result = with_clipper_multiplier(10000.0, [&] {
        return clipper_offset_geo_for_joined_path_closed_profile({PolygonF64{c.ring, {}}}, miter, 3.0, 6.0);
      });
      ASSERT_FALSE(result.empty()) << c.name;
      double nearest = 1e300;
      for (const PolygonF64& p : result) {
        for (const PointF64& q : p.exterior) {
          for (std::size_t i = 0; i + 1 < c.ring.size(); ++i) {
            nearest = std::min(nearest, segment_distance(q, c.ring[i], c.ring[i + 1]));
          }
        }
      }
      EXPECT_GE(nearest, 2.99) << c.name << (miter ? ", mitred" : ", rounded");
    }
  }
}

}  // namespace boolean_tests
}  // namespace core::geometry::boolean

/*
 * Tests the edge grid's distance and inside queries, together with the related fill, inset and
 * widest-circle functions. Small shapes with hand-worked answers come first; random stars with
 * holes are then compared with a plain search over the segments, and inscribed radii with the
 * medial axis. The random generators have fixed seeds, so a failure can be repeated. Rings are
 * closed by repeating their first point.
 */
#include "core/gcode/carving/edge_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/gcode/carving/depth_model.hpp"
#include "core/gcode/carving/medial_axis.hpp"
#include "core/gcode/vcarve/testing/glyph_outlines.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::vcarve {
namespace edge_index_tests {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;

// A closed counter-clockwise ring, which numbers the segments 0 bottom, 1 right, 2 top, 3 left.
PolygonF64 rectangle(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}};
}

// Even indices lie on r_out and odd ones on r_in, half a point's turn apart; the random test
// relies on this to move the outer points alone. A clockwise star, used for holes, walks the angle
// backwards.
RingF64 star(double cx, double cy, double r_in, double r_out, int points, double turn, bool clockwise) {
  RingF64 ring;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = turn + (clockwise ? -1.0 : 1.0) * M_PI * i / points;
    const double r = i % 2 ? r_in : r_out;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  ring.push_back(ring.front());
  return ring;
}

TEST(VCarveEdgeIndex, UnitSquareGridAndQueries) {
  const PolygonF64 square = rectangle(0, 0, 1, 1);
  const EdgeIndex index(square);
  EXPECT_EQ(index.segments().size(), 4u);
  EXPECT_EQ(index.columns(), 2u);
  EXPECT_EQ(index.rows(), 2u);
  EXPECT_EQ(index.cell_size(), 0.5);
  EXPECT_TRUE(index.inside(0.5, 0.5));
  EXPECT_EQ(index.distance(0.5, 0.5), 0.5);
  EXPECT_NEAR(max_inscribed_radius(square), 0.5, 1e-4);
  // Every cell lists the segments whose box touches it, in index order.
  auto listed = [&](std::size_t c, std::size_t r) {
    const auto cell = index.cell(c, r);
    return std::vector<std::uint32_t>(cell.begin(), cell.end());
  };
  // Column 0, row 0 is the lower left cell, touched by the bottom edge 0 and the left edge 3.
  EXPECT_EQ(listed(0, 0), (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(listed(1, 1), (std::vector<std::uint32_t>{1, 2}));
}

TEST(VCarveEdgeIndex, HorizontalEdgesFollowTheHalfOpenRule) {
  const EdgeIndex square(rectangle(0, 0, 1, 1));
  // The right side spans y from 0 up to but not including 1, so the ray meets it at 0 and misses
  // it at 1.
  EXPECT_TRUE(square.inside(0.5, 0.0)) << "the bottom edge's y counts as inside";
  EXPECT_FALSE(square.inside(0.5, 1.0)) << "the top edge's y counts as outside";

  // A diamond: the ray through its side vertices meets each of them once.
  const EdgeIndex diamond(PolygonF64{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {}});
  EXPECT_TRUE(diamond.inside(-0.5, 0.0));
  EXPECT_TRUE(diamond.inside(0.5, 0.0));
  EXPECT_FALSE(diamond.inside(-2.0, 0.0)) << "left of the grid: tested from column 0, both crossings count";
  EXPECT_FALSE(diamond.inside(0.0, 1.5)) << "above the grid";
  EXPECT_FALSE(diamond.inside(0.0, -1.5)) << "below the grid";
  EXPECT_DOUBLE_EQ(diamond.distance(-2.0, 0.0), 1.0);
  // The nearest point is the vertex (1, 0), 4 away on both axes.
  EXPECT_DOUBLE_EQ(diamond.distance(5.0, 4.0), std::hypot(4.0, 4.0)) << "far outside the grid, still exact";
}

TEST(VCarveEdgeIndex, EmptyPolygon) {
  const PolygonF64 none;
  const EdgeIndex index(none);
  // With no segments there is no nearest one, so the distance is infinite.
  EXPECT_EQ(index.distance(0, 0), std::numeric_limits<double>::infinity());
  EXPECT_FALSE(index.inside(0, 0));
  EXPECT_EQ(max_inscribed_radius(none), 0.0);
  EXPECT_FALSE(point_in_fill(none, 0, 0));
}

TEST(VCarveEdgeIndex, InscribedRadiusOfAShapeWhoseCentroidLiesOutside) {
  // A C of bars 2 wide; its centroid lies in the gap. The widest circle sits
  // in a corner, touching the two outer sides and the inner corner.
  const PolygonF64 c{{{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}, {0, 0}}, {}};
  const auto centroid = core::geometry::polygon_centroid(c);
  ASSERT_TRUE(centroid);
  ASSERT_FALSE(EdgeIndex(c).inside(centroid->x, centroid->y));
  // A circle centred at (r, r) touches the corner (2, 2) when sqrt(2) * (2 - r) = r, which gives r
  // of about 1.17, more than the 1 that fits in a bar.
  EXPECT_NEAR(max_inscribed_radius(c), 2.0 * std::sqrt(2.0) / (1.0 + std::sqrt(2.0)), 2e-4);
}

TEST(VCarveEdgeIndex, InsetAndFill) {
  const PolygonF64 bar = rectangle(0, 0, 4, 2);
  EXPECT_TRUE(inset_polygon(bar, 1.5).empty());
  EXPECT_EQ(inset_polygon(bar, 0.0), std::vector<PolygonF64>{bar});
  const auto inset = inset_polygon(bar, 0.5);
  ASSERT_EQ(inset.size(), 1u);
  // 4 by 2 loses 0.5 on each side and becomes 3 by 1.
  EXPECT_NEAR(core::geometry::polygon_area(inset[0]), 3.0, 0.01);

  PolygonF64 framed = rectangle(0, 0, 10, 10);
  framed.holes.push_back({{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}});
  struct Case {
    const char* name;
    PointF64 p;
    bool in;
  };
  for (const Case& k : {Case{"inside", {2, 2}, true}, Case{"on the exterior", {0, 5}, false},
                        Case{"on a hole", {4, 5}, false}, Case{"in the hole", {5, 5}, false},
                        Case{"outside", {11, 5}, false}}) {
    EXPECT_EQ(point_in_fill(framed, k.p.x, k.p.y), k.in) << k.name;
  }
}

TEST(VCarveEdgeIndex, DistanceAndInsideMatchBruteForceOnRandomPolygonsWithHoles) {
  std::mt19937 rng(39);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 40; ++round) {
    PolygonF64 p;
    const int points = 5 + round % 30;
    p.exterior = star(0, 0, 4 + 2 * unit(rng), 10 + 5 * unit(rng), points, unit(rng), false);
    // Jitter the outer points so that segments are uneven.
    for (std::size_t i = 0; i + 1 < p.exterior.size(); i += 2) {
      p.exterior[i].x += unit(rng) - 0.5, p.exterior[i].y += unit(rng) - 0.5;
    }
    // The first point has been moved, so its closing copy must follow or the ring would stay open.
    p.exterior.back() = p.exterior.front();
    const int holes = round % 3;
    for (int h = 0; h < holes; ++h) {
      // The holes reach at most 2.9 from the origin, inside the star's inner radius of at least 4,
      // and their centres stay more than 2 apart while each reaches 0.9, so they cannot overlap.
      const double a = 2 * M_PI * h / 3 + unit(rng);
      p.holes.push_back(star(2 * std::cos(a), 2 * std::sin(a), 0.4, 0.9, 3 + h, unit(rng), true));
    }
    const EdgeIndex index(p);
    for (int q = 0; q < 200; ++q) {
      // The range goes past the star's outermost points, so queries outside the grid are tested
      // too.
      const double x = -20 + 40 * unit(rng);
      const double y = -20 + 40 * unit(rng);
      auto to_segment = [&](const EdgeSegment& s) {
        const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, l2 = dx * dx + dy * dy;
        // The clamp keeps the foot of the perpendicular on the segment, and a zero-length segment
        // falls back to its first point.
        const double t = l2 > 0 ? std::clamp(((x - s.a.x) * dx + (y - s.a.y) * dy) / l2, 0.0, 1.0) : 0.0;
        return std::hypot(x - (s.a.x + t * dx), y - (s.a.y + t * dy));
      };
      double brute = std::numeric_limits<double>::infinity();
      for (const EdgeSegment& s : index.segments()) brute = std::min(brute, to_segment(s));
      const EdgeIndex::Nearest nearest = index.nearest(x, y);
      ASSERT_NEAR(nearest.distance, brute, 1e-12 * brute) << "round " << round << " at " << x << ", " << y;
      ASSERT_LT(nearest.segment, index.segments().size());
      // Two segments can be equally near, as at a shared corner, so the distance is compared and
      // not the index.
      ASSERT_NEAR(to_segment(index.segments()[nearest.segment]), brute, 1e-12 * brute) << "the segment named is a nearest one";
      // The two rules differ on the boundary, where point_in_fill is false; random points
      // practically never land there.
      ASSERT_EQ(index.inside(x, y), point_in_fill(p, x, y)) << "round " << round << " at " << x << ", " << y;
    }
  }
}

// The widest circle measured independently: the largest radius of the
// medial axis, whose nodes are the Voronoi vertices inside the polygon.
double widest_axis_radius(const PolygonF64& polygon) {
  // A result of -1 means no axis could be built, and the caller skips that shape.
  auto sites = medial_axis::Sites::make(polygon);
  if (sites) sites = medial_axis::Sites::without_touches(std::move(*sites));
  if (!sites) return -1.0;
  const auto axis = medial_axis::Axis::from_sites(*sites, polygon);
  if (!axis || axis->radii.empty()) return -1.0;
  return *std::max_element(axis->radii.begin(), axis->radii.end());
}

TEST(VCarveEdgeIndex, InscribedRadiusMatchesTheMedialAxisOnStrokesArcsAndStars) {
  // Strokes of constant width are where a search that splits every cell
  // along the ridge is slowest and where a too-eager cut-off would err.
  std::vector<std::pair<std::string, PolygonF64>> shapes;
  shapes.emplace_back("long bar", rectangle(0, 0, 30, 4));
  shapes.emplace_back("tilted bar", PolygonF64{{{0, 0}, {20, 10}, {19.2, 11.6}, {-0.8, 1.6}, {0, 0}}, {}});
  for (char c : testing::kGlyphAlphabet) {
    for (const PolygonF64& piece : testing::glyph_outline(c, 0, 0, 10.0)) shapes.emplace_back(std::string("glyph ") + c, piece);
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 12; ++round) {
    PolygonF64 p;
    p.exterior = star(0, 0, 4 + 2 * unit(rng), 10 + 5 * unit(rng), 5 + 3 * round, unit(rng), false);
    if (round % 2) p.holes.push_back(star(1, 0.5, 0.5, 1.5, 4 + round, unit(rng), true));
    shapes.emplace_back("star " + std::to_string(round), p);
  }
  std::size_t measured = 0;
  for (const auto& [name, polygon] : shapes) {
    const double expected = widest_axis_radius(polygon);
    if (expected <= 0.0) continue;  // rings that touch themselves have no plain axis to compare with
    ++measured;
    const double precision = std::max(0.0001 * millimetre_units(), 1e-7 * 4.0);
    const double found = max_inscribed_radius(polygon);
    // The search may stop short of the true radius by its precision but must not exceed it.
    EXPECT_LE(found, expected + 1e-6) << name;
    EXPECT_GE(found, expected - precision - 1e-6) << name;
  }
  // At most two shapes may go unmeasured, so the test cannot pass by skipping most of them.
  EXPECT_GE(measured, shapes.size() - 2);
}

}  // namespace edge_index_tests
}  // namespace core::gcode::vcarve

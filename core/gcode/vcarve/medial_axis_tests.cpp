/*
 * Checks the medial axis code stage by stage: polygon rings become integer segment sites, a
 * diagram over the sites becomes an axis graph, and the graph becomes polylines that are cleaned
 * up. Most site tests also run the whole way through polylines, while the graph and chain tests
 * feed hand-made diagrams, axes and lines to one stage, so that a limit can be met from both
 * sides. The last test runs real letters and random stars in two units. Random input comes from
 * fixed seeds, and the small builders at the top are shared by the tests.
 */
#include "core/gcode/carving/medial_axis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/vcarve/testing/glyph_outlines.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/text_letters.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::vcarve::medial_axis {
namespace medial_axis_tests {

// The ring runs counter-clockwise when x0 < x1 and y0 < y1, and its first point is repeated at the
// end. With all arguments 0 it gives five equal points, which a test below uses as a shape without
// extent.
PolygonF64 rectangle(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}};
}

// The angle's sign sets the direction: with 4 sides and clockwise set, the second point lies at
// -90 degrees, that is at (cx, cy - r). Callers pass true for rings that serve as holes.
RingF64 regular(double cx, double cy, double r, int sides, bool clockwise) {
  RingF64 ring;
  for (int i = 0; i < sides; ++i) {
    const double a = (clockwise ? -1.0 : 1.0) * 2.0 * M_PI * i / sides;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  // Copying the first point closes the ring exactly; computing it again at the full angle could
  // differ in the last bits.
  ring.push_back(ring.front());
  return ring;
}

// The tolerance holds for each coordinate by itself, so a point may be up to about 1.41 times tol
// away and still pass.
void expect_near(const PointF64& got, const PointF64& want, double tol, const char* what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
}

// Every axis point lies inside the polygon, or on a corner of it.
void expect_inside(const PolygonF64& polygon, const std::vector<Polyline>& axis, const std::string& what) {
  // An axis led into a corner ends on the boundary itself, where rounding can decide the inside
  // test either way. A distance of at most 1e-6 to a vertex of the exterior or of a hole is
  // therefore accepted too.
  auto on_a_corner = [&](const PointF64& p) {
    double best = INFINITY;
    auto scan = [&](const RingF64& r) {
      for (const PointF64& v : r) best = std::min(best, std::hypot(v.x - p.x, v.y - p.y));
    };
    scan(polygon.exterior);
    for (const RingF64& h : polygon.holes) scan(h);
    return best <= 1e-6;
  };
  for (const Polyline& line : axis) {
    for (const PointF64& p : line) {
      // A failed ASSERT returns from this helper only; the calling test goes on with its next
      // shape.
      ASSERT_TRUE(point_in_fill(polygon, p.x, p.y) || on_a_corner(p)) << what << ": " << p.x << ", " << p.y;
    }
  }
}

// --- sites ---------------------------------------------------------------------------

TEST(MedialAxisSites, RepeatsAndOrientationDoNotChangeTheAxis) {
  // An L with a square hole, so that both a reflex corner and a second ring take part. The
  // exterior runs counter-clockwise and the hole clockwise, the orientation that the reversed copy
  // below gives up.
  PolygonF64 base{{{0, 0}, {20, 0}, {20, 8}, {12, 8}, {12, 16}, {0, 16}, {0, 0}}, {}};
  base.holes.push_back({{3, 3}, {3, 6}, {6, 6}, {6, 3}, {3, 3}});
  const auto want = polylines(base, true);
  ASSERT_FALSE(want.empty());

  PolygonF64 repeated = base;
  repeated.exterior.insert(repeated.exterior.begin() + 2, repeated.exterior[2]);
  // The insertion before moved (12, 8) from index 3 to index 4. It now occurs three times in a
  // row, while (20, 8) occurs twice.
  repeated.exterior.insert(repeated.exterior.begin() + 4, 2, repeated.exterior[4]);
  PolygonF64 closing_twice = base;
  closing_twice.exterior.push_back(closing_twice.exterior.front());
  PolygonF64 unclosed = base;
  unclosed.exterior.pop_back();
  PolygonF64 nan_point = base;
  // One bad coordinate is enough to make a point unusable: here x is not a number or infinite
  // while y is an ordinary 4. Equality with the plain shape's axis means that the whole point has
  // to be skipped.
  nan_point.exterior.insert(nan_point.exterior.begin() + 3, PointF64{NAN, 4});
  nan_point.holes[0].insert(nan_point.holes[0].begin() + 1, PointF64{INFINITY, 4});

  for (const auto& [name, p] : {std::pair{"repeated points", repeated}, std::pair{"closing point twice", closing_twice},
                                std::pair{"unclosed", unclosed}, std::pair{"non-finite points", nan_point}}) {
    // Comparing the lists directly also pins the order and direction of the polylines, which is
    // possible because these variants keep the starting vertex.
    EXPECT_EQ(polylines(p, true), want) << name;
  }

  // Reversed rings are turned back; the segments then start at another
  // vertex, so the same axis may come in another order or direction.
  PolygonF64 reversed = base;
  std::reverse(reversed.exterior.begin(), reversed.exterior.end());
  std::reverse(reversed.holes[0].begin(), reversed.holes[0].end());
  // Polylines become a sorted list of undirected edges on a 1e-6 grid. An edge from (1, 2) to (0,
  // 2) and one from (0, 2) to (1, 2) both come out with (0, 2) first, so order and direction no
  // longer count.
  auto canonical = [](std::vector<Polyline> lines) {
    std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> edges;
    for (const Polyline& l : lines) {
      for (std::size_t i = 1; i < l.size(); ++i) {
        auto a = std::pair{std::round(l[i - 1].x * 1e6), std::round(l[i - 1].y * 1e6)};
        auto b = std::pair{std::round(l[i].x * 1e6), std::round(l[i].y * 1e6)};
        edges.emplace_back(std::min(a, b), std::max(a, b));
      }
    }
    std::sort(edges.begin(), edges.end());
    return edges;
  };
  EXPECT_EQ(canonical(polylines(reversed, true)), canonical(want));
  const auto sites = Sites::make(reversed);
  ASSERT_TRUE(sites);
  // The L's exterior has six sides. Each segment checked must end exactly where the one named by
  // next_segment starts, in integers and without a tolerance.
  for (std::size_t i = 0; i < 6; ++i) {
    const SiteSegment& s = sites->segments[i];
    const SiteSegment& n = sites->segments[sites->next_segment[i]];
    EXPECT_EQ(n.x1, s.x2);
    EXPECT_EQ(n.y1, s.y2);
  }
}

TEST(MedialAxisSites, ScaleIsTheSameForTinyAndHugeShapes) {
  for (double factor : {1e-6, 1.0, 1e6}) {
    SCOPED_TRACE(factor);
    const auto sites = Sites::make(rectangle(0, 0, 3 * factor, 40 * factor));
    ASSERT_TRUE(sites);
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    // The long side is vertical, so y alone gives the larger extent. It must span exactly 2^28 =
    // 268435456 units whether the side is 0.00004, 40 or 40000000 long.
    for (const SiteSegment& s : sites->segments) lo = std::min<std::int64_t>({lo, s.y1, s.y2}), hi = std::max<std::int64_t>({hi, s.y1, s.y2});
    EXPECT_EQ(hi - lo, std::int64_t{1} << 28);
    EXPECT_EQ(sites->segments.size(), 4u);
  }
  // A shape with no extent offers nothing to derive a scale from, and an empty polygon has no
  // points at all. Both must give an empty optional rather than sites.
  EXPECT_FALSE(Sites::make(rectangle(0, 0, 0, 0)));
  EXPECT_FALSE(Sites::make(PolygonF64{}));
  EXPECT_FALSE(Sites::make(PolygonF64{{{0, 0}, {1, 1}, {0, 0}}, {}})) << "fewer than 3 distinct points";
  EXPECT_TRUE(polylines(PolygonF64{{{0, 0}, {1, 1}, {0, 0}}, {}}, true).empty());
}

TEST(MedialAxisSites, CrossingsOfSegmentPairs) {
  using Kind = SiteCrossings::Kind;
  // The expected kind depends on where the two segments meet. Sharing an end is clean, even on one
  // line; an overlap of some length counts as a crossing; and an end strictly inside the other
  // segment is a touch, which can be cured by splitting.
  struct Case {
    const char* name;
    SiteSegment a, b;
    Kind kind;
  };
  const Case cases[] = {
      {"apart", {0, 0, 10, 0}, {0, 5, 10, 5}, Kind::Clean},
      {"shared end", {0, 0, 10, 0}, {10, 0, 10, 10}, Kind::Clean},
      {"crossing", {0, 0, 10, 10}, {0, 10, 10, 0}, Kind::Crossing},
      {"collinear overlap", {0, 0, 10, 0}, {5, 0, 15, 0}, Kind::Crossing},
      {"collinear, end to end", {0, 0, 10, 0}, {10, 0, 20, 0}, Kind::Clean},
      {"identical", {0, 0, 10, 0}, {10, 0, 0, 0}, Kind::Crossing},
      {"end inside the other", {0, 0, 10, 0}, {5, 0, 5, 7}, Kind::Touches},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sites::crossings({c.a, c.b}).kind, c.kind) << c.name;
  }
  const SiteCrossings t = Sites::crossings({{0, 0, 10, 0}, {5, 0, 5, 7}});
  ASSERT_EQ(t.touches.size(), 1u);
  // The touch names segment 0, whose inside is hit, and the point (5, 0), which is an end of
  // segment 1.
  EXPECT_EQ(t.touches[0], (SiteTouch{0, 5, 0}));
}

TEST(MedialAxisSites, TouchesAreSplitWithoutTheUnion) {
  // Two holes sharing a vertex.
  PolygonF64 two_holes = rectangle(0, 0, 20, 10);
  two_holes.holes.push_back({{4, 3}, {10, 5}, {4, 7}, {4, 3}});
  two_holes.holes.push_back({{10, 5}, {16, 3}, {16, 7}, {10, 5}});
  // A hole whose vertex lies inside the exterior's bottom edge.
  PolygonF64 notch = rectangle(0, 0, 10, 10);
  notch.holes.push_back({{5, 0}, {7, 3}, {3, 3}, {5, 0}});

  // The last value is the number of segments that splitting adds. At the shared vertex all four
  // segments already end at (10, 5), so nothing is added. In the notch the vertex (5, 0) cuts the
  // bottom edge in two, so 7 segments become 8.
  for (const auto& [name, polygon, touch, extra] :
       {std::tuple{"shared hole vertex", two_holes, PointF64{10, 5}, std::size_t{0}},
        std::tuple{"hole vertex on an edge", notch, PointF64{5, 0}, std::size_t{1}}}) {
    SCOPED_TRACE(name);
    const auto sites = Sites::make(polygon);
    ASSERT_TRUE(sites);
    const std::size_t before = sites->segments.size();
    const auto clean = Sites::without_touches(*sites);
    ASSERT_TRUE(clean) << "accepted without the union";
    EXPECT_EQ(clean->segments.size(), before + extra);
    EXPECT_EQ(Sites::crossings(clean->segments).kind, SiteCrossings::Kind::Clean);
    // The touch point is brought to site units with the centre and scale of the same sites and
    // then rounded, since the set of touches is looked up by exact integer coordinates.
    const double sx = std::round((touch.x - sites->centre.x) * sites->scale);
    const double sy = std::round((touch.y - sites->centre.y) * sites->scale);
    EXPECT_TRUE(clean->touches.count(SitePoint{static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)}));
    // Splitting puts in a new segment, so the links around it have to be renewed. Each next
    // segment must start where its predecessor ends, and prev_segment must be the exact inverse of
    // next_segment.
    for (std::size_t i = 0; i < clean->segments.size(); ++i) {
      const SiteSegment& n = clean->segments[clean->next_segment[i]];
      EXPECT_EQ(n.x1, clean->segments[i].x2);
      EXPECT_EQ(n.y1, clean->segments[i].y2);
      EXPECT_EQ(clean->prev_segment[clean->next_segment[i]], i);
    }
    const auto axis = polylines(polygon, true);
    EXPECT_FALSE(axis.empty());
    expect_inside(polygon, axis, name);
  }
}

TEST(MedialAxisSites, CrossingRingsGoThroughTheUnion) {
  // The two diagonals cross at (5, 5), which leaves one triangle on the left and one on the right,
  // with opposite winding. Losing the lobe that winds the wrong way is what the check of both
  // sides would reveal.
  const PolygonF64 figure_eight{{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, {}};
  ASSERT_FALSE(Sites::without_touches(*Sites::make(figure_eight)));
  const auto eight = polylines(figure_eight, true);
  bool left = false, right = false;
  for (const Polyline& l : eight) {
    // The conditional yields one of the two flags itself, so the assignment sets that flag. A
    // point at exactly x = 5 counts for the right side.
    for (const PointF64& p : l) (p.x < 5 ? left : right) = true;
  }
  EXPECT_TRUE(left && right) << "both lobes have an axis";

  PolygonF64 overlapping = rectangle(0, 0, 10, 10);
  overlapping.holes.push_back({{2, 0}, {2, 3}, {6, 3}, {6, 0}, {2, 0}});  // its bottom runs along the exterior's
  ASSERT_FALSE(Sites::without_touches(*Sites::make(overlapping)));
  const auto u_shape = polylines(overlapping, true);
  EXPECT_FALSE(u_shape.empty());
  // The hole takes away x from 2 to 6 and y from 0 to 3, leaving an upside-down U. The axis is
  // checked against the union's outline because the raw rings share an edge; at(0) throws if the
  // union comes back empty.
  expect_inside(core::geometry::boolean::boolean_union_geo({overlapping}).at(0), u_shape, "overlap");
}

TEST(MedialAxisSites, RandomRingsStayInsideThemselvesOrTheirUnion) {
  // Rings of random points: the simple ones are used as they are, the
  // crossing ones through their union.
  std::mt19937 rng(8110);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto inside_or_corner = [](const PolygonF64& polygon, const PointF64& p) {
    double corner = INFINITY;
    for (const PointF64& v : polygon.exterior) corner = std::min(corner, std::hypot(v.x - p.x, v.y - p.y));
    for (const RingF64& h : polygon.holes) {
      for (const PointF64& v : h) corner = std::min(corner, std::hypot(v.x - p.x, v.y - p.y));
    }
    return corner <= 1e-6 || point_in_fill(polygon, p.x, p.y);
  };
  int crossing = 0;
  for (int round = 0; round < 60; ++round) {
    PolygonF64 soup;
    // The rings have from 5 to 20 points, and each size comes up three or four times in the 60
    // rounds.
    const int n = 5 + round % 16;
    // Braces fix the order of evaluation, so x is drawn before y and the sequence depends only on
    // the seed and the standard library.
    for (int k = 0; k < n; ++k) soup.exterior.push_back({20 * unit(rng), 20 * unit(rng)});
    soup.exterior.push_back(soup.exterior.front());
    const bool simple = Sites::without_touches(*Sites::make(soup)).has_value();
    crossing += simple ? 0 : 1;
    // The pieces are only the yardstick for the check. The axis below is computed from the raw
    // ring in both cases, so polylines has to choose the way through the union by itself.
    const auto pieces = simple ? std::vector<PolygonF64>{soup} : core::geometry::boolean::boolean_union_geo({soup});
    for (const Polyline& l : polylines(soup, true)) {
      ASSERT_GE(l.size(), 2u);
      for (const PointF64& p : l) {
        ASSERT_TRUE(std::any_of(pieces.begin(), pieces.end(), [&](const PolygonF64& piece) { return inside_or_corner(piece, p); }))
            << "round " << round << ": " << p.x << ", " << p.y;
      }
    }
  }
  // This guards the test's own worth: without enough crossing rings, the way through the union
  // would hardly be exercised.
  EXPECT_GT(crossing, 30) << "most random rings cross themselves";
}

// --- axis graph ----------------------------------------------------------------------

TEST(MedialAxisGraph, LongRectangleWithAndWithoutCorners) {
  const PolygonF64 bar = rectangle(0, 0, 3, 40);
  const auto with = polylines(bar, true);
  ASSERT_EQ(with.size(), 1u);
  const Polyline& p = with[0];
  // The bar is one walk: corner, fork, corner, back to the fork, along the spine, then corner,
  // fork, corner at the far end. The forks lie half the width of 3 from each end, so at y = 1.5
  // and y = 40 - 1.5 = 38.5.
  ASSERT_EQ(p.size(), 8u);
  const std::vector<std::size_t> forks{1, 3, 4, 6};
  const std::vector<std::size_t> corners{0, 2, 5, 7};
  for (std::size_t i : forks) {
    EXPECT_NEAR(p[i].x, 1.5, 1e-6) << i;
    EXPECT_TRUE(std::fabs(p[i].y - 1.5) < 1e-6 || std::fabs(p[i].y - 38.5) < 1e-6) << i;
  }
  for (std::size_t i : corners) {
    EXPECT_TRUE((std::fabs(p[i].x) < 1e-6 || std::fabs(p[i].x - 3) < 1e-6) &&
                (std::fabs(p[i].y) < 1e-6 || std::fabs(p[i].y - 40) < 1e-6))
        << i << ": " << p[i].x << ", " << p[i].y;
  }
  EXPECT_EQ(p[1], p[3]) << "out and back to the same fork";
  EXPECT_EQ(p[4], p[6]);

  // Without the corners only the spine is left, as two points. The checks also fix its direction,
  // from the low fork to the high one.
  const auto without = polylines(bar, false);
  ASSERT_EQ(without.size(), 1u);
  ASSERT_EQ(without[0].size(), 2u);
  expect_near(without[0][0], {1.5, 1.5}, 1e-6, "fork");
  expect_near(without[0][1], {1.5, 38.5}, 1e-6, "fork");
}

TEST(MedialAxisGraph, RingGivesOneClosedLoop) {
  // Midway between the radii 10 and 5 lies 7.5. With 72 sides the middle of an outer side is at 10
  // cos 2.5° = 9.990 instead of 10, and the tolerance of 0.05 leaves room for that flattening.
  PolygonF64 ring{regular(0, 0, 10, 72, false), {regular(0, 0, 5, 72, true)}};
  const auto axis = polylines(ring, true);
  ASSERT_EQ(axis.size(), 1u);
  ASSERT_GE(axis[0].size(), 4u);
  EXPECT_EQ(axis[0].front(), axis[0].back());
  for (const PointF64& p : axis[0]) EXPECT_NEAR(std::hypot(p.x, p.y), 7.5, 0.05);
}

TEST(MedialAxisGraph, BranchPruningThreshold) {
  // A junction at the origin with two long arms and one short side branch;
  // every radius 0, so the branch's excess is its length alone.
  for (const auto& [length, survives] : {std::pair{0.05, false}, std::pair{0.0501, true}, std::pair{0.02, false}}) {
    SCOPED_TRACE(length);
    Axis axis;
    axis.points = {{0, 0}, {10, 0}, {0, 10}, {-length, 0}};
    axis.radii = {0, 0, 0, 0};
    axis.edges = {{0, 1}, {0, 2}, {0, 3}};
    const auto alive = prune_branches(axis);
    // The two long arms end in leaves as well, but an excess of 10 is far above the limit. The
    // flags are in the order of axis.edges, so index 2 is the short branch.
    EXPECT_TRUE(alive[0] && alive[1]);
    EXPECT_EQ(static_cast<bool>(alive[2]), survives);
  }
  // With radii: the leaf's radius counts for the branch, the junction's against it.
  Axis axis;
  axis.points = {{0, 0}, {10, 0}, {0, 10}, {-1, 0}};
  axis.radii = {2.0, 2.0, 2.0, 1.0};
  axis.edges = {{0, 1}, {0, 2}, {0, 3}};
  EXPECT_FALSE(prune_branches(axis)[2]) << "1 + 1 - 2 = 0 is no excess";
  // The length stays 1, so only the leaf's radius changes the outcome: 1 + 1.1 - 2 = 0.1, which is
  // above the limit of 0.05.
  axis.radii[3] = 1.1;
  EXPECT_TRUE(prune_branches(axis)[2]) << "an excess of 0.1";
}

// A diagram made by hand over the sites of a square, side 1: the bottom edge
// is segment 0, the top edge segment 2.
struct HandDiagram {
  // The order of declaration matters: members are initialised in that order, and sites is built
  // from square.
  PolygonF64 square = rectangle(0, 0, 1, 1);
  Sites sites = *Sites::make(square);
  Diagram diagram;

  // Site coordinates of a polygon point.
  PointF64 site(double x, double y) const { return {(x - sites.centre.x) * sites.scale, (y - sites.centre.y) * sites.scale}; }
  std::size_t vertex(PointF64 p) {
    diagram.vertices.push_back(p);
    return diagram.vertices.size() - 1;
  }
  // A primary linear edge pair from v to w between the cells of two segments.
  void edge(std::size_t v, std::size_t w, std::size_t cell_a = 0, std::size_t cell_b = 1) {
    // The two halves of an edge name each other by index, so the second must directly follow the
    // first. Each half carries its cell and the vertex where it starts.
    const std::size_t e = diagram.edges.size();
    diagram.edges.push_back({cell_a, v, e + 1, true, true});
    diagram.edges.push_back({cell_b, w, e, true, true});
  }
  HandDiagram() {
    // The cells given to edge are indices into this list, not segment numbers: cell 0 belongs to
    // segment 0 and cell 1 to segment 2.
    diagram.cells = {{0, SourceCategory::Segment}, {2, SourceCategory::Segment}};
  }
};

TEST(MedialAxisGraph, CloseNodesMergeIntoTheSmallerRadius) {
  // The two gaps enclose a merging distance of 0.0001 in polygon units.
  for (const auto& [gap, merged] : {std::pair{0.00009, true}, std::pair{0.00011, false}}) {
    SCOPED_TRACE(gap);
    HandDiagram h;
    const std::size_t v0 = h.vertex(h.site(0.5, 0.5));
    const std::size_t v1 = h.vertex(h.site(0.5, 0.5 - gap));  // nearer the bottom: smaller radius
    const std::size_t v2 = h.vertex(h.site(0.8, 0.5));
    h.edge(v0, v1);
    h.edge(v0, v2);
    const auto axis = Axis::from_diagram(h.diagram, h.sites, h.square);
    ASSERT_TRUE(axis);
    ASSERT_EQ(axis->points.size(), 3u);
    EXPECT_LT(axis->radii[1], axis->radii[0]);
    using Edges = std::vector<std::pair<std::size_t, std::size_t>>;
    // When v0 merges into v1, the edge between them vanishes and the edge from v0 to v2 starts at
    // v1 instead, leaving only {1, 2}. The points keep their places, so there are still three,
    // with one of them unused by any edge.
    EXPECT_EQ(axis->edges, merged ? (Edges{{1, 2}}) : (Edges{{0, 1}, {0, 2}}));
  }
}

TEST(MedialAxisGraph, EdgesHuggingTheBoundaryAreAbsent) {
  HandDiagram h;
  // The centre is at y = 0.5, so the polygon's y = 0 becomes -0.5 times the scale.
  const double bottom = -h.sites.scale * 0.5;  // site y of the bottom edge
  const std::size_t a = h.vertex({0, bottom + 1.0});
  // With side 1 the scale is 2^28, so 1e6 site units are about 0.0037 in polygon units, well
  // beyond the merging distance of 0.0001.
  const std::size_t b = h.vertex({1e6, bottom + 1.5});  // far enough apart not to merge
  const std::size_t c = h.vertex({2e6, bottom + 3.0});
  h.edge(a, b);  // both ends within 2 site units
  h.edge(b, c);  // one end 3 site units away
  const auto axis = Axis::from_diagram(h.diagram, h.sites, h.square);
  ASSERT_TRUE(axis);
  ASSERT_EQ(axis->edges.size(), 1u);
  // The edge left over is the one from b to c. Its start is 1.5 units from the bottom and gets
  // radius 0, while its end keeps its 3 units, turned back into polygon units by the scale.
  const auto [n0, n1] = axis->edges[0];
  EXPECT_EQ(axis->radii[n0], 0.0) << "within 2 site units counts as on the boundary";
  EXPECT_DOUBLE_EQ(axis->radii[n1], 3.0 / h.sites.scale);
}

TEST(MedialAxisGraph, UnreadableDiagramsGiveNoAxis) {
  HandDiagram h;
  const std::size_t a = h.vertex(h.site(0.5, 0.4));
  const std::size_t b = h.vertex(h.site(0.5, 0.6));
  h.edge(a, b);
  // Each copy spoils one thing in a diagram that is otherwise usable: a missing twin, a cell index
  // beyond the two cells, or a cell without a known source. One such entry has to make the whole
  // result empty.
  Diagram no_twin = h.diagram;
  no_twin.edges[0].twin = kNoIndex;
  EXPECT_FALSE(Axis::from_diagram(no_twin, h.sites, h.square));
  Diagram no_cell = h.diagram;
  no_cell.edges[1].cell = 7;
  EXPECT_FALSE(Axis::from_diagram(no_cell, h.sites, h.square));
  Diagram unknown = h.diagram;
  unknown.cells[0].category = SourceCategory::Unknown;
  EXPECT_FALSE(Axis::from_diagram(unknown, h.sites, h.square));

  // The builder is passed in, so a failure can be staged. It must lead to an empty list; the call
  // after it uses the same square and sites with the default builder, which shows that the input
  // is not the cause.
  const DiagramBuilder failing = [](const std::vector<SiteSegment>&) { return std::optional<Diagram>(); };
  EXPECT_TRUE(axis_polylines(h.square, h.sites, true, failing).empty());
  EXPECT_FALSE(axis_polylines(h.square, h.sites, true).empty());
}

TEST(MedialAxisGraph, ParabolaAroundAReflexCornerIsSampledWithinTolerance) {
  // An L whose reflex corner (10, 10) faces the left edge: the edge between
  // the corner's cell and the left edge's cell is a parabola.
  const PolygonF64 l{{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}}, {}};
  const Sites sites = *Sites::make(l);
  std::size_t corner = 0, left = 0;
  // Segments are found by their starting point in exact integers, so a polygon point has to be
  // centred, scaled and rounded first. The left edge runs down from (0, 20), hence its start
  // there.
  const auto sp = [&](double x, double y) {
    return SitePoint{static_cast<std::int32_t>(std::round((x - sites.centre.x) * sites.scale)),
                     static_cast<std::int32_t>(std::round((y - sites.centre.y) * sites.scale))};
  };
  for (std::size_t i = 0; i < sites.segments.size(); ++i) {
    const SiteSegment& s = sites.segments[i];
    if (SitePoint{s.x1, s.y1} == sp(10, 10)) corner = i;
    if (SitePoint{s.x1, s.y1} == sp(0, 20)) left = i;
  }
  const PointF64 focus = {static_cast<double>(sp(10, 10).x), static_cast<double>(sp(10, 10).y)};
  const double line_x = sp(0, 0).x;
  // The distance from the focus to the line is 10 polygon units. At t = 0 the curve passes midway
  // between them, at line_x + p / 2.
  const double p = focus.x - line_x;
  // The parabola x = line_x + (p² + (y − fy)²) / (2p), the points equally far
  // from the corner and the left edge.
  auto on_parabola = [&](double t) { return PointF64{line_x + (p * p + t * t) / (2 * p), focus.y + t}; };

  // A chord over dt strays by dt² / (8p). With p = 10 and a tolerance of 0.005, dt may be at most
  // about 0.632, so the first curve, 10 long in t, needs at least 16 pieces. The second would need
  // over 60000, and there the cap of 512 takes over.
  for (const auto& [t_end, capped] : {std::pair{p, false}, std::pair{4000 * p, true}}) {
    SCOPED_TRACE(t_end);
    Diagram d;
    d.cells = {{corner, SourceCategory::StartPoint}, {left, SourceCategory::Segment}};
    d.vertices = {on_parabola(0), on_parabola(t_end)};
    // The last flag is false, which marks both halves as curved. The first half belongs to the
    // corner's point cell and the second to the left edge's cell.
    d.edges = {{0, 0, 1, true, false}, {1, 1, 0, true, false}};
    const auto axis = Axis::from_diagram(d, sites, l);
    ASSERT_TRUE(axis);
    const std::size_t pieces = axis->edges.size();
    if (capped) {
      EXPECT_EQ(pieces, 512u);
      continue;
    }
    EXPECT_GT(pieces, 1u);
    EXPECT_LT(pieces, 512u);
    for (const auto& [a, b] : axis->edges) {
      // Site-unit parameters of the chord's ends along the parabola.
      const double ta = (axis->points[a].y - sites.centre.y) * sites.scale - focus.y;
      const double tb = (axis->points[b].y - sites.centre.y) * sites.scale - focus.y;
      // The chord's greatest distance from the curve, measured along x, is the squared step in t
      // over 8p. Dividing by the scale brings it to polygon units, in which the tolerance is
      // given.
      const double sagitta = (tb - ta) * (tb - ta) / (8 * p) / sites.scale;
      EXPECT_LE(sagitta, 0.005 + 1e-12);
      const PointF64 q = axis->points[b];
      // The left edge lies at x = 0, so q.x is the distance to it, and it must equal the distance
      // to the corner.
      EXPECT_NEAR(std::hypot(q.x - 10, q.y - 10), q.x, 1e-6) << "on the parabola";
    }
  }
}

// --- chains ---------------------------------------------------------------------------

TEST(MedialAxisChains, MeetingEndsJoinRepeatedly) {
  // The third line fills the gap between the first two, each time 0.05 away. A joined line has a
  // new end that must be tried again, whatever the order in the list. At each joint only one of
  // the two close points stays, so (1.05, 0) and (2.05, 0) are gone.
  std::vector<Polyline> lines{{{0, 0}, {1, 0}}, {{2.05, 0}, {3, 0}}, {{1.05, 0}, {2, 0}}, {{3.2, 0}, {4, 0}}};
  cleanup::join_meeting_ends(lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (Polyline{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(lines[1], (Polyline{{3.2, 0}, {4, 0}})) << "0.2 apart stays apart";

  // Here two last points meet, at a distance of 0.03, so the second line has to be turned round
  // before it is appended.
  std::vector<Polyline> reversed{{{0, 0}, {1, 0}}, {{2, 0}, {1.03, 0}}};
  cleanup::join_meeting_ends(reversed);
  EXPECT_EQ(reversed, (std::vector<Polyline>{{{0, 0}, {1, 0}, {2, 0}}}));
}

TEST(MedialAxisChains, FragmentsBesideLongPiecesAreDropped) {
  std::vector<Polyline> lines{{{0, 0}, {0.1, 0}}, {{5, 5}, {15, 5}}};
  cleanup::drop_fragments(lines);
  EXPECT_EQ(lines, (std::vector<Polyline>{{{5, 5}, {15, 5}}}));
  std::vector<Polyline> single{{{0, 0}, {0.001, 0}}};
  cleanup::drop_fragments(single);
  EXPECT_EQ(single.size(), 1u) << "a single polyline is never dropped";
}

TEST(MedialAxisChains, ShortPiecesSplitAndFold) {
  // A 2 mm piece whose middle point is where a spur ends.
  std::vector<Polyline> lines{{{0, 0}, {1, 0}, {2, 0}}, {{1, 0.02}, {1, 1}}};
  cleanup::split_at_other_ends(lines);
  // The spur ends 0.02 from the middle point, and that is close enough to cut there. The first
  // half keeps its place, the spur stays at index 1 and the second half goes to the end of the
  // list.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (Polyline{{0, 0}, {1, 0}}));
  EXPECT_EQ(lines[2], (Polyline{{1, 0}, {2, 0}}));

  std::vector<Polyline> spur{{{0, 0}, {10, 0}}, {{4, 2}, {4, 0.03}}};
  cleanup::fold_short_pieces(spur);
  ASSERT_EQ(spur.size(), 1u);
  // The spur is listed from its tip, so it is walked backwards first: from (4, 0) over (4, 0.03)
  // to the tip at (4, 2), and back the same way. The long line then goes on, and one polyline
  // covers both.
  EXPECT_EQ(spur[0], (Polyline{{0, 0}, {4, 0}, {4, 0.03}, {4, 2}, {4, 0.03}, {4, 0}, {10, 0}}));
}

TEST(MedialAxisChains, SimplifyKeepsEveryPeak) {
  Axis axis;
  const Polyline wavy{{0, 0}, {1, 0.004}, {2, 0}, {3, 0.004}, {4, 0}};
  // Both bumps are 0.004 high, but only the first is registered as a peak, so the difference in
  // the result comes from the peak set alone.
  axis.peaks.insert(peak_key({1, 0.004}));
  Polyline p = wavy;
  simplify_polyline(p, axis);
  EXPECT_EQ(p, (Polyline{{0, 0}, {1, 0.004}, {4, 0}})) << "the peak stays, the equal bump that is none goes";
  EXPECT_EQ(rdp(wavy, 0.0), wavy);
  // Both inner points lie 1 away from the line between the ends, more than the tolerance of 0.5,
  // so none may go.
  EXPECT_EQ(rdp({{0, 0}, {1, 1}, {2, -1}, {3, 0}}, 0.5), (Polyline{{0, 0}, {1, 1}, {2, -1}, {3, 0}}));
}

TEST(MedialAxisChains, WalkTakesTheLeastTurnAndTheEarlierEntryOnATie) {
  // The walk arrives at (1, 0) heading along +x. Going on to point 3 turns it by about 11 degrees,
  // while points 2 and 4 turn it by 45 degrees to either side, which makes them the tie.
  const std::vector<PointF64> points{{0, 0}, {1, 0}, {2, 1}, {2, -0.2}, {2, -1}};
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> from_1;
    std::size_t want;
  };
  for (const Case& c : {Case{"least turn", {{0, 0}, {2, 1}, {3, 2}}, 3}, Case{"tie", {{0, 0}, {2, 1}, {4, 3}}, 2},
                        Case{"tie, other order", {{0, 0}, {4, 3}, {2, 1}}, 4}}) {
    // An entry pairs a neighbour with the index of the edge that leads there. Edge 0 is marked as
    // used because the line has already come along it, so the walk cannot turn back to point 0.
    Adjacency adjacency{{1, c.from_1}};
    EdgeSet used{0};
    const EdgeSet allowed{0, 1, 2, 3};
    Polyline line{points[0], points[1]};
    walk_axis_chain(line, 1, adjacency, points, used, allowed, false);
    ASSERT_EQ(line.size(), 3u) << c.name;
    EXPECT_EQ(line[2], points[c.want]) << c.name;
    Polyline stopping{points[0], points[1]};
    // A fresh set keeps the first walk from influencing this one. Point 1 has three edges, and
    // with the last argument true the walk must add nothing beyond it.
    EdgeSet fresh{0};
    walk_axis_chain(stopping, 1, adjacency, points, fresh, allowed, true);
    EXPECT_EQ(stopping.size(), 2u) << c.name << ": stops at the junction";
  }
}

// --- over many shapes -------------------------------------------------------------------

// Letters of the embedded Open Sans as the laser fill sees them: real curves,
// counters, serif-less joins and thin strokes.
std::vector<PolygonF64> font_letters(std::string text) {
  core::drawing::Text t;
  t.text = std::move(text);
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 10;
  t.line_height = 1.2f;
  return core::gcode::profile::text_profile::laser_text_fill_polygons(core::drawing::Shape("text", 0, t), "mm",
                                                                      false, 0);
}

TEST(MedialAxis, GlyphsAndStarsInMillimetresAndInches) {
  std::vector<PolygonF64> shapes;
  for (char c : testing::kGlyphAlphabet) {
    for (PolygonF64& p : testing::glyph_outline(c, 0, 0, 10.0)) shapes.push_back(std::move(p));
  }
  const std::vector<PolygonF64> letters = font_letters("AB8&gQ%@ei");
  // There are ten characters, so each must give at least one polygon on average; the i alone has a
  // separate dot.
  ASSERT_GE(letters.size(), 10u);
  for (const PolygonF64& p : letters) shapes.push_back(p);
  std::mt19937 rng(8112);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 12; ++i) {
    const int tips = 3 + i;
    RingF64 star;
    for (int k = 0; k < 2 * tips; ++k) {
      const double a = M_PI * k / tips;
      // Even steps are tips with a radius from 6 to 10, odd ones are notches with a radius from 2
      // to 4. The tips range from 3 to 14 over the loop.
      const double r = k % 2 ? 2 + 2 * unit(rng) : 6 + 4 * unit(rng);
      star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    star.push_back(star.front());
    PolygonF64 p{star, {}};
    // The hole reaches at most 1 + 0.36 = 1.36 from the origin. Stars that get one have at least 4
    // tips, and their outline comes no nearer than the smallest notch radius of 2, so the hole
    // always fits inside.
    if (i % 2) p.holes.push_back(regular(0.3, -0.2, 1.0, 7 + i, true));
    shapes.push_back(std::move(p));
  }
  for (const char* unit_text : {"mm", "in"}) {
    // The scope has to last for the whole pass, since the geometry calls in the loop rely on the
    // multiplier set for this unit.
    core::geometry::ClipperMultiplierScope scope(core::geometry::clipper_multiplier_for_unit_text(unit_text));
    const double size = std::string_view(unit_text) == "in" ? 1.0 / 25.4 : 1.0;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      // The shape is copied because the list is used for both units. For inches the copy is
      // divided by 25.4, so the physical size stays the same and only the numbers get smaller.
      PolygonF64 p = shapes[i];
      auto scale = [&](RingF64& r) {
        for (PointF64& q : r) q = {q.x * size, q.y * size};
      };
      scale(p.exterior);
      for (RingF64& h : p.holes) scale(h);
      for (bool into_corners : {true, false}) {
        const std::string what = std::string(unit_text) + " shape " + std::to_string(i) + (into_corners ? " into corners" : "");
        const auto axis = polylines(p, into_corners);
        EXPECT_FALSE(axis.empty()) << what;
        expect_inside(p, axis, what);
        for (const Polyline& l : axis) EXPECT_GE(l.size(), 2u) << what;
      }
    }
  }
}

}  // namespace medial_axis_tests
}  // namespace core::gcode::vcarve::medial_axis

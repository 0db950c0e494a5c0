/*
 * Checks the cut search on small drawings whose crossings can be worked out by hand, and then the
 * span and preview functions that work with such cuts. Short helpers build the shapes, turn them
 * into indexed paths, search them and map the positions back to points, so expectations can be
 * plain coordinates. The span tests pass positions in directly, and the last tests go from shapes
 * and a click to the previewed piece.
 */
#include "core/shape_geometry/trim/trim_cuts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/shape_geometry/trim/trim_span.hpp"

namespace core::geometry::trim {
namespace trim_cuts_tests {

using namespace core::drawing;

Shape shape_of(ShapeGeometry g) { return Shape("s", 0, std::move(g)); }

Shape line(std::vector<Point> points) {
  Polyline p;
  p.points = std::move(points);
  return shape_of(p);
}

Shape square(float w, float h) {
  Square s;
  s.width = w;
  s.height = h;
  return shape_of(s);
}

// The cut positions on path `index` of the shapes, as points.
std::vector<PointF32> cut_points(const std::vector<Shape>& shapes, std::size_t index) {
  // `index` counts paths, which matches the shapes only while each shape gives exactly one path,
  // as in the drawings used here.
  const std::vector<IndexedPath> all = collect_paths(shapes);
  std::vector<PointF32> out;
  for (float s : intersections_on_path(all[index], all, index)) out.push_back(point_at_s(all[index].path, s));
  std::sort(out.begin(), out.end(), [](PointF32 a, PointF32 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  return out;
}

void expect_near_points(const std::vector<PointF32>& got, const std::vector<PointF32>& want, const char* name) {
  // A failed assertion leaves just this helper, which keeps the loop from reading past the shorter
  // list; the calling test goes on with its next case.
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << name << " " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << name << " " << i;
  }
}

TEST(CollectPaths, CountsEveryShapeAndCarriesItsArcs) {
  // The negative radius must come out as 2, and the 90° rotation moves the start to π/2 without
  // changing the sweep.
  Arc arc{0, 0, -2, 0, std::numbers::pi_v<float> / 2, true, 90};
  const std::vector<Shape> shapes{shape_of(RasterImage{0, 0, 5, 5}), shape_of(Circle{1, 2, -3}), shape_of(arc)};
  const std::vector<IndexedPath> all = collect_paths(shapes);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].shape_index, 1u);
  EXPECT_EQ(all[0].arcs, (std::vector<TrimArc>{{{1, 2}, 3, 0, 6.2831855f, true}}));
  EXPECT_EQ(all[1].shape_index, 2u);
  ASSERT_EQ(all[1].arcs.size(), 1u);
  EXPECT_FLOAT_EQ(all[1].arcs[0].radius, 2);
  EXPECT_FLOAT_EQ(all[1].arcs[0].start_angle, std::numbers::pi_v<float> / 2);
  EXPECT_NEAR(all[1].arcs[0].sweep, std::numbers::pi_v<float> / 2, 1e-6);

  // Counter-clockwise in the stored sense runs towards decreasing angles.
  arc.clockwise = false;
  arc.rotation = 0;
  // π/2 is not negative, so a full turn comes off: π/2 − 2π = −3π/2.
  EXPECT_NEAR(shape_trim_arcs(shape_of(arc))[0].sweep, -1.5f * std::numbers::pi_v<float>, 1e-5);
}

TEST(IntersectionsOnPath, CrossingsTouchesAndOverlaps) {
  struct Case {
    const char* name;
    std::vector<Shape> shapes;  // the rectangle 10 × 10 about the origin is shape 0
    std::vector<PointF32> cuts;
  };
  // A line lying along the top side yields nothing while it stays within that side. Once it runs
  // on past the corner, it meets the right side there and cuts at (5, 5).
  const Case cases[] = {
      {"line crossing", {square(10, 10), line({{-10, 0}, {10, 0}})}, {{-5, 0}, {5, 0}}},
      {"T-junction", {square(10, 10), line({{0, 0}, {0, 5}})}, {{0, 5}}},
      {"collinear overlap", {square(10, 10), line({{-2, 5}, {3, 5}})}, {}},
      {"overlap out past a corner", {square(10, 10), line({{2, 5}, {8, 5}})}, {{5, 5}}},
      {"touch from outside", {square(10, 10), line({{0, 8}, {0, 5}, {2, 8}})}, {{0, 5}}},
      {"nothing near", {square(10, 10), line({{20, 0}, {30, 0}})}, {}},
  };
  for (const Case& c : cases) expect_near_points(cut_points(c.shapes, 0), c.cuts, c.name);
}

TEST(IntersectionsOnPath, SelfCrossingIsCutAndNeighboursAreNot) {
  // The first line passes (5, 0) after 5 and again after 10 + 5 + 5 + 5 = 25. The second starts
  // one unit further left, which gives 6 and 26, and its extra segment means the crossing one is
  // no longer the last.
  const std::vector<Shape> shapes{line({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -5}}),
                                  line({{-1, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -5}, {4, -5}})};
  const std::vector<IndexedPath> all = collect_paths(shapes);
  // The last segment crosses the first: an open path's ends are no neighbours.
  EXPECT_EQ(intersections_on_path(all[0], std::span(all).first(1), 0), (std::vector<float>{5, 25}));
  EXPECT_EQ(intersections_on_path(all[1], std::span(all).last(1), 0), (std::vector<float>{6, 26}));
  // Not searched as itself: nothing else is there.
  EXPECT_TRUE(intersections_on_path(all[0], {}, kNoPath).empty());
}

TEST(IntersectionsOnPath, ChordAndTrueCircleCrossingsMerge) {
  const std::vector<Shape> shapes{shape_of(Circle{0, 0, 5}), line({{-10, 1}, {10, 1}})};
  // The chords and the true circle each give a position near both crossings; they lie within the
  // merge distance, so two remain instead of four.
  EXPECT_EQ(cut_points(shapes, 0).size(), 2u);
  const std::vector<PointF32> on_line = cut_points(shapes, 1);
  ASSERT_EQ(on_line.size(), 2u);
  EXPECT_NEAR(std::fabs(on_line[0].x), std::sqrt(24.0f), 0.02f);  // the chord's crossing, found first
}

TEST(IntersectionsOnPath, TooShortAPathHasNoCuts) {
  const std::vector<Shape> shapes{line({{0, 0}, {1e-10f, 0}}), line({{0, -1}, {0, 1}})};
  const std::vector<IndexedPath> all = collect_paths(shapes);
  // A length of 1e-10 is below the 1e-9 limit, so the search ends before the line through it is
  // looked at.
  EXPECT_TRUE(intersections_on_path(all[0], all, 0).empty());
}

TEST(LineCircleSegmentHits, SecantTangentAndMiss) {
  const TrimArc circle{{0, 0}, 5, 0, 6.2831855f, true};
  // For the tangent the discriminant is 160000 − 160000 = 0, which gives the single parameter 0.5.
  EXPECT_EQ(line_circle_segment_hits(circle, {-10, 5}, {10, 5}), (std::vector<PointF32>{{0, 5}}));
  EXPECT_EQ(line_circle_segment_hits(circle, {-10, 0}, {10, 0}), (std::vector<PointF32>{{5, 0}, {-5, 0}}));
  EXPECT_TRUE(line_circle_segment_hits(circle, {-10, 6}, {10, 6}).empty());
  EXPECT_TRUE(line_circle_segment_hits(circle, {0, 0}, {1, 0}).empty());  // ends inside
  EXPECT_TRUE(line_circle_segment_hits(circle, {1, 1}, {1, 1}).empty());
}

TEST(PointOnTrimArc, SweepWithItsSlack) {
  const float quarter = std::numbers::pi_v<float> / 2;
  // Both arcs cover the same quarter from 0 to π/2 in opposite directions, so they end at π/2 and
  // at 0 respectively.
  const TrimArc ccw{{0, 0}, 5, 0, quarter, false};
  const TrimArc cw{{0, 0}, 5, quarter, -quarter, false};
  auto at = [](float angle) { return PointF32{5 * std::cos(angle), 5 * std::sin(angle)}; };
  for (const TrimArc& arc : {ccw, cw}) {
    EXPECT_TRUE(point_on_trim_arc(arc, at(0.5f)));
    // Slack only beyond the sweep's end.
    const float beyond = arc.sweep > 0 ? quarter : 0.0f;
    const float out = arc.sweep > 0 ? 1.0f : -1.0f;
    EXPECT_TRUE(point_on_trim_arc(arc, at(beyond + out * 5e-5f)));
    EXPECT_FALSE(point_on_trim_arc(arc, at(beyond + out * 1e-3f)));
    EXPECT_FALSE(point_on_trim_arc(arc, at(std::numbers::pi_v<float>)));
    EXPECT_FALSE(point_on_trim_arc(arc, {5.1f, 0.5f}));  // off the circle
  }
  // A line crossing the quarter arc's circle outside its sweep is no hit.
  EXPECT_TRUE(line_circle_segment_hits(ccw, {-10, 0}, {0, 0}).empty());
}

TEST(IncidentSegments, OpenAndClosed) {
  const TrimPath open{{{0, 0}, {1, 0}, {2, 0}}, false};
  EXPECT_EQ(incident_segments(open, 0).size(), 1u);
  EXPECT_EQ(incident_segments(open, 1).size(), 2u);
  EXPECT_TRUE(incident_segments(open, 3).empty());
  const TrimPath closed{{{0, 0}, {1, 0}, {1, 1}}, true};
  // Vertex 0 of a closed path joins the last point to the second one, so the incoming segment
  // starts at (1, 1).
  const auto at0 = incident_segments(closed, 0);
  ASSERT_EQ(at0.size(), 2u);
  EXPECT_EQ(at0[0].first, (PointF32{1, 1}));
  EXPECT_EQ(at0[1].second, (PointF32{1, 0}));
}

// ---- spans ----------------------------------------------------------------------------------

TEST(UsableSplits, ClosedPathsSnapToTheStartAndMerge) {
  const TrimPath ring{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true};
  // The ring is 40 long. Both 39.97 and 0.02 lie near its start and become 0, and 20.001 folds
  // into 20. An open path has no such joint, so 0.02 and 39.97 stay.
  const std::vector<float> raw{39.97f, 20, 0.02f, 20.001f, 5};
  EXPECT_EQ(usable_splits(ring, raw), (std::vector<float>{0, 5, 20}));
  const TrimPath open{{{0, 0}, {40, 0}}, false};
  EXPECT_EQ(usable_splits(open, raw), (std::vector<float>{0.02f, 5, 20, 39.97f}));
}

TEST(SpanContaining, ClosedAndOpenPaths) {
  const TrimPath ring{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true};
  const std::vector<float> two{5, 25};
  EXPECT_EQ(span_containing(ring, two, 10), (TrimSpan{5, 25, false, false}));
  // From 30 the span runs from 25 through the start to 5, hence the wrap flag. A single cut cannot
  // split a ring, so the next case gets the whole path.
  EXPECT_EQ(span_containing(ring, two, 30), (TrimSpan{25, 5, true, false}));
  EXPECT_EQ(span_containing(ring, std::vector<float>{5}, 10), (TrimSpan{0, 40, false, true}));
  // Position 25 is (5, 10) on the top side; the points run on over two corners to (5, 0) at
  // position 5.
  EXPECT_EQ(extract_span_points(ring, span_containing(ring, two, 1)),
            (std::vector<PointF32>{{5, 10}, {0, 10}, {0, 0}, {5, 0}}));

  const TrimPath open{{{0, 0}, {30, 0}}, false};
  const std::vector<float> middle{12};
  EXPECT_EQ(span_containing(open, middle, 3), (TrimSpan{0, 12, false, false}));
  EXPECT_EQ(span_containing(open, middle, 20), (TrimSpan{12, 30, false, false}));
  EXPECT_TRUE(span_containing(open, std::vector<float>{0.00005f}, 20).whole);
  EXPECT_TRUE(span_containing(open, {}, 20).whole);
}

TEST(PreviewTrim, WholeRectangleAndTies) {
  const std::vector<Shape> alone{square(10, 10)};
  const auto whole = preview_trim_for_unit(alone, core_types::units::Unit::Millimeter, 5, 0, 0.5f);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->whole);
  ASSERT_EQ(whole->points.size(), 5u);
  EXPECT_EQ(whole->points.front(), whole->points.back());

  // Equally near two coincident lines: the first shape wins; exactly at the
  // tolerance still picks.
  const std::vector<Shape> twins{square(2, 2), line({{0, 3}, {10, 3}}), line({{0, 3}, {10, 3}})};
  // The click is 0.5 from the lines at y = 3, exactly the tolerance; at 3.6 it is too far.
  const auto tie = preview_trim_for_unit(twins, core_types::units::Unit::Millimeter, 5, 3.5f, 0.5f);
  ASSERT_TRUE(tie);
  EXPECT_EQ(tie->shape_index, 1u);
  EXPECT_FALSE(preview_trim_for_unit(twins, core_types::units::Unit::Millimeter, 5, 3.6f, 0.5f));
}

TEST(PreviewTrim, OpenLineCutOnceShowsTheClickedSide) {
  const std::vector<Shape> shapes{line({{0, 0}, {30, 0}}), line({{10, -5}, {10, 5}})};
  // The cut is at x = 10, so a click at x = 3 selects 0 to 10 and one at 20 selects 10 to 30;
  // passing inches for the second click does not change this here.
  const auto left = preview_trim_for_unit(shapes, core_types::units::Unit::Millimeter, 3, 0.1f, 0.5f);
  ASSERT_TRUE(left);
  EXPECT_FALSE(left->whole);
  EXPECT_EQ(left->points, (std::vector<PointF32>{{0, 0}, {10, 0}}));
  const auto right = preview_trim_for_unit(shapes, core_types::units::Unit::Inch, 20, 0.1f, 0.5f);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->points, (std::vector<PointF32>{{10, 0}, {30, 0}}));
}

}  // namespace trim_cuts_tests
}  // namespace core::geometry::trim

/*
 * Checks flattening, the unit scope and the arc-length measures with GoogleTest, on paths small
 * enough to work out by hand. Many expected values are whole numbers that a float holds exactly,
 * which is why they are compared with plain equality. The text test has no such numbers, so it
 * counts points again from the same layout and flattening calls and compares the two counts. Cases
 * that depend on the unit run inside with_trim_unit, and some then check that the thread is back
 * at its former scale.
 */
#include "core/shape_geometry/trim/trim_path.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "core/geometry/path_flatten.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"

namespace core::geometry::trim {
namespace trim_path_tests {

using namespace core::drawing;
using core_types::units::Unit;

Shape shape_of(ShapeGeometry g) { return Shape("s", 0, std::move(g)); }

// Font, size and line height are fixed, so point counts of two runs differ only through the
// flattening tolerance.
Shape text_shape(std::string text) {
  Text t;
  t.text = std::move(text);
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 10;
  t.line_height = 1.2f;
  return shape_of(t);
}

TrimPath open_path(std::vector<PointF32> p) { return {std::move(p), false}; }
TrimPath closed_path(std::vector<PointF32> p) { return {std::move(p), true}; }

// ---- flatten_shape ------------------------------------------------------------------------

TEST(FlattenShape, KindsWithoutPathsGiveNothing) {
  Text unlaid;  // an empty text lays out no glyph
  Polyline single;
  single.points = {{1, 1}};
  // The shapes leave flatten_shape by different branches: the image has its own early return, the
  // empty text goes through layout, and the other two reach flatten_outline, where fewer than two
  // points are refused.
  for (const Shape& s : {shape_of(RasterImage{0, 0, 10, 10}), shape_of(Model3d{}), shape_of(unlaid), shape_of(single)}) {
    // The variant index is printed so that a failure tells which kind of shape gave a path.
    EXPECT_TRUE(flatten_shape(s).empty()) << s.geometry.index();
  }
}

TEST(FlattenShape, RegionRingsDropTheirRepeatedClosingPoint) {
  Region region;
  RegionComponent c;
  // Four points with the first repeated: three remain, the fewest a closed path may have.
  c.exterior = {{0, 0}, {10, 0}, {0, 10}, {0, 0}};
  c.holes = {{{1, 1}, {2, 1}, {1, 1}},                 // collapses: dropped
             {{1, 1}, {2, 1}},                         // too short: dropped
             {{2, 2}, {3, 2}, {3, 3}, {2, 3}}};        // no closing point: kept whole
  region.components = {c};
  const std::vector<TrimPath> paths = flatten_shape(shape_of(region));
  // An ASSERT, because the lines after it index the vector and must not run when the count is
  // wrong.
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], closed_path({{0, 0}, {10, 0}, {0, 10}}));
  EXPECT_EQ(paths[1], closed_path({{2, 2}, {3, 2}, {3, 3}, {2, 3}}));
}

TEST(FlattenShape, OutlinesKeepTheirClosure) {
  Polyline two;
  // Two points are the fewest an open path may have, so this sits right on the limit in
  // flatten_outline.
  two.points = {{0, 0}, {5, 0}};
  const std::vector<TrimPath> line = flatten_shape(shape_of(two));
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0], open_path({{0, 0}, {5, 0}}));

  Square sq;
  sq.width = 4;
  sq.height = 2;
  const std::vector<TrimPath> rect = flatten_shape(shape_of(sq));
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_TRUE(rect[0].closed);
  // Exactly four points also shows that the first corner is not repeated at the end.
  EXPECT_EQ(rect[0].points.size(), 4u);

  // A rounded corner is baked into the outline.
  sq.corner_radius = {1, 0, 0, 0};
  const std::vector<TrimPath> rounded = flatten_shape(shape_of(sq));
  ASSERT_EQ(rounded.size(), 1u);
  // More than six means that at least four points stand in for the rounded corner beside the three
  // sharp ones.
  EXPECT_GT(rounded[0].points.size(), 6u);
}

std::size_t point_count(const std::vector<TrimPath>& paths) {
  std::size_t n = 0;
  for (const TrimPath& p : paths) n += p.points.size();
  return n;
}

// Recounts the points that flatten_text should keep, at a tolerance given outright instead of read
// from the thread. The shape must be a text that yields layout parameters, because the optional is
// dereferenced unchecked.
std::size_t glyph_point_count(const Shape& shape, float tolerance) {
  using namespace core::fonts::text_layout;
  core::fonts::FontManager fonts;
  const auto layout = layout_text_world_glyphs(fonts, *TextLayoutParams::from_text_geometry(shape.geometry));
  std::size_t n = 0;
  for (const auto& glyph : layout.glyphs) {
    for (const auto& contour : glyph.paths) {
      // The rings from polygon_to_rings repeat their first point at the end, and flattening drops
      // it, hence one less per ring.
      for (const auto& ring : polygon_to_rings(path_to_polygon(contour, tolerance))) n += ring.size() - 1;
    }
  }
  return n;
}

TEST(FlattenShape, TextRingsUseTheTrimToleranceOfTheUnit) {
  const Shape o = text_shape("O");
  const std::vector<TrimPath> plain = flatten_shape(o);
  ASSERT_EQ(plain.size(), 2u);  // the outer ring and the counter
  EXPECT_TRUE(plain[0].closed && plain[1].closed);
  // Differing ends show that the repeated closing point has gone.
  EXPECT_NE(plain[0].points.front(), plain[0].points.back());
  EXPECT_EQ(point_count(plain), glyph_point_count(o, 0.02f));

  // An inch trim call flattens 0.02 mm, in inches.
  const std::vector<TrimPath> inch = with_trim_unit(Unit::Inch, [&] { return flatten_shape(o); });
  // The tolerance here is about 0.00079 inches, so equal counts show that the scale reached the
  // flattening.
  EXPECT_EQ(point_count(inch), glyph_point_count(o, 0.02f * 0.03937008f));
  // Guards against both counts agreeing merely because the tolerance has no effect on this glyph.
  EXPECT_GT(point_count(inch), point_count(plain));
  EXPECT_EQ(trim_tolerance_scale(), 1.0f);
}

TEST(TrimUnitScope, RestoresScaleAndPrecisionEvenWhenTheWorkThrows) {
  // Pins the clipping multiplier first, so the value expected at the end does not hang on what the
  // thread held before the test.
  ClipperMultiplierScope start(kMillimeterClipperMultiplier);
  EXPECT_THROW(with_trim_unit(Unit::Inch,
                              [] {
                                EXPECT_FLOAT_EQ(trim_tolerance_scale(), 0.03937008f);
                                EXPECT_EQ(clipper_multiplier(), kInchClipperMultiplier);
                                EXPECT_FLOAT_EQ(trim_join_tolerance(), 0.05f * 0.03937008f);
                                // Leaves through an exception, so the old values can come back
                                // only through the scopes' destructors.
                                throw std::runtime_error("stop");
                              }),
               std::runtime_error);
  EXPECT_EQ(trim_tolerance_scale(), 1.0f);
  EXPECT_EQ(clipper_multiplier(), kMillimeterClipperMultiplier);
}

// ---- measures ------------------------------------------------------------------------------

TEST(PathMeasures, LengthsOfOpenAndClosedPaths) {
  // A 3-4-5 triangle side and then a vertical run of 6, so the lengths are exactly 5 and 11.
  const TrimPath l = open_path({{0, 0}, {3, 4}, {3, 10}});
  EXPECT_EQ(path_length(l), 11.0f);
  PrefixLengths c = prefix_lengths(l);
  EXPECT_EQ(c.at_point, (std::vector<float>{0, 5, 11}));
  EXPECT_EQ(c.total, 11.0f);

  const TrimPath sq = closed_path({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  EXPECT_EQ(path_length(sq), 8.0f);
  c = prefix_lengths(sq);
  EXPECT_EQ(c.at_point, (std::vector<float>{0, 2, 4, 6}));
  // The closing side from (0,2) to (0,0) takes the last prefix length, 6, to 8.
  EXPECT_EQ(c.total, 8.0f);

  // A single point has no segment, even when the path is marked closed.
  EXPECT_EQ(path_length(closed_path({{1, 1}})), 0.0f);
}

TEST(PathMeasures, PointAtArcLength) {
  const TrimPath l = open_path({{0, 0}, {10, 0}, {10, 10}});
  const TrimPath sq = closed_path({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  struct Case {
    const char* name;
    const TrimPath* path;
    float s;
    PointF32 expected;
  };
  // Two equal points have segments but no length, which takes the early return of the first point.
  const TrimPath zero = open_path({{3, 3}, {3, 3}});
  // On the square, s = 7 is one unit into the closing side that starts at 6, giving (0,1). An s of
  // 9 is clamped to 8 and gives the start; it does not wrap on to (1,0).
  for (const Case& c : {Case{"start", &l, 0, {0, 0}}, Case{"on the first segment", &l, 4, {4, 0}},
                        Case{"at a vertex", &l, 10, {10, 0}}, Case{"second segment", &l, 15, {10, 5}},
                        Case{"below 0", &l, -5, {0, 0}}, Case{"beyond the end", &l, 99, {10, 10}},
                        Case{"closing segment", &sq, 7, {0, 1}}, Case{"closed beyond L", &sq, 9, {0, 0}},
                        Case{"no length", &zero, 1, {3, 3}}}) {
    EXPECT_EQ(point_at_s(*c.path, c.s), c.expected) << c.name;
  }
}

TEST(PathMeasures, ClosestPointPrefersTheEarlierSegmentOnTies) {
  const TrimPath l = open_path({{0, 0}, {10, 0}, {10, 10}});
  ClosestPoint c = closest_on_path(l, {4, 3});
  // The foot of (4,3) on the first segment is (4,0), at t = 0.4 of length 10.
  EXPECT_EQ(c.s, 4.0f);
  EXPECT_EQ(c.distance, 3.0f);
  // (12, -2) is sqrt(8) from the shared vertex: the first segment reports it.
  c = closest_on_path(l, {12, -2});
  EXPECT_EQ(c.s, 10.0f);
  // Equally near to both segments of a V: the first wins.
  c = closest_on_path(open_path({{0, 0}, {5, 5}, {10, 0}}), {5, 0});
  // The nearest point on the first arm is (2.5,2.5), about 3.54 along; the second arm would have
  // reported about 10.61.
  EXPECT_NEAR(c.s, std::sqrt(12.5f), 1e-5f);
  // The closing segment of a closed path counts.
  c = closest_on_path(closed_path({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), {-1, 1});
  // The nearest point is (0,1), halfway down the closing side, so s = 6 + 1.
  EXPECT_EQ(c.s, 7.0f);
  EXPECT_EQ(c.distance, 1.0f);
  c = closest_on_path(open_path({{1, 1}}), {1, 1});
  EXPECT_EQ(c.s, 0.0f);
  // The query lies on the path's only point, yet without a segment the distance is the square root
  // of FLT_MAX.
  EXPECT_FLOAT_EQ(c.distance, 1.8446743e19f);
}

TEST(PathMeasures, ExtractForward) {
  const TrimPath l = open_path({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_EQ(extract_forward(l, 5, 15), (std::vector<PointF32>{{5, 0}, {10, 0}, {10, 5}}));
  EXPECT_EQ(extract_forward(l, 10, 15), (std::vector<PointF32>{{10, 0}, {10, 5}}));  // vertex at a not repeated
  EXPECT_EQ(extract_forward(l, 5, 5), (std::vector<PointF32>{{5, 0}}));
  EXPECT_EQ(extract_forward(l, 5e-9f, 0.0f).size(), 1u);  // a beyond b within the slack
  EXPECT_TRUE(extract_forward(l, 6, 5).empty());
  const TrimPath sq = closed_path({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  // The total of 8 is the start again: (0,0) is added as the end point and not as a vertex in
  // between.
  EXPECT_EQ(extract_forward(sq, 5, 8), (std::vector<PointF32>{{1, 2}, {0, 2}, {0, 0}}));
}

TEST(PathMeasures, ExtractClosedForwardWrapsThroughTheStart) {
  const TrimPath sq = closed_path({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  // Runs from 7 to 8 and then from 0 to 1, with the start kept once.
  EXPECT_EQ(extract_closed_forward(sq, 7, 1), (std::vector<PointF32>{{0, 1}, {0, 0}, {1, 0}}));
  EXPECT_EQ(extract_closed_forward(sq, 1, 3), (std::vector<PointF32>{{1, 0}, {2, 0}, {2, 1}}));
  // Nearly equal distances give one point, not the whole ring.
  EXPECT_EQ(extract_closed_forward(sq, 3, 3.00005f), (std::vector<PointF32>{{2, 1}}));
}

TEST(PathMeasures, ConcatPathsMergesTheSharedPointAndCloses) {
  const std::vector<PointF32> a{{0, 0}, {5, 0}};
  const std::vector<PointF32> b{{5.01f, 0}, {5, 5}};
  // The ends are 0.01 apart, within 0.05, so (5.01,0) goes and (5,0) stays.
  EXPECT_EQ(concat_paths(a, b), open_path({{0, 0}, {5, 0}, {5, 5}}));
  const std::vector<PointF32> far{{6, 0}, {5, 5}};
  EXPECT_EQ(concat_paths(a, far).points.size(), 4u);
  // Back to the start within 0.05: closed, an exact repeat dropped.
  const std::vector<PointF32> back{{5, 0}, {5, 5}, {0, 0}};
  EXPECT_EQ(concat_paths(a, back), closed_path({{0, 0}, {5, 0}, {5, 5}}));
  const std::vector<PointF32> near_back{{5, 0}, {5, 5}, {0.03f, 0}};
  const TrimPath near = concat_paths(a, near_back);
  EXPECT_TRUE(near.closed);
  // The end is 0.03 from the start: near enough to close, too far to count as a repeat, so it is
  // kept.
  EXPECT_EQ(near.points.size(), 4u);
  // Too short to close.
  EXPECT_FALSE(concat_paths(std::vector<PointF32>{{0, 0}}, std::vector<PointF32>{{0, 0}, {0.01f, 0}}).closed);
  // Inside an inch trim the join tolerance is 0.05 mm in inches.
  const TrimPath inch = with_trim_unit(Unit::Inch, [&] { return concat_paths(a, b); });
  // The same 0.01 gap now exceeds the tolerance of about 0.00197, so both points remain.
  EXPECT_EQ(inch.points.size(), 4u);
}

TEST(PathMeasures, PointInClosedPath) {
  const std::vector<PointF32> sq{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_TRUE(point_in_closed_path(sq, 2, 2));
  EXPECT_FALSE(point_in_closed_path(sq, 5, 2));
  const std::vector<PointF32> two{{0, 0}, {1, 0}};
  EXPECT_FALSE(point_in_closed_path(two, 0.5f, 0));
  // Off the segment as well as on it, two points enclose nothing.
  EXPECT_FALSE(point_in_closed_path(two, 0.5f, 0.0001f));
}

}  // namespace trim_path_tests
}  // namespace core::geometry::trim

/*
 * Follows text from raw contours to filled letters, first on hand-made squares and then on real
 * glyphs. Contours of known area go through the nesting computation, and contours and nesting
 * together feed the pocket and solid builders, so a wrong depth or parent shows up as a wrong hole
 * count or area. The glyph tests run on a font fixture and take the same route from world contours
 * to letter regions and laser fill polygons.
 */
#include "core/shape_geometry/text_letters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/geometry/precision.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"

namespace core::gcode::profile::text_profile {
namespace text_letters_tests {

using core::geometry::PointF64;

// Gives a closed ring whose last point repeats the first, counter-clockwise unless asked
// otherwise. Reversing keeps it closed, because both ends are the same point.
RingF64 square(double lo, double hi, bool clockwise = false) {
  RingF64 r{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
  if (clockwise) std::reverse(r.begin(), r.end());
  return r;
}

TextContour contour(std::size_t index, RingF64 ring) { return {index, PolygonF64{std::move(ring), {}}}; }

// Adds signed areas, so a clockwise hole takes its area off: an outline of 100 with a hole of −36
// gives 64. The result is a net area only while holes run opposite to their outlines.
double rings_area(const std::vector<RingF64>& rings) {
  double sum = 0;
  for (const RingF64& r : rings) sum += core::geometry::ring_shoelace_signed_area(r);
  return sum;
}

core::drawing::Shape text_shape(std::string text, core::fonts::FontType font = core::fonts::OpenSansRegular{}) {
  core::drawing::Text t;
  t.text = std::move(text);
  t.font_type = std::move(font);
  t.font_size = 10;
  t.line_height = 1.2f;
  return core::drawing::Shape("text", 0, t);
}

// The contours come as island, outline, hole, with areas 4, 100 and 36. A nesting entry sits at
// its contour's position and holds the depth and the parent's position, so the island at position
// 0 reads depth 2 under parent 2.
TEST(TextContourNesting, IslandInsideAHoleIsDepthTwoAndAddedBackInTheSolid) {
  const std::vector<TextContour> contours{contour(0, square(4, 6)), contour(1, square(0, 10)),
                                          contour(2, square(2, 8, true))};
  const std::vector<ContourNesting> nesting = compute_text_contour_nesting(contours);
  ASSERT_EQ(nesting.size(), 3u);
  EXPECT_EQ(nesting[1], (ContourNesting{0, std::nullopt}));
  EXPECT_EQ(nesting[2], (ContourNesting{1, 1}));
  EXPECT_EQ(nesting[0], (ContourNesting{2, 2}));

  // The outer with its direct child as a clockwise hole; the island is not
  // a hole of the outer.
  const PolygonF64 pocket = build_text_pocket_polygon_for_outer(contours, nesting, 1);
  // The signs check the winding: the exterior must run counter-clockwise and the hole clockwise,
  // or a signed sum over the pocket would add the hole.
  EXPECT_GT(core::geometry::ring_shoelace_signed_area(pocket.exterior), 0);
  ASSERT_EQ(pocket.holes.size(), 1u);
  EXPECT_LT(core::geometry::ring_shoelace_signed_area(pocket.holes[0]), 0);

  // Solid: 100 - 36 + 4.
  const ClipperPolygons solid = character_solid(contours, nesting);
  EXPECT_NEAR(rings_area(clipper_rings(solid)), 68.0, 1e-9);
  // Pairs past the shorter list are ignored.
  const std::vector<ContourNesting> two(nesting.begin(), nesting.begin() + 1);
  EXPECT_NEAR(rings_area(clipper_rings(character_solid(contours, two))), 4.0, 1e-9);  // only the island, at depth 2
}

TEST(TextContourNesting, AnIslandListedFirstHangsUnderItsHole) {
  // The island comes before the hole and the outline: its parent is the
  // hole, so the outline's pocket has one hole and the island stays out of it.
  const std::vector<TextContour> contours{contour(0, square(4, 6)), contour(1, square(2, 8, true)),
                                          contour(2, square(0, 10))};
  const std::vector<ContourNesting> nesting = compute_text_contour_nesting(contours);
  EXPECT_EQ(nesting[0], (ContourNesting{2, 1}));
  EXPECT_EQ(nesting[1], (ContourNesting{1, 2}));
  EXPECT_EQ(nesting[2], (ContourNesting{0, std::nullopt}));
  EXPECT_EQ(build_text_pocket_polygon_for_outer(contours, nesting, 2).holes.size(), 1u);
}

// Nesting needs the outer area to exceed 1.1 times the inner one. 10.6² is 112.36 against an inner
// 100, a ratio of about 1.12, and nests; 10.3² is 106.09, about 1.06, and does not, though the
// inner square lies wholly inside in both cases.
TEST(TextContourNesting, AreaRatioAndTouchingContoursAreNotNested) {
  struct Case {
    const char* name;
    RingF64 outer;
    RingF64 inner;
    bool nested;
  };
  const Case cases[] = {
      {"well inside", square(0, 10.6), square(0.1, 10.1), true},
      {"area at most 1.1 times", square(0, 10.3), square(0.1, 10.1), false},
      {"a point on the boundary", square(0, 10), RingF64{{0, 5}, {5, 2}, {5, 8}, {0, 5}}, false},
      {"a triangle inside", square(0, 10), RingF64{{1, 1}, {9, 1}, {9, 9}, {1, 1}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TextContour> contours{contour(0, c.outer), contour(1, c.inner)};
    const std::vector<ContourNesting> nesting = compute_text_contour_nesting(contours);
    EXPECT_EQ(nesting[1].depth, c.nested ? 1u : 0u);
    EXPECT_EQ(nesting[0].depth, 0u);
  }
}

TEST(TextRings, ReverseOrientAndConvert) {
  struct Case {
    RingF64 ring;
    RingF64 reversed;
  };
  // In the third case the last point is taken for the closing duplicate and dropped, which leaves
  // two points to reverse and close again. A single point and an empty ring come back unchanged.
  const Case cases[] = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{1, 1}, {1, 0}, {0, 0}, {1, 1}}},
      {{{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {1, 0}, {0, 0}, {1, 1}}},  // an open ring is closed
      {{{0, 0}, {1, 0}, {0, 1e-10}}, {{1, 0}, {0, 0}, {1, 0}}},      // ends within 1e-9 count as closed
      {{{3, 4}}, {{3, 4}}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(reverse_closed_linestring(c.ring), c.reversed);

  core::geometry::ClipperMultiplierScope scope(100);
  // The input is clockwise with five points; the path must come out counter-clockwise and without
  // the repeated closing point, hence four vertices.
  const core::geometry::IntPath ccw = ccw_clipper_path(square(0, 1, true));
  ASSERT_EQ(ccw.size(), 4u);
  EXPECT_GT(core::geometry::ring_shoelace_signed_area(
                RingF64{{double(ccw[0].x), double(ccw[0].y)}, {double(ccw[1].x), double(ccw[1].y)},
                        {double(ccw[2].x), double(ccw[2].y)}, {double(ccw[3].x), double(ccw[3].y)}}),
            0);
  // Paths of fewer than 3 vertices are dropped; rings close again.
  const ClipperPolygons set{{{ccw, true}}, {{{{0, 0}, {5, 5}}, true}}};
  // The second polygon has two vertices and vanishes, so one ring remains: four vertices plus the
  // repeated first one.
  const std::vector<RingF64> rings = clipper_rings(set);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].size(), 5u);
  EXPECT_EQ(rings[0].front(), rings[0].back());
  EXPECT_EQ(clipper_paths(set), (core::geometry::IntPaths{ccw}));
}

TEST(TextRings, EdgeBandAndGrowth) {
  core::geometry::ClipperMultiplierScope scope(100);
  const ClipperPolygons box{{{ccw_clipper_path(square(0, 10)), true}}};
  // Grown by 1 with round corners: 10² + 4·10·1 + π.
  const double grown = rings_area(clipper_rings(grow_by_edge_band(box, 1.0, 0.001)));
  // The sides add four 10 × 1 strips, and the four quarter circles of radius 1 add up to one disc
  // of area π, about 143.14 in total.
  EXPECT_NEAR(grown, 140 + std::numbers::pi, 0.05);
  // The band is 2 wide around the outline: 12² − 8² less the inner corners
  // kept square, the outer ones rounded.
  const double band = rings_area(clipper_rings(edge_band(box, 1.0, 0.001)));
  EXPECT_NEAR(band, 140 + std::numbers::pi - 64, 0.05);
}

TEST(TextTolerances, ClampedPerUnit) {
  // The flag selects inches: 0.03937008 is one millimetre in inches. At size 10 the factor 0.0008
  // gives 0.008, which lies within the millimetre limits, while in inches the result stops at the
  // converted 0.02 mm cap. Size 1 gives 0.0008 and is raised to the 0.005 floor.
  EXPECT_EQ(letter_region_tolerance(10, true), 0.02f * 0.03937008f);
  EXPECT_EQ(letter_region_tolerance(10, false), 10 * 0.0008f);
  EXPECT_EQ(letter_region_tolerance(1, false), 0.005f);
  EXPECT_EQ(fill_polygon_tolerance(100, false), 0.035f);
  EXPECT_EQ(fill_polygon_tolerance(0.1f, true), 0.012f * 0.03937008f);
}

class TextLettersTest : public core::fonts::test::FontFixture {};

TEST_F(TextLettersTest, LetterOHasOneHole) {
  const core::drawing::Shape o = text_shape("O");
  const auto glyphs = text_world_glyph_contours(o, 0.01f, ContourFilter::Regions);
  ASSERT_EQ(glyphs.size(), 1u);
  ASSERT_EQ(glyphs[0].size(), 2u);
  const std::vector<ContourNesting> nesting = compute_text_contour_nesting(glyphs[0]);
  // The order of contours within a glyph is not assumed: the one at depth 0 is the outline, and
  // with exactly two contours the other is at 1 − outer.
  const std::size_t outer = nesting[0].depth == 0 ? 0 : 1;
  const std::size_t inner = 1 - outer;
  EXPECT_EQ(nesting[outer], (ContourNesting{0, std::nullopt}));
  EXPECT_EQ(nesting[inner], (ContourNesting{1, outer}));

  const std::vector<TextLetterRegion> regions = text_letter_regions(o, false);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].character, U'O');
  ASSERT_EQ(regions[0].components.size(), 1u);
  EXPECT_EQ(regions[0].components[0].holes.size(), 1u);

  const std::vector<PolygonF64> fill = laser_text_fill_polygons(o, "mm", false, 0);
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_EQ(fill[0].holes.size(), 1u);

  // Characters follow the glyphs; spaces and line feeds give no region.
  const std::vector<TextLetterRegion> two = text_letter_regions(text_shape("I \nO"), true);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].character, U'I');
  EXPECT_EQ(two[1].character, U'O');
}

TEST_F(TextLettersTest, DotInsideACounterIsItsOwnComponentAndNotFilled) {
  use_fonts({{core::fonts::test::dejavu("DejaVuSans.ttf"), "DejaVuSans.ttf", ""}});
  // ⊙: a ring with a dot in its counter.
  const core::drawing::Shape dot = text_shape("\xE2\x8A\x99", core::fonts::SystemFont{"DejaVu Sans", std::nullopt, {}});
  const auto glyphs = text_world_glyph_contours(dot, 0.01f, ContourFilter::Regions);
  ASSERT_EQ(glyphs.size(), 1u);
  ASSERT_EQ(glyphs[0].size(), 3u);
  const std::vector<ContourNesting> nesting = compute_text_contour_nesting(glyphs[0]);
  std::vector<std::size_t> depths;
  for (const ContourNesting& n : nesting) depths.push_back(n.depth);
  std::sort(depths.begin(), depths.end());
  EXPECT_EQ(depths, (std::vector<std::size_t>{0, 1, 2}));

  const std::vector<TextLetterRegion> regions = text_letter_regions(dot, false);
  ASSERT_EQ(regions.size(), 1u);
  // The dot is a component of its own here, while the laser fill below holds just the ring with
  // its hole and leaves the dot out.
  ASSERT_EQ(regions[0].components.size(), 2u);

  const std::vector<PolygonF64> fill = laser_text_fill_polygons(dot, "mm", false, 0);
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_EQ(fill[0].holes.size(), 1u);

  // The solid is the ring's area plus the dot's.
  core::geometry::ClipperMultiplierScope scope(100);
  double ring = 0, island = 0;
  for (std::size_t i = 0; i < nesting.size(); ++i) {
    // The areas are taken as magnitudes; a signed area would turn the subtraction of a clockwise
    // counter into an addition.
    const double a = polygon_exterior_ring_area(glyphs[0][i].polygon);
    if (nesting[i].depth == 0) ring += a;
    if (nesting[i].depth == 1) ring -= a;
    if (nesting[i].depth == 2) island += a;
  }
  EXPECT_NEAR(rings_area(clipper_rings(character_solid(glyphs[0], nesting))), ring + island, 0.05);
}

TEST_F(TextLettersTest, NothingForEmptyTextOrOtherKinds) {
  const core::drawing::Shape circle("c", 0, core::drawing::Circle{0, 0, 5});
  for (const core::drawing::Shape& s : {text_shape(""), text_shape("  \n "), circle}) {
    EXPECT_TRUE(text_letter_regions(s, false).empty());
    EXPECT_TRUE(laser_text_fill_polygons(s, "mm", false, 0).empty());
  }
}

TEST_F(TextLettersTest, FillIsPlacedInTheWorld) {
  core::drawing::Shape shape = text_shape("I");
  const std::vector<PolygonF64> at_origin = laser_text_fill_polygons(shape, "mm", true, 0.05f);
  // Editing through std::get changes the shape in place, so the second fill differs from the first
  // just by position and vertical scale.
  std::get<core::drawing::Text>(shape.geometry).center_x = 100;
  std::get<core::drawing::Text>(shape.geometry).scale_y = 2;
  const std::vector<PolygonF64> moved = laser_text_fill_polygons(shape, "mm", true, 0.05f);
  ASSERT_EQ(at_origin.size(), 1u);
  ASSERT_EQ(moved.size(), 1u);
  // Doubling the height doubles the area, and the shift of 100 must reach the centroid's x
  // undistorted, because only y is scaled.
  EXPECT_NEAR(core::geometry::polygon_area(moved[0]), 2 * core::geometry::polygon_area(at_origin[0]), 1e-3);
  EXPECT_NEAR(core::geometry::polygon_centroid(moved[0])->x, core::geometry::polygon_centroid(at_origin[0])->x + 100,
              1e-3);
}

}  // namespace text_letters_tests
}  // namespace core::gcode::profile::text_profile

/*
 * Checks the end-mill inlay on rectangles, a dumbbell and one letter outline. Polygons become
 * Region shapes, a half drawing is made from them and a selection of their indexes, and the result
 * is judged by shape count, names, areas and extents rather than point by point. Expected areas
 * come from one formula: rounding a square's four corners at r takes away (4 − π)·r², with r =
 * 1.05 · d / 2. Messages are compared as exact text, and the last tests cover the clipper
 * precision and rings too short to use.
 */
#include "core/gcode/vcarve/inlay_end_mill.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/geometry/precision.hpp"
#include "core/gcode/vcarve/testing/glyph_outlines.hpp"

namespace core::gcode::vcarve {
namespace inlay_end_mill_tests {

using core::drawing::Shape;
using core::geometry::PolygonF64;
using core::project_store::InlayRole;
using core::project_store::InlayToolpath;

// Counter-clockwise when x0 < x1 and y0 < y1, with the first point repeated to close the ring.
PolygonF64 rect(double x0, double y0, double x1, double y1) {
  PolygonF64 p;
  p.exterior = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  return p;
}

// A polygon that yields no shape is reported and left out, and the test runs on; later shapes then
// move up one index.
std::vector<Shape> shapes_of(const InlayPolygons& polygons) {
  std::vector<Shape> out;
  for (const auto& p : polygons) {
    auto s = region_shape("s", 0, p);
    EXPECT_TRUE(s.has_value());
    if (s) out.push_back(*s);
  }
  return out;
}

std::vector<std::uint64_t> all_of(const std::vector<Shape>& shapes) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < shapes.size(); ++i) out.push_back(i);
  return out;
}

// Components that form no polygon add nothing. std::get throws if a shape holds anything but a
// Region.
double area_of(const std::vector<Shape>& shapes) {
  double sum = 0.0;
  for (const auto& s : shapes) {
    for (const auto& c : std::get<core::drawing::Region>(s.geometry).components) {
      if (auto p = c.to_polygon()) sum += core::geometry::polygon_area(*p);
    }
  }
  return sum;
}

// The depths are fixed; callers vary the boundary margin and the wall clearance, which set the
// size of the plug's field and of the plug itself.
InlayToolpath inlay(InlayRole role, float margin, float wall) {
  InlayToolpath t;
  t.role = role;
  t.settings.pocket_depth = 3.0f;
  t.settings.glue_gap = 0.5f;
  t.settings.proud = 1.0f;
  t.settings.boundary_margin = margin;
  t.settings.wall_clearance = wall;
  return t;
}

TEST(EndMillInlay, TooWideMillGivesNoHalfAndTheCannotCutNote) {
  // A letter 4 mm tall with strokes 0.56 mm wide.
  const auto shapes = shapes_of(testing::glyph_outline('E', 0, 0, 4.0));
  ASSERT_FALSE(shapes.empty());
  // A 6 mm mill rounds at r = 3.15, so parts narrower than 6.3 vanish, and with them the whole 4
  // mm letter, whichever half is asked for. The 0.4 mm mill below needs only 0.42 and fits the
  // 0.56 strokes.
  for (const InlayRole role : {InlayRole::Pocket, InlayRole::Plug}) {
    EXPECT_FALSE(end_mill_inlay_half_drawing(shapes, all_of(shapes), false, inlay(role, 2, 0), 6.0f).has_value());
  }
  EXPECT_TRUE(end_mill_inlay_half_drawing(shapes, all_of(shapes), false, inlay(InlayRole::Pocket, 2, 0), 0.4f));
  EXPECT_EQ(end_mill_inlay_failure_note(end_mill_inlay_too_wide_reason(false, 6.0f)),
            "(Cannot cut: The 6 mm end mill is too wide to fit inside any of the inlay's shapes. Choose a smaller end "
            "mill, or make the shapes larger.)\n");
}

TEST(EndMillInlay, WidthIsRoundedAndWrittenShortest) {
  struct Row {
    bool inch;
    float d;
    const char* width;
  };
  // Trailing zeros are dropped after rounding: 0.12504 becomes 0.1250 and is written 0.125. The
  // tie 0.03125 goes up to 0.0313.
  const Row rows[] = {
      {false, 6.349f, "6.35 mm"}, {false, 6.0f, "6 mm"},     {false, 3.175f, "3.18 mm"},
      {true, 0.12504f, "0.125 in"}, {true, 0.25f, "0.25 in"}, {true, 0.03125f, "0.0313 in"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(end_mill_inlay_too_wide_reason(r.inch, r.d),
              std::string("The ") + r.width +
                  " end mill is too wide to fit inside any of the inlay's shapes. Choose a smaller end mill, or make "
                  "the shapes larger.")
        << r.width;
  }
}

TEST(EndMillInlay, DetailLostWhenPolygonsChangeInNumberOrAreaMovesMoreThanFivePercent) {
  // Two 4 × 4 halves joined by a bar 1.0 wide: a mill of 1 closes to the
  // bar's width 1.05 and cuts the bar away; a bar of 1.1 survives.
  auto dumbbell = [](double bar) {
    PolygonF64 p;
    // The bar is centred on y = 2, halfway up the 4 × 4 halves: a bar of 1.2 runs from 1.4 to 2.6.
    const double lo = 2.0 - bar / 2, hi = 2.0 + bar / 2;
    p.exterior = {{0, 0}, {4, 0}, {4, lo}, {8, lo}, {8, 0}, {12, 0}, {12, 4},
                  {8, 4}, {8, hi}, {4, hi}, {4, 4},  {0, 4}, {0, 0}};
    return p;
  };
  struct Row {
    const char* name;
    InlayPolygons polygons;
    float d;
    bool inch;
    bool loses;
  };
  const Row rows[] = {
      {"10 × 10 square", {rect(0, 0, 10, 10)}, 1.0f, false, false},
      {"halves joined by a narrow bar", {dumbbell(1.0)}, 1.0f, false, true},
      {"halves joined by a wide bar", {dumbbell(1.2)}, 1.0f, false, false},
      {"rounded corners of a small square", {rect(0, 0, 2, 2)}, 1.5f, false, true},
      {"inch square", {rect(0, 0, 1, 1)}, 0.125f, true, false},
  };
  // The 2 × 2 square keeps its one polygon but is rounded at r = 0.7875, which takes 0.53 of its
  // area of 4, about 13 %. The 10 × 10 square at r = 0.525 loses 0.24 of 100, far below the 5 %
  // limit.
  for (const Row& r : rows) {
    const auto shapes = shapes_of(r.polygons);
    EXPECT_EQ(end_mill_inlay_loses_detail(shapes, all_of(shapes), r.inch, r.d), r.loses) << r.name;
  }
  // Index 0 points past an empty shape list: with no outline there is no detail to lose.
  const std::vector<Shape> none;
  EXPECT_FALSE(end_mill_inlay_loses_detail(none, std::vector<std::uint64_t>{0}, false, 1.0f));
}

TEST(EndMillInlay, RoundedSquareKeepsItsShapeWithRoundedCorners) {
  const auto shapes = shapes_of({rect(0, 0, 10, 10)});
  // d 4: corners rounded at r = 2.1 (clipping works to 0.01 mm, so areas
  // agree to a few tenths).
  const auto half = end_mill_inlay_half_drawing(shapes, all_of(shapes), false, inlay(InlayRole::Pocket, 2, 0), 4.0f);
  ASSERT_TRUE(half.has_value());
  ASSERT_EQ(half->shapes.size(), 1u);
  EXPECT_EQ(half->selection, std::vector<std::uint64_t>{0});
  EXPECT_EQ(half->shapes[0].name, "Inlay pocket");
  const double r = 2.1;
  // 100 − 0.858 · 4.41 gives about 96.2; a square left with sharp corners would miss this by 3.8,
  // well outside the tolerance.
  EXPECT_NEAR(area_of(half->shapes), 100.0 - (4.0 - std::numbers::pi) * r * r, 0.5);
}

TEST(EndMillInlay, PlugFieldMarginIsTheLargerOfBoundaryAndMillPlusClearance) {
  const auto shapes = shapes_of({rect(0, 0, 10, 10)});
  struct Row {
    const char* name;
    float margin, wall, d;
    double expected;
  };
  const Row rows[] = {
      {"boundary margin wins", 5.0f, 0.1f, 1.0f, 5.0},
      {"mill and clearance win", 0.5f, 0.2f, 2.0f, 2.0 * 1.05 + 0.2f},
  };
  // The field must leave the mill a full pass around the plug. In the first row 1.05 + 0.1 = 1.15
  // is less than the margin of 5; in the second 2.1 + 0.2 = 2.3 exceeds the margin of 0.5.
  for (const Row& r : rows) {
    const auto half = end_mill_inlay_half_drawing(shapes, all_of(shapes), false, inlay(InlayRole::Plug, r.margin,
                                                                                         r.wall),
                                                  r.d);
    ASSERT_TRUE(half.has_value()) << r.name;
    ASSERT_EQ(half->shapes.size(), 1u) << r.name;
    EXPECT_EQ(half->shapes[0].name, "Inlay plug field");
    const auto& c = std::get<core::drawing::Region>(half->shapes[0].geometry).components[0];
    // The field is a rectangle, so its lowest and highest x show the margin on each side of the
    // square's 0 to 10.
    float lo = c.exterior[0].x, hi = c.exterior[0].x;
    for (const auto& p : c.exterior) {
      lo = std::min(lo, p.x);
      hi = std::max(hi, p.x);
    }
    EXPECT_NEAR(lo, -r.expected, 1e-4) << r.name;
    EXPECT_NEAR(hi, 10.0 + r.expected, 1e-4) << r.name;
    EXPECT_EQ(c.holes.size(), 1u) << r.name;  // the plug stands in the field
  }
}

TEST(EndMillInlay, WallClearanceShrinksThePlugAndZeroLeavesItAsRounded) {
  const auto shapes = shapes_of({rect(0, 0, 10, 10)});
  // The plug is what the field leaves standing, so its area is that of the field's single hole.
  auto plug_area = [&](float wall) {
    const auto half = end_mill_inlay_half_drawing(shapes, all_of(shapes), false, inlay(InlayRole::Plug, 20, wall), 4.0f);
    EXPECT_TRUE(half.has_value());
    const auto& c = std::get<core::drawing::Region>(half->shapes[0].geometry).components[0];
    EXPECT_EQ(c.holes.size(), 1u);
    PolygonF64 hole = core::geometry::points_to_polygon(c.holes[0]);
    return core::geometry::polygon_area(hole);
  };
  // d 4: the outline is rounded at r = 2.1; a clearance of 0.5 leaves a 9 × 9
  // square rounded at 1.6.
  EXPECT_NEAR(plug_area(0.0f), 100.0 - (4.0 - std::numbers::pi) * 2.1 * 2.1, 0.5);
  EXPECT_NEAR(plug_area(0.5f), 81.0 - (4.0 - std::numbers::pi) * 1.6 * 1.6, 0.5);
}

TEST(EndMillInlay, PrecisionOfTheUnitIsSetAndRestored) {
  const auto shapes = shapes_of({rect(0, 0, 1, 1)});
  // The odd multiplier 7 marks the caller's setting: reading it back at the end shows that both
  // calls restored it after working at their own precision.
  core::geometry::ClipperMultiplierScope outer(7.0);
  EXPECT_FALSE(end_mill_inlay_loses_detail(shapes, all_of(shapes), true, 0.1f));
  EXPECT_TRUE(end_mill_inlay_half_drawing(shapes, all_of(shapes), true, inlay(InlayRole::Pocket, 1, 0), 0.1f));
  EXPECT_EQ(core::geometry::clipper_multiplier(), 7.0);
}

TEST(EndMillInlay, DrawingOfSkipsPolygonsThatFormNoRing) {
  PolygonF64 two;
  two.exterior = {{0, 0}, {1, 1}};
  EXPECT_FALSE(drawing_of("n", {two}).has_value());
  // The selection is numbered by the shapes made, not by the polygons given: polygons 1 and 2
  // become shapes 0 and 1.
  const auto half = drawing_of("n", {two, rect(0, 0, 1, 1), rect(2, 0, 3, 1)});
  ASSERT_TRUE(half.has_value());
  EXPECT_EQ(half->shapes.size(), 2u);
  EXPECT_EQ(half->selection, (std::vector<std::uint64_t>{0, 1}));
}

}  // namespace inlay_end_mill_tests
}  // namespace core::gcode::vcarve

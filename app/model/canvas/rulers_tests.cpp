/*
 * Checks the interval tables, label text, grid snapping and strip layout against values worked out
 * by hand. The layout tests start from one shared material at 2 px per mm, where the step is 50 mm
 * in 5 pieces, and change a field or two to reach an edge case. Small helpers reduce a strip to
 * its label texts or tick positions, so the expectations read as plain lists.
 */
#include "app/model/canvas/rulers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace app::canvas {
namespace rulers_tests {

using core_types::units::ReferencePoint;
using core_types::units::Unit;

TEST(RulerIntervals, TheFirstStepOfAtLeast45PixelsIsTaken) {
  struct Case {
    const char* name;
    Unit unit;
    float pixels_per_unit;
    RulerInterval expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // At 2 px the 20 mm row gives 40 px and the 50 mm row 100 px, so 50 wins. The 4.5 px case pins
  // the limit as inclusive. At 0.001 px even 10000 mm is just 10 px, which leaves the fallback
  // row.
  const Case cases[] = {
      {"mm at 2 px: 10 and 20 mm are too short", Unit::Millimeter, 2.0f, {50, 5}},
      {"mm at 4.5 px: 10 mm is exactly 45 px", Unit::Millimeter, 4.5f, {10, 10}},
      {"mm at 0.001 px: no row is long enough", Unit::Millimeter, 0.001f, {10000, 5}},
      {"inch at 60 px: 1 in with 7.5 px pieces", Unit::Inch, 60.0f, {1, 8}},
      {"inch at 10 px", Unit::Inch, 10.0f, {5, 5}},
      {"inch at 0.01 px: the last row", Unit::Inch, 0.01f, {100, 5}},
      {"no scale: the last row", Unit::Millimeter, nan, {10000, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compute_ruler_intervals(c.unit, c.pixels_per_unit), c.expected) << c.name;
  }
}

TEST(RulerLabels, WholeNumbersWithin0Point01AndOneDecimalOtherwise) {
  struct Case {
    double value;
    bool minus_style;
    const char* expected;
  };
  // 12.004 and 11.996 come at 12 from both sides, and -0.004 must not read "-0". 0.25 is an exact
  // tie at one decimal and goes to the even digit, 0.2.
  const Case cases[] = {
      {12.5, false, "12.5"},   {12.004, false, "12"},  {11.996, false, "12"}, {-50, false, "-50"},
      {-0.004, false, "0"},    {0.25, false, "0.2"},   {0, true, "0"},        {50, true, "-50"},
      {12.5, true, "-12.5"},   {11.996, true, "-12"},  {-30, true, "-30"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ruler_label_text(c.value, c.minus_style), c.expected) << c.value << " minus style " << c.minus_style;
  }
}

TEST(GridSnap, CoordinatesRoundToTheRulerGridWithHalvesAwayFromZero) {
  // 2 px per mm: 50 mm steps in 5 pieces, a 10 mm grid.
  struct Case {
    float in, expected;
  };
  // 14.9 / 10 = 1.49 rounds to 1, giving 10, while 15 / 10 = 1.5 rounds away from zero to 2. The
  // negative pair shows that the rule is symmetric and not a rounding up.
  const Case cases[] = {{14.9f, 10}, {15.0f, 20}, {-15.0f, -20}, {-14.9f, -10}, {0.0f, 0}, {104.0f, 100}};
  for (const Case& c : cases) {
    const Point p = snap_point_to_grid(true, Unit::Millimeter, {c.in, c.in}, 2.0f);
    EXPECT_EQ(p, (Point{c.expected, c.expected})) << c.in;
  }
  // At 60 px per inch the grid is an eighth of an inch.
  EXPECT_EQ(snap_point_to_grid(true, Unit::Inch, {0.3f, 1.0f}, 60.0f), (Point{0.25f, 1.0f}));
}

TEST(GridSnap, OffOrWithoutAScaleThePointIsReturnedAsItWas) {
  // Deliberately off the grid: at 2 px per mm, snapping would move x to 10 and y to zero, so a
  // wrongly applied snap shows.
  const Point p{14.9f, -3.3f};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [enabled, scale] : std::vector<std::pair<bool, float>>{{false, 2.0f}, {true, 0.0f}, {true, nan}}) {
    const Point q = snap_point_to_grid(enabled, Unit::Millimeter, p, scale);
    // Comparing bits asks for the very same float, stricter than ==, which treats 0 and -0 as
    // equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(q.x), std::bit_cast<std::uint32_t>(p.x)) << enabled << " " << scale;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(q.y), std::bit_cast<std::uint32_t>(p.y)) << enabled << " " << scale;
  }
}

// A 305 × 100 mm material at 2 px per mm, its top-left corner at (50, 50)
// on a canvas from (0, 0) to (1000, 400), no pan.
RulerInputs material_305(ReferencePoint reference) {
  // The rect must agree with the size and scale: 305 × 2 = 610 px across and 100 × 2 = 200 px
  // down. A test that changes the height has to change the rect as well, since the origin is taken
  // from the rect.
  RulerInputs in;
  in.canvas = {0, 0, 1000, 400};
  in.material = {50, 50, 50 + 610, 50 + 200};
  in.unit = Unit::Millimeter;
  in.reference_point = reference;
  in.material_width = 305;
  in.material_height = 100;
  in.scale_x = 2;
  in.scale_y = 2;
  in.material_center = in.material.center();
  return in;
}

std::vector<std::string> label_texts(const RulerStrip& strip) {
  std::vector<std::string> out;
  for (const RulerLabel& l : strip.labels) out.push_back(l.text);
  return out;
}

// Useful for the top strip, where x tells ticks apart; in the left strip all ticks start at the
// same x.
std::vector<float> tick_xs(const RulerStrip& strip, bool major) {
  std::vector<float> out;
  for (const RulerTick& t : strip.ticks) {
    if (t.major == major) out.push_back(t.from.x);
  }
  return out;
}

TEST(RulerLayout, MajorsRunToTheStepPastTheMaterialButMinorsStopAtItsEdge) {
  const RulerLayout layout = ruler_layout(material_305(ReferencePoint::TopLeft));
  EXPECT_EQ(label_texts(layout.top),
            (std::vector<std::string>{"0", "50", "100", "150", "200", "250", "300", "350"}));
  const std::vector<float> majors = tick_xs(layout.top, true);
  ASSERT_EQ(majors.size(), 8u);
  EXPECT_FLOAT_EQ(majors.back(), 50 + 2 * 350);
  // Six full steps, from 0 to 250, give 4 minors each, so 24. The step from 300 would begin with
  // 310, already past the edge.
  const std::vector<float> minors = tick_xs(layout.top, false);
  // Every 10 mm up to 290; none past 305.
  EXPECT_EQ(minors.size(), 24u);
  EXPECT_FLOAT_EQ(*std::max_element(minors.begin(), minors.end()), 50 + 2 * 290);
  // Ticks start on the strip's inner edge and point outward.
  for (const RulerTick& t : layout.top.ticks) {
    EXPECT_FLOAT_EQ(t.from.y, 25.0f);
    EXPECT_FLOAT_EQ(t.from.y - t.to.y, t.major ? 10.5f : 7.5f);
  }
  EXPECT_FLOAT_EQ(layout.top.labels.front().center.y, 5.5f);
}

TEST(RulerLayout, ATickExactlyOnTheStripsFarEndIsDrawnAndOnePastItIsNot) {
  RulerInputs in = material_305(ReferencePoint::TopLeft);
  // The 350 tick stands at 50 + 2 × 350 = 750, so this strip ends exactly on it. Half a pixel less
  // and 300 is the last label left.
  in.canvas.right = 750;  // the 350 tick's x
  EXPECT_EQ(label_texts(ruler_layout(in).top).back(), "350");
  in.canvas.right = 749.5f;
  EXPECT_EQ(label_texts(ruler_layout(in).top).back(), "300");
  // The near end: the strip starts 25 px right of the canvas's left edge.
  in.canvas.right = 1000;
  in.pan = {-25, 0};  // the 0 tick lands exactly on x = 25
  EXPECT_EQ(label_texts(ruler_layout(in).top).front(), "0");
  // Puts the 0 tick at x = 24.5, half a pixel before the strip, so 50 becomes the first label.
  in.pan = {-25.5f, 0};
  EXPECT_EQ(label_texts(ruler_layout(in).top).front(), "50");
}

TEST(RulerLayout, TheLeftStripCountsDownFromTheTopOrUpFromTheBottom) {
  struct Case {
    ReferencePoint reference;
    std::vector<std::string> top_to_bottom;
    float zero_y;
  };
  // Zero sits on the material's top edge at 50, its bottom edge at 50 + 200 = 250, or midway at
  // 150. The top case reads negative going down, while the centre case has both signs.
  const Case cases[] = {
      {ReferencePoint::TopLeft, {"0", "-50", "-100"}, 50},
      {ReferencePoint::BottomLeft, {"100", "50", "0"}, 250},
      {ReferencePoint::Center, {"50", "0", "-50"}, 150},
  };
  for (const Case& c : cases) {
    const RulerLayout layout = ruler_layout(material_305(c.reference));
    std::vector<RulerLabel> labels = layout.left.labels;
    // Labels are made in ascending value order, which runs up the screen for the bottom and centre
    // references, so they are sorted by y before comparing.
    std::sort(labels.begin(), labels.end(), [](const RulerLabel& a, const RulerLabel& b) { return a.center.y < b.center.y; });
    std::vector<std::string> texts;
    for (const RulerLabel& l : labels) texts.push_back(l.text);
    EXPECT_EQ(texts, c.top_to_bottom) << static_cast<int>(c.reference);
    const auto zero = std::find_if(labels.begin(), labels.end(), [](const RulerLabel& l) { return l.text == "0"; });
    ASSERT_NE(zero, labels.end());
    EXPECT_FLOAT_EQ(zero->center.y, c.zero_y) << static_cast<int>(c.reference);
    EXPECT_FLOAT_EQ(zero->center.x, 6.0f);
  }
}

TEST(RulerLayout, FromTheBottomTheLastStepOnlyGetsMinorsWhenItFitsTheMaterial) {
  RulerInputs in = material_305(ReferencePoint::BottomLeft);
  // The material's bottom is now y = 290. material_center keeps its old value, which does no harm
  // here because it is read for the Center reference alone.
  in.material_height = 120;  // 0, 50, 100; the step from 100 would pass 120
  in.material = {50, 50, 660, 50 + 240};
  in.canvas.bottom = 800;
  const RulerLayout layout = ruler_layout(in);
  EXPECT_EQ(label_texts(layout.left), (std::vector<std::string>{"0", "50", "100"}));
  std::size_t minors = 0;
  for (const RulerTick& t : layout.left.ticks) {
    if (t.major) continue;
    ++minors;
    // The 100 tick lies at 290 - 200 = 90, and a smaller y is higher on the screen.
    EXPECT_GT(t.from.y, 290 - 2 * 100) << "a minor above the 100 tick";
  }
  // Two whole steps, 0 to 50 and 50 to 100, with 4 minors each.
  EXPECT_EQ(minors, 8u);
}

TEST(RulerLayout, WithoutAUsableScaleOnlyTheBordersAreMade) {
  RulerInputs in = material_305(ReferencePoint::TopLeft);
  for (const float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // Only the horizontal scale is spoiled; scale_y stays 2, yet the left strip must come out
    // empty too.
    in.scale_x = scale;
    const RulerLayout layout = ruler_layout(in);
    EXPECT_TRUE(layout.top.ticks.empty() && layout.left.ticks.empty()) << scale;
    EXPECT_EQ(layout.top.borders.size(), 2u);
  }
}

}  // namespace rulers_tests
}  // namespace app::canvas

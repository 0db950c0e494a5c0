#include "app/model/tool_library/illustrations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace illustrations_tests {

using namespace app::tool_library;

struct Extent {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Extent extent_of(const std::vector<Step>& steps) {
  Extent e;
  for (const Step& s : steps) {
    for (const Point& p : s.points) {
      e.x0 = std::min(e.x0, p.x);
      e.y0 = std::min(e.y0, p.y);
      e.x1 = std::max(e.x1, p.x);
      e.y1 = std::max(e.y1, p.y);
    }
  }
  return e;
}

const Step& cone_of(const std::vector<Step>& steps) {
  return *std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.kind == Step::Kind::filled_path; });
}

TEST(CutterGlyph, StaysNineByTwentyThreeAroundItsCentre) {
  const Rgba c{59, 130, 246, 255};
  const Extent e = extent_of(cutter_glyph(500, 300, c));
  EXPECT_FLOAT_EQ(e.x1 - e.x0, 9.0f);
  EXPECT_FLOAT_EQ(e.y1 - e.y0, 23.0f);
  EXPECT_FLOAT_EQ((e.x0 + e.x1) / 2, 500.0f);
  const auto steps = cutter_glyph(0, 0, c);
  EXPECT_EQ(steps[2].color, (Rgba{39, 87, 164, 170}));
}

TEST(VbitDrawing, AnglesOutsideTheDrawableRange) {
  struct Case {
    double typed, drawn;
  };
  for (const Case& c : {Case{0, 90}, Case{1, 90}, Case{1.5, 20}, Case{10, 20}, Case{60, 60}, Case{170, 150}}) {
    EXPECT_EQ(drawn_angle(c.typed), c.drawn) << c.typed;
  }
  // A wider drawn angle gives a wider cone in the same box.
  const Box box{0, 0, 70, 70};
  VbitPicture narrow{.included_angle_deg = 30};
  VbitPicture wide{.included_angle_deg = 120};
  EXPECT_LT(cone_of(vbit_cutter(box, narrow)).points[1].x, cone_of(vbit_cutter(box, wide)).points[1].x);
  VbitPicture zero{.included_angle_deg = 0};
  VbitPicture ninety{.included_angle_deg = 90};
  EXPECT_EQ(cone_of(vbit_cutter(box, zero)).points, cone_of(vbit_cutter(box, ninety)).points);
}

TEST(VbitDrawing, FlatTipsOnlyAboveATinyTipDiameter) {
  const Box box{0, 0, 160, 160};
  for (double tip : {0.0, 0.001}) {
    EXPECT_EQ(cone_of(vbit_cutter(box, {.tip_diameter = tip})).points.size(), 3u) << tip;
  }
  const Step flat = cone_of(vbit_cutter(box, {.tip_diameter = 0.5}));
  ASSERT_EQ(flat.points.size(), 4u);
  EXPECT_GT(flat.points[2].x, flat.points[3].x);
  EXPECT_EQ(flat.points[2].y, flat.points[3].y);
}

TEST(VbitDrawing, DepthDiagramKeepsItsSurfaceAndTipOffTheBottom) {
  const Box box{4, 4, 74, 74};
  auto surface_y = [](const std::vector<Step>& steps) { return steps[2].points[0].y; };
  const auto half = vbit_cutter(box, {.depth = true, .depth_fraction = 0.5f});
  EXPECT_NEAR(box.y1 - surface_y(half), 14.7f, 1e-4f);
  const auto shallow = vbit_cutter(box, {.depth = true, .depth_fraction = 0.01f});
  EXPECT_NEAR(box.y1 - surface_y(shallow), 0.15f * 0.42f * 70.0f, 1e-4f);
  const auto tiny = vbit_cutter(Box{0, 0, 20, 20}, {.depth = true, .depth_fraction = 0.0f});
  EXPECT_FLOAT_EQ(20.0f - surface_y(tiny), 4.0f);

  const Step& dot = half.back();
  ASSERT_EQ(dot.kind, Step::Kind::dot);
  EXPECT_LE(dot.points[0].y, box.y1 - 2.0f);
  // The plain icon has no material and no depth marks.
  const auto icon = vbit_cutter(box, {});
  EXPECT_TRUE(std::none_of(icon.begin(), icon.end(), [](const Step& s) { return s.kind == Step::Kind::dot; }));
  EXPECT_EQ(icon.front().kind, Step::Kind::filled_rect);
  EXPECT_EQ(icon.size(), 2u + 5u);
}

TEST(VbitDrawing, ColoursMultiplyInLinearSpace) {
  EXPECT_EQ(multiply_linear({255, 255, 255, 255}, 1.0f), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(multiply_linear({255, 255, 255, 255}, 0.0f), (Rgba{0, 0, 0, 0}));
  // Half the light is far brighter than half the byte value.
  const Rgba half = multiply_linear({200, 200, 200, 255}, 0.5f);
  EXPECT_GT(half.r, 100);
  EXPECT_EQ(half.a, 128);
}

std::vector<Step> lines_in(const std::vector<Step>& steps, Rgba color, float width) {
  std::vector<Step> out;
  std::copy_if(steps.begin(), steps.end(), std::back_inserter(out), [&](const Step& s) {
    return s.kind == Step::Kind::line && s.color == color && s.width == width;
  });
  return out;
}

TEST(FluteRule, EachCurveEasesAcrossTheCutterAndStopsAtTheBand) {
  const Rgba c{200, 200, 200, 255};
  // Band 0..100 round x = 50, half-width 10: curves run from x 41 to 59.
  std::vector<Step> steps;
  append_flutes(steps, {50, 10, 0, 100, 0.22f, 4.2f, 4}, c, 1.1f);
  ASSERT_EQ(steps.size(), 4u * 14u);
  const float pitch = 78.0f / 4.2f;
  for (int k = 0; k < 4; ++k) {
    const auto first = steps.begin() + k * 14;
    const float yk = 22.0f + k * pitch;
    EXPECT_FLOAT_EQ(first->points[0].x, 41.0f) << k;
    EXPECT_FLOAT_EQ(first->points[0].y, yk) << k;
    // Half way along, the curve crosses the axis; the ends are joined up.
    EXPECT_NEAR((first + 6)->points[1].x, 50.0f, 1e-4f) << k;
    for (int i = 1; i < 14; ++i) EXPECT_EQ((first + i)->points[0], (first + i - 1)->points[1]);
    EXPECT_FLOAT_EQ((first + 13)->points[1].x, 59.0f) << k;
    EXPECT_NEAR((first + 13)->points[1].y, yk + 1.15f * pitch, 1e-3f) << k;
    // Easing: the first segment is flatter across than the middle one.
    EXPECT_LT(first->points[1].x - first->points[0].x, (first + 7)->points[1].x - (first + 7)->points[0].x);
  }

  // A rise past the band's end stops at it; an empty band still has a length.
  steps.clear();
  append_flutes(steps, {50, 10, 0, 100, 0.0f, 2.0f, 2}, c, 1.1f);
  EXPECT_FLOAT_EQ(steps[14].points[0].y, 50.0f);
  EXPECT_FLOAT_EQ(steps.back().points[1].y, 100.0f);
  EXPECT_FLOAT_EQ(flute_length({50, 10, 30, 30, 0.22f, 4.2f, 4}), 1.0f);
}

struct KindCase {
  ToolType type;
  std::size_t flutes;     // curves of the flute rule, 14 segments each
  std::size_t outline;    // outline segments
  Point accent_at;        // where the accent mark ends, relative to the box
};

TEST(KindIllustration, EachKindSitsInItsMaterialWithItsMarks) {
  const Box box{8, 8, 160, 160};  // a 168 area shrunk by 8
  const Rgba base{220, 220, 220, 255};
  const Rgba accent{96, 165, 250, 255};
  const float hm = 0.42f * 152.0f;
  const float ys = 160.0f - hm;
  const float cx = 84.0f;
  const float hw = 0.0605f * 152.0f;
  const KindCase cases[] = {
      // End mill: the cutting edge across the flat bottom.
      {ToolType::end_mill, 4, 4, {cx + hw, ys + 0.42f * hm}},
      // Ball nose: the dot at the ball's lowest point.
      {ToolType::ball_nose, 3 + 1, 17, {cx, ys + 0.18f * hm + hw}},
      // Tapered ball nose: the dot under the small ball.
      {ToolType::tapered_ball_nose, 2, 17, {cx, ys + 0.55f * hm + 0.3f * hw}},
      // Drill: the point is clamped to 10 points tall.
      {ToolType::drill, 4, 5, {cx, ys + 0.22f * hm + 10.0f}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const auto steps = kind_illustration(box, c.type, base, accent, 90.0, 0.0);
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps[0].kind, Step::Kind::filled_rect);
    EXPECT_EQ(steps[0].points, (std::vector<Point>{{8, ys}, {160, 160}}));
    EXPECT_EQ(steps[1].kind, Step::Kind::stroked_rect);
    EXPECT_EQ(lines_in(steps, base, 1.8f).size(), 1u);  // the surface
    EXPECT_EQ(lines_in(steps, multiply_linear(base, 0.65f), 1.1f).size(), c.flutes * 14);
    EXPECT_EQ(lines_in(steps, base, 1.6f).size(), c.outline);
    // The body starts 4 below the top, filled dimly.
    EXPECT_EQ(steps[3].kind, Step::Kind::filled_rect);
    EXPECT_EQ(steps[3].color, multiply_linear(base, 0.1f));
    EXPECT_FLOAT_EQ(steps[3].points[0].y, 12.0f);
    EXPECT_NEAR(steps[3].points[1].x - steps[3].points[0].x, 2 * hw, 1e-4f);
    const Step& last = steps.back();
    EXPECT_EQ(last.color, accent);
    EXPECT_NEAR(last.points.back().x, c.accent_at.x, 1e-3f);
    EXPECT_NEAR(last.points.back().y, c.accent_at.y, 1e-3f);
    const Extent e = extent_of(steps);
    EXPECT_GE(e.x0, box.x0);
    EXPECT_LE(e.x1, box.x1);
    EXPECT_GE(e.y0, box.y0);
    EXPECT_LE(e.y1, box.y1);
  }
}

TEST(KindIllustration, OnlyTheVbitFollowsAngleAndTip) {
  const Box box{8, 8, 160, 160};
  const Rgba base{220, 220, 220, 255};
  const Rgba accent{96, 165, 250, 255};
  const auto points_of = [](const std::vector<Step>& steps) {
    std::vector<Point> all;
    for (const Step& s : steps) all.insert(all.end(), s.points.begin(), s.points.end());
    return all;
  };
  EXPECT_EQ(points_of(kind_illustration(box, ToolType::tapered_ball_nose, base, accent, 10.0, 0.0)),
            points_of(kind_illustration(box, ToolType::tapered_ball_nose, base, accent, 120.0, 3.0)));
  // The V-bit is the depth diagram sunk all the way: its surface 0.42 of the
  // height above the bottom.
  const auto narrow = kind_illustration(box, ToolType::v_bit, base, accent, 30.0, 0.0);
  EXPECT_FLOAT_EQ(narrow[2].points[0].y, 160.0f - 0.42f * 152.0f);
  EXPECT_NE(cone_of(narrow).points, cone_of(kind_illustration(box, ToolType::v_bit, base, accent, 120.0, 0.0)).points);
  EXPECT_EQ(cone_of(kind_illustration(box, ToolType::v_bit, base, accent, 90.0, 1.0)).points.size(), 4u);
}

}  // namespace illustrations_tests

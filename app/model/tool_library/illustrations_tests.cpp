#include "app/model/tool_library/illustrations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

}  // namespace illustrations_tests

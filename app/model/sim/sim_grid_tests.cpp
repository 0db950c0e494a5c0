/*
 * Checks the planned grid against hand-worked values. Some tests plan a whole grid and use
 * lines_of to pick out one role of line. The others call the position, number text, label anchor
 * and side functions directly, because each of those can be judged without a box. Most comparisons
 * are exact, so a change in rounding shows up here.
 */
#include "app/model/sim/sim_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/model/slots/canvas_view.hpp"
#include "core_types/units.hpp"

namespace sim_grid_tests {

using namespace app::sim;
using core_types::units::Unit;

// Keeps the order of the plan, so the first zero line below is the x line and the second the y
// line.
std::vector<GridLine> lines_of(const SimGrid& grid, GridLineRole role) {
  std::vector<GridLine> out;
  for (const GridLine& l : grid.lines) {
    if (l.role == role) out.push_back(l);
  }
  return out;
}

TEST(SimGrid, SheetAtOneFifthPointPerMillimetreUsesStep500) {
  const SimGrid grid = plan_sim_grid({0, 0, -10}, {600, 400, 0}, 0.0f, Unit::Millimeter, 0.2f);
  EXPECT_EQ(grid.interval.step, 500.0f);
  EXPECT_EQ(grid.interval.subdivisions, 5u);
  EXPECT_EQ(grid.xs, (std::vector<float>{0, 500}));
  // The box ends at y 400, short of the next multiple, so only 0 is left.
  EXPECT_EQ(grid.ys, (std::vector<float>{0}));
  // The zero lines are 2 points wide, the others 1.
  const std::vector<GridLine> zero = lines_of(grid, GridLineRole::zero);
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(zero[0].width, 2.0f);
  EXPECT_EQ(zero[0].a, (Vec3{0, 0, 0}));
  EXPECT_EQ(zero[0].b, (Vec3{0, 400, 0}));
  EXPECT_EQ(lines_of(grid, GridLineRole::major).at(0).width, 1.0f);
  // Subdivisions are 20 points apart: drawn, within the box only.
  std::vector<float> minor_x;
  for (const GridLine& l : lines_of(grid, GridLineRole::minor)) {
    if (l.x_line) minor_x.push_back(l.value);
  }
  // 0 and 500 are missing because major positions get no minor line.
  EXPECT_EQ(minor_x, (std::vector<float>{100, 200, 300, 400, 600}));
}

TEST(SimGrid, EdgesOffTheGridGetTheirOwnLine) {
  // 5 points per mm: the step is 10.
  const SimGrid grid = plan_sim_grid({0, -20, -1}, {12.5f, 0, 0}, 0.0f, Unit::Millimeter, 5.0f);
  ASSERT_EQ(grid.interval.step, 10.0f);
  const std::vector<GridLine> edges = lines_of(grid, GridLineRole::edge);
  // On x the multiples are 0 and 10, so 12.5 misses the grid; on y both ends, -20 and 0, are on
  // it.
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_TRUE(edges[0].x_line);
  EXPECT_EQ(edges[0].value, 12.5f);
  EXPECT_EQ(edges[0].width, 1.0f);
}

TEST(SimGrid, TinyInchSheetHasNoMinorLines) {
  const SimGrid grid = plan_sim_grid({0, 0, -1}, {10, 10, 0}, 0.0f, Unit::Inch, 0.1f);
  EXPECT_EQ(grid.interval.step, 100.0f);
  EXPECT_EQ(grid.interval.subdivisions, 5u);
  // A fifth of the step is 20 units, only 2 points on screen at this zoom.
  EXPECT_TRUE(lines_of(grid, GridLineRole::minor).empty());
}

TEST(SimGrid, PositionsIncludeEndsWithinTolerance) {
  // Both ends miss a multiple by 0.0005, inside the tolerance, and the multiples themselves come
  // back.
  EXPECT_EQ(grid_positions(-20.0005f, 19.9995f, 10.0f), (std::vector<float>{-20, -10, 0, 10, 20}));
  EXPECT_EQ(grid_positions(-5, 5, 10), (std::vector<float>{0}));
  EXPECT_TRUE(grid_positions(1, 9, 10).empty());
  // A zero step or a NaN end gives an empty list.
  EXPECT_TRUE(grid_positions(0, 10, 0).empty());
  EXPECT_TRUE(grid_positions(0, NAN, 10).empty());
}

TEST(SimGrid, ValueText) {
  struct Case {
    float value;
    bool three_d;
    const char* text;
  };
  const Case cases[] = {
      {12.3f, false, "12.3"}, {12.004f, false, "12"}, {-0.0003f, true, "0"}, {500.0f, false, "500"},
      {-25.0f, false, "-25"}, {2.5f, true, "2.5"},     {0.0004f, true, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(grid_value_text(c.value, c.three_d), c.text) << c.value;
}

TEST(SimGrid, LabelSitsBeyondTheUpperOrLeftEnd) {
  using app::canvas::Point;
  // An x line drawn downward: the label goes 12 points above its upper end.
  EXPECT_EQ(grid_label_anchor({100, 200}, {100, 50}, true), (Point{100, 38}));
  // A y line: beyond its left end, whichever is given first.
  EXPECT_EQ(grid_label_anchor({300, 80}, {20, 80}, false), (Point{8, 80}));
  // These ends are about 1.4 points apart, under the 2 point minimum.
  EXPECT_FALSE(grid_label_anchor({5, 5}, {6, 6}, true).has_value());
}

TEST(SimGrid, SidesSeenEdgeOnGetNoLines) {
  // A quaternion in x, y, z, w order for a turn about the x axis, built from half the angle.
  const auto about_x = [](float angle) {
    return std::array<float, 4>{std::sin(angle / 2), 0.0f, 0.0f, std::cos(angle / 2)};
  };
  EXPECT_EQ(sides_facing_viewer({0, 0, 0, 1}), (std::array<bool, 4>{false, false, false, false}));
  // Here a y side's normal leans towards the viewer by only 0.0005, which still counts as edge on.
  EXPECT_EQ(sides_facing_viewer(about_x(std::asin(0.0005f))), (std::array<bool, 4>{false, false, false, false}));
  const std::array<bool, 4> tilted = sides_facing_viewer(about_x(0.3f));
  // A turn about x brings exactly one y side into view and leaves both x sides edge on.
  EXPECT_NE(tilted[0], tilted[1]);
  EXPECT_FALSE(tilted[2] || tilted[3]);
}

}  // namespace sim_grid_tests

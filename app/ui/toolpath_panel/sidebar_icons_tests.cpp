/*
 * Checks the two pictures by painting them into a recording painter and reading back the shapes,
 * so no window is needed. Most tests call the paint functions directly with a fixed centre and
 * colours; the last one goes through a headless frame because the dot's colour is chosen from the
 * theme there. The expected positions repeat the drawing code's numbers, so a change of size or
 * spacing there has to be made here too.
 */
#include "app/ui/toolpath_panel/sidebar_icons.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace sidebar_icons_tests {

using app::toolpath_panel_view::DiagramColors;
using app::widgets::Color32;
using app::widgets::RecordingPainter;
using app::widgets::Shape;
using app::widgets::Vec2;
using Kind = app::widgets::Shape::Kind;

// With this centre the frame runs from 76.6 to 123.4 on both axes.
constexpr Vec2 kC{100.0f, 100.0f};
const DiagramColors kColors{Color32{200, 200, 200, 255}, Color32{96, 165, 250, 255}};
// A copy of the drawing code's private green; the helpers below find no strokes if the two differ.
constexpr Color32 kGreen{60, 180, 80, 255};

std::vector<Shape> green_lines(const RecordingPainter& p) {
  std::vector<Shape> out;
  for (const Shape& s : p.of_kind(Kind::line)) {
    // The frame's top edge is recorded as a line too, in the frame colour, and the colour test
    // drops it.
    if (s.color == kGreen) out.push_back(s);
  }
  return out;
}

// The strokes that start at `tip`: an arrowhead has two, each 5 long.
int strokes_from(const std::vector<Shape>& lines, Vec2 tip) {
  int n = 0;
  for (const Shape& s : lines) {
    // For a line, `min` holds the start and `max` the end, unsorted: an arrow drawn leftward has
    // the larger x in `min`. That is why a path that merely ends at the tip is not counted.
    const Vec2 a = s.rect.min;
    const Vec2 b = s.rect.max;
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    if (std::fabs(a.x - tip.x) < 1e-3f && std::fabs(a.y - tip.y) < 1e-3f && std::fabs(len - 5.0f) < 1e-3f) ++n;
  }
  return n;
}

TEST(RampEntryDiagram, NoneIsAPlungeWithOneArrowhead) {
  RecordingPainter p;
  app::toolpath_panel_view::paint_ramp_entry(p, kC, "None", kColors);
  const std::vector<Shape> lines = green_lines(p);
  ASSERT_EQ(lines.size(), 3u) << "the plunge and the arrowhead's two strokes";
  // Gives t = 84.6 and b = 115.4, so the plunge runs from y = 78.6 to 115.4.
  const float t = kC.y - 23.4f + 8.0f;
  const float b = kC.y + 23.4f - 8.0f;
  EXPECT_FLOAT_EQ(lines[0].rect.min.x, kC.x);
  EXPECT_FLOAT_EQ(lines[0].rect.min.y, t - 6.0f);
  EXPECT_FLOAT_EQ(lines[0].rect.max.y, b);
  EXPECT_EQ(strokes_from(lines, {kC.x, b}), 2);
  EXPECT_TRUE(p.of_kind(Kind::polyline).empty());
}

TEST(RampEntryDiagram, SpiralIsSixtyFourSegmentsEndingAtTheLeftEdge) {
  RecordingPainter p;
  app::toolpath_panel_view::paint_ramp_entry(p, kC, "Spiral", kColors);
  const std::vector<Shape> paths = p.of_kind(Kind::polyline);
  ASSERT_EQ(paths.size(), 1u);
  ASSERT_EQ(paths[0].path.size(), 65u);
  const Vec2 last = paths[0].path.back();
  // The path ends at x = 84.6, y = 115.4, the lower left corner of the inset area.
  EXPECT_NEAR(last.x, kC.x - 23.4f + 8.0f, 1e-3f);
  EXPECT_NEAR(last.y, kC.y + 23.4f - 8.0f, 1e-3f);
  // The spiral itself is a polyline, so the green lines hold just its arrowhead.
  EXPECT_EQ(strokes_from(green_lines(p), last), 2);
}

TEST(RampEntryDiagram, AnUnknownNameDrawsZigZag) {
  RecordingPainter zigzag;
  app::toolpath_panel_view::paint_ramp_entry(zigzag, kC, "ZigZag", kColors);
  RecordingPainter unknown;
  app::toolpath_panel_view::paint_ramp_entry(unknown, kC, "Corkscrew", kColors);
  ASSERT_EQ(zigzag.of_kind(Kind::polyline).size(), 1u);
  EXPECT_EQ(zigzag.of_kind(Kind::polyline)[0].path.size(), 3u) << "out to half depth and back";
  // The sizes must match before the loop, which indexes both lists with the same `i`.
  ASSERT_EQ(unknown.shapes().size(), zigzag.shapes().size());
  for (std::size_t i = 0; i < zigzag.shapes().size(); ++i) {
    EXPECT_EQ(unknown.shapes()[i].rect, zigzag.shapes()[i].rect) << i;
    EXPECT_EQ(unknown.shapes()[i].path, zigzag.shapes()[i].path) << i;
  }
}

TEST(ToolpathDirectionDiagram, TheTravelSignOfEachPair) {
  struct Case {
    const char* side;
    const char* direction;
    int sign;
  };
  // The last row pairs a known side with an unknown direction to cover the fallback to -1.
  const Case cases[] = {{"Inside", "Climb", -1},     {"Outside", "Conventional", -1}, {"Inside", "Conventional", 1},
                        {"Outside", "Climb", 1},     {"On-line", "Conventional", 1},  {"On-line", "Climb", -1},
                        {"Inside", "Sideways", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(app::toolpath_panel_view::direction_sign(c.side, c.direction), c.sign) << c.side << " " << c.direction;
  }
}

TEST(ToolpathDirectionDiagram, FadedCirclesTrailTheToolAndTheArrowLeads) {
  struct Case {
    const char* side;
    const char* direction;
    float sign;
    float y;
  };
  // This is 123.4, so the circles' centres lie at 117.5 for Inside, 129.3 for Outside and 123.4
  // for On-line.
  const float bottom = kC.y + 23.4f;
  const Case cases[] = {{"Inside", "Climb", -1.0f, bottom - 5.8968f},
                        {"Inside", "Conventional", 1.0f, bottom - 5.8968f},
                        {"Outside", "Conventional", -1.0f, bottom + 5.8968f},
                        {"On-line", "Conventional", 1.0f, bottom}};
  for (const Case& c : cases) {
    RecordingPainter p;
    app::toolpath_panel_view::paint_toolpath_direction(p, kC, c.side, c.direction, kColors);
    const std::vector<Shape> circles = p.of_kind(Kind::circle_stroke);
    ASSERT_EQ(circles.size(), 3u);
    // Listed in drawing order: near faded circle, far faded circle, then the tool. For Inside with
    // Climb the centres are at x = 92.3, 84.7 and 100.
    const float offsets[] = {c.sign * 7.665839f, 2.0f * c.sign * 7.665839f, 0.0f};
    const std::uint8_t alphas[] = {89, 51, 255};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(circles[i].rect.center().x, kC.x + offsets[i], 1e-4f) << c.side << c.direction << i;
      EXPECT_NEAR(circles[i].rect.center().y, c.y, 1e-4f) << c.side << i;
      EXPECT_NEAR(circles[i].rect.width(), 2.0f * 5.8968f, 1e-4f);
      EXPECT_EQ(circles[i].color.a, alphas[i]) << i;
    }
    const std::vector<Shape> lines = green_lines(p);
    ASSERT_EQ(lines.size(), 3u);
    // The shaft is drawn before its barbs, so it is the first line. With sign -1 it ends at x =
    // 120, while the faded circles lie left of 100.
    EXPECT_FLOAT_EQ(lines[0].rect.max.x, kC.x - c.sign * 20.0f) << "the shaft points away from the trail";
  }
}

TEST(ToolpathDirectionDiagram, TheCentreDotFollowsTheTheme) {
  const auto dot = [](bool light) {
    app::widgets::HeadlessUi ui(light);
    ui.frame([&](app::widgets::Region& r) { app::toolpath_panel_view::toolpath_direction_diagram(r, "Inside", "Climb"); });
    const std::vector<Shape> dots = ui.painter().of_kind(Kind::circle_filled);
    // Without a recorded dot a default colour is returned, so `back()` is not called on an empty
    // list.
    return dots.empty() ? Color32{} : dots.back().color;
  };
  // The flag of the headless UI means light, so false gives the dark theme's blue.
  EXPECT_EQ(dot(false), (Color32{96, 165, 250, 255}));
  EXPECT_EQ(dot(true), (Color32{51, 176, 255, 255}));
}

}  // namespace sidebar_icons_tests

/*
 * Checks the cutter pictures through a painter that records shapes instead of drawing them. The
 * first two tests call the paint functions directly and compare sizes, kinds and order of the
 * shapes. The last one runs a headless frame, because the kind illustration reserves its space
 * through ImGui.
 */
#include "app/ui/tool_library/tool_illustration.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <vector>

#include "app/model/tool_library/illustrations.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::tool_library_ui {
namespace tool_illustration_tests {

using widgets::RecordingPainter;
using widgets::Shape;

TEST(CutterGlyphPainting, TheGlyphKeepsItsSizeInABigRectangle) {
  RecordingPainter painter;
  paint_cutter_glyph(painter, {{0, 0}, {400, 300}}, theme::Color32{59, 130, 246, 255});
  const auto& shapes = painter.shapes();
  ASSERT_EQ(shapes.size(), 4u);
  // The bounds start inside out, so the first shape replaces all four. Both corners of each shape
  // are compared, since a line may run in either direction.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const Shape& s : shapes) {
    x0 = std::min({x0, s.rect.min.x, s.rect.max.x});
    x1 = std::max({x1, s.rect.min.x, s.rect.max.x});
    y0 = std::min({y0, s.rect.min.y, s.rect.max.y});
    y1 = std::max({y1, s.rect.min.y, s.rect.max.y});
  }
  // The glyph stays 9 x 23 in a 400 x 300 rectangle, centred at x = 200.
  EXPECT_FLOAT_EQ(x1 - x0, 9.0f);
  EXPECT_FLOAT_EQ(y1 - y0, 23.0f);
  EXPECT_FLOAT_EQ((x0 + x1) / 2, 200.0f);
  EXPECT_EQ(shapes[0].kind, Shape::Kind::rect_stroke);
  EXPECT_EQ(shapes[3].kind, Shape::Kind::line);
}

TEST(CutterGlyphPainting, StepsBecomeTheirPainterShapes) {
  tool_library::VbitPicture picture;
  picture.depth = true;
  // A 70 x 70 box is what remains of the 78-point diagram after its margin of 4 on each side.
  const auto steps = tool_library::vbit_cutter({0, 0, 70, 70}, picture);
  RecordingPainter painter;
  paint_steps(painter, steps);
  const auto& shapes = painter.shapes();
  // One shape per step and in the same order, which lets the checks below compare first with first
  // and last with last.
  ASSERT_EQ(shapes.size(), steps.size());
  EXPECT_EQ(shapes[0].kind, Shape::Kind::rect_filled);
  EXPECT_EQ(shapes[1].kind, Shape::Kind::rect_stroke);
  const auto cone = std::find_if(shapes.begin(), shapes.end(), [](const Shape& s) { return s.kind == Shape::Kind::convex; });
  ASSERT_NE(cone, shapes.end());
  // Three corners: the picture's default tip makes the cone a plain triangle.
  EXPECT_EQ(cone->path.size(), 3u);
  // The tip's dot: a zero circle whose stroke is the dot.
  EXPECT_EQ(shapes.back().kind, Shape::Kind::circle_stroke);
  EXPECT_FLOAT_EQ(shapes.back().width, steps.back().width);
}

TEST(CutterGlyphPainting, TheDetailsShowTheSelectedKindsOwnCutter) {
  struct Case {
    tool_library::ToolType type;
    std::size_t dots;  // the marked tip, where the kind has one
  };
  // The dot count tells the kinds apart: an end mill has no marked tip, the other kinds listed
  // have one.
  for (const Case& c : {Case{tool_library::ToolType::end_mill, 0}, Case{tool_library::ToolType::ball_nose, 1},
                        Case{tool_library::ToolType::tapered_ball_nose, 1}, Case{tool_library::ToolType::drill, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    widgets::HeadlessUi ui;
    ImVec2 size;
    ui.frame([&](widgets::Region&) {
      show_tool_type_illustration(c.type, 90.0, 0.0);
      // Must come straight after the illustration, as it measures the last item, which is the
      // reserved area.
      size = ImGui::GetItemRectSize();
    });
    EXPECT_EQ(size.x, 168.0f);
    EXPECT_EQ(size.y, 168.0f);
    const RecordingPainter& painter = ui.painter();
    EXPECT_EQ(painter.of_kind(Shape::Kind::circle_stroke).size(), c.dots);
    // The material block fills the area inside its 8-point margin.
    const auto fills = painter.of_kind(Shape::Kind::rect_filled);
    // The first fill has to exist before it is measured. Its width is the 168-point area less 8 on
    // each side, which is 152.
    ASSERT_FALSE(fills.empty());
    EXPECT_FLOAT_EQ(fills[0].rect.max.x - fills[0].rect.min.x, 152.0f);
    // Flutes: many short segments, not the glyph's two strokes.
    EXPECT_GT(painter.of_kind(Shape::Kind::line).size(), 20u);
  }
}

}  // namespace tool_illustration_tests
}  // namespace app::tool_library_ui

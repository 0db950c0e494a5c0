#include "app/ui/canvas/direct_edit_paint.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/model/canvas/node_edit.hpp"
#include "app/model/canvas/tab_placement.hpp"
#include "app/model/canvas/text_curve_handle.hpp"
#include "app/model/canvas/trim_tool.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::canvas_ui {
namespace direct_edit_paint_tests {

using Kind = widgets::Shape::Kind;
using theme::Color32;

TEST(NodeEditPaint, MidpointsThenCornersWithTheHoveredCornerInTheAccent) {
  // One pixel a unit, the world origin at window (100, 100).
  canvas::CoordinateTransformer t;
  t.canvas_rect = {0, 0, 200, 200};
  t.material_rect = {0, 0, 200, 200};
  t.material_width = 200;
  t.material_height = 200;
  std::optional<state::NodeEditDraftState> tool = state::NodeEditDraftState{};
  tool->session.emplace();
  tool->session->knots = {{0, 0}, {40, 0}};
  tool->session->hover = {1, canvas::node_edit::HandleKind::corner};
  widgets::RecordingPainter painter;
  paint_node_edit_overlay(painter, canvas::node_edit::node_edit_overlay(tool, t), true);

  const Color32 accent{59, 130, 246, 255};
  const Color32 fill{173, 216, 230, 255};
  const std::vector<widgets::Shape>& shapes = painter.shapes();
  ASSERT_EQ(shapes.size(), 5u);  // one midpoint, two corners with outlines
  EXPECT_EQ(shapes[0].kind, Kind::rect_filled);
  EXPECT_EQ(shapes[0].rect.min, (widgets::Vec2{117, 97}));
  EXPECT_EQ(shapes[0].color, fill);
  EXPECT_EQ(shapes[0].rounding, widgets::Rounding::same(1.0f));
  EXPECT_EQ(shapes[1].color, fill);
  EXPECT_EQ(shapes[1].rect.min, (widgets::Vec2{96, 96}));
  EXPECT_EQ(shapes[2].kind, Kind::rect_stroke);
  EXPECT_EQ(shapes[2].color, accent);
  EXPECT_EQ(shapes[3].color, accent) << "the hovered corner";
  EXPECT_EQ(shapes[3].rect.max, (widgets::Vec2{144, 104}));

  widgets::RecordingPainter light;
  paint_node_edit_overlay(light, canvas::node_edit::node_edit_overlay(tool, t), false);
  EXPECT_EQ(light.shapes()[0].color, (Color32{50, 52, 56, 255}));
  EXPECT_EQ(light.shapes()[3].color, (Color32{0, 149, 255, 255}));
}

TEST(TrimPaint, TheSpanIsOneRedOpenPolyline) {
  widgets::RecordingPainter painter;
  paint_trim_overlay(painter, std::nullopt);
  EXPECT_TRUE(painter.shapes().empty());
  paint_trim_overlay(painter, canvas::trim_tool::TrimStroke{{{0, 0}, {10, 0}, {10, 5}}, 3.0f});
  const auto lines = painter.of_kind(Kind::polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].color, (Color32{230, 64, 64, 255}));
  EXPECT_FLOAT_EQ(lines[0].width, 3.0f);
  EXPECT_FALSE(lines[0].closed);
  EXPECT_EQ(lines[0].path.size(), 3u);
}

TEST(TabPaint, SpansAreSegmentsAndMarkersAreCrossedSquares) {
  canvas::tab_placement::TabMarks marks;
  marks.spans.push_back({{{0, 0}, {10, 0}, {10, 10}}, 4.5f, {60, 140, 255}});
  marks.markers.push_back({{50, 50}, 5.0f, {100, 180, 255}});
  widgets::RecordingPainter painter;
  paint_tab_marks(painter, marks);
  const auto lines = painter.of_kind(Kind::line);
  ASSERT_EQ(lines.size(), 4u);  // two span segments, the marker's cross
  EXPECT_EQ(lines[0].color, (Color32{60, 140, 255, 255}));
  EXPECT_FLOAT_EQ(lines[0].width, 4.5f);
  EXPECT_EQ(lines[2].rect.min, (widgets::Vec2{42, 50}));
  EXPECT_EQ(lines[2].rect.max, (widgets::Vec2{58, 50}));
  EXPECT_EQ(lines[3].color, (Color32{20, 60, 140, 255}));
  const auto squares = painter.of_kind(Kind::rect_filled);
  ASSERT_EQ(squares.size(), 1u);
  EXPECT_EQ(squares[0].color, (Color32{100, 180, 255, 255}));
  EXPECT_EQ(squares[0].rect.min, (widgets::Vec2{45, 45}));
  ASSERT_EQ(painter.of_kind(Kind::rect_stroke).size(), 1u);
  EXPECT_FLOAT_EQ(painter.of_kind(Kind::rect_stroke)[0].width, 1.5f);
}

TEST(TextCurvePaint, TheLitHandleIsLargerWiderAndLighter) {
  const theme::Stroke stroke{1.0f, Color32{200, 100, 20, 255}};
  canvas::text_curve_handle::HandleDrawing handle{{100, 100}, {100, 80}, {100, 120}, true, false, 4.0f};
  widgets::RecordingPainter plain;
  paint_text_curve_handle(plain, handle, stroke);
  ASSERT_EQ(plain.of_kind(Kind::circle_filled).size(), 1u);
  EXPECT_EQ(plain.of_kind(Kind::convex).size(), 2u);
  EXPECT_EQ(plain.of_kind(Kind::line)[0].color, stroke.color);
  EXPECT_FLOAT_EQ(plain.of_kind(Kind::line)[0].width, 1.0f);
  // The upper arrowhead's tip is on the upper end.
  EXPECT_EQ(plain.of_kind(Kind::convex)[0].path[0], (widgets::Vec2{100, 80}));

  handle.lit = true;
  handle.size = 5.5f;
  widgets::RecordingPainter lit;
  paint_text_curve_handle(lit, handle, stroke);
  EXPECT_EQ(lit.of_kind(Kind::line)[0].color, (Color32{255, 170, 90, 255}));
  EXPECT_FLOAT_EQ(lit.of_kind(Kind::line)[0].width, 2.0f);

  handle.shaft = false;
  widgets::RecordingPainter dot;
  paint_text_curve_handle(dot, handle, stroke);
  EXPECT_EQ(dot.shapes().size(), 1u);
}

}  // namespace direct_edit_paint_tests
}  // namespace app::canvas_ui

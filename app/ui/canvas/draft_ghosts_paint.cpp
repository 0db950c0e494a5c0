/*
 * Turns a list of planned marks into painter calls, in list order, so a later mark is painted over
 * an earlier one. The kind of a mark picks the painter call and decides which of its points,
 * radius and width are read. Nothing is kept from one call to the next.
 */
#include "app/ui/canvas/draft_ghosts_paint.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

#include "app/ui/canvas/canvas_frame_paint.hpp"

namespace app::canvas_ui {

namespace {

using Kind = canvas::ghosts::GhostMark::Kind;
using widgets::Vec2;

Vec2 v(canvas::Point p) { return {p.x, p.y}; }

}  // namespace

void show_letterbox_and_draft_ghosts(widgets::Painter& painter, std::span<const canvas::ghosts::GhostMark> marks,
                                     const canvas::Rect& canvas, theme::Color32 border) {
  // The tests run left to right: the frame flag is read only from an existing context, and the
  // window is asked for only inside a frame. Otherwise the marks are painted unclipped.
  const bool clipping = ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->WithinFrameScope &&
                        ImGui::GetCurrentWindowRead();
  if (clipping) ImGui::PushClipRect({canvas.left, canvas.top}, {canvas.right, canvas.bottom}, true);
  for (const canvas::ghosts::GhostMark& m : marks) {
    switch (m.kind) {
      case Kind::fill_rect:
        painter.rect_filled({v(m.points[0]), v(m.points[1])}, m.color, {});
        break;
      case Kind::frame_rect:
        // The outline takes the caller's `border`; `m.color` is not read for this kind.
        painter.rect_stroke({v(m.points[0]), v(m.points[1])}, border, {}, m.width);
        break;
      case Kind::line:
        painter.line(v(m.points[0]), v(m.points[1]), m.color, m.width);
        break;
      case Kind::dashed_line:
        draw_dashed_line_gfx(painter, m.color, m.points[0], m.points[1], 5.0f, 2.0f, m.width);
        break;
      case Kind::ring:
        painter.circle_stroke(v(m.points[0]), m.radius, m.color, m.width);
        break;
      case Kind::disc:
        painter.circle_filled(v(m.points[0]), m.radius, m.color);
        break;
      case Kind::polyline: {
        std::vector<Vec2> points;
        points.reserve(m.points.size());
        for (const canvas::Point p : m.points) points.push_back(v(p));
        painter.polyline(points, m.color, m.width, false);
        break;
      }
    }
  }
  // The same flag guards push and pop, which keeps ImGui's clip stack balanced.
  if (clipping) ImGui::PopClipRect();
}

}  // namespace app::canvas_ui

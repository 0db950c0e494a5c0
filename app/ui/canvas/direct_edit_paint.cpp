#include "app/ui/canvas/direct_edit_paint.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace app::canvas_ui {

using theme::Color32;
using widgets::Vec2;

namespace {

Vec2 vec(canvas::Point p) { return {p.x, p.y}; }
Color32 rgb(const canvas::tab_placement::Rgb& c) { return {c[0], c[1], c[2], 255}; }

std::uint8_t lighter(std::uint8_t channel) { return static_cast<std::uint8_t>(std::min(255, channel + 70)); }

// A filled arrowhead with its tip on `tip`, pointing away from `from`.
void arrowhead(widgets::Painter& painter, canvas::Point from, canvas::Point tip, float size, Color32 colour) {
  const float dx = tip.x - from.x;
  const float dy = tip.y - from.y;
  const float len = std::hypot(dx, dy);
  if (!(len > 0.0f)) return;
  const float ux = dx / len;
  const float uy = dy / len;
  const Vec2 base{tip.x - ux * 2.0f * size, tip.y - uy * 2.0f * size};
  const Vec2 points[] = {{tip.x, tip.y}, {base.x - uy * size, base.y + ux * size}, {base.x + uy * size, base.y - ux * size}};
  painter.convex_filled(points, colour);
}

}  // namespace

void paint_node_edit_overlay(widgets::Painter& painter, const std::vector<canvas::node_edit::NodeHandleMark>& marks,
                             bool dark) {
  const Color32 accent = dark ? Color32{59, 130, 246, 255} : Color32{0, 149, 255, 255};
  const Color32 fill = dark ? Color32{173, 216, 230, 255} : Color32{50, 52, 56, 255};
  for (const auto& mark : marks) {
    const widgets::Rect r{{mark.rect.left, mark.rect.top}, {mark.rect.right, mark.rect.bottom}};
    painter.rect_filled(r, mark.accent ? accent : fill, widgets::Rounding::same(mark.rounding));
    if (mark.outlined) painter.rect_stroke(r, accent, {}, 1.0f);
  }
}

void paint_trim_overlay(widgets::Painter& painter, const std::optional<canvas::trim_tool::TrimStroke>& stroke) {
  if (!stroke) return;
  std::vector<Vec2> points;
  points.reserve(stroke->points.size());
  for (const canvas::Point& p : stroke->points) points.push_back(vec(p));
  const auto* red = canvas::trim_tool::kTrimRed;
  painter.polyline(points, {red[0], red[1], red[2], 255}, stroke->width, false);
}

void paint_tab_marks(widgets::Painter& painter, const canvas::tab_placement::TabMarks& marks) {
  for (const auto& span : marks.spans) {
    for (std::size_t i = 0; i + 1 < span.points.size(); ++i) {
      painter.line(vec(span.points[i]), vec(span.points[i + 1]), rgb(span.colour), span.width);
    }
  }
  const Color32 edge = rgb(canvas::tab_placement::kTabMarkerEdge);
  for (const auto& marker : marks.markers) {
    const float h = marker.half;
    const canvas::Point c = marker.centre;
    const widgets::Rect r{{c.x - h, c.y - h}, {c.x + h, c.y + h}};
    painter.rect_filled(r, rgb(marker.fill), widgets::Rounding::same(1.0f));
    painter.rect_stroke(r, edge, widgets::Rounding::same(1.0f), 1.5f);
    painter.line({c.x - 1.6f * h, c.y}, {c.x + 1.6f * h, c.y}, edge, 1.5f);
    painter.line({c.x, c.y - 1.6f * h}, {c.x, c.y + 1.6f * h}, edge, 1.5f);
  }
}

void paint_text_curve_handle(widgets::Painter& painter, const canvas::text_curve_handle::HandleDrawing& handle,
                             theme::Stroke stroke) {
  Color32 colour = stroke.color;
  float width = stroke.width;
  if (handle.lit) {
    colour = {lighter(colour.r), lighter(colour.g), lighter(colour.b), colour.a};
    width += 1.0f;
  }
  painter.circle_filled(vec(handle.centre), handle.size, colour);
  if (!handle.shaft) return;
  painter.line(vec(handle.end2), vec(handle.end1), colour, width);
  arrowhead(painter, handle.end2, handle.end1, handle.size, colour);
  arrowhead(painter, handle.end1, handle.end2, handle.size, colour);
}

void paint_transform_overlay(widgets::Painter& painter, const canvas::transform_tool::TransformOverlay& overlay,
                             bool dark) {
  using canvas::transform_tool::TransformHandle;
  const Color32 accent = dark ? Color32{59, 130, 246, 255} : Color32{0, 149, 255, 255};
  const auto& l = overlay.layout;
  if (overlay.outline) {
    const Color32 edge{accent.r, accent.g, accent.b, 140};
    painter.line(vec(l.corners[0]), vec(l.corners[1]), edge, 1.0f);
    painter.line(vec(l.corners[1]), vec(l.corners[3]), edge, 1.0f);
    painter.line(vec(l.corners[3]), vec(l.corners[2]), edge, 1.0f);
    painter.line(vec(l.corners[2]), vec(l.corners[0]), edge, 1.0f);
    for (std::size_t i = 0; i < 4; ++i) painter.line(vec(l.corners[i]), vec(l.corner_handles[i]), edge, 0.5f);
  }
  auto lit = [&](TransformHandle h) { return overlay.active == h || (overlay.active == TransformHandle::None && overlay.hovered == h); };
  if (overlay.rotation_allowed) {
    const bool strong = lit(TransformHandle::Rotate);
    const float share = 120.0f / 255.0f;
    const Color32 colour = strong ? accent
                                  : Color32{static_cast<std::uint8_t>(accent.r * share),
                                            static_cast<std::uint8_t>(accent.g * share),
                                            static_cast<std::uint8_t>(accent.b * share), 120};
    const float width = strong ? 1.5f : 1.0f;
    for (const canvas::Point& h : l.corner_handles) {
      const auto arc = canvas::transform_tool::rotate_mark_arc(h, l.center);
      std::vector<Vec2> points;
      for (const canvas::Point& p : arc) points.push_back(vec(p));
      painter.polyline(points, colour, width, false);
      arrowhead(painter, arc[11], arc[12], 1.8f, colour);
      arrowhead(painter, arc[1], arc[0], 1.8f, colour);
    }
  }
  auto square = [&](canvas::Point c, bool filled) {
    const widgets::Rect r{{c.x - 4.0f, c.y - 4.0f}, {c.x + 4.0f, c.y + 4.0f}};
    painter.rect_filled(r, filled ? accent : Color32{255, 255, 255, 255}, {});
    painter.rect_stroke(r, accent, {}, 1.5f);
  };
  for (std::size_t i = 0; i < 4; ++i) square(l.corner_handles[i], lit(static_cast<TransformHandle>(i)));
  for (std::size_t i = 0; i < 4; ++i) square(l.edge_handles[i], lit(static_cast<TransformHandle>(4 + i)));
  square(l.center, true);
}

}  // namespace app::canvas_ui

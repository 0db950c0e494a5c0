/*
 * Places laid-out glyph outlines in the world and tests points against segments. The first routine
 * sends each control point of a path command through one affine placement, so lines stay lines and
 * curves keep their kind. The second throws out far segments by their widened box before it
 * measures a distance. Neither keeps state between calls.
 */
#include "core/gcode/profile/text_support.hpp"

#include <algorithm>
#include <cmath>

namespace core::gcode::profile::text_profile {

namespace P = core_types::path;

void append_world_glyph_outlines(std::span<const core::fonts::text_layout::GlyphLayout> glyphs,
                                 const GlyphPlacement& g, std::vector<P::Path2D>& out) {
  // Only the magnitude is tested, so a negative scale passes through and mirrors the glyph about
  // the pivot.
  const float sx = std::fabs(g.scale_x) <= 1e-18f ? 1.0f : g.scale_x;
  const float sy = std::fabs(g.scale_y) <= 1e-18f ? 1.0f : g.scale_y;
  // Scale comes before rotation, both about the pivot. With pivot (0, 0), scale 1, cos 0, sin 1
  // and offset (10, 20), the point (4, 0) gives u = 4, v = 0 and lands on (10, 24).
  auto at = [&](float x, float y) {
    const float u = sx * (x - g.pivot_x), v = sy * (y - g.pivot_y);
    return std::pair<float, float>{g.pivot_x + g.offset_x + g.cos * u - g.sin * v,
                                   g.pivot_y + g.offset_y + g.sin * u + g.cos * v};
  };
  for (const auto& glyph : glyphs) {
    P::Path2D outline;
    for (const P::Path2D& path : glyph.paths) {
      for (const P::PathCommand& cmd : path.commands()) {
        if (const auto* m = std::get_if<P::MoveTo>(&cmd)) {
          const auto [x, y] = at(m->x, m->y);
          outline.move_to(x, y);
        } else if (const auto* l = std::get_if<P::LineTo>(&cmd)) {
          const auto [x, y] = at(l->x, l->y);
          outline.line_to(x, y);
        } else if (const auto* q = std::get_if<P::QuadTo>(&cmd)) {
          const auto [cx, cy] = at(q->cx, q->cy);
          const auto [x, y] = at(q->x, q->y);
          outline.quad_to(cx, cy, x, y);
        } else if (const auto* k = std::get_if<P::CubicTo>(&cmd)) {
          const auto [ax, ay] = at(k->c1x, k->c1y);
          const auto [bx, by] = at(k->c2x, k->c2y);
          const auto [x, y] = at(k->x, k->y);
          outline.cubic_to(ax, ay, bx, by, x, y);
        } else {
          outline.close();
        }
      }
    }
    out.push_back(std::move(outline));
  }
}

bool point_near_segments(double px, double py, std::span<const Segment> segments, double tol) {
  for (const Segment& s : segments) {
    if (px < std::min(s.x1, s.x2) - tol || px > std::max(s.x1, s.x2) + tol) continue;
    if (py < std::min(s.y1, s.y2) - tol || py > std::max(s.y1, s.y2) + tol) continue;
    const double ex = s.x2 - s.x1, ey = s.y2 - s.y1;
    const double length2 = ex * ex + ey * ey;
    // A segment of zero length takes t = 0, which avoids dividing by zero and measures to its
    // start point.
    double t = length2 == 0 ? 0.0 : ((px - s.x1) * ex + (py - s.y1) * ey) / length2;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = px - s.x1 - t * ex, dy = py - s.y1 - t * ey;
    if (std::sqrt(dx * dx + dy * dy) < tol) return true;
  }
  return false;
}

}  // namespace core::gcode::profile::text_profile

/*
 * Turns shape parameters into points around a centre and hands them to the painter. The centre is
 * the sum of origin and offset, except for the arc, which is given its centre directly. The curved
 * shapes and the polygon sample angles into a point list and share one helper that drops invisible
 * strokes, while the square paints its sides itself. No state is kept between calls, so a shape
 * depends on its arguments alone.
 */
#include "app/ui/drawing_ops/shape_glyphs.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/ui/widgets/painter.hpp"

namespace app::drawing_ops {

using widgets::Color32;
using widgets::Painter;
using widgets::Vec2;

namespace {

constexpr float kGlyphWidth = 2.0f;
constexpr float kDegrees = 0.017453292f;
constexpr float kTurn = 6.2831855f;

bool invisible(Color32 color) { return color == theme::kTransparent; }

void outline(Painter& painter, const std::vector<Vec2>& points, Color32 color, float width) {
  // Writing the test as !(width > 0) also rejects a NaN width, which width <= 0 would let through.
  if (invisible(color) || !(width > 0.0f)) return;
  // The false leaves the path open, so a closed shape must bring its first point again as its
  // last.
  painter.polyline(points, color, width, false);
}

}  // namespace

void draw_square(Painter& painter, Color32 color, Vec2 origin, Vec2 offset, float width, float height,
                 float rotation) {
  // The sides go straight to painter.line and bypass outline(), so the transparency check has to
  // be made here.
  if (invisible(color)) return;
  const Vec2 c{origin.x + offset.x, origin.y + offset.y};
  const float a = width / 2.0f;
  const float b = height / 2.0f;
  const float theta = rotation * kDegrees;
  const float cs = std::cos(theta);
  const float sn = std::sin(theta);
  const Vec2 corners[] = {{-a, -b}, {a, -b}, {a, b}, {-a, b}};
  Vec2 turned[4];
  for (int i = 0; i < 4; ++i) {
    const float dx = corners[i].x;
    const float dy = corners[i].y;
    // With y growing downward this turns counter-clockwise on screen: at 90 degrees the offset (1,
    // 0) becomes (0, -1), which is up.
    turned[i] = {c.x + cs * dx + sn * dy, c.y + cs * dy - sn * dx};
  }
  for (int i = 0; i < 4; ++i) painter.line(turned[i], turned[(i + 1) % 4], color, kGlyphWidth);
}

void draw_circle(Painter& painter, Color32 color, Vec2 origin, Vec2 offset, float radius) {
  const Vec2 c{origin.x + offset.x, origin.y + offset.y};
  std::vector<Vec2> points;
  points.reserve(65);
  for (int i = 0; i <= 64; ++i) {
    // The modulo sends i = 64 back to angle 0, so the last point equals the first exactly instead
    // of differing by the rounding of cos and sin at a full turn.
    const float t = kTurn * static_cast<float>(i % 64) / 64.0f;
    points.push_back({c.x + radius * std::cos(t), c.y + radius * std::sin(t)});
  }
  outline(painter, points, color, kGlyphWidth);
}

void draw_ellipse(Painter& painter, Color32 color, Vec2 origin, Vec2 offset, float radius_x, float radius_y,
                  float rotation) {
  const Vec2 c{origin.x + offset.x, origin.y + offset.y};
  const float theta = rotation * kDegrees;
  const float cs = std::cos(theta);
  const float sn = std::sin(theta);
  std::vector<Vec2> points;
  points.reserve(49);
  for (int i = 0; i <= 48; ++i) {
    const float t = kTurn * static_cast<float>(i % 48) / 48.0f;
    const float x = radius_x * std::cos(t);
    const float y = radius_y * std::sin(t);
    points.push_back({c.x + cs * x - sn * y, c.y + sn * x + cs * y});
  }
  outline(painter, points, color, kGlyphWidth);
}

void draw_polygon(Painter& painter, int sides, Color32 color, Vec2 origin, Vec2 offset, float radius,
                  float rotation) {
  // Raising small and negative counts to 3 also keeps the modulo and the division below away from
  // zero.
  const int n = sides < 4 ? 3 : sides;
  const Vec2 c{origin.x + offset.x, origin.y + offset.y};
  std::vector<Vec2> points;
  points.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    // Subtracting a quarter turn puts vertex 0 above the centre, since y grows downward: centre
    // (110, 100) with radius 20 gives (110, 80).
    const float angle = kTurn * static_cast<float>(i % n) / static_cast<float>(n) - kTurn / 4.0f - rotation * kDegrees;
    points.push_back({c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)});
  }
  outline(painter, points, color, kGlyphWidth);
}

void draw_arc_preview_fixed_endpoints(Painter& painter, bool clockwise, widgets::Stroke stroke, Vec2 start, Vec2 end,
                                      Vec2 center) {
  const float sweep = arc_preview_sweep(clockwise, {start.x, start.y}, {end.x, end.y}, {center.x, center.y});
  const float a0 = std::atan2(start.y - center.y, start.x - center.x);
  // The radius comes from the start alone, so the path ends at the end point only if that lies
  // equally far from the centre.
  const float radius = std::hypot(start.x - center.x, start.y - center.y);
  std::vector<Vec2> points;
  points.reserve(33);
  for (int k = 0; k <= 32; ++k) {
    const float angle = a0 + sweep * static_cast<float>(k) / 32.0f;
    points.push_back({center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)});
  }
  outline(painter, points, stroke.color, stroke.width);
}

}  // namespace app::drawing_ops

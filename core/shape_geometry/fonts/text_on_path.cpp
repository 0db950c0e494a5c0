/*
 * Maps a host's outline into the frame in which the text is neither moved, rotated nor scaled, and
 * finds the distance along it where the text begins. The mapped points get their final direction
 * before the search, because the distance is measured from the first point and a later reversal
 * would make it wrong.
 */
#include "core/shape_geometry/fonts/text_on_path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shape_geometry/outline.hpp"

namespace core::fonts::text_on_path {
namespace {

using core::drawing::Point;

// Twice the signed area, positive for counterclockwise points: (0,0), (1,0), (1,1), (0,1) gives 2.
float shoelace(const std::vector<Point>& pts) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point a = pts[i];
    const Point b = pts[(i + 1) % pts.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

// Sums the signed turns at the inner points, left being positive: (-10,0), (0,0), (0,10) has cross
// product 100 and dot product 0, so atan2 gives +π/2.
float total_turning(const std::vector<Point>& pts) {
  float total = 0.0f;
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
    const float ix = pts[i].x - pts[i - 1].x, iy = pts[i].y - pts[i - 1].y;
    const float ox = pts[i + 1].x - pts[i].x, oy = pts[i + 1].y - pts[i].y;
    total += std::atan2(ix * oy - iy * ox, ix * ox + iy * oy);
  }
  return total;
}

}  // namespace

std::optional<std::pair<core::drawing::TextCurvePath, float>> wrap_text_around_shape(
    FontManager& fonts, const core::drawing::ShapeGeometry& text, const core::drawing::Shape& host) {
  using namespace core::fonts::text_layout;
  auto params = TextLayoutParams::from_text_geometry(text);
  if (!params) return std::nullopt;
  auto outline = core::geometry::outline::shape_outline(host);
  if (!outline || outline->points.size() < 2) return std::nullopt;
  const PointF32 pivot = layout_text_glyphs(fonts, *params).pivot;

  const float theta = params->rotation * 0.017453292f;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  // Both scales are divisors below, so one of about zero counts as 1; a negative one keeps its
  // sign and mirrors the path.
  const float sx = std::fabs(params->scale_x) <= 1e-18f ? 1.0f : params->scale_x;
  const float sy = std::fabs(params->scale_y) <= 1e-18f ? 1.0f : params->scale_y;
  std::vector<Point> pts;
  pts.reserve(outline->points.size());
  for (Point p : outline->points) {
    const float dx = p.x - params->center_x - pivot.x;
    const float dy = p.y - params->center_y - pivot.y;
    pts.push_back({pivot.x + (dx * c + dy * s) / sx, pivot.y + (dy * c - dx * s) / sy});
  }

  // Judged on the mapped points, since a mirroring scale swaps clockwise and counterclockwise.
  if (outline->closed) {
    if (shoelace(pts) > 0.0f) std::reverse(pts.begin(), pts.end());
  } else if (pts.size() >= 3 && total_turning(pts) > 0.0f) {
    std::reverse(pts.begin(), pts.end());
  }

  float best_distance = std::numeric_limits<float>::max();
  float best_position = 0.0f;
  float walked = 0.0f;
  const std::size_t segments = outline->closed ? pts.size() : pts.size() - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const Point a = pts[i];
    const Point b = pts[(i + 1) % pts.size()];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float len_sq = ex * ex + ey * ey;
    float t = 0.0f;
    // A segment of almost no length keeps t = 0, which avoids a division by zero.
    if (len_sq > 1e-12f) t = std::clamp(((pivot.x - a.x) * ex + (pivot.y - a.y) * ey) / len_sq, 0.0f, 1.0f);
    const float len = std::sqrt(len_sq);
    const float qx = a.x + ex * t - pivot.x, qy = a.y + ey * t - pivot.y;
    const float d = qx * qx + qy * qy;
    if (d < best_distance) {
      best_distance = d;
      best_position = walked + t * len;
    }
    walked += len;
  }

  float start = best_position;
  // Stepping back half the span centres the text on the nearest point; the start turns negative
  // when that point lies closer than this to the path's beginning.
  if (auto span = anchor_span_for_params(fonts, *params)) start = best_position - *span / 2.0f;
  return std::pair{core::drawing::TextCurvePath{std::move(pts), outline->closed, false}, start};
}

}  // namespace core::fonts::text_on_path

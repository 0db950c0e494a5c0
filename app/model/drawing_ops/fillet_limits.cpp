/*
 * Turns the fillets next to a corner into a cap for the corner's own fillet. Each neighbour's
 * radius is first converted to the length it takes of the shared edge; the shorter remainder and
 * the corner's angle then give the cap. The polygon and polyline functions find the points around
 * each picked corner and keep the least cap, while the rectangle clamps apply the same cap to the
 * four corners in passes, since cutting one radius changes what its neighbours may have.
 */
#include "app/model/drawing_ops/fillet_limits.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/profile/shared/offset_helpers.hpp"

namespace app::drawing_ops {

namespace {

using core::gcode::profile::shared::offset_helpers::calculate_angle_between_vectors;

constexpr float kMinAngle = 0.0001f;
constexpr float kMaxAngle = 3.1414928f;
constexpr float kMinTangent = 1e-8f;
constexpr float kDegreesToRadians = 0.017453292f;

PointF32 minus(PointF32 a, PointF32 b) { return {a.x - b.x, a.y - b.y}; }
float length(PointF32 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
bool inside_window(float angle) { return angle > kMinAngle && angle < kMaxAngle; }

// The length of edge corner–toward that a fillet of radius r at `corner`
// (between `away` and `toward`) takes.
float tangent_taken(PointF32 away, PointF32 corner, PointF32 toward, float r) {
  if (!(r > 0.0f)) return 0.0f;
  const float angle = calculate_angle_between_vectors(minus(away, corner), minus(toward, corner));
  if (!inside_window(angle)) return 0.0f;
  const float t = std::tan(angle / 2.0f);
  if (std::fabs(t) < kMinTangent) return 0.0f;
  // The arc touches the edge at r / tan(angle / 2) from the corner: at a right angle a radius of 3
  // takes 3, at 60 degrees it takes about 5.2.
  return r / t;
}

// The cap at c between b and d once tb of edge b–c and td of edge c–d are
// taken.
float cap_after_taken(PointF32 b, PointF32 c, PointF32 d, float tb, float td) {
  const float lb = std::max(length(minus(c, b)) - tb, 0.0f);
  const float ld = std::max(length(minus(c, d)) - td, 0.0f);
  const float angle = calculate_angle_between_vectors(minus(b, c), minus(d, c));
  if (!(lb > 0.0f) || !(ld > 0.0f) || !inside_window(angle)) return 0.0f;
  const float s = std::sin(angle / 2.0f);
  // The arc's centre lies r / s from the corner, so this is the r for which r / s + r equals the
  // shorter remainder. At a right angle with 10 left, s is about 0.7071 and the cap 4.142: 5.858 +
  // 4.142 = 10.
  const float cap = std::min(lb, ld) * s / (s + 1.0f);
  return cap > 0.0f ? cap : 0.0f;
}

float radius_at(const core::drawing::CornerMap<float>& radii, std::size_t index) {
  const auto it = radii.find(index);
  return it == radii.end() ? 0.0f : it->second;
}

}  // namespace

float ui_cap_fillet_with_neighbors(PointF32 a, PointF32 b, PointF32 c, PointF32 d, PointF32 e, float rb, float rd) {
  // For d the chain is read backwards, from e, so that both calls measure the edge that touches c.
  return cap_after_taken(b, c, d, tangent_taken(a, b, c, rb), tangent_taken(e, d, c, rd));
}

float ui_min_fillet_cap_polygon(std::uint64_t sides, float radius, const core::drawing::CornerMap<float>& radii,
                                const std::set<std::size_t>& picked) {
  if (sides < 3) return kNoFilletLimit;
  const double step = 2.0 * M_PI / static_cast<double>(sides);
  auto vertex = [&](std::size_t i) {
    // Vertex 0 is at the top and the index runs clockwise with y up: 4 sides and radius 10 give
    // (0, 10), then (10, 0).
    const double angle = M_PI / 2.0 - static_cast<double>(i) * step;
    return PointF32{static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle))};
  };
  const std::size_t n = static_cast<std::size_t>(sides);
  float least = kNoFilletLimit;
  for (const std::size_t c : picked) {
    if (c >= n) continue;
    // Adding n before taking 1 away keeps the unsigned index from wrapping below zero: for c = 0
    // and n = 4, p is 3.
    const std::size_t p = (c + n - 1) % n;
    const std::size_t q = (c + 1) % n;
    const std::size_t pp = (p + n - 1) % n;
    const std::size_t qq = (q + 1) % n;
    least = std::min(least, ui_cap_fillet_with_neighbors(vertex(pp), vertex(p), vertex(c), vertex(q), vertex(qq),
                                                         radius_at(radii, p), radius_at(radii, q)));
  }
  return least;
}

float ui_min_fillet_cap_polyline(std::span<const PointF32> points, const core::drawing::CornerMap<float>& radii,
                                 const std::set<std::size_t>& picked) {
  const std::size_t count = points.size();
  if (count < 3) return kNoFilletLimit;
  float least = kNoFilletLimit;
  const bool closed = count > 3 && std::fabs(points.back().x - points.front().x) <= 0.0001f &&
                      std::fabs(points.back().y - points.front().y) <= 0.0001f;
  if (closed) {
    const std::size_t k = count - 1;
    for (const std::size_t c : picked) {
      // Folds the repeated last point onto corner 0: with 5 stored points k is 4 and index 4
      // becomes 0. Radii are looked up under indices below k.
      const std::size_t i = c % k;
      const std::size_t p = (i + k - 1) % k;
      const std::size_t q = (i + 1) % k;
      const std::size_t pp = (i + 2 * k - 2) % k;
      const std::size_t qq = (i + 2) % k;
      least = std::min(least, ui_cap_fillet_with_neighbors(points[pp], points[p], points[i], points[q], points[qq],
                                                           radius_at(radii, p), radius_at(radii, q)));
    }
    return least;
  }
  for (const std::size_t c : picked) {
    if (c == 0 || c + 1 >= count) continue;
    // An end point has no fillet, so its stored radius is ignored; the same test keeps points[c -
    // 2] within the span.
    const float tb = c - 1 > 0 ? tangent_taken(points[c - 2], points[c - 1], points[c], radius_at(radii, c - 1)) : 0.0f;
    const float td =
        c + 2 < count ? tangent_taken(points[c + 2], points[c + 1], points[c], radius_at(radii, c + 1)) : 0.0f;
    least = std::min(least, cap_after_taken(points[c - 1], points[c], points[c + 1], tb, td));
  }
  return least;
}

std::array<PointF32, 4> square_corner_points(float center_x, float center_y, float width, float height,
                                             float rotation_degrees) {
  const float angle = rotation_degrees * kDegreesToRadians;
  const float cos_a = std::cos(angle);
  const float sin_a = std::sin(angle);
  const float hw = width / 2.0f;
  const float hh = height / 2.0f;
  const std::array<PointF32, 4> local{PointF32{-hw, hh}, PointF32{hw, hh}, PointF32{hw, -hh}, PointF32{-hw, -hh}};
  std::array<PointF32, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    out[i] = {center_x + local[i].x * cos_a - local[i].y * sin_a, center_y + local[i].x * sin_a + local[i].y * cos_a};
  }
  return out;
}

float square_corner_cap(const std::array<PointF32, 4>& corners, const std::array<float, 4>& radii, std::size_t i) {
  // Flipping bit 1 pairs 0 with 2 and 1 with 3. The diagonal is two steps away in either
  // direction, so it serves as both ends of the chain.
  const std::size_t diagonal = i ^ 2u;
  const std::size_t previous = (i + 3) % 4;
  const std::size_t next = (i + 1) % 4;
  return ui_cap_fillet_with_neighbors(corners[diagonal], corners[previous], corners[i], corners[next],
                                      corners[diagonal], radii[previous], radii[next]);
}

std::array<float, 4> clamp_square_corner_radii_for_ui(std::array<float, 4> radii, float center_x, float center_y,
                                                      float width, float height, float rotation_degrees) {
  if (!(width > 0.0f) || !(height > 0.0f)) return {0.0f, 0.0f, 0.0f, 0.0f};
  const std::array<PointF32, 4> corners = square_corner_points(center_x, center_y, width, height, rotation_degrees);
  // Radii are replaced in place, so later corners see those already cut. With {9, 9, 0, 0} on a 20
  // by 20 square the first pass gives corner 0 (20 - 9) * 0.4142 = 4.556 and corner 1 (20 - 4.556)
  // * 0.4142 = 6.397; the second pass changes nothing and ends the loop.
  for (int pass = 0; pass < 8; ++pass) {
    bool changed = false;
    for (std::size_t i = 0; i < 4; ++i) {
      const float old = radii[i];
      // A positive radius never grows, even when a neighbour's later cut has freed part of the
      // edge.
      const float capped = std::min(old > 0.0f ? old : 0.0f, square_corner_cap(corners, radii, i));
      if (std::fabs(capped - old) > 1e-5f) changed = true;
      radii[i] = capped;
    }
    if (!changed) break;
  }
  return radii;
}

float clamp_equal_square_corner_radius(float radius, float center_x, float center_y, float width, float height,
                                       float rotation_degrees) {
  if (!(width > 0.0f) || !(height > 0.0f) || !(radius > 0.0f)) return 0.0f;
  // With r on both neighbours a right-angled corner keeps (side - r) of its
  // shorter side, and its cap is that times s / (s + 1), s = sin 45°; the
  // shared radius is where the cap meets r.
  const float s = std::sin(static_cast<float>(M_PI) / 4.0f);
  const float k = s / (s + 1.0f);
  // Solves r = (side - r) * k: a shorter side of 10 gives 4.142 / 1.4142 = 2.929, and (10 - 2.929)
  // * 0.4142 is 2.929 again.
  const float shared = std::min(width, height) * k / (1.0f + k);
  // The clamp needs this start: given four radii of 100 on a 20 by 8 rectangle it leaves three at
  // 0, and the least would be 0.
  const float wanted = std::min(radius, shared);
  // Rounding in the turned corners may leave a cap a hair below the shared
  // radius: take the least corner the clamp leaves until the clamp keeps
  // all four as they are.
  float shared_radius = wanted;
  for (int round = 0; round < 4; ++round) {
    const std::array<float, 4> settled =
        clamp_square_corner_radii_for_ui({shared_radius, shared_radius, shared_radius, shared_radius}, center_x,
                                         center_y, width, height, rotation_degrees);
    const float least = *std::min_element(settled.begin(), settled.end());
    // Exact comparison works because the clamp hands back an uncut radius unchanged.
    if (least == shared_radius) break;
    shared_radius = least;
  }
  return shared_radius;
}

}  // namespace app::drawing_ops

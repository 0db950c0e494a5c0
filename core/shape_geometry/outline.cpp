/*
 * Turns a drawn shape into a list of points and a closed flag by dispatching on the shape's
 * geometry type. Curves become chords whose count comes from `arc_segment_count`, so the active
 * precision multiplier decides how many points the same curve yields. Standalone arcs and arc
 * segments of joined paths share `arc_samples` and `arc_point`, while rings that may repeat their
 * first point go through `closed_ring`. Rotations are given in degrees and arc angles in radians.
 * The polygon and directed-arc samplers can also be called on their own.
 */
#include "core/shape_geometry/outline.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "core/geometry/precision.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::geometry::outline {
namespace {

using namespace core::drawing;

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kCloseDistance = 0.000001f;

// Turns every point by `degrees` about the centre; exactly 0 leaves them.
void rotate_about(std::vector<Point>& points, float cx, float cy, float degrees) {
  if (degrees == 0.0f) return;
  const float theta = degrees * kDegreesToRadians;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  for (auto& p : points) {
    const float dx = p.x - cx;
    const float dy = p.y - cy;
    // Both offsets are read before the point is overwritten, so x and y turn from the same old
    // position. With y up, a positive angle turns counter-clockwise.
    p = {cx + c * dx - s * dy, cy + s * dx + c * dy};
  }
}

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Drops a last point that closes the ring; none when fewer than 3 remain or
// 3 points were reduced.
std::optional<ShapeOutline> closed_ring(std::vector<Point> points) {
  if (points.size() < 3) return std::nullopt;
  if (distance(points.back(), points.front()) < kCloseDistance) {
    // Three points with the last on the first leave only two distinct corners, which enclose
    // nothing.
    if (points.size() == 3) return std::nullopt;
    points.pop_back();
  }
  return ShapeOutline{std::move(points), true};
}

struct ArcSamples {
  float a0 = 0.0f;
  float sweep = 0.0f;
  std::uint32_t n = 0;
};

// A set `clockwise` flag makes the angles grow from start to end.
ArcSamples arc_samples(float radius, float start_angle, float end_angle, bool clockwise, float rotation) {
  const float rot = rotation * kDegreesToRadians;
  const float a0 = start_angle + rot;
  float sweep = std::fmod(end_angle + rot - a0, kTwoPi);
  if (clockwise) {
    if (sweep <= 0.0f) sweep += kTwoPi;
  } else if (sweep >= 0.0f) {
    sweep -= kTwoPi;
  }
  return {a0, sweep, arc_segment_count(radius, sweep)};
}

// Sample 0 is the start of the arc and sample `n` its end. `n` must not be zero, which holds for
// samples from `arc_samples` because the chord count is at least 8.
Point arc_point(float cx, float cy, float radius, const ArcSamples& s, std::uint32_t k) {
  const float a = s.a0 + s.sweep * static_cast<float>(k) / static_cast<float>(s.n);
  return {cx + radius * std::cos(a), cy + radius * std::sin(a)};
}

std::optional<ShapeOutline> polyline_outline(const Polyline& line) {
  if (line.points.size() < 2) return std::nullopt;
  std::vector<Point> world = polyline_world_points(line.points, line.rotation);
  // Two points stay an open line even when they coincide. This has to come before the closing
  // test, which would otherwise send such a pair to `closed_ring` and lose it.
  if (world.size() == 2) return ShapeOutline{std::move(world), false};
  if (distance(world.back(), world.front()) < kCloseDistance) return closed_ring(std::move(world));
  return ShapeOutline{std::move(world), false};
}

std::optional<ShapeOutline> joined_path_outline(const JoinedPath& path) {
  if (path.segments.empty()) return std::nullopt;
  std::vector<Point> points;
  for (const auto& segment : path.segments) {
    if (const auto* line = std::get_if<LineSegment>(&segment)) {
      // Only the first segment adds its start; later ones are taken to begin where the previous
      // one ended. A gap between segments would therefore be bridged by a straight line to the
      // next point added.
      if (points.empty()) points.push_back(line->start);
      points.push_back(line->end);
    } else {
      const auto& arc = std::get<ArcSegment>(segment);
      const ArcSamples s = arc_samples(arc.radius, arc.start_angle, arc.end_angle, arc.clockwise, arc.rotation);
      if (points.empty()) points.push_back(arc_point(arc.center_x, arc.center_y, arc.radius, s, 0));
      for (std::uint32_t k = 1; k <= s.n; ++k) points.push_back(arc_point(arc.center_x, arc.center_y, arc.radius, s, k));
    }
  }
  // A closed path needs three distinct points, so a single line segment marked closed gives no
  // outline.
  if (path.closed) return closed_ring(std::move(points));
  if (points.size() < 2) return std::nullopt;
  return ShapeOutline{std::move(points), false};
}

}  // namespace

std::uint32_t arc_segment_count(float radius, float sweep) {
  // The tolerance is scaled by the multiplier so that it stays the same physical length when the
  // project unit changes.
  const float tol = 0.02f * static_cast<float>(100.0 / clipper_multiplier());
  const float r = std::max(std::fabs(radius), 0.000001f);
  const float c = std::clamp(1.0f - tol / r, -1.0f, 1.0f);
  // A chord spanning angle s on radius r has sagitta r·(1 - cos(s/2)); solving for s gives this
  // step. For radius 1 and tolerance 0.02 it is 2·acos(0.98), about 0.401, so a full circle needs
  // 15.7 chords, rounded up to 16.
  const float step = 2.0f * std::acos(c);
  // On a very large radius `c` rounds to 1 and the step to 0, which would divide by zero below.
  // The negated test also catches a NaN radius.
  if (!(step > 0.000001f)) return 2048;
  const float n = std::ceil(std::fabs(sweep) / step);
  if (!(n >= 8.0f)) return 8;  // NaN sweeps too
  // The cap is applied before the cast, since converting a float too large for the integer type is
  // undefined.
  if (n >= 2048.0f) return 2048;
  return static_cast<std::uint32_t>(n);
}

std::optional<ShapeOutline> shape_outline(const Shape& shape) {
  return std::visit(
      [](const auto& g) -> std::optional<ShapeOutline> {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square>) {
          const float hw = g.width / 2.0f;
          const float hh = g.height / 2.0f;
          // Corners run counter-clockwise from the one with the smallest x and y, before the turn.
          std::vector<Point> points{{g.center_x - hw, g.center_y - hh},
                                    {g.center_x + hw, g.center_y - hh},
                                    {g.center_x + hw, g.center_y + hh},
                                    {g.center_x - hw, g.center_y + hh}};
          rotate_about(points, g.center_x, g.center_y, g.rotation);
          return ShapeOutline{std::move(points), true};
        } else if constexpr (std::is_same_v<G, Circle>) {
          const std::uint32_t n = arc_segment_count(g.radius, kTwoPi);
          std::vector<Point> points;
          points.reserve(n);
          // Stops short of `n`, because sample `n` would repeat sample 0 and a closed outline
          // leaves that out.
          for (std::uint32_t k = 0; k < n; ++k) {
            const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(n);
            points.push_back({g.center_x + g.radius * std::cos(a), g.center_y + g.radius * std::sin(a)});
          }
          return ShapeOutline{std::move(points), true};
        } else if constexpr (std::is_same_v<G, Ellipse>) {
          // An ellipse is a circle stretched along its axes, so chords fine enough for the larger
          // radius are fine enough for the whole curve.
          const std::uint32_t n = arc_segment_count(std::max(std::fabs(g.radius_x), std::fabs(g.radius_y)), kTwoPi);
          std::vector<Point> points;
          points.reserve(n);
          for (std::uint32_t k = 0; k < n; ++k) {
            const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(n);
            points.push_back({g.center_x + g.radius_x * std::cos(a), g.center_y + g.radius_y * std::sin(a)});
          }
          // The samples lie along unrotated axes, so the turn has to come after them.
          rotate_about(points, g.center_x, g.center_y, g.rotation);
          return ShapeOutline{std::move(points), true};
        } else if constexpr (std::is_same_v<G, core::drawing::Polygon>) {
          return ShapeOutline{regular_polygon_vertices(g), true};
        } else if constexpr (std::is_same_v<G, Polyline>) {
          return polyline_outline(g);
        } else if constexpr (std::is_same_v<G, core::drawing::Arc>) {
          const ArcSamples s = arc_samples(g.radius, g.start_angle, g.end_angle, g.clockwise, g.rotation);
          std::vector<Point> points;
          points.reserve(s.n + 1);
          // Both ends are kept, giving `n + 1` points. The outline stays open even when the sweep
          // is a full turn.
          for (std::uint32_t k = 0; k <= s.n; ++k) points.push_back(arc_point(g.center_x, g.center_y, g.radius, s, k));
          return ShapeOutline{std::move(points), false};
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          return joined_path_outline(g);
        } else if constexpr (std::is_same_v<G, Region>) {
          if (g.components.empty()) return std::nullopt;
          // The ring is passed by value, so dropping its closing point leaves the shape's own ring
          // unchanged.
          return closed_ring(g.components.front().exterior);
        } else {
          return std::nullopt;
        }
      },
      shape.geometry);
}

std::vector<Point> regular_polygon_world_vertices(std::uint64_t sides, float center_x, float center_y, float radius,
                                                  float rotation) {
  const std::uint64_t n = std::max<std::uint64_t>(sides, 3);
  std::vector<Point> points;
  points.reserve(n);
  for (std::uint64_t k = 0; k < n; ++k) {
    // Subtracting makes the corners run clockwise from the top: with 4 sides they lie at 90°, 0°,
    // -90° and -180°.
    const float a = kPi / 2.0f - kTwoPi * static_cast<float>(k) / static_cast<float>(n);
    points.push_back({center_x + radius * std::cos(a), center_y + radius * std::sin(a)});
  }
  if (std::fabs(rotation) > 1.1920929e-7f) rotate_about(points, center_x, center_y, rotation);
  return points;
}

std::vector<Point> regular_polygon_vertices(const core::drawing::Polygon& g) {
  return regular_polygon_world_vertices(g.sides, g.center_x, g.center_y, g.radius, g.rotation);
}

// `start` and `end` supply only their angles; the samples lie at `radius` from the centre,
// whatever the distance of those two points.
std::vector<Point> sample_directed_arc(ArcDirection direction, float center_x, float center_y, float radius,
                                       Point start, Point end) {
  const float a0 = std::atan2(start.y - center_y, start.x - center_x);
  const float a1 = std::atan2(end.y - center_y, end.x - center_x);
  float d = a1 - a0;
  switch (direction) {
    // Brings the difference into (-π, π], so an exact half turn runs counter-clockwise.
    case ArcDirection::Shorter:
      while (d > kPi) d -= kTwoPi;
      while (d <= -kPi) d += kTwoPi;
      break;
    // Brings the difference into (-2π, 0], so angles fall here, whereas the `clockwise` flag of
    // `arc_samples` makes them grow. From 0° to 90° this gives -270°.
    case ArcDirection::Clockwise:
      if (d > 0.0f) d -= kTwoPi;
      while (d <= -kTwoPi) d += kTwoPi;
      break;
    // Brings the difference into [0, 2π). Equal angles stay at 0 and do not become a full turn,
    // unlike in `arc_samples`.
    case ArcDirection::CounterClockwise:
      if (d < 0.0f) d += kTwoPi;
      while (d >= kTwoPi) d -= kTwoPi;
      break;
  }
  const std::uint32_t n = arc_segment_count(radius, d);
  std::vector<Point> points;
  points.reserve(n + 1);
  for (std::uint32_t k = 0; k <= n; ++k) {
    const float a = a0 + d * static_cast<float>(k) / static_cast<float>(n);
    points.push_back({center_x + radius * std::cos(a), center_y + radius * std::sin(a)});
  }
  return points;
}

}  // namespace core::geometry::outline

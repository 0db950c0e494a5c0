/*
 * Bends a flat line of glyph anchors onto a curve and tells where a flat x lands on it.
 * baseline_for_anchors solves an arc, or builds a polyline when the parameters carry a curve path,
 * and stores how flat x maps to distance. at_flat_x then turns an x into a distance s and
 * evaluates the shape there. from_points fills the parallel lengths and angles once, so later
 * changes to points would leave them stale.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/shape_geometry/fonts/text_layout.hpp"

namespace core::fonts::text_layout {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// Finds the arc whose length is span and whose height is the capped bulge by bisecting on the
// sweep; span 100 and bulge 20 give sweep 1.70 and radius 58.83. center_x is left for the caller
// to set.
std::optional<ArcBaseline> arc_for_span(float span, float bulge) {
  if (span <= 1e-6f || std::fabs(bulge) <= 1e-6f) return std::nullopt;
  // 0.315 × span keeps the arc below a half circle (rise span / π).
  const float target = std::min(std::fabs(bulge), 0.315f * span);
  float low = 0.0001f, high = kPi;
  for (int step = 0; step < 60; ++step) {
    const float mid = (low + high) / 2;
    // A trial sweep fixes the radius at span / mid; the height grows steadily with the sweep up to
    // kPi, so halving the interval converges.
    const float rise = (span / mid) * (1 - std::cos(mid / 2));
    if (rise < target) {
      low = mid;
    } else {
      high = mid;
    }
  }
  ArcBaseline arc;
  arc.sweep = (low + high) / 2;
  arc.radius = span / arc.sweep;
  arc.rise = arc.radius * (1 - std::cos(arc.sweep / 2));
  arc.sign = bulge < 0 ? -1.0f : 1.0f;
  return arc;
}

}  // namespace

std::optional<PolylineBaseline> PolylineBaseline::from_points(std::span<const PointF32> input, bool closed) {
  if (input.empty() || (!closed && input.size() == 1)) return std::nullopt;
  PolylineBaseline b;
  b.closed = closed;
  b.points.assign(input.begin(), input.end());
  // With the first point repeated, the closing side is an ordinary segment. A single closed point
  // gets past the first check and is rejected below for its length.
  if (closed) b.points.push_back(input.front());
  const std::size_t n = b.points.size();
  b.lengths.reserve(n);
  b.lengths.push_back(0);
  std::vector<PointF32> directions;
  directions.reserve(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const float dx = b.points[i + 1].x - b.points[i].x, dy = b.points[i + 1].y - b.points[i].y;
    const float d = std::hypot(dx, dy);
    b.lengths.push_back(b.lengths.back() + d);
    directions.push_back(d < 1e-12f ? PointF32{1, 0} : PointF32{dx / d, dy / d});
  }
  b.total_length = b.lengths.back();
  if (b.total_length <= 1e-6f) return std::nullopt;

  b.angles.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::optional<PointF32> before, after;
    if (i > 0) before = directions[i - 1];
    else if (closed) before = directions.back();
    if (i + 1 < n) after = directions[i];
    else if (closed) after = directions.front();
    PointF32 sum{0, 0};
    if (before) sum = {sum.x + before->x, sum.y + before->y};
    if (after) sum = {sum.x + after->x, sum.y + after->y};
    float angle = 0;
    // Where the path doubles straight back the two directions cancel and leave no angle to take,
    // so the outgoing one is used.
    if (std::fabs(sum.x) + std::fabs(sum.y) > 1e-12f) angle = std::atan2(sum.y, sum.x);
    else if (after) angle = std::atan2(after->y, after->x);
    else if (before) angle = std::atan2(before->y, before->x);
    b.angles.push_back(angle);
  }
  return b;
}

BaselinePoint PolylineBaseline::point_and_tangent_at(float s) const {
  if (closed) {
    s = std::fmod(s, total_length);
    // fmod keeps the sign of s: -35 on a loop of 40 stays -35 and becomes 5 here.
    if (s < 0) s += std::fabs(total_length);
  } else if (s < 0) {
    const float a = angles.front();
    return {points.front().x + std::cos(a) * s, points.front().y + std::sin(a) * s, a};
  } else if (s > total_length) {
    const float a = angles.back();
    const float past = s - total_length;
    return {points.back().x + std::cos(a) * past, points.back().y + std::sin(a) * past, a};
  }
  // The last point whose distance is at most s, below the last point.
  const auto after = std::upper_bound(lengths.begin(), lengths.end(), s);
  std::size_t lo = after == lengths.begin() ? 0 : static_cast<std::size_t>(after - lengths.begin()) - 1;
  // At s equal to total_length the search yields the last point, which starts no segment; stepping
  // back gives t = 1 on the final one.
  lo = std::min(lo, points.size() - 2);
  const float span = lengths[lo + 1] - lengths[lo];
  const float t = span > 1e-12f ? (s - lengths[lo]) / span : 0.0f;
  // Takes the shorter way round: from 3π/4 to -3π/4 the difference of -3π/2 becomes a turn of
  // +π/2.
  float turn = std::fmod(angles[lo + 1] - angles[lo], kTwoPi);
  if (turn > kPi) turn -= kTwoPi;
  else if (turn < -kPi) turn += kTwoPi;
  const PointF32 p = points[lo], q = points[lo + 1];
  return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, angles[lo] + t * turn};
}

BaselinePoint CurvedBaseline::at_flat_x(float x) const {
  const float d = x - flat_start;
  const float s = reversed ? path_start - d : path_start + d;
  BaselinePoint p;
  if (const auto* arc = std::get_if<ArcBaseline>(&shape)) {
    // theta falls as s grows, from the left end to the right, and equals π/2 at the top, where s
    // is half the arc length.
    const float theta = arc->sweep / 2 + kPi / 2 - s / arc->radius;
    p.x = arc->center_x + arc->radius * std::cos(theta);
    p.y = arc->sign * (arc->rise - arc->radius + arc->radius * std::sin(theta));
    p.angle = arc->sign * std::atan2(-std::cos(theta), std::sin(theta));
  } else {
    p = std::get<PolylineBaseline>(shape).point_and_tangent_at(s);
  }
  if (reversed) p.angle += kPi;
  return p;
}

std::optional<CurvedBaseline> baseline_for_anchors(std::span<const float> anchors, const TextLayoutParams& params) {
  if (!params.curved || anchors.empty()) return std::nullopt;
  const float span = anchors.back() - anchors.front();
  CurvedBaseline b;
  b.flat_start = anchors.front();
  b.flat_span = span;
  if (!params.curve_path) {
    std::optional<ArcBaseline> arc = arc_for_span(span, params.curve_bulge);
    if (!arc) return std::nullopt;
    // path_start stays 0 and reversed false for an arc, so s is 0 at the first anchor.
    arc->center_x = anchors.front() + span / 2;
    b.shape = *arc;
    return b;
  }
  std::optional<PolylineBaseline> path =
      PolylineBaseline::from_points(params.curve_path->points, params.curve_path->closed);
  if (!path) return std::nullopt;
  b.shape = std::move(*path);
  b.path_start = params.curve_path_start;
  b.reversed = params.curve_path->flipped;
  return b;
}

}  // namespace core::fonts::text_layout

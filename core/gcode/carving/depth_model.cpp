/*
 * Converts between the cutting radius of a V-bit and its height above the tip, and cuts carving
 * paths into short pieces. `VBitShape::of` derives the cone from the tool record, and
 * `radius_at_depth` and `depth_at_radius` undo each other on it. The `VCarveEmitConfig` methods
 * build that shape anew on each call and limit its answers to the depth span and, for `r_max` and
 * `floor_depth`, the tool radius, so `tool` must be set before they are called.
 */
#include "core/gcode/carving/depth_model.hpp"

#include <algorithm>
#include <cmath>

#include "core/document/toolpath/tool_info.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::vcarve {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Minimum and maximum that take the other operand when one is NaN.
float min_f(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}
float max_f(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b > a ? b : a;
}

double clamp_to(double x, double lo, double hi) {
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}

}  // namespace

double millimetre_units() { return 100.0 / core::geometry::clipper_multiplier(); }

double sample_spacing(VCarveEmitQuality quality, float size) {
  // With U = 1, a size of 3 gives 0.48 for Fine and 0.9 for Coarse; a size of 6 gives 0.96, held
  // to 0.5, and 1.8.
  const double u = millimetre_units();
  const double s = static_cast<double>(size);
  if (quality == VCarveEmitQuality::Fine) return clamp_to(0.16 * s, 0.35 * u, 0.5 * u);
  return clamp_to(0.3 * s, 0.8 * u, 2.5 * u);
}

VBitShape VBitShape::of(const core::project_store::ToolInfo& tool) {
  VBitShape v;
  const float a = tool.included_angle_deg;
  v.half_angle = a * 0.5f * kDegreesToRadians;
  v.tan_half = std::tan(v.half_angle);
  v.tip_radius = tool.tip_diameter * 0.5f;
  v.tool_radius = tool.diameter * 0.5f;
  const bool tapered_ball =
      tool.ball_nose && a > 0.001f && !core::project_store::ToolInfo::name_looks_like_end_mill(tool.name);
  // `depth_at_radius` divides by `tan_half` on the cone above the ball, so a tool without a real
  // tip or slope falls back to the flat-tip formulas.
  v.ball_tip = tapered_ball && v.tip_radius > 1e-6f && v.tan_half > 1e-9f;
  return v;
}

float VBitShape::radius_at_depth(float h) const {
  if (!ball_tip) return tip_radius + h * tan_half;
  const float t = tip_radius;
  // The height at which the ball passes into the cone. With t = 1 and a half angle of 30° it is
  // 0.5, and both formulas give a radius of about 0.866 there, so the profile has no step.
  const float joint = t * (1.0f - std::sin(half_angle));
  if (h < joint) return std::sqrt(std::max(2.0f * t * h - h * h, 0.0f));
  return t * std::cos(half_angle) + (h - joint) * tan_half;
}

std::optional<float> VBitShape::depth_at_radius(float r) const {
  const float t = tip_radius;
  if (ball_tip) {
    if (r < -1e-6f) return std::nullopt;
    const float rr = std::max(r, 0.0f);
    const float cos_h = std::cos(half_angle);
    if (rr <= t * cos_h) return t - std::sqrt(std::max(t * t - rr * rr, 0.0f));
    return t * (1.0f - std::sin(half_angle)) + (rr - t * cos_h) / tan_half;
  }
  // Written negated so that a NaN radius gives none too. A radius a hair under the tip's passes
  // and yields a slightly negative depth, which callers here clamp.
  if (!(r >= t - 1e-6f && tan_half > 1e-9f)) return std::nullopt;
  return (r - t) / tan_half;
}

float VCarveEmitConfig::top_z() const { return -std::fabs(start_depth); }

float VCarveEmitConfig::depth_span() const {
  const float za = -std::fabs(start_depth);
  const float zb = -std::fabs(finish_depth);
  return std::fabs(zb - za);
}

float VCarveEmitConfig::r_max() const {
  const VBitShape v = VBitShape::of(*tool);
  const float za = -std::fabs(start_depth);
  const float zb = -std::fabs(finish_depth);
  float r;
  if (v.ball_tip && zb - za == 0.0f) {
    r = 0.0f;
  } else {
    r = v.radius_at_depth(depth_span());
  }
  return min_f(r, v.tool_radius);
}

float VCarveEmitConfig::floor_depth() const {
  const VBitShape v = VBitShape::of(*tool);
  const float span = depth_span();
  // A pointed 90° bit of radius 3 with a span of 5 has `r_max` 3, so floors lie at 3. Without a
  // cone the span itself is used.
  const float d = v.depth_at_radius(r_max()).value_or(span);
  return max_f(min_f(d, span), 0.0001f);
}

std::optional<float> VCarveEmitConfig::z_for_radius(double r) const {
  const VBitShape v = VBitShape::of(*tool);
  const double lowest = v.ball_tip ? 0.0 : static_cast<double>(v.tip_radius);
  // Raising the radius to the flat tip's gives depth 0 for narrower grooves instead of none.
  const float rr = static_cast<float>(std::max(r, lowest));
  const std::optional<float> d = v.depth_at_radius(rr);
  if (!d) return std::nullopt;
  const float span = depth_span();
  float dd = min_f(*d, span);
  if (dd < 0.0f) dd = 0.0f;
  if (dd > max_f(span, 0.0f)) dd = max_f(span, 0.0f);
  // One surface for either stored sign of the start depth.
  return -(std::fabs(start_depth) + dd);
}

std::vector<core::geometry::PointF64> densify_polyline(const std::vector<core::geometry::PointF64>& points,
                                                       double spacing) {
  std::vector<core::geometry::PointF64> out;
  if (points.empty()) return out;
  out.push_back(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) {
    const core::geometry::PointF64 a = points[i - 1];
    const core::geometry::PointF64 b = points[i];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length <= spacing) {
      out.push_back(b);
      continue;
    }
    // A length of 10 at spacing 4 gives 3 pieces of about 3.33.
    const double n = std::ceil(length / spacing);
    if (!(n < 1e9)) {  // no usable spacing: keep the piece whole
      out.push_back(b);
      continue;
    }
    const auto pieces = static_cast<std::size_t>(n);
    for (std::size_t k = 1; k <= pieces; ++k) {
      const double f = static_cast<double>(k) / n;
      // The last point is `b` itself, so rounding can't shift the original corners.
      out.push_back(k == pieces ? b : core::geometry::PointF64{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
    }
  }
  return out;
}

}  // namespace core::gcode::vcarve

/*
 * Relates depth to cutting radius for a conical cutter with a flat or ball tip, and reads an
 * included angle from a tool name. Each Cone method derives the half-angle values afresh from the
 * cone's fields, then takes the ball or the flat formulas. The depth lookup inverts the radius
 * lookup and gives nothing where no depth fits.
 */
#include "core/gcode/motion/vbit.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace core::gcode::vbit {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

struct Geometry {
  float a;  // tip radius
  float h;  // half angle, radians
  float tan_h;
  bool ball;  // the ball-tip formulas apply
};

Geometry geometry(const Cone& cone) {
  Geometry g;
  g.a = cone.tip_radius;
  g.h = cone.included_angle_deg * 0.5f * kDegreesToRadians;
  g.tan_h = std::tan(g.h);
  // A ball without radius or angle falls back to the flat formulas, which also keeps the ball
  // branch from dividing by a zero tangent.
  g.ball = cone.ball_tip && g.a > 1e-6f && g.tan_h > 1e-9f;
  return g;
}

float ball_radius_at_depth(const Geometry& g, float d) {
  if (d <= 0.0f) return 0.0f;
  // Depth where the sphere meets the cone. Both formulas give a · cos h there: for radius 1 and
  // half angle 30°, 0.866 at depth 0.5.
  const float e = g.a * (1.0f - std::sin(g.h));
  if (d < e) return std::sqrt(std::max(2.0f * g.a * d - d * d, 0.0f));
  return g.a * std::cos(g.h) + (d - e) * g.tan_h;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The number that ends `before` (after trailing white space), if it reads
// as a whole and lies strictly between 1 and 179.
std::optional<float> angle_ending(std::string_view before) {
  while (!before.empty() && is_ascii_space(before.back())) before.remove_suffix(1);
  std::size_t begin = before.size();
  while (begin > 0 && ((before[begin - 1] >= '0' && before[begin - 1] <= '9') || before[begin - 1] == '.')) --begin;
  std::string_view run = before.substr(begin);
  if (run.empty()) return std::nullopt;
  float value = 0.0f;
  auto r = std::from_chars(run.data(), run.data() + run.size(), value);
  // The whole run must parse: "1.2.3" stops after "1.2" and is refused.
  if (r.ec != std::errc() || r.ptr != run.data() + run.size()) return std::nullopt;
  if (!(value > 1.0f && value < 179.0f)) return std::nullopt;
  return value;
}

}  // namespace

float Cone::radius_at_depth(float depth) const {
  const Geometry g = geometry(*this);
  if (g.ball) return ball_radius_at_depth(g, depth);
  return g.a + depth * g.tan_h;
}

std::optional<float> Cone::depth_for_radius(float radius) const {
  const Geometry g = geometry(*this);
  if (g.ball) {
    if (radius < -1e-6f) return std::nullopt;
    const float r = std::max(radius, 0.0f);
    const float cos_h = std::cos(g.h);
    // Solves the sphere formula for the smaller depth: radius 0.6 on a ball of 1 gives 1 - 0.8 =
    // 0.2.
    if (r <= g.a * cos_h) return g.a - std::sqrt(std::max(g.a * g.a - r * r, 0.0f));
    return g.a * (1.0f - std::sin(g.h)) + (r - g.a * cos_h) / g.tan_h;
  }
  // Written as a negation so that a NaN radius is refused too; a zero tangent never reaches the
  // division.
  if (!(radius >= g.a - 1e-6f && g.tan_h > 1e-9f)) return std::nullopt;
  return (radius - g.a) / g.tan_h;
}

float Cone::profile_cutter_diameter(float tool_diameter, float start_depth, float finish_depth) const {
  const Geometry g = geometry(*this);
  // Only magnitudes count: -1 and 3 give a span of 2.
  const float span = std::max(std::fabs(-std::fabs(finish_depth) - -std::fabs(start_depth)), 0.0f);
  float diameter;
  if (g.ball) {
    diameter = 2.0f * ball_radius_at_depth(g, span);
  } else if (included_angle_deg > 0.001f) {
    diameter = 2.0f * (std::max(2.0f * g.a, 0.0f) / 2.0f + span * g.tan_h);
  } else {
    return tool_diameter;
  }
  // The inner maximum turns a negative tool diameter into a cap of 0.
  return std::max(std::min(diameter, std::max(tool_diameter, 0.0f)), 0.0f);
}

std::optional<float> included_angle_from_name(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    // Changes ASCII letters only, so the two bytes of the degree sign still match below.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string_view text = lower;
  // Every degree sign is tried before any "deg", and a mark without a usable number passes to the
  // next: "1° then 45deg" gives 45.
  for (std::string_view mark : {std::string_view("\xC2\xB0"), std::string_view("deg")}) {
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
      if (auto angle = angle_ending(text.substr(0, at))) return angle;
    }
  }
  return std::nullopt;
}

}  // namespace core::gcode::vbit

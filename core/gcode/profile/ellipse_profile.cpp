/*
 * Cuts an ellipse as one full turn of sixteen equal parameter steps, each fitted with two arcs
 * that meet without a kink. The ellipse frame supplies the point and unit direction at both ends
 * of a step, the biarc solver turns these into two pieces, and the piece writer prints them; a
 * step without a solution becomes a single G1. Each step starts where the last one ended, so the
 * tool must already stand at the start anchor's point. The polygon function samples the same
 * frame.
 */
#include "core/gcode/profile/ellipse_profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/gcode/text/gcode.hpp"
#include "core/geometry/vector_math.hpp"

namespace core::gcode::profile::ellipse_profile {

using namespace core::geometry::vector_math;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kEighthPi = 0.3926991f;
constexpr float kTwoPi = 6.2831855f;
// Sixteen steps of π/8 make exactly one turn, so this count and kEighthPi must change together.
constexpr int kSteps = 16;

struct Ellipse {
  PointF32 centre;
  float a = 0.0f;
  float b = 0.0f;
  float cos_rho = 1.0f;
  float sin_rho = 0.0f;

  Ellipse(float cx, float cy, float a_, float b_, float rotation) : centre{cx, cy}, a(a_), b(b_) {
    const float rho = rotation * kDegreesToRadians;
    cos_rho = std::cos(rho);
    sin_rho = std::sin(rho);
  }
  PointF32 turn(PointF32 v) const { return {v.x * cos_rho - v.y * sin_rho, v.x * sin_rho + v.y * cos_rho}; }
  // t is the ellipse's parameter, not a polar angle: with a = 30, b = 10 and t = π/4 the unturned
  // point is (21.2, 7.07), which lies at about 18°.
  PointF32 at(float t) const { return add(centre, turn({a * std::cos(t), b * std::sin(t)})); }
  PointF32 derivative(float t) const { return turn({-a * std::sin(t), b * std::cos(t)}); }
  // The unit direction of travel at t.
  PointF32 tangent(float t, bool reversed) const {
    const PointF32 d = derivative(t);
    // The floor keeps a vanishing derivative, as at the tips of an ellipse with b = 0, from
    // dividing by zero; the tangent is then a zero vector.
    PointF32 u = divide(d, std::max(length(d), 1e-12f));
    return reversed ? PointF32{-u.x, -u.y} : u;
  }
};

// The two pieces of the biarc from p0 (leaving along t0) to p1 (arriving
// along t1), or none when the step is to be cut as a straight line.
std::optional<std::array<BiarcPiece, 2>> biarc(PointF32 p0, PointF32 t0, PointF32 p1, PointF32 t1) {
  const PointF32 delta = sub(p1, p0);
  const float delta_sq = length_sq(delta);
  // alpha: how far the two control points lie along t0 from p0 and back
  // along t1 from p1.
  float alpha = 0.0f;
  // alpha solves den·alpha² + 2·q·alpha − delta² = 0, which says that the control points lie
  // 2·alpha apart. From (0,0) heading (1,0) to (0,2) heading (-1,0): den = 4, q = 0, disc = 16,
  // alpha = 1, joint (1,1).
  const float den = 2.0f * (1.0f - dot(t0, t1));
  // With parallel tangents the alpha terms cancel in the joint, which falls on the middle of the
  // chord.
  if (std::fabs(den) < 1e-9f) {
    const float q = dot(delta, t0);
    if (std::fabs(q) < 1e-9f) return std::nullopt;
    alpha = delta_sq / (2.0f * q);
  } else {
    const float q = dot(delta, add(t0, t1));
    const float disc = q * q + delta_sq * den;
    if (disc < 0.0f) return std::nullopt;
    alpha = (std::sqrt(disc) - q) / den;
  }
  if (!std::isfinite(alpha) || std::fabs(alpha) < 1e-9f) return std::nullopt;
  const PointF32 joint = scale(add(along(p0, t0, alpha), along(p1, t1, -alpha)), 0.5f);

  std::array<BiarcPiece, 2> pieces;
  const PointF32 out0 = sub(joint, p0);
  const float out0_sq = length_sq(out0);
  if (out0_sq < 1e-14f) return std::nullopt;
  const float c1 = cross(t0, out0);
  pieces[0].end = joint;
  // The sign of c1 tells the side of the heading on which the centre lies. Below this limit the
  // radius would be 10,000 chords or more, so the piece stays straight.
  if (2.0f * std::fabs(c1) > length(out0) * 1e-4f) {
    const float r1 = out0_sq / (2.0f * c1);
    pieces[0].is_arc = true;
    pieces[0].centre = along(p0, ccw(t0), r1);
    pieces[0].clockwise = c1 < 0.0f;
  }
  const PointF32 in1 = sub(joint, p1);
  const float in1_sq = length_sq(in1);
  if (in1_sq < 1e-14f) return std::nullopt;
  // Measured backwards from p1, hence the mirrored signs: in the example above c2 = -1 and r2 =
  // -1, which puts the centre at (0,1), the same as the first arc's.
  const float c2 = cross(in1, t1);
  pieces[1].end = p1;
  if (2.0f * std::fabs(c2) > length(in1) * 1e-4f) {
    const float r2 = in1_sq / (2.0f * c2);
    pieces[1].is_arc = true;
    pieces[1].centre = along(p1, cw(t1), r2);
    pieces[1].clockwise = c2 >= 0.0f;
  }
  return pieces;
}

}  // namespace

std::string generate_ellipse_biarc(float center_x, float center_y, bool reversed, const gcode::GCodeConfig& config,
                                   std::uint64_t start_anchor, float a, float b, float rotation) {
  const Ellipse e(center_x, center_y, a, b, rotation);
  const float t_start = kHalfPi - static_cast<float>(start_anchor) * kQuarterPi;
  const float d = reversed ? -1.0f : 1.0f;
  auto param = [&](int u) { return t_start + d * (static_cast<float>(u) * kEighthPi); };

  std::string out;
  PointF32 p0 = e.at(param(0));
  for (int u = 0; u < kSteps; ++u) {
    const float ta = param(u), tb = param(u + 1);
    const PointF32 p1 = e.at(tb);
    std::optional<std::array<BiarcPiece, 2>> pieces;
    if (length_sq(sub(p1, p0)) >= 1e-12f) pieces = biarc(p0, e.tangent(ta, reversed), p1, e.tangent(tb, reversed));
    if (pieces) {
      emit_arc(out, (*pieces)[0], config, p0);
      emit_arc(out, (*pieces)[1], config, (*pieces)[0].end);
    } else {
      config.write_g1_xy_f(out, p1.x, p1.y, config.feed_rate);
    }
    p0 = p1;
  }
  return out;
}

void emit_arc(std::string& out, const BiarcPiece& piece, const gcode::GCodeConfig& config, PointF32 from) {
  if (!piece.is_arc) {
    if (length_sq(sub(piece.end, from)) > 1e-12f) config.write_g1_xy_f(out, piece.end.x, piece.end.y, config.feed_rate);
    return;
  }
  out += piece.clockwise ? "G2 X" : "G3 X";
  gcode::append_length(out, piece.end.x, config.decimals);
  out += " Y";
  gcode::append_length(out, piece.end.y, config.decimals);
  out += " I";
  gcode::append_length(out, piece.centre.x - from.x, config.decimals);
  out += " J";
  gcode::append_length(out, piece.centre.y - from.y, config.decimals);
  out += " F";
  gcode::append_feed(out, config.feed_rate);
  out += '\n';
}

std::vector<PointF32> ellipse_to_world_polygon(std::uint64_t n, float cx, float cy, float a, float b,
                                               float rotation) {
  const Ellipse e(cx, cy, a, b, rotation);
  const std::uint64_t count = std::max<std::uint64_t>(n, 8);
  std::vector<PointF32> points;
  points.reserve(count + 1);
  for (std::uint64_t k = 0; k < count; ++k)
    points.push_back(e.at(kTwoPi * static_cast<float>(k) / static_cast<float>(count)));
  // A copy closes the ring exactly; evaluating the ellipse at 2π could differ by rounding.
  points.push_back(points.front());
  return points;
}

}  // namespace core::gcode::profile::ellipse_profile

/*
 * Turns a cutting move into a stamp that a sweep can apply to the height grid. stamp_for clamps
 * the requested part of the move to the stock top, takes the cutter's geometry from
 * CutterShape::of, works out how wide the cutter is at the depths reached, and asks
 * Edge::of_cut_part for the stretch below the cut level. It then limits the stamp to a rectangle
 * of cells inside the grid. swept_height later reads such a stamp and gives the cutter's height
 * over one point for one position along the move.
 */
#include "app/model/sim/material_removal/tool_stamps.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/motion/vbit.hpp"

namespace app::sim::material_removal {

namespace {

constexpr float kDegree = 0.017453292f;

}  // namespace

CutterShape CutterShape::of(const ToolpathSegment& segment) {
  CutterShape shape;
  if (segment.vbit) {
    const SimVbit& v = *segment.vbit;
    shape.tip = v.tip;
    shape.angle = v.angle;
    const float half = v.angle / 2.0f * kDegree;
    shape.rm = v.max_diameter / 2.0f;
    if (v.ball_tip) {
      shape.kind = CutterKind::TaperedBall;
      shape.rb = std::max(v.tip / 2.0f, 0.0001f);
      // The lower limit keeps the division by s in profile finite for this kind, which has no test
      // of its own there; the Vee branch does test its slope.
      shape.s = std::max(std::tan(half), 1e-6f);
      // The circle where the cone touches the ball. For a tip of 2 and 60 degrees, rb is 1, c is
      // 0.866 and hb is 0.5, and the ball's own height at 0.866 is also 0.5.
      shape.c = shape.rb * std::cos(half);
      shape.hb = shape.rb * (1.0f - std::sin(half));
    } else {
      shape.kind = CutterKind::Vee;
      shape.rt = std::max(v.tip / 2.0f, 0.0f);
      shape.s = std::tan(half);
    }
  } else if (segment.ball_diameter) {
    shape.kind = CutterKind::Ball;
    shape.big_r = std::max(*segment.ball_diameter / 2.0f, 0.0f);
  } else {
    shape.kind = CutterKind::Flat;
    shape.r = std::max(segment.tool_diameter / 2.0f, 0.0f);
  }
  return shape;
}

// Does not limit d: a flat cutter gives zt at any distance and a ball stays at zt + big_r past its
// radius. Callers have to leave out points beyond the cutter themselves.
float CutterShape::profile(float d, float zt) const {
  switch (kind) {
    case CutterKind::Flat: return zt;
    case CutterKind::Vee: return s > 1e-9f ? zt + std::max(d - rt, 0.0f) / s : zt;
    case CutterKind::Ball: return zt + big_r - std::sqrt(std::max(big_r * big_r - d * d, 0.0f));
    case CutterKind::TaperedBall:
      if (d * d <= c * c) return zt + rb - std::sqrt(std::max(rb * rb - d * d, 0.0f));
      return zt + hb + (d - c) / s;
  }
  return zt;
}

float CutterShape::outer_radius() const {
  switch (kind) {
    case CutterKind::Flat: return r;
    case CutterKind::Ball: return big_r;
    case CutterKind::Vee:
    case CutterKind::TaperedBall: return rm;
  }
  return r;
}

std::optional<Edge> Edge::of_cut_part(float sx, float sy, float z0, float dx, float dy, float dz, float level) {
  float ta = 0.0f, tb = 1.0f;
  if (std::fabs(dz) <= 1e-9f) {
    if (z0 >= level) return std::nullopt;
  } else {
    // Fraction at which the ramp crosses the level. A descent keeps what follows it, a climb what
    // comes before. From 0 falling by 1 with the level at -0.5, r is 0.5 and the second half is
    // kept. A ramp wholly above the level ends with ta > tb.
    const float r = (level - z0) / dz;
    if (dz < 0.0f) {
      ta = std::max(r, 0.0f);
    } else {
      tb = std::min(r, 1.0f);
    }
    if (ta > tb) return std::nullopt;
  }
  Edge e;
  e.x = sx + dx * ta;
  e.y = sy + dy * ta;
  e.dx = dx * (tb - ta);
  e.dy = dy * (tb - ta);
  e.len2 = e.dx * e.dx + e.dy * e.dy;
  return e;
}

std::optional<Stamp> stamp_for(const MaterialRemovalSimulator& sim, const ToolpathSegment& segment, float t0,
                               float t1) {
  if (segment.kind == SimMoveKind::Rapid) return std::nullopt;
  // NaN is the one value unequal to itself. It would pass through the clamps and the length test
  // below, so it is refused here.
  if (!(t0 == t0) || !(t1 == t1)) return std::nullopt;
  t0 = std::clamp(t0, 0.0f, 1.0f);
  t1 = std::clamp(t1, 0.0f, 1.0f);
  if (t1 <= t0 + 1e-6f) return std::nullopt;
  const auto at = [&](int axis, float t) { return segment.start[axis] + t * (segment.end[axis] - segment.start[axis]); };
  // Only the end heights are clamped, so a ramp from 1 to -1 becomes one from 0 to -1 over the
  // same xy path.
  const float za = std::min(at(2, t0), 0.0f);
  const float zb = std::min(at(2, t1), 0.0f);
  if (!(za < 0.0f) && !(zb < 0.0f)) return std::nullopt;

  Stamp st;
  st.shape = CutterShape::of(segment);
  const CutterShape& sh = st.shape;
  const auto cutting_radius = [&](float depth) -> float {
    if (!(depth > 0.0f)) return 0.0f;
    switch (sh.kind) {
      case CutterKind::Flat: return sh.r;
      case CutterKind::Vee: return std::min(sh.tip / 2.0f + depth * sh.s, sh.rm);
      case CutterKind::Ball:
        if (!(depth > 1e-9f) || !(sh.big_r > 1e-9f)) return 0.0f;
        if (depth >= sh.big_r) return sh.big_r;
        // Half the chord of the ball at this depth: radius 3 and depth 1 give the root of 5, about
        // 2.236.
        return std::sqrt(std::max(2.0f * sh.big_r * depth - depth * depth, 0.0f));
      case CutterKind::TaperedBall:
        return std::min(core::gcode::vbit::Cone{sh.tip / 2.0f, sh.angle, true}.radius_at_depth(depth), sh.rm);
    }
    return 0.0f;
  };
  // The whole move is swept with one radius, so the wider of its two ends is taken.
  float radius = std::max(cutting_radius(-za), cutting_radius(-zb));
  // A shallow shaped cut could otherwise slip between cell centres. Flat cutters get no such
  // minimum, so one of diameter 0 is refused below.
  if (sh.kind != CutterKind::Flat) radius = std::max(radius, sim.cell / 2.0f);
  if (!(radius > 1e-6f)) return std::nullopt;
  st.radius = radius;

  st.start[0] = at(0, t0);
  st.start[1] = at(1, t0);
  const float ex = at(0, t1);
  const float ey = at(1, t1);
  st.delta[0] = ex - st.start[0];
  st.delta[1] = ey - st.start[1];
  st.z0 = za;
  st.dz = zb - za;
  st.len2 = st.delta[0] * st.delta[0] + st.delta[1] * st.delta[1];
  const bool level_or_plunge = st.len2 <= 1e-12f || std::fabs(st.dz) <= 1e-4f;
  const float cut_level = -0.08f * sim.unit_scale;
  // A ball gets an edge only when level or plunging and with its centre below the cut level:
  // radius 1.5 at -1 puts the centre at 0.5 and fails, at -2 it is at -0.5 and passes.
  if (sh.kind == CutterKind::Flat ||
      (sh.kind == CutterKind::Ball && level_or_plunge && radius <= sh.big_r + 1e-6f &&
       std::min(za, zb) + sh.big_r < cut_level)) {
    st.edge = Edge::of_cut_part(st.start[0], st.start[1], za, st.delta[0], st.delta[1], st.dz, cut_level);
  }
  if (st.edge) {
    st.feeds_step = sh.kind == CutterKind::Flat && level_or_plunge;
    st.feeds_ball = sh.kind == CutterKind::Ball;
    st.reach = radius + 3.0f * sim.cell;
  } else {
    st.reach = radius;
  }
  st.zmin = std::min(za, zb);

  // Has to come before the limits are used, since 0 - 1 would wrap round to a huge unsigned
  // number.
  if (sim.cols == 0 || sim.rows == 0) return std::nullopt;
  const float lo[2] = {std::min(st.start[0], ex) - st.reach, std::min(st.start[1], ey) - st.reach};
  const float hi[2] = {std::max(st.start[0], ex) + st.reach, std::max(st.start[1], ey) + st.reach};
  const std::uint64_t limits[2] = {sim.cols, sim.rows};
  std::uint64_t first[2], last[2];
  for (int axis = 0; axis < 2; ++axis) {
    const float a = std::floor((lo[axis] - sim.origin[axis]) / sim.cell);
    const float b = std::ceil((hi[axis] - sim.origin[axis]) / sim.cell);
    if (!std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
    const float top = static_cast<float>(limits[axis] - 1);
    if (b < 0.0f || a > top) return std::nullopt;  // wholly off the grid
    // Clamped before the cast, because converting a negative float to an unsigned integer is
    // undefined.
    first[axis] = static_cast<std::uint64_t>(std::max(a, 0.0f));
    last[axis] = static_cast<std::uint64_t>(std::min(b, top));
    if (first[axis] > last[axis]) return std::nullopt;
  }
  st.col0 = first[0];
  st.col1 = last[0];
  st.row0 = first[1];
  st.row1 = last[1];
  return st;
}

// lo must not be above hi, as std::clamp requires. The distance is not checked against the
// cutter's radius.
float swept_height(const Stamp& stamp, float px, float py, float t, float lo, float hi) {
  t = std::clamp(t, lo, hi);
  const float qx = px - t * stamp.delta[0];
  const float qy = py - t * stamp.delta[1];
  return stamp.shape.profile(std::sqrt(qx * qx + qy * qy), stamp.z0 + t * stamp.dz);
}

}  // namespace app::sim::material_removal

/*
 * Rounds a corner by trigonometry on its two edges, then writes the round as one arc line. That
 * line names only the end point and the centre offset, so the tool must already stand at the arc's
 * start.
 */
#include "core/gcode/fillet_arc.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/gcode.hpp"

namespace core::gcode::fillet {

std::optional<FilletArc> calculate_fillet_arc(PointF32 previous, PointF32 corner, PointF32 next, float radius) {
  const float ax = previous.x - corner.x, ay = previous.y - corner.y;
  const float bx = next.x - corner.x, by = next.y - corner.y;
  const float la = std::sqrt(ax * ax + ay * ay);
  const float lb = std::sqrt(bx * bx + by * by);
  if (la == 0.0f || lb == 0.0f) return std::nullopt;
  // Rounding can push the quotient just past 1, where acos would give not-a-number.
  const float cos_theta = std::clamp((ax * bx + ay * by) / (la * lb), -1.0f, 1.0f);
  const float theta = std::acos(cos_theta);
  if (theta < 0.01f || theta > 3.1315928f) return std::nullopt;
  // At a right angle with radius 5 the tangent points lie 5 along each edge and the centre 7.07
  // along the bisector.
  const float t = radius / std::tan(theta / 2.0f);
  if (la < t || lb < t) return std::nullopt;
  const float ux = ax / la, uy = ay / la;
  const float wx = bx / lb, wy = by / lb;
  const float mx = (ux + wx) / 2.0f, my = (uy + wy) / 2.0f;
  const float lm = std::sqrt(mx * mx + my * my);
  if (lm == 0.0f) return std::nullopt;
  const float reach = radius / std::sin(theta / 2.0f);
  FilletArc arc;
  arc.center = {corner.x + mx / lm * reach, corner.y + my / lm * reach};
  arc.start = {corner.x + ux * t, corner.y + uy * t};
  arc.end = {corner.x + wx * t, corner.y + wy * t};
  arc.radius = radius;
  // Sign of the cross product: (0, 0), (10, 0), (10, 10) gives -100 > 0, false, so this left turn
  // is cut with G3.
  arc.clockwise = ax * by > ay * bx;
  return arc;
}

void generate_fillet_arc_gcode(std::string& out, const FilletArc& arc, const gcode::GCodeConfig& config) {
  out += arc.clockwise ? "G2 X" : "G3 X";
  gcode::append_length(out, arc.end.x, config.decimals);
  out += " Y";
  gcode::append_length(out, arc.end.y, config.decimals);
  out += " I";
  gcode::append_length(out, arc.center.x - arc.start.x, config.decimals);
  out += " J";
  gcode::append_length(out, arc.center.y - arc.start.y, config.decimals);
  out += " F";
  gcode::append_feed(out, config.feed_rate);
  out += '\n';
}

}  // namespace core::gcode::fillet

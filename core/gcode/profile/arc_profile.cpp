/*
 * Turns an arc given by centre, radius and two angles into two G2/G3 moves and the point where
 * they begin, taking the cut radius and the line format from circle_profile.
 */
#include "core/gcode/profile/arc_profile.hpp"

#include <cmath>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/circle_profile.hpp"

namespace core::gcode::profile::arc_profile {

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegree = 0.017453292f;
}  // namespace

ArcCut generate_arc_with_start_position(bool clockwise, const gcode::GCodeConfig& config, float cx, float cy,
                                        float radius, float start_angle, float end_angle, float rotation_degrees) {
  const float r = circle_profile::cut_radius(config, radius);
  const float rho = rotation_degrees * kDegree;
  const float ts = start_angle + rho;
  const float te = end_angle + rho;
  float sweep = te - ts;
  // At most one turn is added or removed: clockwise from 0 to 1.571 the sweep becomes -4.712,
  // putting the middle at -2.356.
  if (clockwise) {
    if (sweep > 0.0f) sweep -= kTwoPi;
  } else if (sweep < 0.0f) {
    sweep += kTwoPi;
  }
  const auto at = [&](float t) { return PointF32{cx + r * std::cos(t), cy + r * std::sin(t)}; };
  const PointF32 s = at(ts);
  const PointF32 m = at(ts + sweep / 2.0f);
  const PointF32 e = at(ts + sweep);
  ArcCut cut;
  cut.start = s;
  // The centre offsets are relative to each move's own start: s for the first half, m for the
  // second.
  circle_profile::append_arc_with_feed(cut.text, clockwise, m.x, m.y, cx - s.x, cy - s.y, config);
  circle_profile::append_arc_with_feed(cut.text, clockwise, e.x, e.y, cx - m.x, cy - m.y, config);
  return cut;
}

}  // namespace core::gcode::profile::arc_profile

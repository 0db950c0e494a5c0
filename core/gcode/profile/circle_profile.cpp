/*
 * Writes a full circle as six arc moves and supplies the cut radius and the arc line format that
 * arc profiles share. Both directions go through revolution(), which first adjusts the radius for
 * the cut side and then steps around from the start angle. The text assumes that the tool already
 * stands at the start point, since each centre offset is relative to the previous end.
 */
#include "core/gcode/profile/circle_profile.hpp"

#include <cmath>

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::profile::circle_profile {

namespace {

using tool_compensation::ProfileType;

constexpr float kSixtyDegrees = 1.0471976f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

std::string revolution(float cx, float cy, const gcode::GCodeConfig& config, std::uint64_t start_index, float radius,
                       bool clockwise) {
  const float r = cut_radius(config, radius);
  // Index 0 gives -90°, which the subtracted sine turns into the top, and index 2 gives 0°, the
  // right. Index 8 adds a whole turn and lands on the top again.
  const float g = static_cast<float>(start_index) * kTwoPi * 0.125f - kHalfPi;
  // Growing angles run clockwise on the drawing: the y term is subtracted.
  float px = cx + r * std::cos(g);
  float py = cy - r * std::sin(g);
  std::string out;
  for (int i = 1; i <= 6; ++i) {
    const float step = static_cast<float>(i) * kSixtyDegrees;
    const float theta = clockwise ? g + step : g - step;
    const float x = cx + r * std::cos(theta);
    const float y = cy - r * std::sin(theta);
    append_arc_with_feed(out, clockwise, x, y, cx - px, cy - py, config);
    px = x;
    py = y;
  }
  return out;
}

}  // namespace

// With a cutter of 4, a radius of 10 becomes 8 for Inside and Pocket, 12 for Outside and stays 10
// for OnLine.
float cut_radius(const gcode::GCodeConfig& config, float radius) {
  const float half = config.cutter_diameter / 2.0f;
  switch (config.profile_type) {
    case ProfileType::Inside:
    case ProfileType::Pocket:
      return radius - half;
    case ProfileType::Outside:
      return radius + half;
    case ProfileType::OnLine:
      break;
  }
  return radius;
}

void append_arc_with_feed(std::string& out, bool clockwise, float x, float y, float i, float j,
                          const gcode::GCodeConfig& config) {
  out += clockwise ? "G2 X" : "G3 X";
  gcode::append_length(out, x, config.decimals);
  out += " Y";
  gcode::append_length(out, y, config.decimals);
  out += " I";
  gcode::append_length(out, i, config.decimals);
  out += " J";
  gcode::append_length(out, j, config.decimals);
  out += " F";
  gcode::append_feed(out, config.feed_rate);
  out += '\n';
}

std::string generate_circle_clockwise(float cx, float cy, const gcode::GCodeConfig& config, std::uint64_t start_index,
                                      float radius) {
  return revolution(cx, cy, config, start_index, radius, true);
}

std::string generate_circle_counterclockwise(float cx, float cy, const gcode::GCodeConfig& config,
                                             std::uint64_t start_index, float radius) {
  return revolution(cx, cy, config, start_index, radius, false);
}

}  // namespace core::gcode::profile::circle_profile

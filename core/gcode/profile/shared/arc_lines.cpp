/*
 * Appends corner moves as text to a caller's string, which is only ever added to, so calls must
 * follow the tool's path.
 */
#include "core/gcode/profile/shared/arc_lines.hpp"

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::profile::shared::arc_lines {

void append_cut(std::string& out, PointF32 to, const gcode::GCodeConfig& config) {
  config.write_g1_xy_f(out, to.x, to.y, config.feed_rate);
}

// No F word is written, so the arc runs at the feed already in force, such as that of a preceding
// `append_cut`.
void append_arc(std::string& out, bool clockwise, PointF32 end, float i, float j, const gcode::GCodeConfig& config) {
  out += clockwise ? "G2 X" : "G3 X";
  gcode::append_length(out, end.x, config.decimals);
  out += " Y";
  gcode::append_length(out, end.y, config.decimals);
  out += " I";
  gcode::append_length(out, i, config.decimals);
  out += " J";
  gcode::append_length(out, j, config.decimals);
  out += '\n';
}

// Compares the formatted text, not the floats, so points differing only beyond the written digits
// count as equal.
bool written_alike(PointF32 a, PointF32 b, const gcode::GCodeConfig& config) {
  return config.fmt(a.x) == config.fmt(b.x) && config.fmt(a.y) == config.fmt(b.y);
}

}  // namespace core::gcode::profile::shared::arc_lines

/*
 * Writes the one G2 or G3 line that cuts a corner round, appending it to the caller's text and
 * ending it with a newline.
 */
#include "core/gcode/motion/fillet_arc.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::fillet {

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

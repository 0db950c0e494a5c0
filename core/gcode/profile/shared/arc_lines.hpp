#pragma once
// The two move lines of the corner writers: a cut to a point with the
// configuration's feed, and an arc without a feed word.

#include <string>

#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::profile::shared::arc_lines {

using core::geometry::PointF32;

// "G1 X{} Y{} F{}\n" to `to` with the configuration's `feed_rate`.
void append_cut(std::string& out, PointF32 to, const gcode::GCodeConfig& config);

// "G2 X{} Y{} I{} J{}\n" (clockwise) or the same with G3: the end point and
// the arc centre relative to the arc's start.
void append_arc(std::string& out, bool clockwise, PointF32 end, float i, float j, const gcode::GCodeConfig& config);

// The arc from `from` to `end` about `centre`.
inline void append_arc_about(std::string& out, bool clockwise, PointF32 from, PointF32 end, PointF32 centre,
                             const gcode::GCodeConfig& config) {
  append_arc(out, clockwise, end, centre.x - from.x, centre.y - from.y, config);
}

// True when `a` and `b` are written as the same X and Y words.
bool written_alike(PointF32 a, PointF32 b, const gcode::GCodeConfig& config);

}  // namespace core::gcode::profile::shared::arc_lines

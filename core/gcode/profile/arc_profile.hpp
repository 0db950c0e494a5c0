#pragma once
// An arc shape cut as two equal arc moves, the radius moved by the cut side
// as for circles. Angles are measured counter-clockwise (y up); the rotation
// in degrees turns both ends.

#include <string>

#include "core/geometry/polygon.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::profile::arc_profile {

using core::geometry::PointF32;

struct ArcCut {
  std::string text;
  PointF32 start;  // where the cut begins; the caller moves the tool there
};

// From `start_angle` to `end_angle` turning clockwise (a positive sweep loses
// a full turn) or counter-clockwise (a negative sweep gains one); equal
// angles give no sweep. Two "G2"/"G3" lines with the configuration's feed,
// the first to the middle of the arc.
ArcCut generate_arc_with_start_position(bool clockwise, const gcode::GCodeConfig& config, float cx, float cy,
                                        float radius, float start_angle, float end_angle, float rotation_degrees);

}  // namespace core::gcode::profile::arc_profile

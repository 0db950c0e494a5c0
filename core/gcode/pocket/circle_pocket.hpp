#pragma once
// The pocket of a circle: the disc cleared from the centre outward with
// concentric full circles (or a zigzag of the circular region), then the wall
// cut by a finishing circle, everything written as true arcs.
//
// Comment lines describe the strategy; a circle too small for the cutter gets
// a comment and no motion. Runs under the calling thread's precision.

#include <string>

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::pocket {

// One full circle of radius `radius` about (cx, cy) in six 60° arcs with the
// given arc word ("G2" or "G3"), beginning at `start_angle`: the point at
// angle a is (cx + radius·cos a, cy − radius·sin a), so increasing angles run
// clockwise. No move to the start point.
std::string generate_full_circle_arcs(double cx, double cy, double radius, const char* arc_word,
                                      const core::gcode::gcode::GCodeConfig& config, double start_angle);

// The pocket of the circle at the configuration's cutter diameter (for a
// shaped cutter, the contact width of the level).
std::string generate_circle_pocket_at_contact(const core::gcode::gcode::GCodeConfig& config, float cx, float cy,
                                              float radius);

}  // namespace core::gcode::pocket

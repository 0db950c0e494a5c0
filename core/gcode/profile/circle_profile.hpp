#pragma once
// One revolution of a circle cut as six arc moves of sixty degrees each, the
// radius moved by the cut side: half the cutter inward for Inside and Pocket
// cuts, outward for Outside cuts, none On-line. Start index k starts the
// revolution k·45° clockwise from the top (2 the right, 4 the bottom, 6 the
// left). No move to the start, no Z words: the caller writes those.

#include <cstdint>
#include <string>

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::profile::circle_profile {

// The radius cut for the configuration's cut side and cutter.
float cut_radius(const gcode::GCodeConfig& config, float radius);

// "G2 X Y I J F" lines, clockwise from the start point back to it.
std::string generate_circle_clockwise(float cx, float cy, const gcode::GCodeConfig& config, std::uint64_t start_index,
                                      float radius);
// "G3" lines, counter-clockwise from the same start point back to it.
std::string generate_circle_counterclockwise(float cx, float cy, const gcode::GCodeConfig& config,
                                             std::uint64_t start_index, float radius);

// Appends "G2 X{} Y{} I{} J{} F{}\n" (or G3) with the configuration's feed.
void append_arc_with_feed(std::string& out, bool clockwise, float x, float y, float i, float j,
                          const gcode::GCodeConfig& config);

}  // namespace core::gcode::profile::circle_profile

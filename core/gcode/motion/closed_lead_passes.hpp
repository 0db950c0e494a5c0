#pragma once
// Closed contours cut at every depth level either through a lead-in (and a
// lead-out) on each level, or with the descent spread along the loop itself
// as a ramp, a zigzag or a helix. Both writers take the body text of one pass
// of the contour (two-dimensional moves starting and ending at the start
// point) and give none when they do not apply, so that the caller can cut the
// contour another way. When their text begins the cutter stands at the safe
// height above the start point.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/motion/leads.hpp"
#include "core/gcode/motion/ramp_entry.hpp"

namespace core::gcode::ramp {

// Depth levels of the writer with leads: −step, −2·step … by subtraction,
// the last one the finish depth below the surface.
std::vector<float> lead_pass_levels(const gcode::GCodeConfig& config);
// Depth levels of the ramped writer: multiples of the step above the finish
// depth, then the finish depth.
std::vector<float> ramped_pass_levels(const gcode::GCodeConfig& config);

// One pass along the segments whose depth falls linearly from `z_start` to
// `z_end` over the first `ramp_distance` of path length (at the plunge rate),
// the rest at depth without Z words at the feed rate.
void emit_smooth_pass(std::string& body, const gcode::GCodeConfig& config, FeedState& feed_state,
                      const std::vector<MoveSegment>& segments, float z_start, float z_end, double ramp_distance);

// The ramp length along a loop of the given length: Ramp mode at most 95% of
// the loop, Zigzag (out and back) at most 45%; other modes none.
double closed_ramp_distance(const gcode::GCodeConfig& config, RampMode mode, double loop_length);

// A line from the lead-in start to the contour start (when they are apart),
// then the contour.
std::vector<MoveSegment> build_lead_ramp_segs(const std::vector<MoveSegment>& contour, Vec2 lead_in_start,
                                              Vec2 contour_start);

struct LeadPassResult {
  std::string body;
  LeadAdjustments record;
};

// Every level entered through the lead-in (ramped along it and the contour in
// Ramp and Zigzag modes) and left through the lead-out, with a retract and a
// rapid back to the lead-in start between levels; ends at the safe height.
// None when no leads could be placed.
std::optional<LeadPassResult> generate_closed_path_multi_depth_with_leads(const gcode::GCodeConfig& config,
                                                                          std::string_view pass_text, float x0,
                                                                          float y0);

// Every level descended along the loop itself: Ramp and Zigzag over a stretch
// of it, Helix over the whole loop, ending with the ramped stretch (Ramp) or a
// whole loop (Helix) again at full depth. No rapids and no final retract.
// None in Plunge mode or for a pass with no moves.
std::optional<std::string> generate_closed_path_multi_depth_ramped(const gcode::GCodeConfig& config,
                                                                   std::string_view pass_text, float x0, float y0);

}  // namespace core::gcode::ramp

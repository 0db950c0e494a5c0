#pragma once
// Passes repeated at every depth level. A closed contour is cut level after
// level from its start point without leaving the material; an open path is
// re-entered from the safe height, cut back and forth, or, for pocket
// passes, linked at depth where the pocket leaves room. Every writer returns
// a new body text and writes no retract after its last pass.
//
// Depth levels: the target depth T is −|finish depth|; with a step s above
// 1e-6 the levels are −s, −2s, … down to T (T itself when s exceeds the
// depth), the last possibly a short one; otherwise T alone.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::multi_depth_functions {

using core::geometry::PointF32;
using core::geometry::PolygonF64;

// The depth levels of the given finish depth and step down, in cutting order.
std::vector<float> depth_levels(float finish_depth, float step_down);
std::vector<float> depth_levels(const gcode::GCodeConfig& config);

// Returns the text of one trip around a closed contour from its start point
// back to it, without Z words; the same text at every call.
using PassWriter = std::function<std::string()>;

// A closed contour at every level. The cutter stands at the safe height above
// `start` when the text begins. Leads are tried first (when a lead-in of some
// length is set), then a descent along the loop (when the ramp mode is not a
// plunge); otherwise each level is entered from the level above at the start
// point and the pass follows unchanged. Ends at the last level's depth.
std::string generate_multi_depth_gcode(const gcode::GCodeConfig& config, PointF32 start, const PassWriter& pass);

// `text` without its first move when that move is a "G0"/"G1" (or "G00"/
// "G01") to (x, y) within `tolerance` in X and in Y; blank lines before it go
// with it. A first line of any other kind leaves the text as it is.
std::string_view strip_redundant_lead_in(std::string_view text, float x, float y, float tolerance);

// True when a straight feed move from `from` to `to` at depth keeps the
// cutter centre at least (diameter/2 − 0.005) from the region's exterior and
// holes and does not enter a hole; with no region (null) always true. The
// exterior is judged by distance only.
bool link_stays_in_pocket(const PolygonF64* region, PointF32 from, PointF32 to, float cutter_diameter);

// An open path at every level, entered from the safe height each time:
// "G0 Z{safe}", "G0 X Y" at the start, the entry, the pass; a retract between
// levels. The pass text may begin with a move to the start itself.
std::string generate_multi_depth_gcode_for_open_path(const gcode::GCodeConfig& config, std::string_view pass_text,
                                                     float start_x, float start_y);
// The same; callers pass the lead-in flag off, and no lead is written.
std::string generate_multi_depth_gcode_for_open_path_with_lead_in(const gcode::GCodeConfig& config,
                                                                  std::string_view pass_text, bool lead_in,
                                                                  float start_x, float start_y);

// A feed move to the start and the pass, at whatever depth the cutter is.
std::string generate_open_path_single_pass_at_current_depth(const gcode::GCodeConfig& config,
                                                            std::string_view pass_text, float start_x,
                                                            float start_y);

// One pass at the full depth entered from the safe height along the path.
std::string generate_open_path_single_pass_lead_in_from_safe_z(const gcode::GCodeConfig& config,
                                                               std::string_view pass_text, float start_x,
                                                               float start_y);

// Every level descended along the pass from the level above, without a
// retract: for passes that end where they start.
std::string generate_multi_depth_gcode_for_open_path_continuous_depth(const gcode::GCodeConfig& config,
                                                                      std::string_view pass_text, float start_x,
                                                                      float start_y);

// One level of back-and-forth clearing at depth `z`, in the given row order
// (reversed for the second order), starting at that order's start point.
using AlternatingLevel = std::function<std::string(float z, bool reversed)>;

// Levels cut alternately in the first order from `start_a` and in the reversed
// order from `start_b`, each order ending where the other begins, so the
// cutter stays down from the first entry on.
std::string generate_multi_depth_gcode_for_open_path_alternating(const gcode::GCodeConfig& config,
                                                                 const AlternatingLevel& level, PointF32 start_a,
                                                                 PointF32 start_b);

struct OpenPathPass {
  float start_x = 0.0f;
  float start_y = 0.0f;
  std::string text;
};
using OpenPathGroup = std::vector<OpenPathPass>;

// Groups of passes at every level. Passes of one group are always joined by
// a feed move at depth. A later group is reached at depth when `link_groups`
// is set, its start lies within `longest_link` of the current end and the
// move stays in the region; otherwise by a retract and a new entry. A level
// that needed no retract walks back at depth through the starts it visited
// (while the region allows) and the next level descends at its first start.
std::string generate_multi_depth_gcode_for_open_path_groups_in(const gcode::GCodeConfig& config,
                                                               const std::vector<OpenPathGroup>& groups,
                                                               bool link_groups, const PolygonF64* region,
                                                               float longest_link);

}  // namespace core::gcode::multi_depth_functions

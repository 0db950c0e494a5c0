#pragma once
// Lead-in and lead-out moves of closed profile contours: a short straight
// move that arrives at the contour's start point at an angle from the side
// away from the part, and one that departs from it. A lead is shortened or
// left out where it would gouge the profile or merely run along it; each such
// change is recorded on this thread's list of lead adjustments.

#include <optional>
#include <string_view>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/motion/ramp_entry.hpp"

namespace core::gcode::ramp {

using Contour = std::vector<MoveSegment>;

struct Vec2 {
  double x = 0.0, y = 0.0;
};

// Within 0.001 of some segment (arcs sampled at 33 points).
bool near_contour(const Contour& contour, double x, double y);
// Even-odd test against the contour sampled at 16 points an arc.
bool point_inside_contour(const Contour& contour, double x, double y);
// The seven points at eighths between start and end all lie near the contour.
bool lead_follows_profile_path(const Contour& contour, Vec2 start, Vec2 end);
// A lead from a to b that neither follows the contour nor has a point (ends
// and eleven between) away from the contour on the part's side.
bool inside_lead_segment_valid(const Contour& contour, Vec2 a, Vec2 b);
bool outside_lead_segment_valid(const Contour& contour, Vec2 a, Vec2 b);

// The longest valid lead up to `longest`, found by bisection. A lead-in runs
// from anchor − direction·length to the anchor, a lead-out from the anchor to
// anchor + direction·length.
double max_inside_lead_in_length(const Contour& contour, Vec2 anchor, Vec2 direction, double longest);
double max_inside_lead_out_length(const Contour& contour, Vec2 anchor, Vec2 direction, double longest);
double max_outside_lead_in_length(const Contour& contour, Vec2 anchor, Vec2 direction, double longest);
double max_outside_lead_out_length(const Contour& contour, Vec2 anchor, Vec2 direction, double longest);

// Which way (+1 or −1) a lead turns from the start tangent, probed at
// `probe` from the anchor; `orientation` is +1 for a counter-clockwise
// contour and −1 for a clockwise one.
int inside_lead_side_sign(bool lead_out, const Contour& contour, Vec2 anchor, Vec2 tangent, int orientation,
                          double angle_deg, double probe);
int outside_lead_side_sign(bool lead_out, const Contour& contour, Vec2 anchor, Vec2 tangent, int orientation,
                           double angle_deg, double probe);

// The tangent turned counter-clockwise by orientation·sign·angle degrees,
// as a unit vector; none when it has no length.
std::optional<Vec2> lead_dir_from_tangent(Vec2 tangent, int orientation, int sign, double angle_deg);

// Where the leads of one closed contour go.
struct LeadGeometry {
  Vec2 lead_in_start;
  Vec2 lead_in_anchor;
  Vec2 lead_in_direction;
  std::optional<Vec2> lead_out_end;  // when a lead-out is cut
};

struct LeadPlacement {
  LeadAdjustments record;              // what became of the leads
  std::optional<LeadGeometry> leads;   // none: enter without leads
};

// Places the leads of the closed contour given as body text that starts and
// ends at (x0, y0). The record has been offered to record_lead_adjustments
// whenever a lead was placed, shortened or left out for lack of room; other
// failures (no contour, no tangent, leads not asked for) record nothing.
LeadPlacement place_leads(const gcode::GCodeConfig& config, std::string_view pass_text, float x0, float y0);

}  // namespace core::gcode::ramp

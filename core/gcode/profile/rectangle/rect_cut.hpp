#pragma once
// The rectangle cut engine: one pass around a rectangle, inside, outside or on
// its line, in either direction, each corner with its own treatment (sharp,
// rounded, internal, dog-bone, T-bone through the entry or the exit edge).
//
// Corners are numbered 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
// in the unturned frame with y up. The entry and exit edges of a corner are
// the edges before and after it when the rectangle is walked clockwise,
// whatever the cutting direction.
//
// A pass is plane moves only (no Z words, no header): it starts wherever the
// caller has left the tool, visits the corners after the start corner in the
// cutting direction and ends with the start corner's treatment, so a caller
// that puts the tool at that end point gets a closed pass and can repeat it
// at every depth. Lengths in the project unit; X, Y, I and J with the
// configuration's `decimals`, feeds with `feed_rate`.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/motion/rotation_transform.hpp"
#include "core/shapes/kinds/fillet.hpp"

namespace core::gcode::profile::rectangle {

// What every rectangle pass takes besides the configuration (of which it
// reads `cutter_diameter`, `start_point_index` (modulo 4), `decimals`,
// `feed_rate` and, outside, `sharp_corners`).
struct RectCutParams {
  float centre_x = 0.0f;  // pivot of the turn
  float centre_y = 0.0f;
  std::array<float, 4> corner_radius{};       // the drawn radius r of each corner
  std::array<float, 4> tool_centre_radius{};  // c: max(0, r − R) inside, max(0, r + R) outside
  std::array<std::uint8_t, 4> internal_corners{};  // bit 0: the corner is a concave quarter circle
  std::array<fillet::FilletType, 4> fillet_type{};
  float width = 0.0f;  // of the drawn rectangle; not used by the passes
  float height = 0.0f;
  // Edges of the tool-centre rectangle before the turn: the drawn edges
  // moved by the tool radius to the cut side (the drawn edges on the line).
  float left = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float top = 0.0f;
  float rotation = 0.0f;     // degrees, counter-clockwise about the centre
  float tool_radius = 0.0f;  // 0 makes the inside drivers cut on the line
};

// The comment that an inside pass writes instead of motion when the tool
// does not fit between the rectangle's edges.
inline constexpr std::string_view kToolTooLargeComment = "(Profile skipped — tool too large for this rectangle)\n";

// One inside pass (tool radius 0: the on-line pass in the same direction).
// A tool-centre rectangle that is turned inside out (left > right or
// bottom > top: the tool is wider than the rectangle) gives the comment
// above and no motion. Treatments: a dog-bone or T-bone needs r ≥ R, a
// rounded corner writes its arc only when r > R, an internal corner is cut
// as a concave arc of radius r about the tool-centre corner.
std::string clockwise_inside_cut(const RectCutParams& params, const gcode::GCodeConfig& config);
std::string anti_clockwise_inside_cut(const RectCutParams& params, const gcode::GCodeConfig& config);

// One pass with the tool centre on the drawn outline (the params' edges are
// the drawn edges, each corner followed at its own radius; `tool_centre_radius`
// and `tool_radius` are not read). Dog-bone and T-bone lobes have the
// corner's radius and pass through the corner.
std::string online_cut(bool anticlockwise, const RectCutParams& params, const gcode::GCodeConfig& config);

// One outside pass. Unless `sharp_corners` is set, a corner of radius exactly
// 0 is cut as a rounded corner of the tool radius; with it set such corners
// stay sharp and the pass opens with a move to the start corner.
std::string outside_cut_clockwise(const RectCutParams& params, const gcode::GCodeConfig& config);
std::string outside_cut_anticlockwise(const RectCutParams& params, const gcode::GCodeConfig& config);

// The tool-centre path around the lobe of an outside T-bone corner: a circle
// of radius `lobe_radius` centred on one edge of the corner (on the
// horizontal edge when `along_x`, shifted from the corner in the positive
// direction when `positive`), passing through the corner (corner_x,
// corner_y). The path runs at `offset` from the lobe between the two tool
// lines; it starts on the tool line parallel to the lobe's edge when
// `start_on_lobe_edge`, on the other one otherwise, and turns clockwise
// about the lobe centre when `clockwise`. (out_x, out_y) are the signs (±1)
// of the corner's outward diagonal. Three moves: the start point; an arc to
// the middle of the way; an arc to the end (each arc's I, J relative to its
// start). A lobe radius of 0 or less gives three empty moves.
struct LobeArcs {
  rotation_transform::MoveTarget start;
  rotation_transform::MoveTarget middle;
  rotation_transform::MoveTarget end;
};
LobeArcs tbone_corner_arc_points_outside(bool along_x, bool positive, bool start_on_lobe_edge, bool clockwise,
                                         float lobe_radius, float offset, float corner_x, float corner_y, float out_x,
                                         float out_y);

}  // namespace core::gcode::profile::rectangle

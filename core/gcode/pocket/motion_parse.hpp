#pragma once
// Facts read back from toolpath body text: where the last move ends, whether
// a closed profile returns to its start, where it is best entered, which
// consecutive passes are close enough to link without a retract, and the
// polygon a profile encloses, arcs included.
//
// Reading rules, shared by every caller: the text is split into lines at line
// feeds and each line trimmed of white space; a motion line begins with "G0",
// "G1", "G2" or "G3" (a prefix test: "G00" and "G17" pass, "g1" does not); an
// arc line begins with "G2"/"G02" (clockwise) or "G3"/"G03"; words are runs
// of non-blank characters whose first letter ("X", "Y", "I", "J", upper case)
// names them and whose rest must read as a number, or the word is ignored.
// Everything here is pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::pocket {

using core::geometry::PointF32;
using core::geometry::PointF64;
using core::geometry::PolygonF64;

// Where the tool must stand before the body runs, and the body.
struct ProfilePath {
  PointF32 start;
  std::string body;
  bool operator==(const ProfilePath&) const = default;
};

// Paths that may be cut one after another with links inside the pocket.
using PathGroup = std::vector<ProfilePath>;

// Whether the first word of the line is G0, G1, G2 or G3.
bool is_motion_cmd(std::string_view line);

// The X and Y of the last motion line that carries both (the last
// readable X and Y word of that line); nothing when no line does. A
// coordinate is never carried over from an earlier line.
std::optional<PointF32> extract_last_motion_xy(std::string_view body);

// The body with "G1 X{start} Y{start} F{feed}" appended when its end point
// is missing or more than 0.0005 from the start in x or in y.
std::string ensure_profile_closes_to_start(std::string_view body, const core::gcode::gcode::GCodeConfig& config,
                                           float start_x, float start_y);

// Splits the paths into groups, starting a new group before a path whose
// bridge from the previous path's end (or start, when it has no end point)
// is longer than max(1.5 × cutter diameter, 4 × step-over, 0.5 mm) or meets
// a hole ring of the pocket polygon.
std::vector<PathGroup> split_group_paths_on_long_bridge(std::vector<ProfilePath> paths,
                                                        const core::gcode::gcode::GCodeConfig& config,
                                                        const std::optional<PolygonF64>& pocket);

// Appends the points of one arc after its start: r·|sweep| / max(chord,
// 0.001) points, at least 4, at most the budget (which wins), the last on
// the circle at the end angle. A zero radius appends the end point only.
void append_linearized_arc_points_with_budget(std::vector<PointF64>& points, bool clockwise, std::uint64_t budget,
                                              const PointF64& start, const PointF64& end, const PointF64& centre,
                                              double max_chord);

// The closed profile rotated to start at the move whose start point scores
// best: distance to the target plus weight × distance to the second
// reference point. Only motion lines with both X and Y are kept; the body
// comes back unchanged when the best start is the current one and that lies
// within 0.001 (0.00005 inch) of the target. The rotated body has no final
// line feed.
std::pair<std::string, PointF32> rotate_closed_profile_gcode_scored_entry(
    std::string_view body, const core::gcode::gcode::GCodeConfig& config, PointF32 current_start, PointF32 target,
    PointF32 second_reference, double weight);

// The polygon the profile encloses, walked from the start point, arcs
// broken into chords of at most `max_chord_mm` millimetres (at most
// `arc_budget` points an arc). Nothing when fewer than `min_points` distinct
// points remain or the area is below `min_area`.
std::optional<PolygonF64> polygon_from_profile_gcode_with_arc_budget(std::string_view body, std::string_view units,
                                                                     std::uint64_t arc_budget,
                                                                     std::uint64_t min_points, PointF32 start,
                                                                     double max_chord_mm, double min_area);

}  // namespace core::gcode::pocket

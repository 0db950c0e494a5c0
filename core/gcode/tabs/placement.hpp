#pragma once
// Toolpath body text read back into geometry, and the arithmetic of
// positions along a closed cut path that holding tabs are laid out with.
//
// A body becomes a list of items: runs of consecutive cutting moves
// (`Contour`, each a list of `CutMove` lines and arcs with their arc lengths)
// and the other lines kept verbatim. Positions are arc lengths (64-bit, in
// project units) along a contour from its start; a loop of total length L is
// circular, positions wrapping into [0, L). A tab interval is a pair
// (start, end) with 0 ≤ start < end ≤ L; interval lists keep their order and
// only the joining at the seam changes them.
//
// Reading is tolerant: words that do not read as numbers and letters that are
// not known are skipped. Everything here is a pure function.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::tabs::placement {

using core::geometry::PointF32;
using core::geometry::PointF64;

// Lengths, positions along a contour and heights this close are the same
// throughout the tab code.
inline constexpr double kEps = 1e-6;
inline constexpr double kTwoPi = 6.283185307179586;

// One cutting move; it starts where the previous move of its contour ends
// (the contour's start for the first).
struct CutMove {
  std::optional<std::string> feed_word;  // the whole F word as written, the last of the line
  std::optional<std::uint32_t> spindle;  // S in force for this move
  PointF64 end;
  PointF64 centre;  // arcs: absolute centre; lines: the I and J read (0 when absent)
  double length = 0.0;
  double radius = 0.0;       // 0 for a line
  double start_angle = 0.0;  // radians, of the start point about the centre
  double sweep = 0.0;        // [0, 2π), 2π for a full circle
  bool counter_clockwise = false;
  std::uint8_t kind = 1;  // 1 line, 2 clockwise arc, 3 counter-clockwise arc

  bool is_arc() const { return kind == 2 || kind == 3; }

  // The point at fraction t (clamped to 0..1) of the move.
  PointF64 point_at_fraction(PointF64 start, double t) const;

  // The position along the move from its start nearest to `p`, and the
  // squared distance from `p` to that point.
  std::pair<double, double> project(PointF64 start, PointF64 p) const;
};

// A run of consecutive cutting moves.
struct Contour {
  std::optional<double> entry_z;    // Z in force when the run began (Z tracking only)
  std::optional<double> arc_end_z;  // last Z given on an arc line of the run (Z tracking only)
  std::vector<CutMove> moves;
  PointF64 start;
  double length = 0.0;

  // Running start position of move i.
  double move_start_position(std::size_t i) const;
  // Start point of move i.
  PointF64 move_start(std::size_t i) const { return i == 0 ? start : moves[i - 1].end; }
};

// A contour or a raw line (the text of one body line as read, untrimmed).
using Item = std::variant<Contour, std::string>;

struct ParsedBody {
  std::vector<Item> items;
  std::optional<double> min_z;
};

using Interval = std::pair<double, double>;
using Intervals = std::vector<Interval>;

// The tab settings that placement reads.
struct PlacementSettings {
  std::uint32_t count = 0;
  std::uint32_t max_count = 0;  // 0: no limit
  float spacing = 0.0f;
  float auto_offset = 0.0f;  // fraction of the loop
  bool automatic = false;
  bool auto_by_spacing = false;
};

// --- reading ---------------------------------------------------------------

// One G1/G2/G3 line with an X or a Y word: `feed_word`, `spindle`, `end`
// (a missing coordinate not-a-number), `centre` (raw I, J),
// `counter_clockwise` and `kind`; the other fields 0.
std::optional<CutMove> parse_cut_move(std::string_view line);

// The Z of a G2/G3 line that parses as a cutting move.
std::optional<double> parse_helical_z_move(std::string_view line);

struct EndAndLength {
  double x, y, length;
};
// The end point and length of the move on the line from (sx, sy).
std::optional<EndAndLength> cut_end_and_len(std::string_view line, double sx, double sy);

// The body as items. With `track_z` the contours learn their entry Z and the
// lowest Z is kept; with `arcs_are_entries` arc lines that carry a Z word are
// raw lines (entries) rather than cutting moves.
ParsedBody parse_body_internal(std::string_view body, bool track_z, bool arcs_are_entries);

// --- geometry along a contour ----------------------------------------------

PointF32 contour_point_at_global(const Contour& contour, double position);
PointF64 contour_point_at_global_f64(const Contour& contour, double position);

// Points along the contour from position a to b, arcs in `steps_per_arc`.
std::vector<PointF32> contour_polyline_between(const Contour& contour, std::size_t steps_per_arc, double a, double b);

// Distance from the point to the nearest cutting move of the body; none
// without cutting moves.
std::optional<float> min_distance_to_cut_path(std::string_view body, PointF32 point);

// --- tab positions -----------------------------------------------------------

Intervals tab_intervals(const std::vector<double>& centres, double half_width, double loop);
// The same before the seam join: a tab across the seam stays as its two
// pieces, [s, loop] and [0, e], where it lies.
Intervals tab_pieces(const std::vector<double>& centres, double half_width, double loop);
Intervals merge_tab_intervals(Intervals intervals, double loop);
Intervals remap_tab_intervals(const Intervals& intervals, double shift, double loop);
Intervals clip_forward_exclusion(Intervals intervals, double length, double loop);
Intervals clip_keep_out_arc(const Intervals& intervals, double start, double length, double loop);
// How many tabs the automatic settings put on a loop, after the spacing
// mode's cap; counted without placing them. 0 for manual settings.
std::uint64_t automatic_tab_count(const PlacementSettings& settings, double loop);
// The tab centres on a loop; none when the automatic settings would put more
// than core_types::work_limits::kMaxTabsPerLoop on it.
std::vector<double> tab_centers_for_arc_length(const PlacementSettings& settings,
                                               const std::vector<double>& manual_positions, double loop);
std::vector<double> cap_spacing_centers(const std::vector<double>& centres, std::uint32_t cap);
std::vector<double> clamp_centers_clear_of_keep_out(const std::vector<double>& centres, double half_span,
                                                    double keep_start, double keep_length, double loop);

// x taken modulo `loop` into [0, loop).
double wrap_position(double x, double loop);

}  // namespace core::tabs::placement

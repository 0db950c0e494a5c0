#pragma once
// The CNC-to-laser bridge: the body of a shape's on-line CNC cut rewritten
// as laser motion. Z words and the moves that only served Z disappear,
// consecutive colinear G1 moves become one, rapids get "S0" and the travel
// feed, cuts get the power word and the cut feed, and feed words that repeat
// the feed in force are dropped. No step can fail.
//
// Every pass reads its text line by line (a carriage return before a line
// feed is dropped; a final line feed starts no line) and ends every line it
// writes with one line feed.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/shape_geometry/laser/config.hpp"
#include "core/shapes/shape.hpp"

namespace core::laser::cnc_bridge {

// The shape's on-line cut (tool diameter 0, one pass 0.1 below the surface)
// in laser motion text.
std::string on_line_cnc_path_xy_stripped_for_raster(const core::drawing::Shape& shape,
                                                     const LaserOutputSettings& settings);

// The four passes over a CNC body: strip Z, merge colinear G1 moves, add the
// power word to cuts, drop repeated feeds.
std::string strip_z_cnc_gcode(std::string_view body, const LaserOutputSettings& settings);

// A run of merged G1 moves not yet written: the first line's words other
// than X and Y, and the run's ends.
struct ColinearG1Accum {
  std::vector<std::string> extra_words;
  std::pair<double, double> start{0.0, 0.0};
  std::pair<double, double> end{0.0, 0.0};
};

// Rewrites every G1 (or G01) move without Z, I, J or S words in the form
// "G1 X.. Y.. [extra words]", merging consecutive moves along one heading.
// Of the settings only the decimals are read.
std::string merge_colinear_consecutive_g1(std::string_view text, const LaserOutputSettings& settings);

// Writes the pending run (unless it has no length) and gives its end; nothing
// when no run was pending. The run is consumed.
std::optional<std::pair<double, double>> flush_colinear_g1_accum(std::string& out,
                                                                 std::optional<ColinearG1Accum>& run,
                                                                 std::uint64_t decimals);

// Inserts "S{power}" before the F word (or at the end) of every cut move
// (G1 to G3 with X, Y, I or J) that has no S word; power is the percent of
// the maximum value, rounded, never negative.
std::string apply_inline_laser_s_on_cut_moves(std::string_view text, float power_percent,
                                              std::uint32_t max_power_value);

// Drops the F word of a G0 or G1 line when it equals the feed in force to
// within 0.001; rapids, cuts and arcs share one feed in force.
std::string dedupe_modal_feed_in_motion_lines(std::string_view text);

}  // namespace core::laser::cnc_bridge

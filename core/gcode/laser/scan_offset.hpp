#pragma once
// Lining up the two directions of a bidirectional raster body. A laser
// machine scanning back and forth burns each line a little behind the
// commanded place in the direction of travel; a table measured per machine
// gives that lag (the offset between a forward and a backward line, in
// millimetres) for each scan speed. Every run of moves along the raster's
// heading is shifted by half the offset for its speed against its own
// heading, so forward and backward lines close up by the full offset.
//
// The table type is the one the settings keep in each laser machine
// profile. One process-wide slot holds the table the export uses; it starts
// empty and only `set_current_scan_offset` fills it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/document/settings/app_settings.hpp"

namespace core::laser::scan_offset {

using core::settings::ScanOffsetPoint;
using core::settings::ScanOffsetTable;

// The offset in millimetres at `speed_mm_min`. Points with a speed not
// above 0 or an offset that is not finite are ignored; the rest, in speed
// order, are joined by straight lines, with a line from (0, 0) to the first
// point and the last point's ratio of offset to speed kept beyond it (not
// clamped). 0 for a speed not above 0 or a table without usable points.
float offset_at(const ScanOffsetTable& table, float speed_mm_min);

// A copy of the table in the slot, taken under its lock; none when the slot
// is empty or every offset in it is 0.
std::optional<ScanOffsetTable> current_scan_offset();

// Replaces the table in the slot under its lock (none empties it). Nothing
// in the program installs a table yet; tests do.
void set_current_scan_offset(std::optional<ScanOffsetTable> table);

// One XY move found in a body.
struct ScanMove {
  std::pair<double, double> start;
  std::pair<double, double> end;
  std::size_t line_index = 0;
  double feed = 0.0;      // project units per minute
  bool rapid = false;     // made in rapid mode
  bool lit_cut = false;   // a straight cut with power above 0
};

// The XY moves of the body's lines, in order, with the feed, mode and power
// in force carried from line to line (start at (0, 0), rapid, feed 0, power
// 0). Text after ";" and lines starting with "(" are not read. None when the
// body holds G2, G3 or G91: arcs and incremental moves cannot be shifted.
std::optional<std::vector<ScanMove>> parse_moves(const std::vector<std::string_view>& lines);

// The value of the first word of `letter` (either case) before any ";".
std::optional<double> word_value(std::string_view line, char letter);

// The line with its X and Y words replaced: the given values, fixed point
// with `decimals` digits, just after the first G word (or in front); a
// ";" comment stays behind one blank.
std::string rewrite_xy(std::string_view line, std::optional<double> x, std::optional<double> y,
                       std::size_t decimals);

// The body with its scan lines at `angle_degrees` (from +X towards +Y)
// shifted by the table. `scale` is project units per millimetre (1, or
// 1/25.4 for inches); shifted lines get 3 decimals in millimetres and 4 in
// inches. Bodies it cannot correct, and bodies with nothing to shift, come
// back byte for byte.
std::string apply_scan_offset(std::string_view body, const ScanOffsetTable& table, float angle_degrees, float scale);

}  // namespace core::laser::scan_offset

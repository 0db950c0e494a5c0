#pragma once
// The motion lines of the holding-tab rewrite: single moves written again
// from parsed cut moves, the Z moves that climb onto a tab and back, plunge
// lines with a new depth, and one whole tab-carrying pass of a profile loop,
// split at the tab edges and lifted over each tab, flat or triangular.
//
// The tab top is zt = min(−|finish depth| + thickness, −max(start depth, 0));
// a pass at depth zc gets tabs only below zt + 1e-6. The tab height at a loop
// position inside a tab interval (s, e) is zt for flat tabs and, for
// triangular ones, rises linearly from zc at the tab's ends to zt at its
// middle; the tool never goes below the pass depth.
//
// Every Z move written for a tab carries the marker kTabZMarker at the end of
// its line; the rewrite's last pass removes it and puts the cutting feed back
// on the first cutting move after it. Numbers are written with the tab settings'
// decimals.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/cnc_tabs/tab_layout.hpp"

namespace core::gcode::cnc_tabs {

inline constexpr std::string_view kTabZMarker{"\x01tab-z", 6};

// Appends `value` in the length form with exactly `decimals` digits after
// the point (gcode::append_length64): more than 65535 is a programming fault
// (std::out_of_range "Formatting argument out of range"), and a NaN or an
// infinity throws gcode::NonFiniteNumber.
void append_fixed(std::string& out, double value, std::uint64_t decimals);

double tab_top_z(const CncTabSpec& settings);

// Whether the loop position (taken modulo `total`) lies in an interval, by
// 1e-6.
bool position_in_tabs(double position, const Intervals& intervals, double total);

// The height the tool rides at, at loop position p of a pass at depth zc:
// at least zc, the tab height inside a tab.
double tab_height_at(const CncTabSpec& settings, const Intervals& intervals, double total, double p, double zc);

// "G1"/"G2"/"G3" X Y [Z] [I J] [tail]: I and J relative to `start`.
void emit_xy_move(std::string& out, std::uint8_t kind, const std::optional<PointF64>& centre,
                  std::optional<double> z, std::uint64_t decimals, std::string_view tail, PointF64 start,
                  PointF64 end);

// The same for a piece of a move: an arc piece too short to keep its ends
// apart in the written decimals (it would read back as a whole circle) is
// written as a line.
void emit_piece(std::string& out, std::uint8_t kind, const std::optional<PointF64>& centre, std::optional<double> z,
                std::uint64_t decimals, std::string_view tail, PointF64 start, PointF64 end);

// "G1 Z{z} F{feed}" with the marker when the current Z is unset or more than
// 1e-6 away; the current Z becomes z.
void ensure_z(std::string& out, std::optional<double>& current_z, std::uint64_t decimals, double z, double feed);

// Offsets along a move starting at loop position `start` at which it enters
// or leaves a tab (intervals repeated every `total`), with 0 and the length.
std::vector<double> segment_edge_breaks(double start, double length, double total, const Intervals& intervals);

// Whether the stretch from loop position a to b (wrapping when b < a) meets a
// tab.
bool segment_overlaps_tab(double a, double b, double total, const Intervals& intervals);

// The line's pieces as written, a run of blanks between two made one blank,
// each Z word that stands between blanks replaced by Z{z}.
std::string rewrite_plunge_z(std::string_view line, double z, std::uint64_t decimals);

// Writes one tab-carrying pass at depth zc. `plunge_raised`: the plunge ahead
// of it stopped at the tab height; `entered_at_seam`: the previous pass left
// the tool at the loop start, so the lead-in is not written.
void emit_contour_with_tabs(std::string& out, const Contour& contour, const Intervals& intervals,
                            const CncTabSpec& settings, double total, double zc, const LoopBounds& bounds,
                            bool plunge_raised, bool entered_at_seam);

// Writes the contour's moves from the first that starts at `from` to its end;
// returns where the tool ends.
PointF64 emit_contour_from_point(std::string& out, const Contour& contour, const CncTabSpec& settings, PointF64 from);

}  // namespace core::gcode::cnc_tabs

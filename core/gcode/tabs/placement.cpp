/*
 * Turns the text of a G-code body into contours of straight and arc cuts, and works out where tabs
 * go along them. parse_body_internal reads line by line, carrying position, height and spindle
 * speed; it completes each cut from the point where the last one ended and gathers consecutive
 * cuts into a Contour, keeping other lines as raw text. The geometry functions address a contour
 * by distance from its start, found by adding up move lengths. The tab functions need no contour:
 * they take a loop length, place centres on it, and widen, shift or clip them as intervals.
 */
#include "core/gcode/tabs/placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core_types/work_limits.hpp"

namespace core::tabs::placement {

namespace {

namespace text = core::gcode::text;
namespace reader = core::gcode::program_reader;

// Marks an axis the line does not name. Zero would not do, as it is a valid coordinate;
// complete_move replaces the mark with the start's coordinate.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Squared distance, which is enough to compare two points and saves the root; callers that need a
// length take it themselves.
double dist2(PointF64 a, PointF64 b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The sweep of an arc from `start` to `end` about `centre`, in [0, 2π), a
// full turn when the ends meet.
double arc_sweep(PointF64 start, PointF64 end, PointF64 centre, bool counter_clockwise, double& start_angle) {
  const double a0 = std::atan2(start.y - centre.y, start.x - centre.x);
  const double a1 = std::atan2(end.y - centre.y, end.x - centre.x);
  start_angle = a0;
  // Both angles come from atan2, so their difference may be negative or reach a full turn; the two
  // loops below bring it into range. From 170° to -170° counter-clockwise gives -340°, which
  // becomes 20°.
  double sweep = counter_clockwise ? a1 - a0 : a0 - a1;
  while (sweep < 0.0) sweep += kTwoPi;
  while (sweep >= kTwoPi) sweep -= kTwoPi;
  // A sweep near zero is ambiguous: either a very short arc or a full circle. The distance between
  // the ends decides, so a tiny arc whose ends really differ keeps its small sweep.
  if (sweep <= kEps && dist2(start, end) <= 1e-12) sweep = kTwoPi;
  return sweep;
}

// Fills the geometry of a parsed move that starts at `start`.
void complete_move(CutMove& move, PointF64 start) {
  // Must run before any length is taken, because a NaN left in the end would spread into the
  // length and from there into the contour's total.
  if (std::isnan(move.end.x)) move.end.x = start.x;
  if (std::isnan(move.end.y)) move.end.y = start.y;
  if (move.is_arc()) {
    move.centre = PointF64{start.x + move.centre.x, start.y + move.centre.y};
    move.radius = std::sqrt(dist2(start, move.centre));
    move.sweep = arc_sweep(start, move.end, move.centre, move.counter_clockwise, move.start_angle);
    move.length = move.radius * move.sweep;
  } else {
    // Lengths are measured in the XY plane. A Z word on the same line adds nothing, for arcs as
    // well as for lines.
    move.length = std::sqrt(dist2(start, move.end));
  }
}

// Finds the index of the move that holds position s (already in [0, L)):
// the first whose running end + ε reaches it, else the last.
std::size_t move_at(const Contour& c, double s, double& move_start_pos) {
  double run = 0.0;
  for (std::size_t i = 0; i < c.moves.size(); ++i) {
    const double end = run + c.moves[i].length;
    // A position on the border of two moves goes to the earlier one: with two moves of 10,
    // position 10 is the end of the first. Callers that want a clear answer pass a point well
    // inside a move.
    if (end + kEps >= s) {
      move_start_pos = run;
      return i;
    }
    run = end;
  }
  // Reached when rounding leaves s just past the summed lengths. The contour must have at least
  // one move, since back() needs one.
  move_start_pos = run - c.moves.back().length;
  return c.moves.size() - 1;
}

// fmod keeps the sign of x, so a negative remainder is lifted by one loop: -3 on a loop of 10
// gives 7. A loop of zero gives NaN, which is why the tab functions test the loop length first.
double positive_mod(double x, double loop) {
  double r = std::fmod(x, loop);
  if (r < 0.0) r += std::fabs(loop);
  return r;
}

}  // namespace

double wrap_position(double x, double loop) { return positive_mod(x, loop); }

// --- CutMove / Contour ---------------------------------------------------------

PointF64 CutMove::point_at_fraction(PointF64 start, double t) const {
  t = std::clamp(t, 0.0, 1.0);
  if (is_arc()) {
    const double phi = counter_clockwise ? start_angle + t * sweep : start_angle - t * sweep;
    return PointF64{centre.x + radius * std::cos(phi), centre.y + radius * std::sin(phi)};
  }
  return PointF64{start.x + t * (end.x - start.x), start.y + t * (end.y - start.y)};
}

// Returns the position along the move, as a distance from its start, and the squared distance from
// p to the nearest point found there.
std::pair<double, double> CutMove::project(PointF64 start, PointF64 p) const {
  // A move without length has no direction and would cause a division by zero below, so its start
  // stands for all of it.
  if (length <= kEps) return {0.0, dist2(p, start)};
  double t = 0.0;
  if (is_arc()) {
    const double theta = std::atan2(p.y - centre.y, p.x - centre.x);
    double rel = counter_clockwise ? theta - start_angle : start_angle - theta;
    // Measures the angle of p in the direction of travel, so clockwise and counter-clockwise arcs
    // share the test against the sweep below.
    rel = positive_mod(rel, kTwoPi);
    if (rel <= sweep && sweep > 0.0) {
      t = rel / sweep;
    } else {
      // The angle of p lies outside the arc, so the nearest point is one of its two ends; a tie
      // goes to the start.
      t = dist2(p, end) < dist2(p, start) ? 1.0 : 0.0;
    }
  } else {
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double len2 = dx * dx + dy * dy;
    t = len2 <= kEps ? 0.0 : std::clamp(((p.x - start.x) * dx + (p.y - start.y) * dy) / len2, 0.0, 1.0);
  }
  const double position = length * t;
  const PointF64 nearest = point_at_fraction(start, std::clamp(position / length, 0.0, 1.0));
  return {position, dist2(p, nearest)};
}

// An index past the last move gives the summed length of all moves instead of reading out of
// range.
double Contour::move_start_position(std::size_t i) const {
  double run = 0.0;
  for (std::size_t k = 0; k < i && k < moves.size(); ++k) run += moves[k].length;
  return run;
}

// --- reading ---------------------------------------------------------------------

std::optional<CutMove> parse_cut_move(std::string_view line) {
  CutMove move;
  // A line without a motion word is treated like a rapid, and neither is a cut.
  const int motion = reader::motion_of(line).value_or(0);
  if (motion == 0) return std::nullopt;
  move.kind = motion;
  move.counter_clockwise = motion == 3;
  std::optional<double> x, y, i, j, s;
  bool head = true;
  reader::for_each_word(line, [&](const reader::WordView& w) {
    if (head) {  // the motion word itself
      head = false;
      return;
    }
    std::optional<double>* slot = nullptr;
    switch (w.letter) {
      case 'X': slot = &x; break;
      case 'Y': slot = &y; break;
      case 'I': slot = &i; break;
      case 'J': slot = &j; break;
      case 'S': slot = &s; break;
      case 'F': move.feed_word = std::string(w.text); return;
      default: return;
    }
    // A word that cannot be read leaves the slot as it was, so the last readable word of each
    // letter counts.
    if (const auto v = w.read()) *slot = v;
  });
  if (!x && !y) return std::nullopt;
  move.end = PointF64{x.value_or(kNaN), y.value_or(kNaN)};
  // Still offsets from the start, which is not known here. The move has no usable length, radius
  // or sweep until complete_move has run.
  move.centre = PointF64{i.value_or(0.0), j.value_or(0.0)};
  if (s) {
    const double r = std::round(*s);
    // Written as a negation so that NaN also ends up as 0 here. Casting NaN, a negative or an
    // oversized double to an unsigned integer would be undefined behaviour.
    if (!(r > 0.0)) {
      move.spindle = 0;
    } else if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
      move.spindle = std::numeric_limits<std::uint32_t>::max();
    } else {
      move.spindle = static_cast<std::uint32_t>(r);
    }
  }
  return move;
}

namespace {
// The first readable Z word of the line.
std::optional<double> first_z_word(std::string_view line) {
  std::optional<double> z;
  reader::for_each_word(line, [&](const reader::WordView& w) {
    if (!z && w.letter == 'Z') z = w.read();
  });
  return z;
}

// Its readable X and Y words move the position (the last of each counts).
void move_xy(std::string_view line, PointF64& pos) {
  reader::for_each_word(line, [&](const reader::WordView& w) {
    if (w.letter != 'X' && w.letter != 'Y') return;
    if (const auto v = w.read()) (w.letter == 'X' ? pos.x : pos.y) = *v;
  });
}
}  // namespace

// Gives the Z of an arc that also changes height. The arc must pass as a cut as well, so one with
// Z but neither X nor Y gives nothing.
std::optional<double> parse_helical_z_move(std::string_view line) {
  const std::optional<int> motion = reader::motion_of(line);
  if (motion != 2 && motion != 3) return std::nullopt;
  if (!parse_cut_move(line)) return std::nullopt;
  return first_z_word(line);
}

// Measures a single line without a contour; an axis the line leaves out stays at sx or sy.
std::optional<EndAndLength> cut_end_and_len(std::string_view line, double sx, double sy) {
  auto move = parse_cut_move(line);
  if (!move) return std::nullopt;
  complete_move(*move, PointF64{sx, sy});
  return EndAndLength{move->end.x, move->end.y, move->length};
}

ParsedBody parse_body_internal(std::string_view body, bool track_z, bool arcs_are_entries) {
  ParsedBody out;
  PointF64 pos{0.0, 0.0};
  double current_z = 0.0;
  bool z_known = false;
  // Speed in force for cuts that have no S word of their own. It lasts across Z moves, but any
  // other line that is not a cut clears it.
  std::optional<std::uint32_t> modal_s;
  std::optional<double> lowest;
  std::optional<Contour> open;

  // Must run before a raw line is added, so that the items stay in program order. Calling it with
  // no open contour does nothing.
  auto close_open = [&] {
    if (open) {
      out.items.emplace_back(std::move(*open));
      open.reset();
    }
  };
  auto lower_to = [&](double z) { lowest = lowest ? std::min(*lowest, z) : z; };

  reader::for_each_line(body, [&](std::string_view raw) {
    const std::string_view t = text::trim(raw);
    const std::optional<int> motion = reader::motion_of(t);

    std::optional<double> z_move;
    // Z moves are looked for before cuts: a G1 with both X and Z is kept as raw text and ends the
    // contour, though its X and Y still move the position.
    if (motion == 1) z_move = first_z_word(t);
    if (!z_move && arcs_are_entries) z_move = parse_helical_z_move(t);
    if (z_move) {
      close_open();
      if (track_z) lower_to(*z_move);
      current_z = *z_move;
      move_xy(t, pos);
      out.items.emplace_back(std::string(raw));
      z_known = true;
      return;
    }

    if (auto move = parse_cut_move(t)) {
      const PointF64 start = pos;
      // Tests whether a speed was given, not its value, so S0 counts and is carried on to later
      // cuts.
      if (move->spindle) modal_s = move->spindle;
      move->spindle = modal_s;
      complete_move(*move, start);
      if (!open) {
        open.emplace();
        // Taken before the arc's own Z is read below, so this is the height at which the contour
        // begins. After G1 Z-2, an arc ending at Z-3 gives entry_z -2 and arc_end_z -3.
        if (track_z && z_known) open->entry_z = current_z;
        open->start = start;
      }
      if (track_z) {
        if (auto z = first_z_word(t)) {
          open->arc_end_z = *z;
          current_z = *z;
          z_known = true;
        }
      }
      // The contour's length must stay the sum of its moves' lengths, because positions are
      // wrapped by the one and looked up through the other.
      open->length += move->length;
      pos = move->end;
      open->moves.push_back(std::move(*move));
      // Counts a depth reached by a rapid once something is cut there. A rapid by itself changes
      // current_z but not the lowest height.
      if (track_z && z_known) lower_to(current_z);
      return;
    }

    close_open();
    if (motion == 0) {
      move_xy(t, pos);
      if (track_z) {
        reader::for_each_word(t, [&](const reader::WordView& w) {
          if (w.letter != 'Z') return;
          if (const auto z = w.read()) {
            current_z = *z;
            z_known = true;
          }
        });
      }
    }
    out.items.emplace_back(std::string(raw));
    modal_s.reset();
  });
  // The body may end in the middle of a contour, which would otherwise be lost.
  close_open();
  if (track_z) out.min_z = lowest;
  return out;
}

// --- geometry along a contour -------------------------------------------------------

PointF64 contour_point_at_global_f64(const Contour& c, double s) {
  const double total = c.length;
  if (total <= kEps || c.moves.empty()) return c.start;
  // The end itself stays the end: a run that does not close (a lead-in
  // before the loop) must not answer its start there.
  if (!(s >= 0.0 && s <= total)) s = positive_mod(s, total);
  double run = 0.0;
  for (std::size_t i = 0; i < c.moves.size(); ++i) {
    const CutMove& m = c.moves[i];
    const double end = run + m.length;
    if (end + kEps >= s) {
      // Avoids dividing by a zero length; start and end of such a move practically coincide.
      if (m.length <= kEps) return m.end;
      const double t = std::clamp(std::clamp(s - run, 0.0, m.length) / m.length, 0.0, 1.0);
      return m.point_at_fraction(c.move_start(i), t);
    }
    run = end;
  }
  return c.moves.back().end;
}

PointF32 contour_point_at_global(const Contour& c, double s) {
  const PointF64 p = contour_point_at_global_f64(c, s);
  return PointF32{static_cast<float>(p.x), static_cast<float>(p.y)};
}

std::vector<PointF32> contour_polyline_between(const Contour& c, std::size_t steps_per_arc, double a, double b) {
  const double total = c.length;
  // An empty or reversed range gives the single point at a, so the result holds at least one
  // point.
  if (total <= kEps || c.moves.empty() || b - a <= kEps) return {contour_point_at_global(c, a)};
  // Cuts the range at every move border inside it, so each piece lies on one move. With a line of
  // 10 and an arc of 5, the range 8 to 14 gives the breaks 8, 10 and 14.
  std::vector<double> breaks{a, b};
  double run = 0.0;
  for (const CutMove& m : c.moves) {
    run += m.length;
    if (run > a + kEps && run < b - kEps) breaks.push_back(run);
  }
  std::stable_sort(breaks.begin(), breaks.end());
  std::vector<double> kept;
  for (double v : breaks) {
    // Near-equal breaks would give doubled points in the polyline.
    if (!kept.empty() && std::fabs(v - kept.back()) <= 1e-6) continue;
    kept.push_back(v);
  }
  std::vector<PointF32> points;
  for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
    const double m = kept[k], l = kept[k + 1];
    if (k == 0) points.push_back(contour_point_at_global(c, m));
    if (l - m <= kEps) continue;
    double move_start_pos = 0.0;
    // The middle of the piece picks the move, since its ends lie on borders where two moves meet.
    // In the example above, 12 falls on the arc.
    const std::size_t idx = move_at(c, positive_mod((m + l) / 2.0, total), move_start_pos);
    if (c.moves[idx].is_arc() && steps_per_arc > 0) {
      for (std::size_t j = 1; j <= steps_per_arc; ++j) {
        // Each piece adds points after its start, which the piece before has already added. The
        // arc piece from 10 to 14 with 4 steps adds 11, 12, 13 and 14.
        points.push_back(contour_point_at_global(
            c, m + (l - m) * static_cast<double>(j) / static_cast<double>(steps_per_arc)));
      }
    } else {
      points.push_back(contour_point_at_global(c, l));
    }
  }
  return points;
}

std::optional<float> min_distance_to_cut_path(std::string_view body, PointF32 point) {
  // With both flags off, arcs that carry a Z word stay in the contours and count as cut path.
  const ParsedBody parsed = parse_body_internal(body, false, false);
  const PointF64 p{point.x, point.y};
  std::optional<double> best;
  for (const Item& item : parsed.items) {
    const Contour* c = std::get_if<Contour>(&item);
    if (!c) continue;
    for (std::size_t i = 0; i < c->moves.size(); ++i) {
      const double d2 = c->moves[i].project(c->move_start(i), p).second;
      if (!best || d2 < *best) best = d2;
    }
  }
  // No cut in the body is reported as no value, not as a distance of zero.
  if (!best) return std::nullopt;
  return static_cast<float>(std::sqrt(*best));
}

// --- tab positions -------------------------------------------------------------

Intervals merge_tab_intervals(Intervals list, double loop) {
  if (loop <= kEps) return list;
  for (;;) {
    const Interval* a = nullptr;
    const Interval* b = nullptr;
    for (const Interval& iv : list) {
      // Looks for one piece at each end of the loop. A piece covering the whole loop matches
      // neither test, and each round replaces at least two pieces by one, so the search ends.
      if (!a && iv.first <= kEps && iv.second > kEps && iv.second < loop - kEps) a = &iv;
      if (!b && iv.second >= loop - kEps && iv.first > kEps) b = &iv;
    }
    if (!a || !b) break;
    const Interval ia = *a, ib = *b;
    Intervals rest;
    for (const Interval& iv : list) {
      // Compares by value within kEps, so duplicates of either piece are dropped along with it.
      const bool drop = (iv.first <= kEps && std::fabs(iv.second - ia.second) <= kEps) ||
                        (iv.second >= loop - kEps && std::fabs(iv.first - ib.first) <= kEps);
      if (!drop) rest.push_back(iv);
    }
    double w = ia.second + (loop - ib.first);
    if (w >= loop - kEps) w = loop;
    rest.emplace_back(0.0, w);
    list = std::move(rest);
  }
  Intervals out;
  for (const Interval& iv : list) {
    if (iv.second - iv.first > kEps) out.push_back(iv);
  }
  return out;
}

Intervals tab_pieces(const std::vector<double>& centres, double h, double loop) {
  Intervals list;
  for (const double c : centres) {
    // A tab at least as wide as the loop covers all of it; wrapping its ends would leave a much
    // shorter piece.
    if ((c + h) - (c - h) >= loop) {
      list.emplace_back(0.0, loop);
      continue;
    }
    const double s = positive_mod(c - h, loop);
    const double e = positive_mod(c + h, loop);
    // An end that falls exactly on the loop's end wraps to 0. With loop 100, h 5 and centre 95,
    // the ends are 90 and 0, which must become 90 to 100.
    if (e <= kEps && s > kEps) {
      list.emplace_back(s, loop);
    } else if (s <= e) {
      list.emplace_back(s, e);
    } else {
      // The tab crosses the loop's start and is split there: centre 2 with h 5 on a loop of 100
      // gives 97 to 100 and 0 to 7.
      list.emplace_back(s, loop);
      list.emplace_back(0.0, e);
    }
  }
  return list;
}

Intervals tab_intervals(const std::vector<double>& centres, double h, double loop) {
  return merge_tab_intervals(tab_pieces(centres, h, loop), loop);
}

Intervals remap_tab_intervals(const Intervals& intervals, double shift, double loop) {
  if (loop <= kEps) return intervals;
  Intervals list;
  for (const Interval& iv : intervals) {
    const double l = positive_mod(iv.first - shift, loop);
    const double m = positive_mod(iv.second - shift, loop);
    // Shifting a whole-loop interval brings both ends to the same place, so equal ends are read as
    // the full loop. An empty interval must not be passed in, as it would look the same.
    if (std::fabs(l - m) <= kEps) {
      list.emplace_back(0.0, loop);
    } else if (l < m) {
      list.emplace_back(l, m);
    } else {
      if (m > kEps) list.emplace_back(0.0, m);
      if (l < loop - kEps) list.emplace_back(l, loop);
    }
  }
  return merge_tab_intervals(std::move(list), loop);
}

Intervals clip_forward_exclusion(Intervals intervals, double d, double loop) {
  if (d <= kEps || loop <= kEps || intervals.empty()) return intervals;
  const double q = std::min(d, loop);
  Intervals list;
  for (Interval iv : intervals) {
    // Clears the stretch from 0 to q. With q = 10, the interval 2 to 8 is dropped and 4 to 15
    // becomes 10 to 15.
    if (iv.second <= q + kEps) continue;
    if (iv.first < q - kEps) iv.first = q;
    list.push_back(iv);
  }
  return merge_tab_intervals(std::move(list), loop);
}

Intervals clip_keep_out_arc(const Intervals& intervals, double k, double d, double loop) {
  if (std::fabs(k) <= kEps) return clip_forward_exclusion(intervals, d, loop);
  if (loop <= kEps) return intervals;
  // Moves the start of the keep-out stretch to 0, where clip_forward_exclusion expects it.
  const Intervals shifted = remap_tab_intervals(intervals, k, loop);
  const Intervals cleared = clip_forward_exclusion(shifted, d, loop);
  // remap_tab_intervals subtracts its shift, so loop - k undoes k. With loop 100 and k 30,
  // position 45 becomes 15, and 15 - 70 wraps back to 45.
  return remap_tab_intervals(cleared, positive_mod(loop - k, loop), loop);
}

namespace {

// Calls `keep` with the position of each of `n` centres that a cap keeps, in
// order: every one when the cap is 0 or at least n, the middle one for a cap
// of 1, else `cap` of them spread evenly from the first to the last.
template <class F>
void for_each_kept_centre(std::uint64_t n, std::uint64_t cap, F&& keep) {
  if (cap == 0 || cap >= n) {
    for (std::uint64_t i = 0; i < n; ++i) keep(i);
  } else if (cap == 1) {
    keep(n / 2);
  } else {
    // i·(n − 1) may pass 2^64 (n below 9·10^15, i below kMaxTabsPerLoop).
    using Wide = unsigned __int128;
    // Here cap is at least 2, so the divisor is never zero. Ten centres with a cap of 3 keep 0, 4
    // and 9.
    for (std::uint64_t i = 0; i < cap; ++i) keep(static_cast<std::uint64_t>(Wide{i} * (n - 1) / (cap - 1)));
  }
}

}  // namespace

std::vector<double> cap_spacing_centers(const std::vector<double>& centres, std::uint32_t cap) {
  std::vector<double> out;
  for_each_kept_centre(centres.size(), cap, [&](std::uint64_t i) { out.push_back(centres[i]); });
  return out;
}

namespace {

// Centre i of the tabs spread by spacing.
double spacing_center(double spacing, std::uint64_t i) { return spacing / 2.0 + static_cast<double>(i) * spacing; }

// How many centres the spacing puts on the loop before any cap: those
// spacing/2 + i·spacing below loop − kEps. Counted, not walked, since a loop
// may be far longer than its tabs are many; the largest uint64 when the
// count is beyond what a double holds exactly.
std::uint64_t spacing_center_count(double spacing, double loop) {
  // Handles a loop too short for even the first centre, so the count below can start from at least
  // 1. The spacing must be positive, which both callers check.
  if (!(spacing_center(spacing, 0) < loop - kEps)) return 0;
  // Division may round to the wrong side of a whole number, so the two loops below correct it by
  // the exact test. Spacing 10 on a loop of 35 gives 3 centres: 5, 15 and 25.
  const double estimate = std::floor((loop - kEps - spacing / 2.0) / spacing) + 1.0;
  if (!(estimate < 9.0e15)) return std::numeric_limits<std::uint64_t>::max();
  auto n = static_cast<std::uint64_t>(std::max(estimate, 1.0));
  while (n > 1 && !(spacing_center(spacing, n - 1) < loop - kEps)) --n;
  while (spacing_center(spacing, n) < loop - kEps) ++n;
  return n;
}

}  // namespace

std::uint64_t automatic_tab_count(const PlacementSettings& settings, double loop) {
  if (!settings.automatic || loop <= kEps) return 0;
  if (!settings.auto_by_spacing) return settings.count;
  // The negated test also turns away a NaN spacing.
  if (!(settings.spacing > 1e-6f)) return 0;
  const std::uint64_t n = spacing_center_count(settings.spacing, loop);
  return settings.max_count == 0 ? n : std::min<std::uint64_t>(n, settings.max_count);
}

std::vector<double> tab_centers_for_arc_length(const PlacementSettings& settings,
                                               const std::vector<double>& manual_positions, double loop) {
  if (loop <= kEps) return {};
  // Too many tabs give an empty list, not a shortened one, and this is tested before any list is
  // built. The count is taken after the cap, and manual positions count as 0, so they are not
  // limited here.
  if (automatic_tab_count(settings, loop) > core_types::work_limits::kMaxTabsPerLoop) return {};
  std::vector<double> centres;
  if (settings.automatic) {
    if (settings.auto_by_spacing) {
      if (!(settings.spacing > 1e-6f)) return {};
      // The centres the cap keeps, made without making the others.
      const double sp = settings.spacing;
      for_each_kept_centre(spacing_center_count(sp, loop), settings.max_count,
                           [&](std::uint64_t i) { centres.push_back(spacing_center(sp, i)); });
    } else {
      if (settings.count == 0) return {};
      for (std::uint32_t i = 0; i < settings.count; ++i) {
        // Puts each tab in the middle of an equal share of the loop: 4 tabs on 100 sit at 12.5,
        // 37.5, 62.5 and 87.5.
        centres.push_back(loop * ((static_cast<double>(i) + 0.5) / static_cast<double>(settings.count)));
      }
    }
    if (settings.auto_offset > 1e-6f) {
      // The offset is a fraction of the loop: 0.25 on a loop of 100 moves 87.5 to 12.5. The list
      // is not sorted again afterwards.
      for (double& c : centres) c = positive_mod(c + loop * static_cast<double>(settings.auto_offset), loop);
    }
  } else {
    centres = manual_positions;
  }
  for (double& c : centres) {
    c = positive_mod(c, loop);
    // The end of a closed loop is the same place as its start, so both are given as 0.
    if (c >= loop - kEps) c = 0.0;
  }
  return centres;
}

std::vector<double> clamp_centers_clear_of_keep_out(const std::vector<double>& centres, double h, double k, double d,
                                                    double loop) {
  // Without a tab width, a keep-out length or a loop there is nothing to clear, and the centres go
  // back unwrapped.
  if (!(h > kEps && d > kEps && loop > kEps)) return centres;
  // Turns the loop so that the keep-out starts at 0, solves that case by one recursive call with k
  // = 0, and turns the result back.
  if (std::fabs(k) > kEps) {
    std::vector<double> shifted;
    shifted.reserve(centres.size());
    for (const double c : centres) shifted.push_back(positive_mod(c - k, loop));
    std::vector<double> out = clamp_centers_clear_of_keep_out(shifted, h, 0.0, d, loop);
    for (double& c : out) c = positive_mod(c + k, loop);
    return out;
  }
  // Margin between tab edge and keep-out, 5% of h but at least 0.05. With loop 100, h 5 and d 10
  // it is 0.25, so centres may lie from 15.25 to 94.75.
  const double m = std::max(0.05 * h, 0.05);
  const double low = h + d + m;
  const double high = loop - h - m;
  std::vector<double> out;
  out.reserve(centres.size());
  // The free stretch is too short for a tab with its margins. Every centre goes to the same place,
  // so the number of centres still matches the input.
  if (high <= low + kEps) {
    for (std::size_t i = 0; i < centres.size(); ++i) out.push_back(positive_mod(low, loop));
    return out;
  }
  for (const double c : centres) {
    const double w = positive_mod(c, loop);
    if (w >= low - kEps && w <= high + kEps) {
      out.push_back(w);
    } else if (w > high + kEps) {
      out.push_back(high);
    } else {
      // A centre at most h past the keep-out's start moves back to the far end of the loop, others
      // move forward past it. In the example above, 3 goes to 94.75 and 8 to 15.25.
      out.push_back(w <= h + kEps ? high : low);
    }
  }
  return out;
}

}  // namespace core::tabs::placement

/*
 * Writes the G-code of one profile pass with holding tabs, along with the single-line writers it
 * is built from. emit_contour_with_tabs walks the contour by running length, sorts its moves into
 * lead-in, loop and lead-out, and cuts the loop moves at the offsets from segment_edge_breaks.
 * Loop position 0 is where the lead-in ends, and positions wrap at the total loop length. The
 * tracked current Z decides whether ensure_z writes a line, so it has to match the height the tool
 * really has.
 */
#include "core/gcode/cnc_tabs/tab_pass_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::cnc_tabs {

namespace {

namespace pl = core::tabs::placement;
using pl::CutMove;

using pl::kEps;

// Both ends count as inside, widened by kEps, so two touching intervals both contain their common
// edge.
bool in_interval(double p, const pl::Interval& iv) { return p >= iv.first - kEps && p <= iv.second + kEps; }

const pl::Interval* interval_at(double p, const Intervals& intervals) {
  for (const auto& iv : intervals) {
    if (in_interval(p, iv)) return &iv;
  }
  return nullptr;
}

// These are squared distances, to be compared with dist2: 0.1 is a gap of about 0.316 mm, and the
// inch value is the same 0.1 divided by 25.4 squared.
double seam_tolerance2(const CncTabSpec& settings) { return settings.is_inch() ? 0.00015500030884577773 : 0.1; }

double dist2(PointF64 a, PointF64 b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

std::optional<PointF64> arc_centre(const CutMove& m) {
  if (m.is_arc()) return m.centre;
  return std::nullopt;
}

// The point at offset `o` along the move.
PointF64 point_along(const CutMove& m, PointF64 start, double o) {
  if (m.length <= kEps) return m.end;
  // Returning the stored end, not a computed point, keeps the last piece of a split move exactly
  // on the start of the next move.
  if (o >= m.length) return m.end;
  return m.point_at_fraction(start, o / m.length);
}

// The view points into the move's own feed word, so it must not outlive the move.
std::string_view tail_of(const CutMove& m) { return m.feed_word ? std::string_view(*m.feed_word) : std::string_view(); }

}  // namespace

void append_fixed(std::string& out, double value, std::uint64_t decimals) {
  gcode::append_length64(out, value, decimals);
}

double tab_top_z(const CncTabSpec& settings) {
  // With finish depth 6, thickness 2 and start depth 0 this is min(-4, 0) = -4. With thickness 8
  // it is min(2, 0) = 0: the top never rises above the start depth.
  return std::min(-std::fabs(static_cast<double>(settings.finish_depth)) + static_cast<double>(settings.thickness),
                  -std::max(static_cast<double>(settings.start_depth), 0.0));
}

bool position_in_tabs(double position, const Intervals& intervals, double total) {
  const double p = total > kEps ? pl::wrap_position(position, total) : position;
  return interval_at(p, intervals) != nullptr;
}

double tab_height_at(const CncTabSpec& settings, const Intervals& intervals, double total, double position, double zc) {
  const double p = total > kEps ? pl::wrap_position(position, total) : position;
  const double zt = tab_top_z(settings);
  // Tabs may overlap (a tab moved off the seam onto its neighbour): the
  // highest of them holds.
  double height = zc;
  for (const auto& iv : intervals) {
    if (!in_interval(p, iv)) continue;
    double value = zt;
    // An interval no wider than kEps keeps the flat top, since the profile below divides by its
    // width.
    if (settings.style == CncTabStyle::ThreeD && iv.second - iv.first > kEps) {
      // u runs from 0 to 1 across the tab. For zc = -6, zt = -4 and a tab from 10 to 18, position
      // 12 gives u = 0.25, a factor of 0.5 and a height of -5. The clamp is for positions that
      // in_interval admits just outside the ends.
      const double u = std::clamp((p - iv.first) / (iv.second - iv.first), 0.0, 1.0);
      value = zc + (zt - zc) * (1.0 - std::fabs(2.0 * u - 1.0));
    }
    height = std::max(height, value);
  }
  return height;
}

void emit_piece(std::string& out, std::uint8_t kind, const std::optional<PointF64>& centre, std::optional<double> z,
                std::uint64_t decimals, std::string_view tail, PointF64 start, PointF64 end) {
  if (kind == 2 || kind == 3) {
    // The ends are compared as written text, because rounding decides what a controller reads:
    // with 3 decimals, X 1.0001 and X 1.0004 both become 1.000.
    std::string a, b;
    append_fixed(a, start.x, decimals);
    append_fixed(a, start.y, decimals);
    append_fixed(b, end.x, decimals);
    append_fixed(b, end.y, decimals);
    // An arc whose ends read the same would read back as a whole circle.
    if (a == b) {
      emit_xy_move(out, 1, std::nullopt, z, decimals, tail, start, end);
      return;
    }
  }
  emit_xy_move(out, kind, centre, z, decimals, tail, start, end);
}

void emit_xy_move(std::string& out, std::uint8_t kind, const std::optional<PointF64>& centre,
                  std::optional<double> z, std::uint64_t decimals, std::string_view tail, PointF64 start,
                  PointF64 end) {
  out += kind == 2 ? "G2" : kind == 3 ? "G3" : "G1";
  out += " X";
  append_fixed(out, end.x, decimals);
  out += " Y";
  append_fixed(out, end.y, decimals);
  if (z) {
    out += " Z";
    append_fixed(out, *z, decimals);
  }
  if ((kind == 2 || kind == 3) && centre) {
    out += " I";
    append_fixed(out, centre->x - start.x, decimals);
    out += " J";
    append_fixed(out, centre->y - start.y, decimals);
  }
  if (!tail.empty()) {
    out += ' ';
    out += tail;
  }
  out += '\n';
}

void ensure_z(std::string& out, std::optional<double>& current_z, std::uint64_t decimals, double z, double feed) {
  // An unset current Z compares equal to nothing, so the first call then writes a line whatever z
  // is.
  if (current_z && std::fabs(*current_z - z) <= kEps) return;
  out += "G1 Z";
  append_fixed(out, z, decimals);
  out += " F";
  append_fixed(out, feed, decimals);
  out += kTabZMarker;
  out += '\n';
  current_z = z;
}

std::vector<double> segment_edge_breaks(double start, double length, double total, const Intervals& intervals) {
  // The result starts at 0 and ends at the length. Example: start 90, length 20, total 100 and a
  // tab from 2 to 6 give {0, 12, 16, 20}, as the move crosses the seam after 10 and meets the tab
  // 2 later.
  std::vector<double> breaks{0.0, length};
  if (length <= kEps || total <= kEps || intervals.empty()) return breaks;
  // The range of k is one turn wider than needed on both sides, so rounding in the divisions
  // cannot drop a repeat of a tab that the move reaches.
  const double k_lo = std::floor((start - total) / total) - 1.0;
  const double k_hi = std::ceil((start + length) / total) + 1.0;
  for (const auto& iv : intervals) {
    for (const double edge : {iv.first, iv.second}) {
      for (double k = k_lo; k <= k_hi; k += 1.0) {
        const double o = edge + k * total - start;
        if (o > kEps && o < length - kEps) breaks.push_back(o);
      }
    }
  }
  std::sort(breaks.begin(), breaks.end());
  std::vector<double> merged;
  for (const double b : breaks) {
    if (!merged.empty() && b - merged.back() <= kEps) continue;
    merged.push_back(b);
  }
  // The last break has to equal the length exactly, even if the merge above dropped it in favour
  // of a close neighbour.
  if (merged.back() != length) {
    if (length - merged.back() <= kEps) merged.back() = length;
    else merged.push_back(length);
  }
  return merged;
}

bool segment_overlaps_tab(double a, double b, double total, const Intervals& intervals) {
  const bool wraps = b < a;
  double mid = wraps ? (a + b + total) / 2.0 : (a + b) / 2.0;
  if (total > kEps) mid = pl::wrap_position(mid, total);
  for (const double p : {a, b, mid}) {
    if (interval_at(p, intervals)) return true;
  }
  // The three points above miss a tab that lies between them, so the tab edges are tested against
  // the stretch too. When it wraps, say from 90 to 10 of 100, an edge is on it if it is at least
  // 90 or at most 10.
  const double span = wraps ? (total - a) + b : b - a;
  for (const auto& iv : intervals) {
    for (const double x : {iv.first, iv.second}) {
      if (span < kEps) {
        if (std::fabs(x - a) <= kEps) return true;
      } else if (!wraps) {
        if (x >= a - kEps && x <= b + kEps) return true;
      } else if (x >= a - kEps || x <= b + kEps) {
        return true;
      }
    }
  }
  return false;
}

std::string rewrite_plunge_z(std::string_view line, double z, std::uint64_t decimals) {
  namespace reader = core::gcode::program_reader;
  std::string out;
  const char* last_end = nullptr;
  reader::for_each_token(line, [&](const reader::Token& t) {
    // Tokens are views into the line, so a gap between the end of one and the start of the next
    // means something was skipped there; words written without a gap stay joined.
    if (last_end && last_end != t.written.data()) out += ' ';
    last_end = t.written.data() + t.written.size();
    if (t.kind == reader::TokenKind::Word && t.word.letter == 'Z' && reader::stands_alone(line, t.written)) {
      out += 'Z';
      append_fixed(out, z, decimals);
    } else {
      out += t.written;
    }
  });
  return out;
}

PointF64 emit_contour_from_point(std::string& out, const Contour& contour, const CncTabSpec& settings, PointF64 from) {
  // If no move starts at `from`, this index stays past the end: nothing is written and `from` is
  // returned.
  std::size_t first = contour.moves.size();
  for (std::size_t i = 0; i < contour.moves.size(); ++i) {
    if (settings.same_point(contour.move_start(i), from)) {
      first = i;
      break;
    }
  }
  PointF64 at = from;
  for (std::size_t i = first; i < contour.moves.size(); ++i) {
    const CutMove& m = contour.moves[i];
    emit_xy_move(out, m.kind, arc_centre(m), std::nullopt, settings.decimals, tail_of(m), contour.move_start(i), m.end);
    at = m.end;
  }
  return at;
}

void emit_contour_with_tabs(std::string& out, const Contour& contour, const Intervals& intervals,
                            const CncTabSpec& settings, double total, double zc, const LoopBounds& bounds,
                            bool plunge_raised, bool entered_at_seam) {
  const std::uint64_t dec = settings.decimals;
  const double feed = settings.plunge_rate;
  const double a0 = bounds.lead_in;
  const double m = bounds.loop;
  const double zt = tab_top_z(settings);
  const bool below = zc < zt + kEps;
  const bool flat = settings.style != CncTabStyle::ThreeD;
  const bool start_in_tab = position_in_tabs(0.0, intervals, total);
  // When the loop ends inside a tab, the lead-out is dropped and the pass is closed at the loop
  // start at tab height; zigzag with a lead-in is exempt.
  const bool seam_end =
      position_in_tabs(total > kEps ? pl::wrap_position(m, total) : m, intervals, total) && !settings.zigzag_with_lead_in();
  const double lifted = std::max(zc, zt);
  auto height = [&](double p) { return tab_height_at(settings, intervals, total, p, zc); };

  // This is the height the plunge is taken to have left the tool at. A wrong start value would
  // make ensure_z leave out a needed climb or write a needless one.
  std::optional<double> current_z;
  if (flat) {
    current_z = (plunge_raised && start_in_tab) ? lifted : zc;
  } else {
    current_z = start_in_tab ? height(0.0) : zc;
  }
  // A flat tab may meet the seam from both sides as two intervals, such as 96 to 100 and 0 to 4 of
  // 100. The tool then climbs before the first move is written. A single interval over the whole
  // loop does not count as starting there.
  if (flat && total > kEps && below && !plunge_raised) {
    bool ends_at_seam = false, starts_at_seam = false;
    for (const auto& iv : intervals) {
      if (iv.second >= total - kEps) ends_at_seam = true;
      if (iv.first <= kEps && iv.second < total - kEps) starts_at_seam = true;
    }
    if (ends_at_seam && starts_at_seam) ensure_z(out, current_z, dec, lifted, feed);
  }

  PointF64 tool = contour.start;
  // One move of the loop at running loop position `p0`, split at the tabs.
  auto write_loop_move = [&](std::size_t i, double p0) {
    const CutMove& mv = contour.moves[i];
    const PointF64 s = contour.move_start(i);
    if (!below || intervals.empty() || mv.length <= kEps) {
      emit_xy_move(out, mv.kind, arc_centre(mv), std::nullopt, dec, tail_of(mv), s, mv.end);
      tool = mv.end;
      return;
    }
    const std::vector<double> breaks = segment_edge_breaks(p0, mv.length, total, intervals);
    bool first_line = true;
    // The move's own F word goes on its first written line only; later pieces get an empty tail.
    auto tail = [&]() {
      std::string_view t = first_line ? tail_of(mv) : std::string_view();
      first_line = false;
      return t;
    };
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
      const double b0 = breaks[k], b1 = breaks[k + 1];
      if (b1 - b0 <= kEps) continue;
      const PointF64 ps = point_along(mv, s, b0);
      const PointF64 pe = point_along(mv, s, b1);
      // The middle of the piece is tested because its ends lie on tab edges, which count as inside
      // for the pieces on both sides.
      const bool inside = position_in_tabs(p0 + (b0 + b1) / 2.0, intervals, total);
      if (flat || !inside) {
        ensure_z(out, current_z, dec, inside ? lifted : zc, feed);
        emit_piece(out, mv.kind, arc_centre(mv), std::nullopt, dec, tail(), ps, pe);
        continue;
      }
      // Triangular tab: steps along the move (an arc's steps are arcs of it,
      // so the path keeps its offset) with the height following the profile.
      const double unit = settings.is_inch() ? 0.009842519648373127 : 0.25;
      // For length 4 and tool diameter 3 in millimetres, w is 7 and the step 0.875, so a full tab
      // gets 8 steps. A piece of length 1 would need 2 and is raised to the minimum of 4.
      const double w = std::max(static_cast<double>(settings.length + settings.tool_diameter), 0.0);
      const double step = std::max(unit, w / 8.0);
      const double a = std::min(b1 - b0, w);
      const std::size_t n =
          a <= kEps ? 1 : std::max<std::size_t>(static_cast<std::size_t>(std::ceil(a / step)), 4);
      // The tab may have begun on the previous move, so the piece starts at the profile height of
      // its first point, not at the pass depth.
      ensure_z(out, current_z, dec, height(p0 + b0), feed);
      PointF64 from = ps;
      for (std::size_t j = 1; j <= n; ++j) {
        const double o = j == n ? b1 : b0 + (b1 - b0) * static_cast<double>(j) / static_cast<double>(n);
        const PointF64 to = j == n ? pe : point_along(mv, s, o);
        const double z = height(p0 + o);
        emit_piece(out, mv.kind, arc_centre(mv), z, dec, tail(), from, to);
        // These lines carry Z themselves and bypass ensure_z, so the tracked height is updated by
        // hand.
        current_z = z;
        from = to;
      }
    }
    tool = mv.end;
  };

  double run = 0.0;
  for (std::size_t i = 0; i < contour.moves.size(); ++i) {
    const CutMove& mv = contour.moves[i];
    const PointF64 s = contour.move_start(i);
    // A move belongs to the part in which it starts: lead-in before a0, loop from a0 up to a0 + m,
    // lead-out after that.
    if (run < a0 - kEps) {
      if (!entered_at_seam) {
        emit_xy_move(out, mv.kind, arc_centre(mv), std::nullopt, dec, tail_of(mv), s, mv.end);
      }
      tool = mv.end;
    } else if (run >= a0 + m - kEps) {
      if (!seam_end) {
        emit_xy_move(out, mv.kind, arc_centre(mv), std::nullopt, dec, tail_of(mv), s, mv.end);
        tool = mv.end;
      }
    } else {
      write_loop_move(i, run - a0);
    }
    run += mv.length;
  }

  if (!seam_end) {
    if (!settings.zigzag_with_lead_in()) ensure_z(out, current_z, dec, zc, feed);
    return;
  }
  // Close the loop at the seam instead of running the lead-out.
  const PointF64 loop_start = pl::contour_point_at_global_f64(contour, a0);
  // If the tool stopped away from the loop start, loop moves are written again from the first one
  // that starts near the tool until one ends at the loop start. A straight line closes whatever
  // gap is left.
  if (!settings.same_point(tool, loop_start)) {
    const double tol2 = seam_tolerance2(settings);
    double at = 0.0;
    bool writing = false;
    for (std::size_t i = 0; i < contour.moves.size(); ++i) {
      const CutMove& mv = contour.moves[i];
      const double p0 = at - a0;
      // The running length must grow before the `continue` lines, or every later position would be
      // off.
      at += mv.length;
      if (p0 < -kEps || p0 >= m - kEps) continue;  // loop moves only
      if (!writing && dist2(contour.move_start(i), tool) <= tol2) writing = true;
      if (!writing) continue;
      write_loop_move(i, p0);
      if (settings.same_point(mv.end, loop_start)) break;
    }
    if (!settings.same_point(tool, loop_start)) {
      emit_xy_move(out, 1, std::nullopt, std::nullopt, dec, {}, tool, loop_start);
      tool = loop_start;
    }
  }
  // The pass ends at the profile height of position 0, which is the tab height if a tab covers the
  // seam.
  ensure_z(out, current_z, dec, height(0.0), feed);
}

}  // namespace core::gcode::cnc_tabs

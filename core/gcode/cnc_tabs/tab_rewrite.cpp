/*
 * Rewrites the cutting moves of a toolpath body so that passes deep enough to reach the holding
 * tabs ride over them instead of cutting them away. The entries check that tabs apply, build the
 * settings, split helix bodies into separate shapes, parse each chunk into text lines and
 * contours, lay tabs along the loops and hand both to one of two walks. A walk goes through the
 * items in order and carries the tool position and current Z from one to the next, so items cannot
 * be handled alone or out of order. Tab Z moves may carry a marker, which a last pass over the
 * whole result strips while putting cutting feeds back. Where tabs do not apply, the text comes
 * back unchanged or with a line saying why they were skipped.
 */
#include "core/gcode/cnc_tabs/tab_rewrite.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/gcode/cnc_tabs/tab_lines.hpp"
#include "core/gcode/cnc_tabs/tab_pass_writer.hpp"
#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core/shapes/kinds/tool_compensation.hpp"

namespace core::gcode::cnc_tabs {

namespace {

namespace pl = core::tabs::placement;
namespace ps = core::project_store;
namespace text = core::gcode::text;
using ramp::RampMode;

using pl::kEps;

// What the walk knows of a pass that rides over tabs.
struct ContourTabData {
  // Points into the layout's groups, so the layout must outlive this data and its group list must
  // not change during the walk.
  const TabGroupLayout* group = nullptr;
  LoopBounds bounds;
  // The entry Z of the pass, which is the height it cuts at between the tabs.
  double depth = 0.0;
  // Set while the plunge line ahead of the pass is handled and read when the pass itself is
  // written, so it carries a fact from one item to a later one.
  bool plunge_raised = false;
};

using text::trim_end;
namespace reader = core::gcode::program_reader;

// The last readable Z word of the line.
std::optional<double> last_z_word(std::string_view line) {
  std::optional<double> z;
  reader::for_each_word(line, [&](const reader::WordView& w) {
    if (w.letter != 'Z') return;
    if (const auto v = w.read()) z = v;
  });
  return z;
}

// Trimming first means that a line which still holds its own ending does not leave a blank line
// behind it.
void write_line(std::string& out, std::string_view line) {
  out += trim_end(line);
  out += '\n';
}

// Tabs need CNC parameters, the toolpath's own switch and a profile type other than pocket;
// failing one of these, the callers return the bodies as they are.
bool gate_open(const ps::Toolpath& toolpath) {
  const auto* cnc = std::get_if<ps::CncParams>(&toolpath.params.base());
  if (!cnc || !toolpath.cnc_tabs_enabled) return false;
  return tool_compensation::profile_type_from_str(cnc->profile_type) != tool_compensation::ProfileType::Pocket;
}

std::string joined(const std::vector<std::pair<std::size_t, std::string>>& bodies) {
  std::string out;
  for (const auto& [index, body] : bodies) out += body;
  return out;
}

// Each manual point to the body with the nearest cut path (a later one only
// when strictly nearer); points no body can measure are dropped.
template <class TextOf>
std::vector<std::vector<std::pair<float, float>>> assign_points(const std::vector<std::pair<float, float>>& points,
                                                                std::size_t count, TextOf&& text_of,
                                                                const std::vector<bool>& eligible) {
  // The result has one list per body, empty ones included, so callers can index it by body without
  // a check. With distances 2.0, 1.5 and 1.5 the point goes to the second body, as the third is
  // not strictly nearer.
  std::vector<std::vector<std::pair<float, float>>> out(count);
  for (const auto& p : points) {
    std::optional<float> best;
    std::size_t best_index = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!eligible[i]) continue;
      const auto d = pl::min_distance_to_cut_path(text_of(i), pl::PointF32{p.first, p.second});
      if (d && (!best || *d < *best)) {
        best = d;
        best_index = i;
      }
    }
    if (best) out[best_index].push_back(p);
  }
  return out;
}

// --- XY extent of a piece of body text ---------------------------------------------

XyBox box_of(const std::vector<std::string_view>& lines, PointF64& pos) {
  // The box takes the points the moves end at and not the position the piece starts from, so the
  // rapid that comes over from the last shape does not stretch it. The caller's pos is updated,
  // because a line may give only X or only Y and the next piece goes on from here.
  XyBox box;
  for (const std::string_view raw : lines) {
    std::optional<double> x, y, i, j;
    reader::for_each_word(raw, [&](const reader::WordView& w) {
      std::optional<double>* slot = w.letter == 'X'   ? &x
                                    : w.letter == 'Y' ? &y
                                    : w.letter == 'I' ? &i
                                    : w.letter == 'J' ? &j
                                                      : nullptr;
      if (!slot) return;
      if (const auto v = w.read()) *slot = v;
    });
    if (i && j) {
      const double cx = pos.x + *i, cy = pos.y + *j;
      const double r = std::hypot(*i, *j);
      box.add(cx - r, cy - r);
      box.add(cx + r, cy + r);
    }
    if (x || y) {
      pos.x = x.value_or(pos.x);
      pos.y = y.value_or(pos.y);
      box.add(pos.x, pos.y);
    }
  }
  return box;
}

// --- the walk over a chunk ----------------------------------------------------------

std::optional<std::size_t> next_contour(const std::vector<Item>& items, std::size_t from) {
  for (std::size_t k = from; k < items.size(); ++k) {
    if (std::holds_alternative<Contour>(items[k])) return k;
  }
  return std::nullopt;
}

// Writes the contour without Z words, so the tool stays at whatever height it already has.
void write_moves(std::string& out, const Contour& c, std::uint64_t decimals) {
  for (std::size_t i = 0; i < c.moves.size(); ++i) {
    const auto& m = c.moves[i];
    emit_xy_move(out, m.kind, m.is_arc() ? std::optional<PointF64>(m.centre) : std::nullopt, std::nullopt, decimals,
                 m.feed_word ? std::string_view(*m.feed_word) : std::string_view(), c.move_start(i), m.end);
  }
}

std::string helix_walk(const ParsedBody& parsed, const TabBodyLayout& layout,
                       const std::vector<std::optional<ContourTabData>>& data, const CncTabSpec& settings);

// Text lines are dropped, rewritten or copied, and contours are written by one of four routes:
// plain without an entry Z, over tabs, straight in, or plain at their entry Z. The data is not
// const because a plunge line leaves a note for the contour that follows it.
std::string profile_walk(const ParsedBody& parsed, const TabBodyLayout& layout,
                         std::vector<std::optional<ContourTabData>>& data, const CncTabSpec& settings) {
  const auto& items = parsed.items;
  const std::uint64_t dec = settings.decimals;
  const double zt = tab_top_z(settings);
  const bool ramped = settings.ramp_mode == RampMode::Ramp || settings.ramp_mode == RampMode::Zigzag;
  const bool leads_on = settings.lead_in_enabled;
  std::string out;
  PointF64 pos{0.0, 0.0};
  std::optional<double> current_z;
  // Start point of the last tab pass when its loop start lies in a tab. While it is set, the tool
  // still stands on that tab and no retract has been written.
  std::optional<PointF64> seam_carry;

  // Position 0 is the loop start. A contour that belongs to no group counts as not being in a tab.
  auto group_start_in_tab = [&](std::size_t item) {
    const auto& g = layout.group_of_item[item];
    return g && position_in_tabs(0.0, layout.groups[*g].intervals, layout.groups[*g].total);
  };
  // A shallow pass of a group whose loop start lies in a tab, with leads on:
  // entered straight at its loop start.
  auto straight_entry = [&](std::size_t item) {
    // The item must be a contour, since std::get throws on a text line; the callers pass only
    // indices they have already checked.
    const Contour& c = std::get<Contour>(items[item]);
    return c.entry_z && *c.entry_z > zt + kEps && group_start_in_tab(item) && leads_on && !settings.zigzag_with_lead_in();
  };

  for (std::size_t k = 0; k < items.size(); ++k) {
    if (const auto* line_ptr = std::get_if<std::string>(&items[k])) {
      std::string line = *line_ptr;
      const auto next = next_contour(items, k + 1);
      // Null when no contour follows or when the next one has no tabs to ride over, which turns
      // steps 3 and 4 off.
      ContourTabData* next_data = next ? (data[*next] ? &*data[*next] : nullptr) : nullptr;
      // 1. A pass left at the seam: the retract and rapid to the next pass
      // of the same loop are dropped.
      if (seam_carry && begins_with_g0(line)) {
        // Skipping the line also skips the bookkeeping below, so pos and current_z keep describing
        // where the tool really stands. If the next contour starts elsewhere, the retract is
        // needed and the carry ends.
        if (next && settings.same_point(std::get<Contour>(items[*next]).start, *seam_carry)) continue;
        seam_carry.reset();
      }
      // 2. The way in to a shallow pass entered straight.
      if (next && straight_entry(*next) && is_g1_xy_move(line)) {
        if (auto z = parse_inline_g1_z(line)) current_z = *z;
        continue;
      }
      // 3. Ramp moves ahead of a pass with tabs, written in full.
      if (ramped && next_data) {
        if (auto xyz = parse_g1_xyz_cut(line)) {
          std::string again;
          // A missing X or Y is read as NaN and means that the axis does not move, so the tracked
          // position fills it in.
          const PointF64 end{std::isnan(xyz->x) ? pos.x : xyz->x, std::isnan(xyz->y) ? pos.y : xyz->y};
          emit_xy_move(again, 1, std::nullopt, xyz->z, dec, xyz->feed_word ? *xyz->feed_word : std::string(), pos,
                       end);
          // Drops the line feed of the written move, because write_line adds one later.
          again.pop_back();
          line = std::move(again);
          // The ramp move takes the tool to its own Z, so an earlier raised plunge no longer says
          // how high the pass is entered.
          next_data->plunge_raised = false;
        }
      }
      // 4. A plunge into a pass whose loop start lies in a tab stops on it.
      if (next_data && is_z_only_g1_line(line) &&
          position_in_tabs(0.0, next_data->group->intervals, next_data->group->total)) {
        const double z = tab_height_at(settings, next_data->group->intervals, next_data->group->total, 0.0,
                                       next_data->depth);
        // The higher of the two wins, so the plunge never goes below the pass. With a depth of -5
        // and a tab height of -3 at the loop start, the line becomes a plunge to -3.
        std::string rewritten = rewrite_plunge_z(line, std::max(next_data->depth, z), dec);
        // Only a line whose text really changed counts as raised; a tab height at or below the
        // depth can leave the plunge as it was.
        if (rewritten != text::trim(line)) {
          next_data->plunge_raised = true;
          line = std::move(rewritten);
        }
      }
      // 5. Z and XY bookkeeping.
      if (begins_with_g0(line)) {
        if (const auto z = last_z_word(line)) current_z = *z;
      } else if (auto pz = parse_plunge_z(line)) {
        // A plunge to the height the tool already has is left out. This has to come after step 4:
        // a pass left on its tab at -3 is followed by a plunge to -8 that step 4 turns into -3,
        // and only then does the match show.
        if (current_z && std::fabs(*current_z - *pz) <= kEps) {
          update_pos_from_raw_line(line, pos);
          continue;
        }
        current_z = *pz;
      } else if (auto iz = parse_inline_g1_z(line)) {
        current_z = *iz;
      } else if (auto hz = pl::parse_helical_z_move(line)) {
        current_z = *hz;
      }
      update_pos_from_raw_line(line, pos);
      write_line(out, line);
      continue;
    }

    const Contour& c = std::get<Contour>(items[k]);
    // Without an entry Z there is no height to compare with the tabs, so the moves go out
    // unchanged and current_z is left alone.
    if (!c.moves.empty() && !c.entry_z) {
      write_moves(out, c, dec);
      pos = c.moves.back().end;
      continue;
    }
    // The code below reads the last move, so an empty contour must stop here.
    if (c.moves.empty()) continue;
    if (data[k]) {
      const ContourTabData& d = *data[k];
      // Taken before the reset, because the writer must know that the tool comes in along the seam
      // without a fresh approach. The carry serves one pass only and is set again below if this
      // pass ends the same way.
      const bool at_seam = seam_carry.has_value();
      seam_carry.reset();
      emit_contour_with_tabs(out, c, d.group->intervals, settings, d.group->total, d.depth, d.bounds, d.plunge_raised,
                             at_seam);
      pos = c.moves.back().end;
      const bool start_in_tab = position_in_tabs(0.0, d.group->intervals, d.group->total);
      // When the loop start lies in a tab, the tool ends on top of the tab and not at the pass
      // depth. The next plunge is compared with this value, so it must be the real height.
      current_z = start_in_tab
                      ? std::max(d.depth, tab_height_at(settings, d.group->intervals, d.group->total, 0.0, d.depth))
                      : d.depth;
      if (start_in_tab && !settings.zigzag_with_lead_in()) seam_carry = c.start;
      continue;
    }
    if (straight_entry(k)) {
      const LoopBounds b = detect_profile_loop_bounds(c, settings);
      ensure_z(out, current_z, dec, *c.entry_z, settings.plunge_rate);
      const PointF64 loop_start = pl::contour_point_at_global_f64(c, b.lead_in);
      // One straight move from the contour's start to the loop start stands in for the lead-in
      // moves.
      emit_xy_move(out, 1, std::nullopt, std::nullopt, dec, {}, c.start, loop_start);
      PointF64 at = loop_start;
      double run = 0.0;
      for (std::size_t i = 0; i < c.moves.size(); ++i) {
        const auto& m = c.moves[i];
        // Keeps the moves that begin inside the loop and leaves out lead-in and lead-out. With a
        // lead-in of 5 and a loop of 40, moves beginning at 5 and 25 are written and one beginning
        // at 45 is not.
        if (run >= b.lead_in - kEps && run < b.lead_in + b.loop - kEps) {
          emit_xy_move(out, m.kind, m.is_arc() ? std::optional<PointF64>(m.centre) : std::nullopt, std::nullopt,
                       dec, m.feed_word ? std::string_view(*m.feed_word) : std::string_view(), c.move_start(i),
                       m.end);
          at = m.end;
        }
        run += m.length;
      }
      if (ramped && k + 1 < items.size()) {
        // Only a ramp move directly after the pass triggers this. The call returns where it
        // stopped, and pos must take that point for the next line to start from the right place.
        if (const auto* nl = std::get_if<std::string>(&items[k + 1]); nl && parse_g1_xyz_cut(*nl)) {
          at = emit_contour_from_point(out, c, settings, at);
        }
      }
      pos = at;
    } else {
      write_moves(out, c, dec);
      pos = c.moves.back().end;
    }
    current_z = *c.entry_z;
  }
  return out;
}

// --- helix walk ---------------------------------------------------------------------

std::string helix_walk(const ParsedBody& parsed, const TabBodyLayout& layout,
                       const std::vector<std::optional<ContourTabData>>& data, const CncTabSpec& settings) {
  const auto& items = parsed.items;
  const std::uint64_t dec = settings.decimals;
  const double feed = settings.plunge_rate;
  const double zt = tab_top_z(settings);
  const TabGroupLayout& g = layout.groups.front();
  const double total = g.total;
  const Intervals& iv = g.intervals;
  const bool flat = settings.style != CncTabStyle::ThreeD;
  std::string out;
  PointF64 pos{0.0, 0.0};
  std::optional<double> current_z;
  std::optional<double> descent_z;  // end Z of the last helix stretch or ramp move written
  // Distance travelled along the descent so far. It keeps growing over several turns and is
  // wrapped by the loop length where a tab position is needed.
  double P = 0.0;
  bool started = false;  // a helix stretch or plunge came before

  auto meets_tabs = [&](double p0, double len) {
    if (total <= kEps || iv.empty()) return false;
    // Must come before the wrapping. On a loop of 100, a move from 10 with length 105 would wrap
    // to the stretch from 10 to 15 and could miss tabs it really crosses.
    if (len >= total) return true;
    return segment_overlaps_tab(pl::wrap_position(p0, total), pl::wrap_position(p0 + len, total), total, iv);
  };

  // Writes the piece of a descending move from offset b0 to b1 (loop
  // position p0 at the move start), Z running z_at(offset).
  auto write_descending_piece = [&](std::uint8_t kind, const std::optional<PointF64>& centre, PointF64 ps,
                                    PointF64 pe, double p_mid, double z0, double z1, std::string_view tail,
                                    auto&& point_at, double b0, double b1, auto&& z_at, double p0) {
    // The callers cut moves at the tab edges first, so the middle of a piece tells whether the
    // whole piece is in a tab.
    const bool inside = position_in_tabs(p_mid, iv, total);
    if (!inside) {
      // The piece before may have ended on top of a tab, so the tool is first brought to the
      // height at which this piece begins.
      if (!current_z || std::fabs(*current_z - z0) > kEps) ensure_z(out, current_z, dec, z0, feed);
      emit_piece(out, kind, centre, std::fabs(z1 - z0) > kEps ? std::optional<double>(z1) : std::nullopt, dec,
                   tail, ps, pe);
      current_z = z1;
      return;
    }
    if (flat) {
      // Both ends are held at or above the tab top. With a top of -3, a piece from -2 to -4 runs
      // from -2 to -3, and one from -4 to -5 stays level at -3 and needs no Z word.
      const double h0 = std::max(z0, zt), h1 = std::max(z1, zt);
      ensure_z(out, current_z, dec, h0, feed);
      emit_piece(out, kind, centre, std::fabs(h1 - h0) > kEps ? std::optional<double>(h1) : std::nullopt, dec,
                   tail, ps, pe);
      current_z = h1;
      return;
    }
    const double unit = settings.is_inch() ? 0.009842519648373127 : 0.25;
    const double w = std::max(static_cast<double>(settings.length + settings.tool_diameter), 0.0);
    const double step = std::max(unit, w / 8.0);
    const double a = std::min(b1 - b0, w);
    // The step is an eighth of tab length plus tool diameter, but not under 0.25 mm or its inch
    // equal. Length 6 and tool 4 give a step of 1.25, so a piece of 10 is cut in 8, while a piece
    // of 3 would need 3 and gets the minimum of 4. The length counted is capped at that width, so
    // a longer piece gets longer steps, not more of them.
    const std::size_t n = a <= kEps ? 1 : std::max<std::size_t>(static_cast<std::size_t>(std::ceil(a / step)), 4);
    // The higher of the descent and the tab shape, so the tool neither cuts into the tab nor dips
    // below the helix.
    auto ride = [&](double o) {
      const double hz = z_at(o);
      return std::max(hz, tab_height_at(settings, iv, total, p0 + o, hz));
    };
    ensure_z(out, current_z, dec, ride(b0), feed);
    PointF64 from = ps;
    for (std::size_t j = 1; j <= n; ++j) {
      // The last step uses the exact end instead of the computed one, so rounding leaves no gap to
      // the next piece. The feed goes on the first step only, as it stays in force in G-code.
      const double o = j == n ? b1 : b0 + (b1 - b0) * static_cast<double>(j) / static_cast<double>(n);
      const PointF64 to = j == n ? pe : point_at(o);
      const double z = ride(o);
      emit_piece(out, kind, centre, z, dec, j == 1 ? tail : std::string_view(), from, to);
      current_z = z;
      from = to;
    }
  };

  for (std::size_t k = 0; k < items.size(); ++k) {
    if (const auto* line_ptr = std::get_if<std::string>(&items[k])) {
      std::string line = *line_ptr;
      if (auto xyz = parse_g1_xyz_cut(line)) {
        const PointF64 end{std::isnan(xyz->x) ? pos.x : xyz->x, std::isnan(xyz->y) ? pos.y : xyz->y};
        // With no Z known yet, the move is treated as level at its own target.
        const double z_before = current_z.value_or(xyz->z);
        const double len = std::hypot(end.x - pos.x, end.y - pos.y);
        const std::string tail = xyz->feed_word.value_or(std::string());
        // The lower end decides: a move that stays above the tab top cannot touch a tab and is
        // copied as it is.
        if (std::min(z_before, xyz->z) < zt + kEps) {
          if (len <= kEps || !meets_tabs(P, len)) {
            emit_xy_move(out, 1, std::nullopt, xyz->z, dec, tail, pos, end);
            current_z = xyz->z;
          } else {
            const PointF64 s = pos;
            auto point_at = [&](double o) {
              const double t = std::clamp(o / len, 0.0, 1.0);
              return PointF64{s.x + t * (end.x - s.x), s.y + t * (end.y - s.y)};
            };
            auto z_at = [&](double o) { return z_before + (xyz->z - z_before) * std::clamp(o / len, 0.0, 1.0); };
            // Offsets along the move at which it is cut, so that each piece lies wholly inside or
            // wholly outside a tab. Empty pieces are skipped below, and the feed goes with the
            // first piece written.
            const auto breaks = segment_edge_breaks(P, len, total, iv);
            bool first = true;
            for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
              const double b0 = breaks[b], b1 = breaks[b + 1];
              if (b1 - b0 <= kEps) continue;
              write_descending_piece(1, std::nullopt, point_at(b0), b1 >= len ? end : point_at(b1),
                                     P + (b0 + b1) / 2.0, z_at(b0), z_at(b1), first ? tail : std::string(),
                                     point_at, b0, b1, z_at, P);
              first = false;
            }
            current_z = xyz->z;
          }
        } else {
          write_line(out, line);
          current_z = xyz->z;
        }
        descent_z = xyz->z;
        pos = end;
        // Each descending move adds its length even when it met no tab, or later moves would be
        // matched to the wrong place on the loop.
        P += len;
        started = true;
        continue;
      }
      if (is_z_only_g1_line(line)) {
        const auto next = next_contour(items, k + 1);
        // Before the descent has begun, the plunge is copied unchanged. Afterwards it happens
        // where the descent ended, not at the loop start: 230 travelled on a loop of 100 means
        // position 30, and that is the spot checked for a tab.
        if ((P > kEps || started) && next && std::get<Contour>(items[*next]).entry_z && total > kEps) {
          const double p = pl::wrap_position(P, total);
          if (position_in_tabs(p, iv, total)) {
            const double depth = *std::get<Contour>(items[*next]).entry_z;
            line = rewrite_plunge_z(line, std::max(depth, tab_height_at(settings, iv, total, p, depth)), dec);
          }
        }
        // Parsed after the rewrite, so both heights hold the raised value when the plunge stops on
        // a tab.
        if (auto z = parse_plunge_z(line)) {
          current_z = *z;
          descent_z = *z;
        }
        started = true;
      } else if (begins_with_g0(line)) {
        if (const auto z = last_z_word(line)) current_z = *z;
      }
      update_pos_from_raw_line(line, pos);
      write_line(out, line);
      continue;
    }

    const Contour& c = std::get<Contour>(items[k]);
    if (c.moves.empty()) continue;
    if (data[k]) {
      const ContourTabData& d = *data[k];
      // The two false flags say that the plunge was not raised and the pass does not continue from
      // a seam; this walk keeps no record of either.
      emit_contour_with_tabs(out, c, iv, settings, total, d.depth, d.bounds, false, false);
      const bool start_in_tab = position_in_tabs(0.0, iv, total);
      current_z = start_in_tab ? std::max(d.depth, tab_height_at(settings, iv, total, 0.0, d.depth)) : d.depth;
      pos = c.moves.back().end;
      continue;
    }
    if (layout.group_of_item[k] || (!c.entry_z && !descent_z)) {
      // A pass above the tab top, or moves outside any descent.
      write_moves(out, c, dec);
      pos = c.moves.back().end;
      continue;
    }
    // A helix stretch.
    const double z_start = descent_z.value_or(c.entry_z.value_or(0.0));
    double z_end = z_start;
    // The end height comes from the arc's own Z if it has one, else from a ramp move directly
    // after, else from the first plunge found further on; with none of these the stretch is level.
    if (c.arc_end_z) {
      z_end = *c.arc_end_z;
    } else if (k + 1 < items.size() && std::holds_alternative<std::string>(items[k + 1]) &&
               parse_g1_xyz_cut(std::get<std::string>(items[k + 1]))) {
      const auto xyz = parse_g1_xyz_cut(std::get<std::string>(items[k + 1]));
      const PointF64 e = c.moves.back().end;
      const double next_len = std::hypot((std::isnan(xyz->x) ? e.x : xyz->x) - e.x, (std::isnan(xyz->y) ? e.y : xyz->y) - e.y);
      const double sum = c.length + next_len;
      // The stretch and the ramp move after it share the drop by length. From -1 to -2 with 30
      // here and 10 in the ramp, the stretch ends at -1.75.
      z_end = sum <= kEps ? z_start : z_start + c.length * (xyz->z - z_start) / sum;
    } else {
      for (std::size_t q = k + 1; q < items.size(); ++q) {
        if (const auto* l = std::get_if<std::string>(&items[q])) {
          if (auto pz = parse_plunge_z(*l)) {
            z_end = *pz;
            break;
          }
        }
      }
    }
    // Z falls evenly with distance along the stretch. A stretch without length gives its end
    // height, which also avoids a division by zero.
    auto helix_z = [&](double at) {
      return c.length <= kEps ? z_end : z_start + (z_end - z_start) * std::clamp(at / c.length, 0.0, 1.0);
    };
    // A quick test for the whole stretch; when it fails, no move is split. Each move is still
    // tested below, since a stretch that meets tabs can hold moves that do not.
    const bool cut_tabs = c.length > kEps && std::min(z_start, z_end) < zt + kEps && meets_tabs(P, c.length);
    double run = 0.0;
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
      const auto& m = c.moves[i];
      const PointF64 s = c.move_start(i);
      const std::optional<PointF64> centre = m.is_arc() ? std::optional<PointF64>(m.centre) : std::nullopt;
      const std::string tail = m.feed_word.value_or(std::string());
      const double p0 = P + run;
      if (!cut_tabs || m.length <= kEps || !meets_tabs(p0, m.length)) {
        // After a tab the tool may stand above the helix, so it goes down to the line before the
        // next clear move.
        if (cut_tabs && current_z && std::fabs(*current_z - helix_z(run)) > kEps) {
          ensure_z(out, current_z, dec, helix_z(run), feed);
        }
        emit_xy_move(out, m.kind, centre, helix_z(run + m.length), dec, tail, s, m.end);
        current_z = helix_z(run + m.length);
      } else {
        auto point_at = [&](double o) {
          return m.length <= kEps || o >= m.length ? m.end : m.point_at_fraction(s, o / m.length);
        };
        const double base = run;
        auto z_at = [&](double o) { return helix_z(base + o); };
        const auto breaks = segment_edge_breaks(p0, m.length, total, iv);
        bool first = true;
        for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
          const double b0 = breaks[b], b1 = breaks[b + 1];
          if (b1 - b0 <= kEps) continue;
          write_descending_piece(m.kind, centre, point_at(b0), point_at(b1), p0 + (b0 + b1) / 2.0, z_at(b0),
                                 z_at(b1), first ? tail : std::string(), point_at, b0, b1, z_at, p0);
          first = false;
        }
      }
      run += m.length;
    }
    descent_z = z_end;
    current_z = z_end;
    pos = c.moves.back().end;
    P += c.length;
    started = true;
  }
  return out;
}

}  // namespace

// --- entries ------------------------------------------------------------------------

std::string apply_cnc_tabs_to_body_inner(std::string_view chunk, const CncTabSpec& settings) {
  // The negated comparisons also catch NaN, which a plain test for zero or less would let through.
  if (!settings.enabled || !(settings.length > 0.0f) || !(settings.thickness > 0.0f)) return std::string(chunk);
  if (settings.automatic) {
    if (settings.auto_by_spacing ? !(settings.spacing > 0.0f) : settings.count == 0) return std::string(chunk);
  } else if (settings.manual_points.empty()) {
    return std::string(chunk);
  }
  const bool arcs_are_entries = settings.ramp_mode == RampMode::Ramp || settings.ramp_mode == RampMode::Zigzag;
  const ParsedBody parsed = pl::parse_body_internal(chunk, true, arcs_are_entries);
  const TabBodyLayout layout = layout_tab_body(parsed, settings);
  if (layout.too_many_tabs) {
    // Names the setting that led to the count, so the note left in the program tells the user what
    // to change.
    const std::string_view advice = settings.auto_by_spacing ? "the tab spacing" : "the number of tabs";
    return work_limits::with_skipped_line(
        chunk, work_limits::skipped_line(
                   work_limits::too_much_work("loop", work_limits::kMaxTabsPerLoop, "holding tabs", advice)));
  }
  if (layout.tab_contours.empty() || layout.groups.empty()) return std::string(chunk);

  const double zt = tab_top_z(settings);
  std::vector<std::optional<ContourTabData>> data(parsed.items.size());
  for (std::size_t item : layout.tab_contours) {
    const Contour& c = std::get<Contour>(parsed.items[item]);
    // Only passes below the tab top get data. With a top of -3, a pass at -5 gets it and one at -2
    // does not, and the walks then treat the latter as a pass without tabs.
    if (!c.entry_z || *c.entry_z >= zt + kEps || !layout.group_of_item[item]) continue;
    ContourTabData d;
    d.group = &layout.groups[*layout.group_of_item[item]];
    d.bounds = detect_profile_loop_bounds(c, settings);
    d.depth = *c.entry_z;
    data[item] = d;
  }
  if (settings.ramp_mode == RampMode::Helix) return helix_walk(parsed, layout, data, settings);
  return profile_walk(parsed, layout, data, settings);
}

// Splits a helix body into shapes, since the helix walk follows a single loop. The body is cut at
// its XY rapids, and a piece that is not clear of the chunk before it is joined to that chunk
// again. Other ramp modes keep the body whole.
std::vector<BodyChunk> spiral_shape_chunks(std::string_view body, const CncTabSpec& settings) {
  if (settings.ramp_mode != RampMode::Helix) return {BodyChunk{std::string(body), settings}};
  std::vector<std::vector<std::string_view>> pieces;
  bool seen_rapid = false;
  reader::for_each_line_with_feed(body, [&](std::string_view line) {
    const bool rapid = is_g0_xy_line(line);
    // The first rapid does not start a new piece, so lines ahead of it stay with the first shape.
    if (pieces.empty() || (rapid && seen_rapid)) pieces.emplace_back();
    if (rapid) seen_rapid = true;
    pieces.back().push_back(line);
  });
  struct Chunk {
    std::string text;
    XyBox box;
  };
  std::vector<Chunk> chunks;
  PointF64 pos{0.0, 0.0};
  for (const auto& piece : pieces) {
    const XyBox box = box_of(piece, pos);
    std::string piece_text;
    for (const std::string_view l : piece) piece_text += l;
    // Only the chunk just before is compared, which keeps the text in order. A piece without XY
    // extent has no place of its own and stays with its neighbour.
    if (!chunks.empty() && (!box.any || !chunks.back().box.any || !box.apart_from(chunks.back().box))) {
      chunks.back().text += piece_text;
      chunks.back().box.add(box);
    } else {
      chunks.push_back(Chunk{std::move(piece_text), box});
    }
  }
  std::vector<BodyChunk> out;
  if (chunks.size() <= 1) {
    out.push_back(BodyChunk{std::string(body), settings});
    return out;
  }
  const std::vector<bool> eligible(chunks.size(), true);
  // Each manual point goes to one chunk at most, so a tab is not laid on two shapes. This must run
  // before the loop below moves the chunk texts away, because it reads them.
  const auto shares = assign_points(
      settings.manual_points, chunks.size(), [&](std::size_t i) -> std::string_view { return chunks[i].text; }, eligible);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    CncTabSpec own = settings;
    own.manual_points = shares[i];
    out.push_back(BodyChunk{std::move(chunks[i].text), std::move(own)});
  }
  return out;
}

// Puts the cutting feed back after a Z move onto or off a tab. With XY cuts at F1200 and a marked
// Z move at F300, the next XY cut without a feed would run at 300, so it gets F1200. The markers
// are removed on the way.
std::string restore_feeds_after_tab_moves(std::string_view text_in, std::uint64_t decimals) {
  std::string out;
  std::optional<double> in_force;  // S
  std::optional<double> highest;   // R
  bool pending = false;
  reader::for_each_line(text_in, [&](std::string_view raw) {
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const bool marked = raw.ends_with(kTabZMarker);
    if (marked) raw.remove_suffix(kTabZMarker.size());
    std::string line(raw);
    // A rapid, or a line without a motion word, is not a feed move. It may change the feed in
    // force but leaves a pending restore waiting.
    const bool feed_move = reader::motion_of(raw).value_or(0) != 0;
    bool has_xy = false;
    std::optional<double> feed;
    bool feed_seen = false;
    reader::for_each_word(raw, [&](const reader::WordView& w) {
      if (w.letter == 'X' || w.letter == 'Y') has_xy = true;
      if (w.letter == 'F' && !feed_seen) {
        feed_seen = true;
        feed = w.read();
      }
    });
    if (!feed_move) {
      if (feed) in_force = feed;
    } else if (!has_xy) {
      if (feed) in_force = feed;
      // An unmarked Z move clears the pending state, so a feed set by an ordinary plunge is not
      // overridden.
      pending = marked;
    } else if (feed) {
      // The feed of a cut directly after a marked Z move becomes the one in force but does not
      // count towards the highest.
      if (!pending) highest = highest ? std::max(*highest, *feed) : *feed;
      in_force = feed;
      pending = false;
    } else {
      // Nothing is added when no cutting feed has been seen yet or when the right one is already
      // in force.
      if (pending && highest && (!in_force || std::fabs(*in_force - *highest) > kEps)) {
        line = std::string(trim_end(line));
        line += " F";
        append_fixed(line, *highest, decimals);
        in_force = highest;
      }
      pending = false;
    }
    out += line;
    out += '\n';
  });
  // The loop ends every line with a feed, so the last one is taken off if the input had none.
  if (!text_in.empty() && text_in.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

std::string apply_cnc_tabs_to_body(std::string_view body, const CncTabSpec& settings) {
  // A body may come from a file: one that reaches beyond any machine keeps
  // its tabs off rather than have them laid along it.
  if (work_limits::body_reaches_beyond_machine(body, settings.is_inch())) {
    return work_limits::with_skipped_line(body,
                                          work_limits::skipped_line(work_limits::beyond_machine_reach("toolpath")));
  }
  std::string result;
  for (const BodyChunk& chunk : spiral_shape_chunks(body, settings)) {
    result += apply_cnc_tabs_to_body_inner(chunk.text, chunk.settings);
  }
  // A body without a final line feed keeps having none.
  if (!body.empty() && body.back() != '\n' && !result.empty() && result.back() == '\n') result.pop_back();
  // The feed pass runs once over the joined result and not per chunk, because a feed set in one
  // chunk stays in force in the next.
  if (result.find(kTabZMarker) == std::string::npos) return result;
  return restore_feeds_after_tab_moves(result, settings.decimals);
}

std::string apply_cnc_tabs_to_toolpath_body(std::string_view body, const ps::Toolpath& toolpath,
                                            std::uint64_t decimals, bool inch) {
  if (!gate_open(toolpath)) return std::string(body);
  auto settings = cnc_tab_spec_from_toolpath(toolpath, decimals, toolpath.cnc_tabs_manual, inch);
  if (!settings) return std::string(body);
  return apply_cnc_tabs_to_body(body, *settings);
}

// Without exclusions the bodies are joined and handled as one. Otherwise each body is handled
// alone, the excluded ones are copied as they are, and the order is kept.
std::string apply_cnc_tabs_to_shape_bodies(const std::vector<std::pair<std::size_t, std::string>>& bodies,
                                           const ps::Toolpath& toolpath, std::uint64_t decimals, bool inch,
                                           const std::set<std::size_t>& without_tabs) {
  if (!gate_open(toolpath)) return joined(bodies);
  if (without_tabs.empty()) return apply_cnc_tabs_to_toolpath_body(joined(bodies), toolpath, decimals, inch);
  // Built without manual points, because each body gets its own share of them below.
  auto base = cnc_tab_spec_from_toolpath(toolpath, decimals, {}, inch);
  if (!base) return joined(bodies);
  std::vector<std::vector<std::pair<float, float>>> shares(bodies.size());
  if (!toolpath.cnc_tab_auto && !toolpath.cnc_tabs_manual.empty()) {
    std::vector<bool> eligible(bodies.size());
    // The set holds the index stored with each body, not its place in the list. An excluded body
    // takes no points, so one placed next to it goes to the nearest body that may have tabs.
    for (std::size_t i = 0; i < bodies.size(); ++i) eligible[i] = !without_tabs.count(bodies[i].first);
    shares = assign_points(
        toolpath.cnc_tabs_manual, bodies.size(),
        [&](std::size_t i) -> std::string_view { return bodies[i].second; }, eligible);
  }
  std::string out;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (without_tabs.count(bodies[i].first)) {
      out += bodies[i].second;
      continue;
    }
    CncTabSpec own = *base;
    own.manual_points = shares[i];
    out += apply_cnc_tabs_to_body(bodies[i].second, own);
  }
  return out;
}

}  // namespace core::gcode::cnc_tabs

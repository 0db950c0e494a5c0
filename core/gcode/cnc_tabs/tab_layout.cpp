/*
 * Works out where holding tabs lie along profile loops, as positions measured from the end of the
 * lead-in. layout_tab_body drives it: tab_modulation_contours selects the passes that carry tabs,
 * these are grouped by start point, and each group gets a common length, then a stretch kept free
 * for the ramp, then centres, then intervals. That order matters, since each step uses the results
 * before it. detect_profile_loop_bounds underlies nearly all of it, separating the loop from its
 * lead-in and lead-out. The settings come from a toolpath through cnc_tab_spec_from_toolpath.
 */
#include "core/gcode/cnc_tabs/tab_layout.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/gcode/cnc_tabs/tab_lines.hpp"
#include "core_types/units.hpp"
#include "core_types/work_limits.hpp"

namespace core::gcode::cnc_tabs {

namespace {

namespace pl = core::tabs::placement;
using pl::kEps;
using ramp::RampMode;

constexpr double kInchSamePoint2 = 3.8750077211444425e-06;  // (0.05 / 25.4)², as a 32-bit float

double positive_mod(double x, double loop) { return pl::wrap_position(x, loop); }

// The ramp length a loop of the given shortest length allows: the configured
// distance, 10 (0.4 in an inch project) when none is set or an inch project
// still carries the millimetre default, the tool diameter when that is
// nothing.
double ramp_allowance(const CncTabSpec& settings) {
  const bool set = settings.ramp_distance > 1e-6f;
  double r = set ? static_cast<double>(settings.ramp_distance) : 10.0;
  // In an inch project a distance of 10 is read as the untouched default and becomes 0.4, while
  // 0.25 is kept as it is. The long literal is 0.4 as a 32-bit float widened to double.
  if (settings.is_inch() && !(set && std::fabs(settings.ramp_distance - 10.0f) >= 0.001f)) r = 0.4000000059604645;
  if (r <= 1e-6) r = settings.tool_diameter;
  return r;
}

const Contour* contour_of(const Item& item) { return std::get_if<Contour>(&item); }

// The length without lead-in and lead-out, unlike Contour::length, which covers the whole run.
double loop_length(const Contour& c, const CncTabSpec& settings) { return detect_profile_loop_bounds(c, settings).loop; }

// The longest contour of the items (the later on a tie).
const Contour* longest_contour(const std::vector<Item>& items) {
  const Contour* best = nullptr;
  for (const Item& item : items) {
    const Contour* c = contour_of(item);
    if (c && (!best || c->length >= best->length)) best = c;
  }
  return best;
}

// Whether the span [c − h, c + h] around the loop meets the window [0, m]
// at the seam.
bool span_meets_seam(double c, double h, double loop, double m) {
  // A span as long as the loop meets the seam wherever its centre is. Otherwise the span is tested
  // by its wrapped start. With loop 100, h = 3 and m = 0.15, centre 2 starts at 99 and ends at
  // 105, past the seam, and centre 3.1 starts at 0.1, inside the window; centre 50 runs from 47 to
  // 53 and is clear.
  if (2.0 * h >= loop - kEps) return true;
  const double s = positive_mod(c - h, loop);
  const double e = s + 2.0 * h;
  return s <= m || e >= loop - kEps;
}

}  // namespace

// --- settings ---------------------------------------------------------------------------

double CncTabSpec::half_span() const {
  // The cutter removes its own radius at both ends of a tab, so the tool centre has to stay raised
  // for the tab length plus one diameter. A tab of 4 with a tool of 2 gives a half span of 3. A
  // negative sum counts as zero.
  const float sum = length + tool_diameter;
  return static_cast<double>(std::max(sum, 0.0f)) / 2.0;
}

// Squared distances, so that same_point needs no square root: 0.0025 is 0.05 mm squared.
double CncTabSpec::same_point_tolerance2() const { return is_inch() ? kInchSamePoint2 : 0.0025000000000000005; }

bool CncTabSpec::same_point(PointF64 a, PointF64 b) const {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy <= same_point_tolerance2();
}

// Tab length and tool diameter are not part of these settings; the placement calls that need the
// width receive half_span() as an argument.
pl::PlacementSettings CncTabSpec::placement() const {
  pl::PlacementSettings s;
  s.count = count;
  s.max_count = max_count;
  s.spacing = spacing;
  s.auto_offset = auto_offset;
  s.automatic = automatic;
  s.auto_by_spacing = auto_by_spacing;
  return s;
}

core_types::Result<CncTabSpec> cnc_tab_spec_from_toolpath(const core::project_store::Toolpath& toolpath,
                                                          std::uint64_t decimals,
                                                          std::vector<std::pair<float, float>> manual_points,
                                                          bool inch) {
  namespace ps = core::project_store;
  auto tool = toolpath.tool();
  // A toolpath without a usable tool ends here with the tool's error, before any setting is read.
  if (!tool) return tool.error();
  CncTabSpec settings;
  settings.style = cnc_tab_style_from_str(toolpath.cnc_tab_style);
  settings.length = toolpath.cnc_tab_length;
  settings.thickness = toolpath.cnc_tab_thickness;
  settings.count = toolpath.cnc_tab_count;
  // A switched-off limit is passed on as 0, whatever number the toolpath still holds.
  settings.max_count = toolpath.cnc_tab_max_count_enabled ? toolpath.cnc_tab_max_count : 0;
  settings.spacing = toolpath.cnc_tab_spacing;
  settings.auto_offset = toolpath.cnc_tab_auto_offset;
  settings.automatic = toolpath.cnc_tab_auto;
  settings.auto_by_spacing = toolpath.cnc_tab_auto_by_spacing;
  settings.plunge_rate = tool->plunge_rate;
  settings.tool_diameter = tool->diameter;
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, ps::LaserParams>) {
          // unreachable: a laser toolpath has no tool
        } else {
          settings.start_depth = p.start_depth;
          settings.finish_depth = p.finish_depth;
          // Only these two kinds of parameters supply a ramp, and only CncParams supplies lead-in
          // and lead-out flags. For the others the defaults of CncTabSpec stay in force.
          if constexpr (std::is_same_v<P, ps::CncParams> || std::is_same_v<P, ps::VCarveParams>) {
            settings.ramp_mode = ramp::ramp_mode_from_str(p.ramp_mode);
            settings.ramp_distance = p.ramp_distance;
          }
          if constexpr (std::is_same_v<P, ps::CncParams>) {
            settings.lead_in_enabled = p.lead_in_enabled;
            settings.lead_out_enabled = p.lead_out_enabled;
          }
        }
      },
      toolpath.params.base());
  // Set without consulting the toolpath, so whether tabs are wanted at all has to be decided by
  // the caller.
  settings.enabled = true;
  settings.units = inch ? "in" : "mm";
  settings.decimals = decimals;
  settings.manual_points = std::move(manual_points);
  return settings;
}

// --- loop bounds and totals ------------------------------------------------------------

LoopBounds detect_profile_loop_bounds(const Contour& c, const CncTabSpec& settings) {
  // Splits a run into lead-in, loop and lead-out, in that order in the result. A run that ends
  // where it started is normally taken as all loop. An open run is searched for a return to the
  // end of its first move, and the stretch between the two visits is the loop.
  const double total = c.length;
  if (c.moves.empty()) return LoopBounds{0.0, std::max(total, 0.0), 0.0};
  const PointF64 p0 = c.start;
  const bool closed = settings.same_point(c.moves.back().end, p0);

  // Measures from the start to the last return to it. It is called only for closed runs, whose
  // last move ends at the start, so a run that passes its start several times still counts in
  // full.
  auto seam_search = [&]() {
    std::vector<double> at{0.0};
    double run = 0.0;
    for (const auto& m : c.moves) {
      run += m.length;
      if (settings.same_point(m.end, p0)) at.push_back(run);
    }
    if (at.size() < 2) return LoopBounds{0.0, total, 0.0};
    return LoopBounds{0.0, std::max(at.back() - at.front(), 0.0), 0.0};
  };

  // A first move that comes back to the start, such as a full circle, is the loop itself and can't
  // be a lead-in.
  const bool has_lead_in = settings.lead_in_enabled && !settings.same_point(c.moves.front().end, p0);
  if (!has_lead_in) {
    if (!closed) return LoopBounds{0.0, total, 0.0};
    return seam_search();
  }
  // Zigzag with a tab offset is the exception among closed runs: the return to the end of the
  // first move is looked for first, and the closed reading is only the fallback.
  const bool zigzag_offset = settings.ramp_mode == RampMode::Zigzag && settings.auto_offset > 1e-6f;
  if (closed && !zigzag_offset) return seam_search();

  const PointF64 first_end = c.moves.front().end;
  std::vector<double> at;
  double run = 0.0;
  for (const auto& m : c.moves) {
    run += m.length;
    if (settings.same_point(m.end, first_end)) at.push_back(run);
  }
  // Moves of 5, 25, 25, 25 and 25 with the first as lead-in reach its end at 5 and again at 105,
  // giving lead-in 5, loop 100 and lead-out 0. Only the first return is used; what follows it
  // counts as lead-out.
  if (at.size() >= 2) return LoopBounds{at[0], std::max(at[1] - at[0], 0.0), std::max(total - at[1], 0.0)};
  if (closed) return seam_search();
  // The loop never comes back to where the first move ends, so that move is
  // no lead-in (nor the last a lead-out): a ramped entry left the tool on the
  // loop and the run starts there.
  return LoopBounds{0.0, total, 0.0};
}

// Gives the passes of a group one common length for placing tabs. The rule depends on the ramp
// mode and on whether the loop lengths agree to within t, which is one millimetre in project
// units.
double tab_layout_total(const std::vector<const Contour*>& contours, const CncTabSpec& settings) {
  if (contours.empty()) return 0.0;
  const double t = settings.is_inch() ? static_cast<double>(core_types::units::kInchesPerMillimetre<float>) : 1.0;
  double shortest = 0.0, longest = 0.0;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    const double l = loop_length(*contours[i], settings);
    if (i == 0 || l < shortest) shortest = l;
    if (i == 0 || l > longest) longest = l;
  }
  switch (settings.ramp_mode) {
    case RampMode::Helix:
      return longest;
    case RampMode::Ramp: {
      // For several loops of about equal length the ramp allowance is added: two loops of 100 with
      // a ramp of 10 give 110. The allowance is capped at 95 % of the shortest loop, so loops of 8
      // give 15.6. A single loop, or lengths such as 100 and 110, give the longest.
      if (contours.size() == 1 || shortest + t < longest) return longest;
      double r = ramp_allowance(settings);
      r = std::min(r, 0.95 * shortest);
      r = std::max(r, 1e-6);
      return shortest + r;
    }
    default:
      // Loops that agree give the longest; otherwise the shortest is used, so 100 and 110 give
      // 100.
      return shortest + t < longest ? shortest : longest;
  }
}

// Numbers the shapes by cutting the items into pieces at XY rapids and comparing bounding boxes. A
// piece is compared only with the shape in progress, so returning to an earlier shape after one
// lying apart starts a new number: pieces A, A, B, A become 0, 0, 1, 2.
std::vector<std::size_t> shape_of_items(const std::vector<Item>& items) {
  std::vector<std::size_t> shape_of(items.size(), 0);
  std::size_t shape = 0;
  XyBox shape_box, piece_box;
  std::size_t piece_begin = 0;
  auto close_piece = [&](std::size_t end) {
    // The test must come before the piece is merged, or the boxes would overlap by construction. A
    // piece without any XY has an empty box and stays with the current shape.
    if (piece_box.any && shape_box.any && piece_box.apart_from(shape_box)) {
      ++shape;
      shape_box = XyBox{};
    }
    shape_box.add(piece_box);
    for (std::size_t k = piece_begin; k < end; ++k) shape_of[k] = shape;
    piece_box = XyBox{};
    piece_begin = end;
  };
  PointF64 pos{0.0, 0.0};
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (const Contour* c = contour_of(items[i])) {
      piece_box.add(c->start.x, c->start.y);
      for (const auto& m : c->moves) {
        piece_box.add(m.end.x, m.end.y);
        if (m.is_arc()) {
          // An arc can bulge past its end points, so the box of its full circle is added. This may
          // be larger than the arc itself, which favours joining pieces over separating them.
          piece_box.add(m.centre.x - m.radius, m.centre.y - m.radius);
          piece_box.add(m.centre.x + m.radius, m.centre.y + m.radius);
        }
      }
      if (!c->moves.empty()) pos = c->moves.back().end;
      continue;
    }
    const std::string& line = std::get<std::string>(items[i]);
    const bool rapid = is_g0_xy_line(line);
    // The piece is closed before the rapid's target is recorded, so the rapid and its target
    // belong to the piece that follows.
    if (rapid) close_piece(i);
    const PointF64 before = pos;
    update_pos_from_raw_line(line, pos);
    // Lines that don't move in XY add nothing. Otherwise the placeholder position (0, 0) held
    // before the first move would stretch the box to the origin.
    if (rapid || pos.x != before.x || pos.y != before.y || is_g1_xy_move(line)) piece_box.add(pos.x, pos.y);
  }
  close_piece(items.size());
  return shape_of;
}

// Meant for a complete body: with the raw lines filtered out there are no rapids to separate
// shapes, and the other overload must be given the numbers.
std::vector<std::size_t> tab_modulation_contours(const std::vector<Item>& items, const CncTabSpec& settings) {
  return tab_modulation_contours(items, shape_of_items(items), settings);
}

std::vector<std::size_t> tab_modulation_contours(const std::vector<Item>& items,
                                                 const std::vector<std::size_t>& shape_of_item,
                                                 const CncTabSpec& settings) {
  // Per shape, its passes as item indices and contours.
  std::vector<std::vector<std::size_t>> indices;
  std::vector<std::vector<const Contour*>> contours;
  std::vector<std::size_t> shapes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A run whose arcs change Z is a helical descent, not a pass.
    const Contour* c = contour_of(items[i]);
    if (!c || c->arc_end_z) continue;
    // The lists are parallel and indexed by order of first appearance, not by shape number, since
    // a shape may have no usable contour.
    const auto at = std::find(shapes.begin(), shapes.end(), shape_of_item[i]);
    const auto s = static_cast<std::size_t>(at - shapes.begin());
    if (at == shapes.end()) {
      shapes.push_back(shape_of_item[i]);
      indices.emplace_back();
      contours.emplace_back();
    }
    indices[s].push_back(i);
    contours[s].push_back(c);
  }
  // The passes that carry are those near the longest loop's length, which
  // drops ramp runs and plunge stubs. Measured over the whole body that
  // drops every pass of a shape much smaller than another one in the body:
  // such a shape is measured against its own passes instead.
  std::vector<const Contour*> all;
  for (const auto& list : contours) all.insert(all.end(), list.begin(), list.end());
  const double body_total = tab_layout_total(all, settings);
  auto carrying = [&](std::size_t s, double total) {
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < indices[s].size(); ++k) {
      // With no length to measure against, every pass is kept.
      if (total <= 1e-6 || loop_length(*contours[s][k], settings) >= 0.85 * total) kept.push_back(indices[s][k]);
    }
    return kept;
  };
  std::vector<std::size_t> out;
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    std::vector<std::size_t> kept = carrying(s, body_total);
    // Under Helix or Ramp, loops of 100 and 20 give a body total of 100 and a limit of 85, so the
    // shape of 20 keeps nothing. Measured against itself its limit is 17 and its pass stays. A
    // shape that already kept a pass is not measured again.
    if (kept.empty()) kept = carrying(s, tab_layout_total(contours[s], settings));
    out.insert(out.end(), kept.begin(), kept.end());
  }
  // Restores body order however the shapes were numbered.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::vector<double>> manual_local_for_loop_contours(const std::vector<const Contour*>& contours,
                                                                const std::vector<std::pair<float, float>>& points,
                                                                const CncTabSpec& settings) {
  // One list per contour, in the same order. A point goes to a single contour, the earliest among
  // equally near ones, so of several passes stacked over the same XY only the first receives it;
  // tab_layout_manual_local then shares that list with the group.
  std::vector<std::vector<double>> lists(contours.size());
  for (const auto& [px, py] : points) {
    const PointF64 p{px, py};
    std::optional<double> best_d2;
    std::size_t best_contour = 0;
    double best_position = 0.0;
    for (std::size_t ci = 0; ci < contours.size(); ++ci) {
      const Contour& c = *contours[ci];
      double run = 0.0;
      for (std::size_t mi = 0; mi < c.moves.size(); ++mi) {
        const auto [along, d2] = c.moves[mi].project(c.move_start(mi), p);
        if (!best_d2 || d2 < *best_d2 - 1e-6) {
          best_d2 = d2;
          best_contour = ci;
          best_position = run + along;
        }
        run += c.moves[mi].length;
      }
    }
    if (!best_d2) continue;
    const LoopBounds b = detect_profile_loop_bounds(*contours[best_contour], settings);
    // A point nearest to a lead-in or lead-out is dropped. With a lead-in of 5 before a 25 x 25
    // square from the origin, the point (25, 12) lies at 42 along the run and is stored as 37.
    if (best_position >= b.lead_in - 1e-6 && best_position <= b.lead_in + b.loop + 1e-6) {
      lists[best_contour].push_back(best_position - b.lead_in);
    }
  }
  return lists;
}

std::vector<double> tab_layout_manual_local(const std::vector<const Contour*>& contours,
                                            const std::vector<const std::vector<double>*>& positions,
                                            const CncTabSpec& settings, double total) {
  auto long_enough = [&](const Contour& c) { return total <= 1e-6 || loop_length(c, settings) >= 0.85 * total; };
  const std::vector<double>* best = nullptr;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    const std::vector<double>* list = positions[i];
    if (!long_enough(*contours[i]) || list->empty()) continue;
    // The fullest list among the long enough loops serves the whole group, the earliest on a tie.
    // Lists are not merged, so positions held only by another contour of the group are not used.
    if (!best || list->size() > best->size()) best = list;
  }
  if (best) return *best;
  // No long contour has a manual position: the longest one's (empty) list.
  const Contour* longest = nullptr;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (!long_enough(*contours[i])) continue;
    if (!longest || contours[i]->length >= longest->length) {
      longest = contours[i];
      best = positions[i];
    }
  }
  return best ? *best : std::vector<double>{};
}

// --- keep-out, centres, intervals -----------------------------------------------------------

std::optional<KeepOut> CncTabSpec::ramp_keep_out(const std::vector<Item>& items, double total) const {
  if (ramp_mode != RampMode::Ramp && ramp_mode != RampMode::Zigzag) return std::nullopt;
  double d = ramp_allowance(*this);
  // The ramp may take up to 95 % of the loop, a zigzag 45 %. With a distance of 10 on a loop of
  // 20, Ramp keeps 10 and Zigzag 9.
  d = std::min(d, (ramp_mode == RampMode::Ramp ? 0.95 : 0.45) * total);
  d = std::max(d, 1e-6);

  const Contour* longest = longest_contour(items);
  if (zigzag_with_lead_in()) {
    const double lead_in = longest ? detect_profile_loop_bounds(*longest, *this).lead_in : 0.0;
    // Only the part of the zigzag that outruns the lead-in touches the loop, and it does so from
    // the loop start. A ramp of 8 after a lead-in of 5 leaves 3 to keep clear; a ramp of 3 leaves
    // nothing.
    d = std::max(d - lead_in, 0.0);
    if (d <= 1e-6) return std::nullopt;
    return KeepOut{d, 0.0};
  }

  auto is_ramp_line = [](const std::string& line) {
    return parse_g1_xyz_cut(line).has_value() || pl::parse_helical_z_move(line).has_value();
  };

  // The length of the ramp run.
  PointF64 pos{0.0, 0.0};
  // Until an XY move has been seen, pos is only a placeholder, and a length measured from it would
  // be wrong. A ramp line met before that starts the run but adds no length.
  bool xy_known = false;
  bool begun = false;
  double run = 0.0;
  for (const Item& item : items) {
    if (contour_of(item)) {
      // The run ends at the first contour, Z-only plunge or rapid after it has begun, so only the
      // first ramp in the items is measured.
      if (begun) break;
      continue;
    }
    const std::string& line = std::get<std::string>(item);
    if (is_ramp_line(line)) {
      if (xy_known || begun) {
        if (auto xyz = parse_g1_xyz_cut(line)) {
          // NaN marks an axis the line does not give, which therefore keeps its present value.
          const double x = std::isnan(xyz->x) ? pos.x : xyz->x;
          const double y = std::isnan(xyz->y) ? pos.y : xyz->y;
          run += std::hypot(x - pos.x, y - pos.y);
        } else if (auto arc = pl::cut_end_and_len(line, pos.x, pos.y)) {
          run += arc->length;
        }
      }
      begun = true;
    } else if (begun && (is_z_only_g1_line(line) || begins_with_g0(line))) {
      break;
    }
    const PointF64 before = pos;
    update_pos_from_raw_line(line, pos);
    if (pos.x != before.x || pos.y != before.y || is_g0_xy_line(line) || is_g1_xy_move(line)) xy_known = true;
  }
  // The measured run can only lengthen the stretch, and the share of the loop allowed above does
  // not limit it.
  d = std::max(d, run);

  const double l = std::max(total, 1e-6);
  // Without better knowledge the stretch is placed to end at the seam: a ramp of 10 on a loop of
  // 100 starts at 90.
  double s = positive_mod(l - d, l);

  // Where the ramp starts, when it starts on the loop.
  pos = PointF64{0.0, 0.0};
  bool had_xy = false;
  for (const Item& item : items) {
    if (contour_of(item)) continue;
    const std::string& line = std::get<std::string>(item);
    if (is_ramp_line(line)) {
      // At the first ramp line, pos is still where the ramp begins. It is projected onto the
      // longest contour to find the matching loop position.
      if (had_xy && longest) {
        std::optional<double> best_d2;
        double best_position = 0.0;
        double at = 0.0;
        for (std::size_t mi = 0; mi < longest->moves.size(); ++mi) {
          const auto [along, d2] = longest->moves[mi].project(longest->move_start(mi), pos);
          if (!best_d2 || d2 < *best_d2) {
            best_d2 = d2;
            best_position = at + along;
          }
          at += longest->moves[mi].length;
        }
        const double tol2 = is_inch() ? 1.550003088457777e-05 : 0.010000000000000002;
        const LoopBounds b = detect_profile_loop_bounds(*longest, *this);
        // The start replaces the default only if it lies within 0.1 mm of the loop and not on a
        // lead-in or lead-out. A ramp that begins 30 along the loop then keeps clear the stretch
        // from 30 onwards.
        if (best_d2 && *best_d2 <= tol2 && best_position >= b.lead_in - 1e-6 &&
            best_position <= b.lead_in + b.loop + 1e-6) {
          s = positive_mod(best_position - b.lead_in, l);
        }
      }
      break;
    }
    const PointF64 before = pos;
    update_pos_from_raw_line(line, pos);
    if (pos.x != before.x || pos.y != before.y || is_g0_xy_line(line) || is_g1_xy_move(line)) had_xy = true;
  }
  return KeepOut{d, s};
}

std::vector<double> CncTabSpec::resolved_tab_centers_with_keep(const std::vector<double>& manual_positions,
                                                               double total,
                                                               const std::optional<KeepOut>& keep) const {
  std::vector<double> centres = pl::tab_centers_for_arc_length(placement(), manual_positions, total);
  const double h = half_span();
  if (keep) return pl::clamp_centers_clear_of_keep_out(centres, h, keep->start, keep->length, total);
  // Without a keep-out stretch only helical passes need more work: tabs that touch the seam are
  // moved off it.
  if (ramp_mode != RampMode::Helix) return centres;
  const double m = std::max(0.05 * h, is_inch() ? 0.0019685039296746254 : 0.05);
  if (!(h > 1e-6 && total > 1e-6 && m > 1e-6)) return centres;
  const double q = std::max(0.05 * h, 0.05);
  // Two places beside the seam. With h = 3 and a loop of 100, m and q are both 0.15: high is
  // 96.85, a span from 93.85 to 99.85, and low is 3.3, a span from 0.3 to 6.3. The low one is used
  // only when the high one still meets the seam.
  const double high = std::min(total - q, total) - h;
  const double low = q + h + m;
  for (double& c : centres) {
    if (!span_meets_seam(c, h, total, m)) continue;
    double moved = high;
    if (span_meets_seam(high, h, total, m) && low != high) moved = low;
    c = positive_mod(moved, total);
  }
  return centres;
}

Intervals CncTabSpec::tab_intervals_with_keep(const std::vector<double>& centres, const std::optional<KeepOut>& keep,
                                              double total) const {
  const double h = half_span();
  // A tab across the seam is cleared of the stretch where it lies: joined
  // first, it would start at the seam, inside a stretch that starts there,
  // and a loop with no room beside the ramp would keep no tab at all.
  if (keep) return pl::clip_keep_out_arc(pl::tab_pieces(centres, h, total), keep->start, keep->length, total);
  Intervals intervals = pl::tab_intervals(centres, h, total);
  if (!(zigzag_with_lead_in() && total > 1e-6 && h > 1e-6)) return intervals;
  Intervals out;
  for (const auto& iv : intervals) {
    // A full-width tab that begins at the loop start is centred on the seam instead, as two
    // pieces: with h = 3 and a loop of 100, 0 to 6 becomes 97 to 100 and 0 to 3. The width test
    // leaves merged or shortened intervals as they are.
    if (iv.first <= 1e-6 && iv.second < total - 1e-6 && std::fabs(iv.second - 2.0 * h) <= 0.2 * h) {
      out.emplace_back(std::max(total - h, 0.0), total);
      out.emplace_back(0.0, std::min(h, total));
    } else {
      out.push_back(iv);
    }
  }
  return out;
}

// --- layout of one body ------------------------------------------------------------------

TabBodyLayout layout_tab_body(const ParsedBody& parsed, const CncTabSpec& settings) {
  TabBodyLayout layout;
  // One entry per parsed item; those left without a value carry no tabs.
  layout.group_of_item.assign(parsed.items.size(), std::nullopt);
  layout.tab_contours = tab_modulation_contours(parsed.items, settings);
  if (layout.tab_contours.empty()) return layout;

  std::vector<const Contour*> contours;
  for (std::size_t i : layout.tab_contours) contours.push_back(contour_of(parsed.items[i]));
  std::vector<std::vector<double>> manual;
  if (!settings.automatic) manual = manual_local_for_loop_contours(contours, settings.manual_points, settings);

  // Groups as positions in `contours`.
  std::vector<std::vector<std::size_t>> members;
  // Helical passes form a single group wherever they start, so they share one set of centres.
  if (settings.ramp_mode == RampMode::Helix) {
    members.emplace_back();
    for (std::size_t k = 0; k < contours.size(); ++k) members.back().push_back(k);
  } else {
    std::vector<PointF64> starts;
    for (std::size_t k = 0; k < contours.size(); ++k) {
      std::size_t g = 0;
      while (g < starts.size() && !settings.same_point(starts[g], contours[k]->start)) ++g;
      if (g == starts.size()) {
        starts.push_back(contours[k]->start);
        members.emplace_back();
      }
      members[g].push_back(k);
    }
  }

  for (const auto& group : members) {
    TabGroupLayout g;
    std::vector<const Contour*> gc;
    std::vector<const std::vector<double>*> gm;
    for (std::size_t k : group) {
      g.items.push_back(layout.tab_contours[k]);
      gc.push_back(contours[k]);
      if (!settings.automatic) gm.push_back(&manual[k]);
    }
    g.total = tab_layout_total(gc, settings);
    // Exceeding the limit only raises a flag. The layout is still completed, so the caller has to
    // check it before using the groups.
    if (pl::automatic_tab_count(settings.placement(), g.total) > core_types::work_limits::kMaxTabsPerLoop) {
      layout.too_many_tabs = true;
    }
    if (settings.ramp_mode != RampMode::Helix) g.keep = settings.ramp_keep_out(parsed.items, g.total);
    std::vector<double> local;
    if (!settings.automatic) local = tab_layout_manual_local(gc, gm, settings, g.total);
    g.centres = settings.resolved_tab_centers_with_keep(local, g.total, g.keep);
    // Helical centres have already been moved off the seam and have no ramp stretch, so the plain
    // intervals are enough.
    g.intervals = settings.ramp_mode == RampMode::Helix ? pl::tab_intervals(g.centres, settings.half_span(), g.total)
                                                    : settings.tab_intervals_with_keep(g.centres, g.keep, g.total);
    // The index is taken before the group is appended, when the size equals the position it is
    // about to get.
    for (std::size_t item : g.items) layout.group_of_item[item] = layout.groups.size();
    layout.groups.push_back(std::move(g));
  }
  return layout;
}

}  // namespace core::gcode::cnc_tabs

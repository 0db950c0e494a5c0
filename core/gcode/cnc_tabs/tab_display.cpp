/*
 * Turns a toolpath body into tab markers and span polylines, and edits the manual tab points from
 * clicks. The two drawing functions split the body into chunks, parse each with the chunk's own
 * settings and pass the items to tab_display_layout, which picks the contours that carry tabs and
 * lays them out in groups by start point. Its results are positions from the start of the loop, so
 * the lead-in length is added before they are looked up on a contour. Clicks take another path:
 * the body is parsed whole and the click is projected onto its moves.
 */
#include "core/gcode/cnc_tabs/tab_display.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/cnc_tabs/tab_rewrite.hpp"

namespace core::gcode::cnc_tabs {

namespace {

namespace pl = core::tabs::placement;
using ramp::RampMode;

bool arcs_are_entries(const CncTabSpec& settings) {
  return settings.ramp_mode == RampMode::Ramp || settings.ramp_mode == RampMode::Zigzag;
}

// The index must belong to a contour: std::get throws on a raw line. The indices in a
// TabDisplayGroup meet this, because tab_display_layout chooses contours only.
const Contour& contour_at(const std::vector<Item>& items, std::size_t i) { return std::get<Contour>(items[i]); }

// The longest of the group's contours (the later on a tie).
const Contour& longest_of(const std::vector<Item>& items, const TabDisplayGroup& g) {
  const Contour* best = nullptr;
  for (std::size_t i : g.contours) {
    const Contour& c = contour_at(items, i);
    if (!best || c.length >= best->length) best = &c;
  }
  // The group must not be empty; tab_display_layout opens a group only together with its first
  // member.
  return *best;
}

std::vector<PointF32> markers_one(std::string_view chunk, const CncTabSpec& settings) {
  const ParsedBody parsed = pl::parse_body_internal(chunk, true, arcs_are_entries(settings));
  std::vector<PointF32> out;
  for (const TabDisplayGroup& g : tab_display_layout(parsed.items, parsed.min_z, settings)) {
    const Contour& c = longest_of(parsed.items, g);
    const double a0 = detect_profile_loop_bounds(c, settings).lead_in;
    // The floor keeps the wrap from dividing by a zero length. Markers are taken from one contour
    // per group, so passes stacked at several depths still show a single marker per centre.
    const double total = std::max(g.total, 1e-6);
    for (const double centre : g.centres) out.push_back(pl::contour_point_at_global(c, a0 + pl::wrap_position(centre, total)));
  }
  return out;
}

std::vector<std::vector<PointF32>> spans_one(std::string_view chunk, const CncTabSpec& settings) {
  const ParsedBody parsed = pl::parse_body_internal(chunk, true, arcs_are_entries(settings));
  std::vector<std::vector<PointF32>> out;
  auto add = [&](const Contour& c, double a, double b) {
    auto poly = pl::contour_polyline_between(c, 8, a, b);
    if (poly.size() >= 2) out.push_back(std::move(poly));
  };
  for (const TabDisplayGroup& g : tab_display_layout(parsed.items, parsed.min_z, settings)) {
    // The intervals are worked out once per group and then drawn on each of its contours, shifted
    // by that contour's own lead-in.
    const Intervals intervals = settings.tab_intervals_with_keep(g.centres, g.keep, g.total);
    const double total = std::max(g.total, 1e-6);
    for (std::size_t i : g.contours) {
      const Contour& c = contour_at(parsed.items, i);
      const double a0 = detect_profile_loop_bounds(c, settings).lead_in;
      for (const auto& [s, e] : intervals) {
        const double w = a0 + pl::wrap_position(s, total);
        const double t = a0 + pl::wrap_position(e, total);
        // After wrapping, an end that lies before its start means the span crosses the seam, so it
        // is drawn in two pieces. With a lead-in of 5 and a loop of 100, a span from 97 round to 3
        // gives w = 102 and t = 8, drawn as 102 to 105 and 5 to 8.
        if (t + 1e-6 < w) {
          add(c, w, a0 + g.total);
          add(c, a0, t);
        } else {
          add(c, w, t);
        }
      }
    }
  }
  return out;
}

}  // namespace

std::vector<TabDisplayGroup> tab_display_layout(const std::vector<Item>& items, std::optional<double> min_z,
                                                const CncTabSpec& settings) {
  // Written as a negated comparison so that a NaN length also yields no tabs.
  if (!settings.enabled || !(settings.length > 0.0f)) return {};
  std::vector<std::size_t> chosen;
  if (!settings.automatic) {
    if (settings.manual_points.empty()) return {};
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (std::holds_alternative<Contour>(items[i])) chosen.push_back(i);
    }
  } else {
    if (settings.auto_by_spacing ? !(settings.spacing > 0.0f) : settings.count == 0) return {};
    if (!min_z) return {};
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Contour* c = std::get_if<Contour>(&items[i]);
      // A final pass is one entered at the body's lowest Z, within 1e-4; a contour with no known
      // entry Z is passed over.
      if (c && c->entry_z && std::fabs(*c->entry_z - *min_z) <= 1e-4) chosen.push_back(i);
    }
  }
  // The contours that carry tabs among them, each shape's measured apart as
  // the program's are.
  const std::vector<std::size_t> shape_of_item = shape_of_items(items);
  // The shape numbers come from the full item list because shapes are split at rapids, which are
  // raw lines and are left out of the subset. Numbering the subset itself would merge everything
  // into one shape.
  std::vector<Item> subset;
  std::vector<std::size_t> subset_shapes;
  for (std::size_t i : chosen) {
    subset.push_back(items[i]);
    subset_shapes.push_back(shape_of_item[i]);
  }
  std::vector<std::size_t> carrying;
  // The result indexes the subset, so it is mapped back to item indices here.
  for (std::size_t k : tab_modulation_contours(subset, subset_shapes, settings)) carrying.push_back(chosen[k]);
  if (carrying.empty()) return {};

  std::vector<const Contour*> contours;
  for (std::size_t i : carrying) contours.push_back(&contour_at(items, i));
  std::vector<std::vector<double>> manual;
  if (!settings.automatic) manual = manual_local_for_loop_contours(contours, settings.manual_points, settings);

  std::vector<PointF64> starts;
  std::vector<std::vector<std::size_t>> members;
  for (std::size_t k = 0; k < contours.size(); ++k) {
    // A contour joins the first group whose opening start point matches its own; later members do
    // not shift that reference point.
    std::size_t g = 0;
    while (g < starts.size() && !settings.same_point(starts[g], contours[k]->start)) ++g;
    if (g == starts.size()) {
      starts.push_back(contours[k]->start);
      members.emplace_back();
    }
    members[g].push_back(k);
  }

  std::vector<TabDisplayGroup> groups;
  for (const auto& group : members) {
    TabDisplayGroup g;
    std::vector<const Contour*> gc;
    std::vector<const std::vector<double>*> gm;
    for (std::size_t k : group) {
      g.contours.push_back(carrying[k]);
      gc.push_back(contours[k]);
      if (!settings.automatic) gm.push_back(&manual[k]);
    }
    g.total = tab_layout_total(gc, settings);
    // This needs all the items, not just the carrying contours, since the ramp is found in the raw
    // lines. The total comes first because both the stretch and the centres depend on it.
    g.keep = settings.ramp_keep_out(items, g.total);
    std::vector<double> local;
    if (!settings.automatic) local = tab_layout_manual_local(gc, gm, settings, g.total);
    g.centres = settings.resolved_tab_centers_with_keep(local, g.total, g.keep);
    groups.push_back(std::move(g));
  }
  return groups;
}

std::vector<PointF32> tab_marker_world_points(std::string_view body, const CncTabSpec& settings) {
  std::vector<PointF32> out;
  for (const BodyChunk& chunk : spiral_shape_chunks(body, settings)) {
    auto part = markers_one(chunk.text, chunk.settings);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::vector<std::vector<PointF32>> tab_span_world_polylines(std::string_view body, const CncTabSpec& settings) {
  std::vector<std::vector<PointF32>> out;
  for (const BodyChunk& chunk : spiral_shape_chunks(body, settings)) {
    auto part = spans_one(chunk.text, chunk.settings);
    for (auto& poly : part) out.push_back(std::move(poly));
  }
  return out;
}

std::optional<LoopProjection> project_point_to_loop_path(std::string_view body, const CncTabSpec& settings,
                                                         PointF32 point) {
  const ParsedBody parsed = pl::parse_body_internal(body, false, false);
  const PointF64 p{point.x, point.y};
  std::optional<double> best_d2;
  const Contour* best_contour = nullptr;
  std::size_t best_move = 0;
  double best_along = 0.0, best_position = 0.0;
  for (const Item& item : parsed.items) {
    const Contour* c = std::get_if<Contour>(&item);
    if (!c) continue;
    double run = 0.0;
    for (std::size_t i = 0; i < c->moves.size(); ++i) {
      const auto [along, d2] = c->moves[i].project(c->move_start(i), p);
      // The margin makes the earlier move win when two are equally near, as at a shared corner or
      // on passes repeated over the same XY.
      if (!best_d2 || d2 < *best_d2 - 1e-6) {
        best_d2 = d2;
        best_contour = c;
        best_move = i;
        best_along = along;
        best_position = run + along;
      }
      run += c->moves[i].length;
    }
  }
  if (!best_d2) return std::nullopt;
  const LoopBounds b = detect_profile_loop_bounds(*best_contour, settings);
  // Only a hit on the loop proper counts. With a 5 long lead-in from (-5, 0), a click at (-3, 0.5)
  // lands at position 2 and is refused, while one at (12, -1) lands at 17 and gives (12, 0) at
  // distance 1.
  if (best_position < b.lead_in - 1e-6 || best_position > b.lead_in + b.loop + 1e-6) return std::nullopt;
  const auto& m = best_contour->moves[best_move];
  // A move of no length has no fraction to divide by, so its end point stands in.
  const PointF64 at = m.length <= 1e-6 ? m.end
                                       : m.point_at_fraction(best_contour->move_start(best_move), best_along / m.length);
  return LoopProjection{static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(std::sqrt(*best_d2))};
}

std::vector<std::pair<float, float>> manual_tabs_after_click(const std::vector<std::pair<float, float>>& points,
                                                             const std::vector<std::string_view>& bodies,
                                                             const CncTabSpec& settings, PointF32 click,
                                                             float pick_radius) {
  std::optional<std::size_t> nearest;
  float nearest_d = 0.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float d = std::hypot(points[i].first - click.x, points[i].second - click.y);
    if (d <= pick_radius && (!nearest || d < nearest_d)) {
      nearest = i;
      nearest_d = d;
    }
  }
  std::vector<std::pair<float, float>> out = points;
  // Removal goes before placement, so a click within the radius of an existing tab can't add a
  // second one beside it. With radius 1, a click at (25.2, 12.3) removes the tab at (25, 12),
  // which is about 0.36 away.
  if (nearest) {
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(*nearest));
    return out;
  }
  std::optional<LoopProjection> best;
  for (const std::string_view body : bodies) {
    const auto hit = project_point_to_loop_path(body, settings, click);
    if (hit && hit->distance <= pick_radius && (!best || hit->distance < best->distance)) best = hit;
  }
  if (best) out.emplace_back(best->x, best->y);
  return out;
}

}  // namespace core::gcode::cnc_tabs

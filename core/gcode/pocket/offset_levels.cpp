/*
 * Turns a boundary and a configuration into offset settings and then into levels of rings. The
 * settings come first, because their step, tolerances, area and box steer every inset and the
 * filter applied to its result. The level loop starts from a stored plan if one fits, otherwise
 * from a first inset on a fine integer grid, and steps inward until nothing usable remains.
 * Integer paths mean something only together with the thread's current multiplier, so the order of
 * grid changes and conversions matters throughout.
 */
#include "core/gcode/pocket/offset_levels.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/gcode/pocket/outer_inset_fallback.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {

namespace {

constexpr double kMiterLimit = 3.0;

double ring_abs_area(const RingF64& ring) { return std::fabs(core::geometry::ring_signed_area(ring)); }

// Paths of the grid of multiplier `fine` moved onto the thread's own.
ClipperPolygons coarser_grid(ClipperPolygons polygons, double fine) {
  // Read here as the multiplier in force, so the call must come after the fine grid has been left;
  // inside it both multipliers would be the same and nothing would be moved.
  const double usual = core::geometry::clipper_multiplier();
  for (ClipperPolygon& polygon : polygons)
    for (core::geometry::ClipperPath& path : polygon)
      for (core::geometry::IntPoint& p : path.points)
        p = core::geometry::to_clipper_point(core::geometry::from_clipper_point(p, fine), usual);
  return polygons;
}

}  // namespace

ToolCenterBounds tool_center_bounds(const Polygons& first_inset, double min_step) {
  ToolCenterBounds b;
  for (const PolygonF64& p : first_inset) {
    b.shells.push_back(PolygonF64{p.exterior, {}});
    for (const RingF64& hole : p.holes) {
      RingF64 ring = closed_ring(hole);
      // A closed triangle already has four points, so anything shorter encloses no area.
      if (ring.size() < 4) continue;
      const PolygonF64 island = ensure_ccw_outer(PolygonF64{std::move(ring), {}});
      // The shrink leaves a gap, so a ring running along the hole's own edge does not touch the
      // island. One hole may fall into several pieces, and each becomes an island of its own.
      Polygons shrunk = core::geometry::boolean::clipper_offset_geo({island}, false, -min_step);
      if (shrunk.empty()) {
        b.islands.push_back(island);
      } else {
        for (PolygonF64& piece : shrunk) b.islands.push_back(std::move(piece));
      }
    }
  }
  return b;
}

double ring_region_area(const PolygonF64& polygon) {
  double holes = 0.0;
  for (const RingF64& h : polygon.holes) holes += ring_abs_area(h);
  return std::fabs(ring_abs_area(polygon.exterior) - holes);
}

// This is a box side, not the width of the narrowest passage: an L of 100 by 100 with arms 40 wide
// gives 100. Callers use it only to decide whether a collapsed region deserves a shorter step.
double narrow_width(const PolygonF64& polygon) {
  const std::optional<Bounds> b = ring_box(polygon.exterior);
  if (!b) return 0.0;
  return std::max(std::min(b->max_x - b->min_x, b->max_y - b->min_y), 0.0);
}

double offset_pocket_allowance(const core::gcode::gcode::GCodeConfig& config) {
  const float extra = std::max(config.pocket_extra_stock, 0.0f);
  if (!config.pocket_finishing_pass) return extra;
  // The minimum is taken in float and widened afterwards, so a cap at the step-over returns
  // exactly that float's value.
  const float stock = std::min(std::max(config.pocket_finishing_allowance, 0.0f), std::max(config.step_over, 0.0f));
  return static_cast<double>(stock) + static_cast<double>(extra);
}

double offset_pocket_ring_step(const core::gcode::gcode::GCodeConfig& config) {
  // The floor keeps the step above zero even for a zero diameter, so each inset moves inward.
  const double dm = std::max(static_cast<double>(config.cutter_diameter), 1e-6);
  const double step_over = config.step_over;
  if (config.shaped_cutter) return step_over <= 1e-9 ? dm : std::min(step_over, dm);
  return std::clamp(dm - step_over, 0.1 * dm, 0.7071067811865476 * dm);
}

OffsetPocketSettings offset_pocket_settings(const PolygonF64& boundary,
                                            const core::gcode::gcode::GCodeConfig& config) {
  OffsetPocketSettings s;
  s.unit_scale = config.is_inch() ? core_types::units::kInchesPerMillimetre<float> : 1.0f;
  s.diameter = config.cutter_diameter;
  s.radius = s.diameter * 0.5;
  s.allowance = offset_pocket_allowance(config);
  s.ring_step = offset_pocket_ring_step(config);
  s.mm = mm_length();
  // For a 6 mm cutter this is 0.03 mm; below a diameter of 2 mm the 0.01 mm floor takes over.
  s.arc_tolerance = std::max(s.radius / 100.0, 0.01 * s.mm);
  const double us = s.unit_scale;
  // Needs ring_step to be set already. A step of 3.6 mm gives 0.072, a step of 0.5 gives the floor
  // of 0.02, and a step of 0.01 gives 0.01, so the minimum never exceeds the step itself.
  s.min_step = std::min(std::max(0.02 * us, 0.02 * s.ring_step), s.ring_step);
  s.disk_area = polygon_outer_filled_disk_area(boundary);
  s.bounds = ring_box(boundary.exterior).value_or(Bounds{});
  return s;
}

Polygons kept_offset_rings(const ClipperPolygons& result, const OffsetPocketSettings& s) {
  const double us = s.unit_scale;
  // An area limit, hence the scale squared; the box margin below is a length and takes it once.
  const double lo = 0.05 * us * us;
  const double hi = 1.001 * s.disk_area;
  const double grow = 0.5 * us;
  Polygons kept;
  for (const ClipperPolygon& polygon : result) {
    for (PolygonF64& ring : clipper_polygon_to_geo_rings(polygon)) {
      const double a = ring_region_area(ring);
      // Phrased as a negated range so that a NaN area is rejected too.
      if (!(a >= lo && a <= hi)) continue;
      const bool inside = std::all_of(ring.exterior.begin(), ring.exterior.end(), [&](const PointF64& p) {
        return p.x >= s.bounds.min_x - grow && p.x <= s.bounds.max_x + grow && p.y >= s.bounds.min_y - grow &&
               p.y <= s.bounds.max_y + grow;
      });
      if (inside) kept.push_back(std::move(ring));
    }
  }
  return kept;
}

OffsetRingLevels offset_ring_levels(const PolygonF64& boundary, const core::gcode::gcode::GCodeConfig& config,
                                    const OffsetPocketSettings& s, std::string& body, const Inflater& inflate) {
  OffsetRingLevels out;
  // Reuse returns without bounds, and generate_offset_pocket then does no inner clearing. The
  // stored plan is not written again.
  if (auto reused = filtered_offset_contours_for_contact(s.radius, s.allowance, s.ring_step)) {
    out.levels = std::move(*reused);
    return out;
  }

  // The first inset runs along the walls, on the fine grid and at the wall
  // tolerance; the rings after it keep a step from the walls and take the
  // usual grid and the coarser tolerance.
  const double wall = core::geometry::boolean::wall_arc_tolerance();
  const double first = -(s.radius + s.allowance);
  std::optional<Polygons> first_rings;
  double fine_multiplier = 0.0;
  ClipperPolygons cur = core::geometry::with_fine_clipper_grid([&] {
    fine_multiplier = core::geometry::clipper_multiplier();
    const ClipperPolygons fine = try_clipper_inflate(core::geometry::polygon_to_clipper_polygons(boundary), first,
                                                     kMiterLimit, wall, inflate);
    // Converted while the fine grid is still active, because the conversion relies on the thread's
    // multiplier. The bounds below are built from the whole inset, including rings this filter
    // drops.
    first_rings = kept_offset_rings(fine, s);
    if (config.pocket_inner_clearing) {
      out.bounds = tool_center_bounds(core::geometry::boolean::clipper_boolean_result_to_geo(fine), s.min_step);
    }
    return fine;
  });
  cur = coarser_grid(std::move(cur), fine_multiplier);
  double off = first;
  // A V-carve's floor levels (V-bit levels that carve no valleys) take each
  // ring as the boundary's own inset by the ring's whole distance, the same
  // region as the previous ring's inset by a step: insetting ring after ring
  // splits every vertex of the rounded corners again at each step, until the
  // rings carry many times the points their arc tolerance asks for, and every
  // later step, the rest check and the program pay for all of them.
  const bool from_boundary = config.vbit_level && !config.vbit_pocket_valleys;
  // Built after the fine grid has been left, so it shares the usual grid with later steps. Left
  // empty, it also serves as the switch to ring-by-ring insetting in the loop.
  const ClipperPolygons whole =
      from_boundary ? core::geometry::polygon_to_clipper_polygons(boundary) : ClipperPolygons{};

  while (!cur.empty()) {
    Polygons kept = first_rings ? std::move(*first_rings) : kept_offset_rings(cur, s);
    // A moved-from optional still holds a value; without the reset the second pass would take an
    // emptied list and end the loop.
    first_rings.reset();
    if (kept.empty()) break;
    double widest = 0.0;
    // Has to precede the push, which moves the rings away.
    for (const PolygonF64& ring : kept) widest = std::max(widest, narrow_width(ring));
    out.levels.push_back(OffsetLevel{off, std::move(kept)});
    if (out.levels.size() == kMaxOffsetLevels) {
      body += "(Warning: Maximum contours reached)\n";
      break;
    }
    // Both forms reach the same total distance: one takes a single step from the last result, the
    // other the whole sum from the boundary.
    ClipperPolygons next = whole.empty()
                               ? try_clipper_inflate(cur, -s.ring_step, kMiterLimit, s.arc_tolerance, inflate)
                               : try_clipper_inflate(whole, off - s.ring_step, kMiterLimit, s.arc_tolerance, inflate);
    if (!next.empty()) {
      cur = std::move(next);
      off -= s.ring_step;
      continue;
    }
    if (widest <= 0.750000001 * s.diameter) break;
    // The search starts from the last result even when rings are taken from the boundary. Adding
    // its signed distance keeps the total right for the next whole inset.
    std::optional<OffsetResult> step =
        try_clipper_inflate_largest_step(cur, -s.ring_step, kMiterLimit, s.arc_tolerance, s.min_step, inflate);
    if (!step) break;
    cur = std::move(step->polygons);
    off += step->distance;
  }

  if (out.levels.empty()) {
    // Runs on the fine grid with the wall tolerance, like the first inset, because this layer also
    // follows the walls. If it yields nothing, the levels stay empty.
    if (std::optional<InsetLayer> layer = core::geometry::with_fine_clipper_grid([&] {
          return outer_inset_layer_fallback(boundary, s.bounds, first, s.radius, s.disk_area, s.unit_scale,
                                            kMiterLimit, wall, inflate);
        })) {
      body += "(Outer inset only \xe2\x80\x94 inner spiral regions collapsed)\n";
      out.levels.push_back(OffsetLevel{layer->offset, std::move(layer->polygons)});
    }
  }

  store_offset_contour_plan(OffsetContourPlan{out.levels, s.ring_step});
  return out;
}

}  // namespace core::gcode::pocket

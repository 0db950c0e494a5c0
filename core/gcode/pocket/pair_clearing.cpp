/*
 * Finds the tool centres that a larger earlier tool left uncut and turns them into moves for the
 * current tool. pair_clearing_plan first settles whether there is a larger tool and whether it
 * could enter, and only then has bevel_rest or plain_rest subtract its coverage from the current
 * tool's centres. The regions of a Rest plan go to emit_rest_tool_center_clearing, which rasters
 * each one and then follows its outline. These regions hold tool centres, not pocket walls, so the
 * cutter radius is already taken off.
 */
#include "core/gcode/pocket/pair_clearing.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/pocket/centre_limits.hpp"
#include "core/gcode/pocket/finishing.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/pocket/offset_components.hpp"
#include "core/gcode/pocket/zigzag_driver.hpp"
#include "core/gcode/pocket/zigzag_generate.hpp"
#include "core/geometry/boolean.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket::pair_clearing {

namespace {

namespace gb = core::geometry::boolean;
using core::gcode::gcode::GCodeConfig;

Polygons keep_at_least(Polygons pieces, double m) {
  Polygons out;
  for (PolygonF64& p : pieces) {
    if (core::geometry::polygon_area(p) >= m) out.push_back(std::move(p));
  }
  return out;
}

// Rest regions when a bevel kept the larger tool away from the wall: its centres are inset by its
// radius plus the bevel's sideways reach, then grown back by the radius and subtracted from the
// current tool's centres.
Polygons bevel_rest(const PolygonF64& shape, const GCodeConfig& config, double rl, double m) {
  const Polygons small = gb::clipper_inset_exact_geo({shape}, true, static_cast<double>(config.cutter_diameter) / 2.0);
  if (small.empty()) return {};
  const core::gcode::gcode::RestBevel& b = *config.rest_bevel;
  const float depth = std::fabs(config.finish_depth);
  const float step = std::max(std::fabs(b.level_step), 0.0001f);
  // The small subtraction keeps rounding noise in an exact division from adding a level. Depth 5
  // with step 2 gives 3 levels, a reach of 6; a depth limit of 5.5 cuts that to 5.5, and the reach
  // never falls below the depth itself.
  const float levels = std::max(std::ceil(depth / step - 0.0001f), 1.0f);
  const float reach = std::max(std::min(step * levels, std::fabs(b.depth_limit)), depth);
  const float extra = std::max(b.base_offset, 0.0f) + std::max(b.flank_tan, 0.0f) * reach;
  const Polygons large = gb::clipper_inset_exact_geo({shape}, false, rl + static_cast<double>(extra));
  // With no place for the larger tool's centre nothing was covered, so all the current centres
  // remain, less the small pieces.
  if (large.empty()) return keep_at_least(small, m);
  const Polygons swept = gb::clipper_offset_geo(large, false, rl);
  if (swept.empty()) return keep_at_least(small, m);
  return keep_at_least(gb::boolean_combine_geo(small, swept, gb::kCombineDifference), m);
}

Polygons plain_rest(const PolygonF64& shape, const GCodeConfig& config, double rl, double m, float e) {
  const double rs = static_cast<double>(config.cutter_diameter) / 2.0;
  // Tools of practically equal radius leave nothing between them.
  if (rl - rs <= 1e-9) return {};
  if (config.pocket_tapered_rest) {
    return rest_beyond_rough(shape, gb::clipper_inset_exact_geo({shape}, false, rs), rl, rl - rs, m);
  }
  // The second call, with the flag off, is tried only when the first yields nothing. Either result
  // is then clamped against the exact inset, and an empty exact inset means the cutter has no room
  // at all.
  Polygons candidates = gb::clipper_offset_geo({shape}, true, -rs);
  if (candidates.empty()) candidates = gb::clipper_offset_geo({shape}, false, -rs);
  if (candidates.empty()) return {};
  const Polygons exact = gb::clipper_inset_exact_geo({shape}, false, rs);
  if (exact.empty()) return {};
  Polygons clamped = clamp_tool_centres_to(std::move(candidates), exact, e);
  if (clamped.empty()) return {};
  return rest_beyond_rough(shape, std::move(clamped), rl, rl - rs, m);
}

}  // namespace

Polygons rest_beyond_rough(const PolygonF64& shape, Polygons candidates, double rl, double reach, double min_area) {
  Polygons rest = std::move(candidates);
  const Polygons large = gb::clipper_offset_geo({shape}, false, -rl);
  if (!large.empty()) {
    // With rl 6 and a cutter radius of 3 the reach is 3: a centre 3 away from a large-tool centre
    // has a disc extending to 6, just covered. An empty large area subtracts nothing.
    const Polygons covered = gb::clipper_offset_geo(large, false, reach);
    if (!covered.empty()) rest = gb::boolean_combine_geo(rest, covered, gb::kCombineDifference);
  }
  return keep_at_least(std::move(rest), min_area);
}

PairClearingPlan pair_clearing_plan(const PolygonF64& shape, const GCodeConfig& config) {
  const float big = config.pocket_rest_from_tool_diameter;
  // Written as a negation so that a NaN diameter also counts as no rest pass.
  if (!(big > config.cutter_diameter + 0.0001f)) return NotRest{};
  GCodeConfig large = config;
  large.tool_diameter = big;
  large.cutter_diameter = big;
  large.pocket_rest_from_tool_diameter = 0.0f;
  // The rest diameter was cleared above so that the larger tool is tested as an ordinary cutter.
  // This has to precede the subtraction, which would otherwise report a whole pocket as rest.
  if (!pocket_has_usable_tool_center_region(shape, large)) return LargeToolCannotEnter{};
  const float s = config.is_inch() ? core_types::units::kInchesPerMillimetre<float> : 1.0f;
  // The scale is applied twice because this is an area: 0.05 in millimetres becomes about 7.75e-5
  // in inches.
  const double m = std::max(static_cast<double>(s) * (static_cast<double>(s) * 0.05), 1e-12);
  const double rl = static_cast<double>(big) / 2.0;
  Polygons regions = config.rest_bevel ? bevel_rest(shape, config, rl, m) : plain_rest(shape, config, rl, m, s);
  if (regions.empty()) return NothingLeft{};
  return Rest{std::move(regions)};
}

// step_over is the row spacing itself for a shaped cutter, but an overlap taken off the diameter
// otherwise. Diameter 6 with overlap 2 gives 4; without a V-bit angle that shrinks to 2.2, which
// is above the lower bound 1.32 and below the cap 2.4.
float rest_row_spacing(const GCodeConfig& config) {
  const float d32 = std::max(config.cutter_diameter, 0.0001f);
  const double dd = std::max(static_cast<double>(config.cutter_diameter), 1e-6);
  const double so = static_cast<double>(config.step_over);
  double base = 0.0;
  if (config.shaped_cutter) {
    base = so > 1e-9 ? std::min(so, dd) : dd;
  } else {
    base = std::clamp(dd - so, 0.1 * dd, 0.7071067811865476 * dd);
  }
  float spacing = static_cast<float>(base);
  if (!(config.vbit_angle > 0.001f)) spacing = std::max(0.55f * spacing, 0.22f * d32);
  return std::min(spacing, 0.4f * d32);
}

std::string emit_rest_tool_center_clearing(const Polygons& regions, const GCodeConfig& config) {
  GCodeConfig rest = config;
  rest.pocket_finishing_pass = false;
  rest.pocket_area_clear = true;
  rest.pocket_emit_finishing_contour = false;
  rest.pocket_finishing_allowance = 0.0f;
  rest.pocket_rest_from_tool_diameter = 0.0f;
  if (!config.pocket_tapered_rest) {
    // The spacing is computed from the untouched config, before shaped_cutter is set; with that
    // flag on, step_over is read as a spacing rather than an overlap.
    rest.step_over = rest_row_spacing(config);
    rest.shaped_cutter = true;
  }
  GCodeConfig cross = rest;
  cross.pocket_zigzag_vertical = true;
  const double bulge = zigzag::zigzag_driver_bulge_limit(0.0, unit_scale_of(config));
  const bool cross_raster = rest.vbit_angle <= 0.001f && !config.pocket_tapered_rest;

  std::string out = "(Pocket rest machining — leftover the larger tool cannot reach)\n";
  for (const PolygonF64& region : regions) {
    const zigzag::ZigzagPocketOutput raster = zigzag::generate_zigzag_pocket_walled(region, rest, std::nullopt, bulge);
    // A body without a feed move is left out. The outline below still runs, so a region too narrow
    // for any row gets its contour, and cut tells that pass whether a raster came before it.
    bool cut = raster.body.find("G1 ") != std::string::npos;
    if (cut) out += raster.body;
    std::optional<PointF32> last = raster.last_xy;
    if (cross_raster) {
      const zigzag::ZigzagPocketOutput x = zigzag::generate_zigzag_pocket_walled(region, cross, std::nullopt, bulge);
      if (x.body.find("G1 ") != std::string::npos) {
        out += "(Pocket rest — cross raster)\n";
        out += x.body;
        cut = true;
      }
      if (x.last_xy) last = x.last_xy;
    }
    out += "(Pocket rest outline)\n";
    out += generate_pocket_finishing_pass_from_tool_center_polygon(region, rest, last, cut, nullptr, nullptr);
  }
  return out;
}

}  // namespace core::gcode::pocket::pair_clearing

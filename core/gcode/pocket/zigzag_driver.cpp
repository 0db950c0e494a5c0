#include "core/gcode/pocket/zigzag_driver.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/pocket/centre_limits.hpp"
#include "core/gcode/pocket/finishing.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core/gcode/pocket/offset_components.hpp"
#include "core/gcode/pocket/pocket_stock.hpp"
#include "core/gcode/pocket/region_matching.hpp"
#include "core/gcode/pocket/rest_groups.hpp"
#include "core/gcode/pocket/robust_offset.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/pocket/zigzag_generate.hpp"
#include "core/gcode/motion/ring_moves.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket::zigzag {

namespace {

using core::gcode::gcode::GCodeConfig;
namespace md = core::gcode::multi_depth_functions;

// The contours of the finishing components that no region's contour
// covered. Such a component has strokes too narrow to keep the finishing
// stock, which no row entered: its contour runs through them uncut, so it
// is cut at every depth level rather than as a slot at the final depth.
// One the rows cleared in part starts nearest to where the tool stands.
// One no row reached is, with stock, wholly narrower than the cutter and
// the stock on both sides, and the rest machining (which keeps the stock)
// misses it too: it is cleared at the cutter radius first and finished as
// a pocket whose roughing collapsed is. Without stock the rest machining
// covers such a component.
void append_finishing_of_components_left(std::string& out, const PolygonF64& pocket, const GCodeConfig& config,
                                         double stock, const Polygons& finishing, const std::vector<char>& roughed,
                                         const std::vector<char>& finished, const FinishingLinkRegion& link) {
  GCodeConfig every_depth = config;
  every_depth.pocket_full_clear = true;
  for (std::size_t k = 0; k < finishing.size(); ++k) {
    if (finished[k] || (!roughed[k] && stock <= 1e-9)) continue;
    const PolygonF64& component = finishing[k];
    if (roughed[k]) {
      const std::optional<PointF32> at = extract_last_motion_xy(out);
      out += "(Finishing pass)\n";
      out += generate_pocket_finishing_pass_from_tool_center_polygon(component, every_depth, at, false, &link,
                                                                     &pocket);
      continue;
    }
    out += "(Too narrow to leave finishing stock; cleared at the cutter radius)\n";
    const ZigzagPocketOutput z =
        generate_zigzag_pocket_walled(component, config, std::nullopt, zigzag_driver_bulge_limit(0.0, unit_scale_of(config)));
    out += z.body;
    const bool cut = z.body.find("G1 ") != std::string::npos;
    out += "(Finishing pass)\n";
    out += generate_pocket_finishing_pass_from_tool_center_polygon(component, cut ? config : every_depth, z.last_xy,
                                                                   cut, nullptr, &pocket);
  }
}

}  // namespace

double zigzag_driver_bulge_limit(double stock, float unit_scale) {
  return stock + 0.005 * static_cast<double>(unit_scale);
}

std::string generate_pocket_gcode_zigzag_per_region_within(const PolygonF64& pocket, const GCodeConfig& config,
                                                           const std::optional<PolygonF64>& limit) {
  const double a = pocket_wall_stock(config);
  const double r = static_cast<double>(config.cutter_diameter) / 2.0;
  const float e = unit_scale_of(config);
  // The limit is how far a link may cut into the wall's clearance. The
  // regions' rounded corners are chords of the true offset, already up to
  // the offset's arc tolerance inside it, and a link's bend is measured
  // against those chords: the links get what is left.
  const double wall_bulge = zigzag_driver_bulge_limit(a, e);
  const double bulge = std::max(wall_bulge - core::geometry::boolean::standard_arc_tolerance(r + a), 0.0);

  Polygons regions = inset_tool_centres({pocket}, r + a);
  if (!pocket.exterior.empty()) {
    const std::optional<Bounds> bounds = ring_box(pocket.exterior);
    const double reference = polygon_outer_filled_disk_area(pocket);
    Polygons kept;
    for (PolygonF64& region : regions) {
      if (bounds && pocket_component_passes_roughing_filter(region, *bounds, reference, e)) {
        kept.push_back(std::move(region));
      }
    }
    regions = std::move(kept);
    sort_components_by_centroid(regions);
  }
  if (regions.empty()) {
    const double wall = core::geometry::boolean::wall_arc_tolerance();
    regions = core::geometry::with_fine_clipper_grid([&] {
      const ClipperPolygons paths = core::geometry::polygon_to_clipper_polygons(pocket);
      return pocket_filtered_offset_components(try_clipper_inflate(paths, -(r + a), 3.0, wall), pocket, config);
    });
  }
  const Polygons limit_list = limit ? tool_centre_limit(*limit, a) : Polygons{};
  regions = clamp_tool_centres_to(std::move(regions), limit_list, e);
  if (regions.empty()) {
    std::string body = generate_pocket_finishing_pass_when_roughing_collapsed(pocket, config);
    return body.empty() ? std::string("(Polygon too small for zigzag clearing)\n") : body;
  }

  UnionSet union_set;
  if (config.pocket_cross_region_links) {
    Polygons u = core::geometry::boolean::clipper_offset_geo({pocket}, config.sharp_corners, -(r + a));
    if (!u.empty()) union_set = std::move(u);
  }
  const Polygons own_limit = limit ? Polygons{*limit} : Polygons{};
  const Polygons finishing = clamp_tool_centres_to(pocket_finish_tool_center_components(pocket, config), own_limit, e);
  const double spacing = zigzag_row_spacing(config);
  const double link_step = zigzag_link_step(config, spacing);
  const FinishingLinkRegion link{pocket, union_set, link_step};

  const bool contours = config.pocket_emit_finishing_contour && (config.pocket_finishing_pass || config.zigzag);
  // Per finishing component: whether a region inside it was cleared, and
  // whether its contour has been written.
  std::vector<char> component_roughed(finishing.size(), 0);
  std::vector<char> component_finished(finishing.size(), 0);

  std::string body;
  Polygons roughed;
  const std::size_t n = regions.size();
  for (std::size_t i = 0; i < n; ++i) {
    const PolygonF64& region = regions[i];
    body += "(Zigzag pocket segment " + std::to_string(i + 1) + " of " + std::to_string(n) + ")\n";
    const ZigzagPocketOutput result = generate_zigzag_pocket_walled(region, config, union_set, bulge);
    body += result.body;
    if (result.body.find("G1 ") == std::string::npos) continue;
    roughed.push_back(region);
    body += emit_roughing_perimeter_from_tool_center(region, config);
    if (!contours) continue;
    const std::optional<std::size_t> holder = finishing_component_holding(region, finishing);
    if (holder) component_roughed[*holder] = 1;
    const FinishChoice choice = pocket_finish_index_for_rough_region(region, finishing);
    const bool matched = !finishing.empty() && choice.plausible;
    // A region much smaller than the component holding it is a part that
    // kept room for the finishing stock while narrower strokes around it
    // did not: its own outline runs a whole stock away from the walls. The
    // holding component's contour follows the walls into those strokes; it
    // is cut once, after all the roughing.
    if (!matched && holder) continue;
    const PolygonF64& target = matched ? finishing[choice.index] : region;
    const bool stay = matched && pocket.holes.empty();
    if (matched) component_finished[choice.index] = 1;
    body += "(Finishing pass)\n";
    body += generate_pocket_finishing_pass_from_tool_center_polygon(target, config, result.last_xy, stay, &link,
                                                                    &pocket);
  }

  core_types::Result<std::vector<OffsetRingGroup>> found =
      pocket_rest_machining_groups_impl(pocket, roughed, true, r, a, spacing, e);
  std::vector<OffsetRingGroup> groups;
  if (found.ok()) {
    groups = pocket_rest_groups_outside_filled_centres(std::move(found.value()), roughed, r);
  } else {
    body += body_warnings::rest_machining_left_out_line(ramp::lead_shape_name(), found.message());
  }
  if (!limit_list.empty()) groups = clamp_tool_centre_groups_to(std::move(groups), limit_list, e);
  if (!groups.empty()) {
    body += "(Rest machining — " + std::to_string(groups.size()) + " region(s) zigzag did not cover)\n";
    std::vector<md::OpenPathGroup> paths;
    for (const OffsetRingGroup& group : groups) {
      md::OpenPathGroup g;
      for (const OffsetRing& entry : group) {
        const std::size_t start = core::geometry::polygon_start_index_nearest_to_point(entry.ring, config, 0.0f, 0.0f);
        const core::geometry::RingMoves moves =
            core::geometry::polygon_to_gcode_impl(entry.ring.exterior, config, start, true);
        if (moves.text.empty()) continue;
        g.push_back({moves.start.x, moves.start.y, moves.text});
      }
      if (!g.empty()) paths.push_back(std::move(g));
    }
    if (!paths.empty()) body += md::generate_multi_depth_gcode_for_open_path_groups_in(config, paths, false, nullptr, 0.0f);
  }
  if (contours) {
    append_finishing_of_components_left(body, pocket, config, a, finishing, component_roughed, component_finished,
                                        link);
  }
  return body;
}

}  // namespace core::gcode::pocket::zigzag

#include "core/gcode/output/pocket_entry.hpp"

#include "core/gcode/pocket/circle_pocket.hpp"
#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/pocket/exact_wall_pockets.hpp"
#include "core/gcode/pocket/polyline_pocket.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::output::pocket_entry {

std::string pocket_body(const gcode::GCodeConfig& config, const PocketRequest& request) {
  namespace pocket = core::gcode::pocket;
  if (const auto* polygon = std::get_if<PolygonPocket>(&request)) {
    return pocket::generate_pocket_gcode_at_precision(core::geometry::clipper_multiplier_for_unit(config.unit),
                                                      config, polygon->polygon);
  }
  if (const auto* polyline = std::get_if<PolylineSource>(&request)) {
    return pocket::with_shaped_cutter_pocket_passes(config, [polyline](const gcode::GCodeConfig& level) {
      return pocket::generate_polyline_pocket_with_fillets_at_contact(polyline->points, polyline->corner_fillets,
                                                                      polyline->fillet_type, level);
    });
  }
  if (const auto* path = std::get_if<JoinedPathSource>(&request)) {
    return pocket::with_shaped_cutter_pocket_passes(config, [path](const gcode::GCodeConfig& level) {
      return pocket::generate_polyline_pocket_with_fillets_at_contact(path->points, {}, {}, level);
    });
  }
  const auto* at_contact = std::get_if<CircleAtContact>(&request);
  const auto* shaped = std::get_if<ShapedCircle>(&request);
  if (at_contact != nullptr || shaped != nullptr) {
    const float cx = at_contact ? at_contact->center_x : shaped->center_x;
    const float cy = at_contact ? at_contact->center_y : shaped->center_y;
    const float r = at_contact ? at_contact->radius : shaped->radius;
    return core::geometry::with_clipper_unit_precision(config.unit, [&] {
      return pocket::with_shaped_cutter_pocket_passes(config, [cx, cy, r](const gcode::GCodeConfig& level) {
        return pocket::generate_circle_pocket_at_contact(level, cx, cy, r);
      });
    });
  }
  if (const auto* rect = std::get_if<RectangleSource>(&request)) {
    std::array<std::uint8_t, 4> coves{};
    for (std::size_t k = 0; k < 4; ++k) coves[k] = rect->internal_corners[k] ? 1 : 0;
    return core::geometry::with_clipper_unit_precision(config.unit, [&] {
      return pocket::with_shaped_cutter_pocket_passes(config, [rect, coves](const gcode::GCodeConfig& level) {
        return pocket::generate_exact_wall_rectangle_pocket_at_contact(rect->corner_radius, coves, rect->fillet_type,
                                                                       level, rect->center_x, rect->center_y,
                                                                       rect->width, rect->height, rect->rotation);
      });
    });
  }
  if (const auto* polygon = std::get_if<RegularPolygonSource>(&request)) {
    return core::geometry::with_clipper_unit_precision(config.unit, [&] {
      return pocket::with_shaped_cutter_pocket_passes(config, [polygon](const gcode::GCodeConfig& level) {
        return pocket::generate_exact_wall_polygon_pocket_at_contact(polygon->sides, polygon->corner_fillets,
                                                                     polygon->fillet_type, level, polygon->center_x,
                                                                     polygon->center_y, polygon->radius,
                                                                     polygon->rotation);
      });
    });
  }
  return "(Not cut: no pocket writer yet)\n";
}

}  // namespace core::gcode::output::pocket_entry

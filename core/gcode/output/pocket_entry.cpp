#include "core/gcode/output/pocket_entry.hpp"

#include "core/gcode/pocket/circle_pocket.hpp"
#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/pocket/polyline_pocket.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::output::pocket_entry {

std::string pocket_body(const gcode::GCodeConfig& config, const PocketRequest& request) {
  namespace pocket = core::gcode::pocket;
  if (const auto* polygon = std::get_if<PolygonPocket>(&request)) {
    return pocket::generate_pocket_gcode_at_precision(core::geometry::clipper_multiplier_for_unit_text(config.units),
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
    return core::geometry::with_clipper_unit_precision(config.units, [&] {
      return pocket::with_shaped_cutter_pocket_passes(config, [cx, cy, r](const gcode::GCodeConfig& level) {
        return pocket::generate_circle_pocket_at_contact(level, cx, cy, r);
      });
    });
  }
  return "(Not cut: no pocket writer yet)\n";
}

}  // namespace core::gcode::output::pocket_entry

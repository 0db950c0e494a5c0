#include "core/gcode/output/pocket_entry.hpp"

#include "core/gcode/pocket/pocket_cache.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::output::pocket_entry {

std::string pocket_body(const gcode::GCodeConfig& config, const PocketRequest& request) {
  if (const auto* polygon = std::get_if<PolygonPocket>(&request)) {
    return core::geometry::with_clipper_unit_precision(config.units, [&] {
      return core::gcode::pocket::generate_pocket_gcode_in_clipper_units(polygon->polygon, config);
    });
  }
  return "(Not cut: no pocket writer yet)\n";
}

}  // namespace core::gcode::output::pocket_entry

#include "core/gcode/vcarve/vcarve_program_stages.hpp"

#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/vcarve/region_carving.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::vcarve::stage {

namespace {

// A plain inset pocket of each piece, the tool's feeds and sizes taken over.
void inset_pocket(std::string& out, const core::geometry::PolygonF64& region,
                  const core::project_store::ToolInfo& tool, bool raised, const gcode::GCodeConfig& config,
                  double carve_radius) {
  std::vector<core::geometry::PolygonF64> area =
      carve_radius <= 1e-9 ? std::vector<core::geometry::PolygonF64>{region}
                           : core::geometry::boolean::clipper_inset_exact_geo({region}, false, carve_radius);
  if (area.empty()) return;
  out += "(V-carve clearance pocket \xE2\x80\x94 " + tool.name + ")\n";
  gcode::GCodeConfig copy = config;
  copy.feed_rate = tool.feed_rate;
  copy.cutter_diameter = tool.diameter;
  copy.plunge_rate = tool.plunge_rate;
  copy.step_over = tool.step_over;
  copy.spindle_speed = static_cast<std::uint32_t>(tool.spindle_speed);
  copy.step_down = tool.step_down;
  copy.zigzag = raised;
  copy.climb = !config.climb;
  const double m = core::geometry::clipper_multiplier_for_unit_text(config.units);
  for (const core::geometry::PolygonF64& p : area) {
    out += pocket::generate_pocket_gcode_at_precision(m, copy, core::geometry::boolean::normalize_polygon_winding(p));
  }
}

}  // namespace

void clearance_pocket(std::string& out, const core::geometry::PolygonF64& region,
                      const core::project_store::ToolInfo& tool, bool raised, const gcode::GCodeConfig& config,
                      bool /*coarse*/, bool /*outermost*/, double carve_radius) {
  inset_pocket(out, region, tool, raised, config, carve_radius);
}

void raised_vcarve(std::string& out, const std::vector<core::geometry::PolygonF64>& regions,
                   const VCarveEmitConfig& config) {
  for (const core::geometry::PolygonF64& region : regions) emit_vcarve_region(out, region, config);
}

std::optional<std::string> inlay_plug(const core::project_store::Toolpath&, std::span<const core::drawing::Shape>,
                                      bool, const core::project_store::InlaySettings&, VCarveEmitQuality, float) {
  return "(Cannot cut: this version does not make inlay plugs yet.)\n";
}

std::string inlay_pocket(const core::project_store::Toolpath&, std::span<const core::drawing::Shape>, bool,
                         VCarveEmitQuality, float, float) {
  return "(Cannot cut: this version does not make inlay pockets yet.)\n";
}

}  // namespace core::gcode::vcarve::stage

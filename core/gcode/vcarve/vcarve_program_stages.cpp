#include "core/gcode/vcarve/vcarve_program_stages.hpp"

#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/vcarve/inlay.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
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

std::optional<std::string> inlay_plug(const core::project_store::Toolpath& toolpath,
                                      std::span<const core::drawing::Shape> shapes, bool inch,
                                      const core::project_store::InlaySettings& settings, VCarveEmitQuality quality,
                                      float safe_z) {
  const InlayCarve carve = [](const core::project_store::Toolpath& t, std::span<const core::drawing::Shape> s, bool in,
                              VCarveEmitQuality q, std::optional<float> floor, float z) {
    return emit_vcarve_program(t, s, in, q, floor ? ClearanceFloor::fixed(*floor) : ClearanceFloor::automatic_raw(),
                               z);
  };
  return plug_program(toolpath, shapes, inch, settings, quality, safe_z, carve);
}

std::string inlay_pocket(const core::project_store::Toolpath& toolpath, std::span<const core::drawing::Shape> shapes,
                         bool inch, VCarveEmitQuality quality, float safe_z, float pocket_depth) {
  const InlayVCarveEntry entry = [](const core::project_store::Toolpath& t, std::span<const core::drawing::Shape> s,
                                    bool in, VCarveEmitQuality q, float z) {
    return generate_vcarve_gcode_with_quality(t, s, in, q, z);
  };
  return pocket_program(toolpath, shapes, inch, quality, safe_z, pocket_depth, entry);
}

}  // namespace core::gcode::vcarve::stage

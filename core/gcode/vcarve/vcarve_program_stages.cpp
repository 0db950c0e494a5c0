/*
 * The clearance and raised stages append to the caller's string, while the two inlay halves return
 * a program of their own. The clearance and raised stages only forward their arguments. The inlay
 * halves also hand the inlay builder a callback, through which it runs an ordinary V-carve with
 * the toolpath, shapes and quality it chooses.
 */
#include "core/gcode/vcarve/vcarve_program_stages.hpp"

#include "core/gcode/vcarve/clearance_pocket.hpp"
#include "core/gcode/vcarve/inlay.hpp"
#include "core/gcode/vcarve/raised_carving.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"

namespace core::gcode::vcarve::stage {

void clearance_pocket(std::string& out, const core::geometry::PolygonF64& region,
                      const core::project_store::ToolInfo& tool, bool raised, const gcode::GCodeConfig& config,
                      bool coarse, bool outermost, double carve_radius) {
  emit_clearance_pocket(out, region, tool, raised, config, coarse, outermost, carve_radius);
}

void raised_vcarve(std::string& out, const std::vector<core::geometry::PolygonF64>& regions,
                   const VCarveEmitConfig& config) {
  emit_raised_vcarve(out, regions, config);
}

std::optional<std::string> inlay_plug(const core::project_store::Toolpath& toolpath,
                                      std::span<const core::drawing::Shape> shapes, bool inch,
                                      const core::project_store::InlaySettings& settings, VCarveEmitQuality quality,
                                      float safe_z) {
  const InlayCarve carve = [](const core::project_store::Toolpath& t, std::span<const core::drawing::Shape> s, bool in,
                              VCarveEmitQuality q, std::optional<float> floor, float z) {
    // An absent floor selects the raw automatic floor, whose body keeps its air cuts and unmerged
    // moves; a given floor, say 5.0, becomes a fixed one.
    return emit_vcarve_program(t, s, in, q, floor ? ClearanceFloor::fixed(*floor) : ClearanceFloor::automatic_raw(),
                               z);
  };
  return plug_program(toolpath, shapes, inch, settings, quality, safe_z, carve);
}

std::string inlay_pocket(const core::project_store::Toolpath& toolpath, std::span<const core::drawing::Shape> shapes,
                         bool inch, VCarveEmitQuality quality, float safe_z, float pocket_depth) {
  // This callback has no depth or floor parameter. The pocket depth goes to pocket_program
  // instead, so any limit on depth has to reach the carve through the toolpath the builder passes
  // in.
  const InlayVCarveEntry entry = [](const core::project_store::Toolpath& t, std::span<const core::drawing::Shape> s,
                                    bool in, VCarveEmitQuality q, float z) {
    return generate_vcarve_gcode_with_quality(t, s, in, q, z);
  };
  return pocket_program(toolpath, shapes, inch, quality, safe_z, pocket_depth, entry);
}

}  // namespace core::gcode::vcarve::stage

#pragma once
// The carving stages the V-carve program runs, behind one small interface so
// the driver reads as its order of work: the clearance end mill's pocket of a
// region, the raised carving of composite regions, and the two halves of an
// inlay.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/document/toolpath/inlay.hpp"
#include "core/document/toolpath/tool_info.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/carving/depth_model.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::vcarve::stage {

// Appends the end mill's pocket of one region, kept `carve_radius` inside
// its walls so that the V-bit's cone cuts them.
void clearance_pocket(std::string& out, const core::geometry::PolygonF64& region,
                      const core::project_store::ToolInfo& tool, bool raised, const gcode::GCodeConfig& config,
                      bool coarse, bool outermost, double carve_radius);

// Appends the raised carving of all raised regions.
void raised_vcarve(std::string& out, const std::vector<core::geometry::PolygonF64>& regions,
                   const VCarveEmitConfig& config);

// The inlay halves; none from the plug when its selection has no fill.
std::optional<std::string> inlay_plug(const core::project_store::Toolpath& toolpath,
                                      std::span<const core::drawing::Shape> shapes, bool inch,
                                      const core::project_store::InlaySettings& settings, VCarveEmitQuality quality,
                                      float safe_z);
std::string inlay_pocket(const core::project_store::Toolpath& toolpath, std::span<const core::drawing::Shape> shapes,
                         bool inch, VCarveEmitQuality quality, float safe_z, float pocket_depth);

}  // namespace core::gcode::vcarve::stage

#pragma once
// Raised carving: the selected shapes stand and the material around them is
// cut away. A raised region with holes is a field around shapes that stay
// standing (its holes, the islands); one without holes is a counter, an
// enclosed hollow cut down like the field. The V-bit cuts the walls of the
// standing shapes as bevels, level by level down to the floor; the field is
// cleared at the floor either by a pocket the V-bit cuts itself plus
// variable-depth carving of the gaps or, when the clearance end mill has
// cleared it, only where the mill could not reach.
//
// Polygons are in project units at the calling thread's precision
// multiplier; U is one millimetre in project units. Every Z counts down from
// the carve top −|start_depth|.

#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/carving/depth_model.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::vcarve {

// What a pocket cut with the V-bit clears: a counter, a field with islands,
// or the flat floor of a region wider than the V-bit reaches.
enum class VBitPocketKind { Counter = 0, Field = 1, WideFloor = 2 };

// Appends the raised carving of every region in a short travel order, after
// the start line; nothing at all for no regions or a V-bit without a cone.
void emit_raised_vcarve(std::string& out, const std::vector<core::geometry::PolygonF64>& regions,
                        const VCarveEmitConfig& settings);

// The linked carving of one raised region with the carve radius a. A field
// cleared by the end mill is cut by the V-bit alone instead when that is
// quicker.
std::string emit_raised_leftover(const core::geometry::PolygonF64& region, const VCarveEmitConfig& settings,
                                 double a);

// The passes of a field: what clears it (unlinked when the end mill cleared
// the field), then the linked V-bit passes: the gaps along the axis, the
// bevel rings around the islands and the corner valleys.
std::string emit_field_passes(const core::geometry::PolygonF64& region, const VCarveEmitConfig& settings, double a);

// Appends what clears the field or counter of one region.
void emit_raised_leftover_pockets(std::string& out, const core::geometry::PolygonF64& region,
                                  const VCarveEmitConfig& settings, double a);

// The pocket settings for clearing the region with the V-bit itself.
core::gcode::gcode::GCodeConfig raised_field_pocket_settings(const core::geometry::PolygonF64& region,
                                                             const VCarveEmitConfig& settings, VBitPocketKind kind);

// Appends a pocket of the region cut with the V-bit.
void emit_raised_vbit_field_pocket(std::string& out, const core::geometry::PolygonF64& region,
                                   const VCarveEmitConfig& settings, VBitPocketKind kind);

}  // namespace core::gcode::vcarve

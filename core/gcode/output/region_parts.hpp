#pragma once
// The pieces of material a region is cut as. Components that touch or
// overlap are one piece and are cut as their union, with the holes the union
// makes; a component that meets no other is cut as drawn.

#include <span>
#include <vector>

#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace core::gcode::output::region_parts {

// Components less than twice this many clipping units apart touch: points
// truncated to whole units may open a gap of one unit between edges drawn
// as shared.
inline constexpr double kTouchClipperUnits = 2.0;

// The polygons of one piece: the component's own polygon for a piece of one
// component, else the union of its components.
struct RegionPart {
  std::vector<core::geometry::PolygonF64> polygons;
};

// The pieces of the components that form polygons, in the order of their
// first components, worked out under the precision of the unit. Components
// whose gap is below `reach` (project units) make one piece too, as an
// outside profile must cut neighbours that its tool does not fit between.
std::vector<RegionPart> region_parts(std::span<const core::drawing::RegionComponent> components, double reach,
                                     core_types::units::Unit unit);

}  // namespace core::gcode::output::region_parts

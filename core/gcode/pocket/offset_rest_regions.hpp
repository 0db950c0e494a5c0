#pragma once
// The extra groups an offset pocket appends after its chained rings: rest
// rings over material the chain left in corners and slivers, and the inward
// rings of tool-centre components that no ring came near (side pockets the
// roughing allowance cut off from the main region).

#include <functional>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/offset_chains.hpp"
#include "core/gcode/pocket/offset_levels.hpp"

namespace core::gcode::pocket {

// Rest groups of the region after the prior rings, whose levels `nested`
// describes when it is given; failing means none.
using RestGroupsFn = std::function<core_types::Result<std::vector<OffsetRingGroup>>(
    const PolygonF64& region, const Polygons& prior, const OffsetPocketSettings& settings,
    const NestedInsets* nested)>;

core_types::Result<std::vector<OffsetRingGroup>> offset_pocket_rest_groups(const PolygonF64& region,
                                                                           const Polygons& prior,
                                                                           const OffsetPocketSettings& settings,
                                                                           const NestedInsets* nested = nullptr);

// The outermost and innermost of the levels (outermost first) and the
// widest step between neighbours.
NestedInsets nested_insets_of(const std::vector<OffsetLevel>& levels);

// Every ring of every group, in order.
Polygons offset_group_rings(const std::vector<OffsetRingGroup>& groups);

// The inward rings of a missed component, innermost first, stepped by
// max(min(r, ring step), 1e-4), at most 200 (counting whole steps).
Polygons missed_component_rings(const PolygonF64& component, const OffsetPocketSettings& settings);

// The tool-centre components at the plain radius that the rings missed: not
// the size of a hull gap, not near a small hull gap, at most 0.35 of the
// boundary's area, and farther than 0.55 r from every ring not much larger.
Polygons missed_tool_centre_components(const PolygonF64& boundary, const Polygons& rings,
                                       const OffsetPocketSettings& settings);

// Appends the rest groups (unless the configuration skips rest machining)
// and the missed regions' groups, each announced by a comment line.
void append_rest_and_missed_groups(OffsetGroups& groups, const PolygonF64& boundary,
                                   const core::gcode::gcode::GCodeConfig& config,
                                   const OffsetPocketSettings& settings, std::string& body,
                                   const RestGroupsFn& rest = offset_pocket_rest_groups,
                                   const NestedInsets* nested = nullptr);

}  // namespace core::gcode::pocket

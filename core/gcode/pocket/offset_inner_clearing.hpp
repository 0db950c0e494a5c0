#pragma once
// The innermost ring of a chain is where the common inset sequence stopped
// for that region; when the sequence stopped because other regions
// collapsed, a wide core can remain inside it. The inner clearing insets
// such a ring further on its own and puts the new rings in front of its
// group, keeping them inside the first inset and off the islands.

#include <vector>

#include "core/gcode/pocket/offset_chains.hpp"
#include "core/gcode/pocket/offset_levels.hpp"

namespace core::gcode::pocket {

// The rings inside `shell` stepped inward from `offset` by the ring step
// (the largest workable step once the full step collapses a ring wider
// than 0.75 D), at most 500 levels, each kept as the ring levels keep them.
std::vector<OffsetRing> clipper_inward_layers_below_shell(const PolygonF64& shell, double offset,
                                                          const OffsetPocketSettings& settings,
                                                          const Inflater& inflate = round_inflate);

// True when the island's centroid and every exterior vertex lie strictly
// inside the ring's exterior and outside its holes.
bool island_lies_within_ring(const PolygonF64& island, const PolygonF64& ring);

// Extends the eligible groups (the private prefixes after a reorder, all
// groups otherwise) at their front with the accepted inner rings.
void clear_inside_innermost_rings(OffsetGroups& groups, const ToolCenterBounds& bounds,
                                  const OffsetPocketSettings& settings, const Inflater& inflate = round_inflate);

}  // namespace core::gcode::pocket

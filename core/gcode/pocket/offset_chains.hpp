#pragma once
// The ring levels of an offset pocket turned into the groups it cuts: each
// chain starts at a ring of the innermost level and climbs outward through
// the ring that encloses it, chains meeting in one outer ring merge, and
// when regions merge their private inner rings are cut before the shared
// outer ones.

#include <cstddef>
#include <vector>

#include "core/gcode/pocket/offset_contour_plan.hpp"
#include "core/gcode/pocket/rest_groups.hpp"

namespace core::gcode::pocket {

struct ChainRing {
  double offset = 0.0;
  PolygonF64 ring;
  bool merge_ring = false;  // encloses two or more rings of the next inner level
};
using RingChain = std::vector<ChainRing>;

// The groups of an offset pocket in cutting order, with the facts the later
// stages need.
struct OffsetGroups {
  std::vector<OffsetRingGroup> groups;
  bool reordered = false;    // private prefixes were split off shared suffixes
  std::size_t prefixes = 0;  // groups before the first shared one, when reordered
  bool several = false;      // two or more chains, or extra groups appended
};

// The chains of the levels, innermost level first. A ring's parent is the
// smallest ring of the next level outward that strictly holds its centroid,
// else the outer ring with the nearest centroid; a parent continues the
// chain with the smallest id among its children.
std::vector<RingChain> group_offset_contours_by_seed(const std::vector<OffsetLevel>& levels_inner_first);

// One group per chain, or, when a chain has a merge ring and there are two
// or more chains, first every chain's rings before its first merge ring and
// then every chain's rest.
OffsetGroups reorder_offset_groups_for_shared_loops(const std::vector<RingChain>& chains);

}  // namespace core::gcode::pocket

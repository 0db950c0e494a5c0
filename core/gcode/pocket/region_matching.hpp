#pragma once
// Cheap comparisons of centroids and areas that pair regions up: which
// finishing component belongs to a roughing region, and whether two offset
// rings found by different routes are the same ring.

#include <cstddef>
#include <optional>

#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

struct FinishChoice {
  std::size_t index = 0;
  bool plausible = false;  // whether the pairing looks trustworthy
  bool operator==(const FinishChoice&) const = default;
};

// The finishing component for a roughing region: the smallest component
// whose filled area strictly holds the region's centre (plausible when its
// area is at most 4 × the region's area + 2), else the component whose
// centre is nearest (plausible when within 0.75 of the region's larger
// bounding-box side). (0, false) for no components.
FinishChoice pocket_finish_index_for_rough_region(const PolygonF64& rough, const Polygons& finishing);

// The finishing component that holds a roughing region: the one holding
// the most of up to 32 vertices spread along the region's outer ring
// (inside it or on its boundary; the earlier component on a tie). Nothing
// when no such vertex lies in any component. A roughing region lies inside
// the finishing component it was shrunk from even when that component is
// many times larger, so this pairs them where the centre and area
// comparison above cannot.
std::optional<std::size_t> finishing_component_holding(const PolygonF64& rough, const Polygons& finishing);

// Areas within 8 % (or 2e-6 mm²) of each other and centres within
// 0.002 mm + 0.1 · max(√area, 1 mm); two rings without area always match.
bool polygons_loosely_same_offset_ring(const PolygonF64& a, const PolygonF64& b);

}  // namespace core::gcode::pocket

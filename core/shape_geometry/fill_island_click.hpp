#pragma once
// Manual fill tuning by clicks: which island of which shape lies under a
// click, and how the pocket's list of island switches changes. The drawing
// is never changed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/geometry/fill_tune.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace core::geometry::fill_tune {

// The island of the shape under the point: the smallest hole of its fill
// that holds the point, else the smallest fill polygon whose filled area
// holds it, else the smallest closed ring of the shape around it. Points
// well outside the shape's box (by max(1 mm, 2% of the box)) are refused
// without computing the fill, except for texts and regions.
std::optional<FillManualIsland> hit_shape_fill(std::span<const core::drawing::Shape> shapes, std::size_t index,
                                               core_types::units::Unit unit, float x, float y);

// The smallest ring (by the even-odd rule, area above 1e-8) holding the point.
std::optional<FillManualIsland> island_at_click(std::span<const IslandRing> rings, float x, float y);

// Appends the shape's closed flattened rings of more than two points.
void closed_rings_from_shape(std::span<const core::drawing::Shape> shapes, std::size_t index,
                             std::vector<IslandRing>& out);

// The first selected shape with an island under the point, in selection
// order; else, among the other shapes, the one whose island's exterior is
// smallest (the lower index on ties).
std::optional<std::pair<std::size_t, FillManualIsland>> island_and_shape_at_click(
    std::span<const core::drawing::Shape> shapes, core_types::units::Unit unit,
    std::span<const std::uint64_t> selected, float x, float y);

// Removes the first switch that matches the island; when none does, appends
// the island with the given flag.
void toggle_fill_island(std::vector<FillManualIsland>& switches, FillManualIsland island, bool add,
                        core_types::units::Unit unit);

struct ManualPocketClick {
  std::vector<std::uint64_t> selected;
  std::vector<FillManualIsland> switches;
  std::size_t shape_index = 0;
};

// The selection and switches after a click; nothing when no island lies
// under the point. A click on a selected shape switches the island under
// it; a click on another shape adds the shape with only the clicked island
// on.
std::optional<ManualPocketClick> apply_manual_pocket_click(std::span<const core::drawing::Shape> shapes,
                                                           std::span<const std::uint64_t> selected,
                                                           std::span<const FillManualIsland> switches,
                                                           core_types::units::Unit unit, float x, float y);

}  // namespace core::geometry::fill_tune

#pragma once
// Bands around open lines. Open polylines, arcs and open joined paths
// enclose no area, so pockets, fills and V-carvings cannot use them; their
// outline is a band of a given width around every line, with rounded ends
// and joins, all bands united into one region. The project edit that puts
// the outline in place of the lines is in core/document/edits.

#include <cstddef>
#include <span>
#include <vector>

#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace core::geometry::line_outline {

// Polylines of fewer than 3 points or whose ends differ by 0.001 or more on
// an axis, arcs, and joined paths not marked closed.
bool is_open_line(const core::drawing::Shape& shape);

// The selected indices that name open lines, ascending, without repeats;
// indices past the shapes are left out.
std::vector<std::size_t> open_line_indices(std::span<const core::drawing::Shape> shapes,
                                           std::span<const std::size_t> selected);

// The united band of the given total width around the selection's open
// lines, at the unit's precision. Empty for a width that is not above 0 or
// when there is no line to outline.
std::vector<PolygonF64> outline_open_lines_polygons(std::span<const core::drawing::Shape> shapes,
                                                    std::span<const std::size_t> selected,
                                                    core_types::units::Unit unit, float width);

// Which lines became the outline, and where shapes are afterwards: the
// outline takes the place of the first (lowest) line, the others are gone.
struct OutlinedLines {
  std::vector<std::size_t> outlined;  // ascending, at least one
  std::size_t outline_index = 0;      // outlined[0]

  std::size_t renumber(std::size_t old_index) const;
  // Each new index kept at its first occurrence only.
  std::vector<std::size_t> renumber_all(std::span<const std::size_t> old_indices) const;
};

}  // namespace core::geometry::line_outline

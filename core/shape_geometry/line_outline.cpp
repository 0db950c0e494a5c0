/*
 * Finds the open lines in a selection, turns them into united bands, and works out shape indices
 * for when one outline has replaced those lines. Selections pass through open_line_indices, whose
 * sorted, repeat-free result has the form that OutlinedLines needs for its binary search.
 */
#include "core/shape_geometry/line_outline.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/trim/trim_path.hpp"

namespace core::geometry::line_outline {

bool is_open_line(const core::drawing::Shape& shape) {
  using namespace core::drawing;
  if (const auto* polyline = std::get_if<Polyline>(&shape.geometry)) {
    const Ring& p = polyline->points;
    // Two points or fewer cannot enclose an area, so they count as open even when the ends
    // coincide.
    if (p.size() < 3) return true;
    // The gap is tested on each axis apart: ends at (0,0) and (0.0005,0.0005) count as closed,
    // while 0.001 on one axis is open.
    return std::fabs(p.front().x - p.back().x) >= 0.001f || std::fabs(p.front().y - p.back().y) >= 0.001f;
  }
  if (std::holds_alternative<Arc>(shape.geometry)) return true;
  if (const auto* joined = std::get_if<JoinedPath>(&shape.geometry)) return !joined->closed;
  return false;
}

std::vector<std::size_t> open_line_indices(std::span<const core::drawing::Shape> shapes,
                                           std::span<const std::size_t> selected) {
  std::vector<std::size_t> out;
  for (std::size_t i : selected) {
    if (i < shapes.size() && is_open_line(shapes[i])) out.push_back(i);
  }
  // unique removes only neighbouring repeats, so the sort must come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<PolygonF64> outline_open_lines_polygons(std::span<const core::drawing::Shape> shapes,
                                                    std::span<const std::size_t> selected,
                                                    core_types::units::Unit unit, float width) {
  // Written as a negation so that NaN is refused along with zero and negative widths.
  if (!(width > 0.0f)) return {};
  std::vector<std::vector<PointF64>> pieces;
  for (std::size_t i : open_line_indices(shapes, selected)) {
    for (const core::geometry::trim::TrimPath& path : core::geometry::trim::flatten_shape(shapes[i])) {
      if (path.points.size() < 2) continue;
      std::vector<PointF64>& piece = pieces.emplace_back();
      for (PointF32 p : path.points) piece.push_back({p.x, p.y});
    }
  }
  if (pieces.empty()) return {};
  // Offsetting and union both run inside the callback, so they share the unit's precision.
  return core::geometry::with_clipper_unit_precision(unit, [&] {
    // The offset reaches to both sides of the line, hence half the width: 3 gives 1.5 each way.
    return core::geometry::boolean::boolean_union_geo(
        core::geometry::boolean::inflate_open_polylines(pieces, static_cast<double>(width) / 2.0));
  });
}

std::size_t OutlinedLines::renumber(std::size_t old_index) const {
  if (std::binary_search(outlined.begin(), outlined.end(), old_index)) return outline_index;
  std::size_t below = 0;
  // Starts at 1 because the outline fills the slot of the first line; only the later lines leave
  // gaps. With {2, 5}, index 4 stays 4 and 6 becomes 5.
  for (std::size_t k = 1; k < outlined.size(); ++k) {
    if (outlined[k] < old_index) ++below;
  }
  return old_index - below;
}

std::vector<std::size_t> OutlinedLines::renumber_all(std::span<const std::size_t> old_indices) const {
  std::vector<std::size_t> out;
  for (std::size_t i : old_indices) {
    const std::size_t renumbered = renumber(i);
    // Several outlined lines share one new index, so {5, 2, 6} becomes 2, 2, 5 and is kept as {2,
    // 5}.
    if (std::find(out.begin(), out.end(), renumbered) == out.end()) out.push_back(renumbered);
  }
  return out;
}

}  // namespace core::geometry::line_outline

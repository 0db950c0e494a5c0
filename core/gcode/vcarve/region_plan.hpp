#pragma once
// The carving regions of a V-carve selection: every selected shape's fill
// polygons (its filleted outline, its plain fill repaired where a ring
// crosses itself, or the letters of text), simplified when large, sorted
// into regions carved as they are and raised regions: an outer shape selected
// with shapes nested inside it becomes the outer shape less what lies in it
// (by the alternating nesting of composite pockets), carved raised, and the
// nested shapes are not carved on their own.
//
// Lengths are in project units; the planning runs at the calling thread's
// precision multiplier, which the caller sets for the project unit.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::vcarve {

struct VCarvePlan {
  // Carved normally, in selection order, each shape's polygons together.
  std::vector<core::geometry::PolygonF64> regions;
  // Composite regions carved raised, in selection order of their outer shapes.
  std::vector<core::geometry::PolygonF64> raised_regions;
  // Selected shapes (indices into the shape list) that gave no region, in
  // selection order; shapes nested in a raised region are carved with it
  // and are not among them.
  std::vector<std::size_t> left_out;

  bool empty() const { return regions.empty() && raised_regions.empty(); }
};

// Polygons with more points than this (exterior and holes, closing points
// included) are simplified before planning.
inline constexpr std::size_t kLargePolygonPoints = 1000;

// Indices past the shape list, shapes without fill, polygons whose outer
// ring encloses no area and polygons that simplification leaves with fewer
// than four exterior points are left out; shapes that keep no polygon are
// listed in `left_out`.
VCarvePlan plan_vcarve_regions_in_clipper_units(std::span<const core::drawing::Shape> shapes,
                                                std::span<const std::uint64_t> selected, bool inch);

// The same under the unit's precision multiplier; the caller's comes back
// afterwards, also when planning throws.
VCarvePlan plan_vcarve_regions(std::span<const core::drawing::Shape> shapes, std::span<const std::uint64_t> selected,
                               bool inch);

// The closed regions one shape is carved as.
std::vector<core::geometry::PolygonF64> vcarve_fill_polygons(const core::drawing::Shape& shape, bool inch);

// The shape's outline with its corner fillets and dog-bones, as the union of
// that one ring; none for a shape without corner treatments or whose outline
// is open or too short.
std::optional<std::vector<core::geometry::PolygonF64>> filleted_fill_polygons(const core::drawing::Shape& shape);

// The geometry kernel's crossing test, which the fills here ask.
using core::geometry::ring_crosses_itself;

// The curve-flattening tolerance of text carved at `font_size`:
// font_size × 0.006 within 0.08 mm to 0.18 mm.
float text_fill_tolerance(float font_size, bool inch);

}  // namespace core::gcode::vcarve

#pragma once
// A T-bone relief runs the cutter out along one edge of a corner, which
// cannot be cut at a corner sharper than a right angle. Everything that shows
// or cuts corner treatments therefore sees T-bones at acute corners of
// polylines and triangles as dog-bones; the stored drawing keeps what the
// user chose.

#include <cstddef>
#include <optional>
#include <span>

#include "core/shapes/shape.hpp"

namespace core::geometry::acute_tbone {

// Whether the polyline corner at `index` is sharper than a right angle, from
// the stored points (the rotation does not change angles). A list of more
// than 3 points whose last lies within 0.0001 of the first on both axes is a
// ring of its distinct points, index count − 1 standing for vertex 0;
// otherwise the first and last points have no corner. A neighbour within
// 0.000001 of the corner makes it not acute.
bool polyline_corner_is_acute(std::span<const core::drawing::Point> points, std::size_t index);

// None when nothing changes; otherwise a copy of the geometry in which every
// T-bone at an acute corner of a polyline, and every T-bone at corners 0 to 2
// of a polygon of exactly 3 sides, is a dog-bone. Other kinds never change.
std::optional<core::drawing::ShapeGeometry> geometry_with_acute_tbones_as_dogbones(
    const core::drawing::ShapeGeometry& geometry);

// None when nothing changes; otherwise a copy of the shape with the changed
// geometry.
std::optional<core::drawing::Shape> shape_with_acute_tbones_as_dogbones(const core::drawing::Shape& shape);

}  // namespace core::geometry::acute_tbone

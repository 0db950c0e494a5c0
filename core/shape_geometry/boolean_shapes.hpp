#pragma once
// The boolean and offset operations that the drawing panels and the canvas
// preview run on selected shapes. They read the shapes' fill polygons in the
// project unit and return Region geometries; they do not change the drawing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/shapes/shape.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/units.hpp"

namespace core::geometry::boolean {

// Offset directions: 0 outward, 1 inward, 2 and higher both (outward first).
inline constexpr std::uint8_t kOffsetOutward = 0;
inline constexpr std::uint8_t kOffsetInward = 1;
inline constexpr std::uint8_t kOffsetBoth = 2;

// Drawing boolean codes: 0 union of all; 1 first minus the others; 2 the
// others minus the first; 3 intersection of all; 4 and higher exclusive-or.
inline constexpr std::uint8_t kShapesUnion = 0;
inline constexpr std::uint8_t kShapesFirstMinusRest = 1;
inline constexpr std::uint8_t kShapesRestMinusFirst = 2;
inline constexpr std::uint8_t kShapesIntersection = 3;
inline constexpr std::uint8_t kShapesXor = 4;

// A Region of the polygons (rotation 0), or nothing when no polygon forms a
// ring.
std::optional<core::drawing::ShapeGeometry> shape_geometry_region_from_polygons(
    const std::vector<PolygonF64>& polygons);

// The selected shapes offset by the distance, one Region per shape and
// direction, in selection order. Indices beyond the shapes are skipped; a
// distance that is not above 0 gives nothing. Runs at the unit's precision.
std::vector<core::drawing::ShapeGeometry> offset_operation_on_drawing_shapes(
    std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> selected, std::uint8_t direction,
    bool miter, core_types::units::Unit unit, double distance);
// The same at the thread's current precision.
std::vector<core::drawing::ShapeGeometry> offset_operation_on_drawing_shapes_in_clipper_units(
    std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> selected, std::uint8_t direction,
    bool miter, core_types::units::Unit unit, double distance);

// The selected shapes combined into one Region, or nothing when an index is
// beyond the shapes, a shape encloses nothing, or the result is empty. Runs at
// the unit's precision.
std::optional<core::drawing::ShapeGeometry> boolean_operation_on_drawing_shapes(
    std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> selected, std::uint8_t code,
    core_types::units::Unit unit);
std::optional<core::drawing::ShapeGeometry> boolean_operation_on_drawing_shapes_in_clipper_units(
    std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> selected, std::uint8_t code,
    core_types::units::Unit unit);

}  // namespace core::geometry::boolean

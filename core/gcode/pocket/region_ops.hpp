#pragma once
// The small vocabulary the pocket code speaks about regions: round-joined
// offsets, the three booleans, areas, points, centres and bounds of polygon
// lists, all at the calling thread's precision multiplier.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::gcode::pocket {

using core::geometry::PointF32;
using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using Polygons = std::vector<PolygonF64>;

// One millimetre in project units at the thread's multiplier (1 in
// millimetre projects, 1/25.4 in inch projects).
double mm_length();

// Round-joined offset: outward for positive d, inward for negative d.
Polygons offset_round(const Polygons& polygons, double d);
Polygons region_difference(const Polygons& a, const Polygons& b);
Polygons region_intersection(const Polygons& a, const Polygons& b);
Polygons region_union(const Polygons& polygons);

// Sum over the polygons of their unsigned areas.
double total_area(const Polygons& polygons);

// Points of the exterior and of every hole, over all polygons.
std::size_t point_count(const Polygons& polygons);

// The ring with its first point appended when its last point differs.
RingF64 closed_ring(RingF64 ring);

// Bounding rectangles are the geometry kernel's ring boxes; ring_box gives
// a ring's, nothing for an empty ring.
using Bounds = core::geometry::RingBox;
using core::geometry::ring_box;
// The same under its older name, which the V-carve code still calls.
inline std::optional<Bounds> ring_bounds(const RingF64& ring) { return ring_box(ring); }

// Bounding rectangle of the exteriors of the polygons.
std::optional<Bounds> polygons_bounds(const Polygons& polygons);
// Touching rectangles overlap.
bool bounds_overlap(const Bounds& a, const Bounds& b);

// The area-weighted centroid, or the centre of the exterior's bounding
// rectangle when the polygon has no area; nothing when it has no points.
std::optional<PointF64> polygon_centre(const PolygonF64& polygon);

// A point strictly inside the filled area of the polygon: the middle of the
// widest inside stretch of a horizontal line through the middle of its
// height (between two vertex heights, so that the line meets no vertex).
// Nothing when the polygon has no interior.
std::optional<PointF64> interior_point(const PolygonF64& polygon);

}  // namespace core::gcode::pocket

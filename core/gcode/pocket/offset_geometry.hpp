#pragma once
// Plane-geometry questions the offset pocket asks of single polygons and
// rings: hull, distances, simplification and how two regions meet. Answers
// are exact up to floating-point rounding; nothing here touches the clipping
// library or the precision multiplier.

#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

// The convex hull of the ring's points as a closed counter-clockwise ring;
// empty for an empty ring.
RingF64 convex_hull_ring(const RingF64& ring);

// Distance from p to the filled polygon: 0 inside or on it.
double distance_to_region(const PointF64& p, const PolygonF64& polygon);

// Distance from p to the edges of the ring (closed or not), inside or out.
double distance_to_ring_edges(const PointF64& p, const RingF64& ring);

// The ring simplified by Ramer-Douglas-Peucker with the tolerance, closed.
RingF64 simplify_ring(const RingF64& ring, double tolerance);

// A ring of at least this many points is far denser than a tolerance needs
// when its simplification within the tolerance keeps at most a quarter of
// them (and still 4 points, closed).
inline constexpr std::size_t kDenseRingPoints = 2000;

// The polygon with every ring far denser than the tolerance needs replaced
// by its simplification within the tolerance; every other ring, and with it
// every polygon of fewer points, comes back as it was.
PolygonF64 thin_dense_rings(const PolygonF64& polygon, double tolerance);

// True when the ring, taken as a closed line, has a point in or on the
// filled polygon.
bool ring_line_meets_region(const RingF64& ring, const PolygonF64& polygon);

// True when the interiors meet and no point of `inner` (interior or
// boundary) lies outside `outer`: the relate pattern T*****FF* of outer
// against inner.
bool region_lies_within(const PolygonF64& inner, const PolygonF64& outer);

}  // namespace core::gcode::pocket

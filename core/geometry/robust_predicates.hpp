#pragma once
// Exact geometric predicates on 64-bit float points: the sign of a turn and
// the position of a point relative to a ring, decided without rounding
// error. Offsets and booleans produce many points that lie on, or within a
// rounding error of, an edge; a plain floating-point cross product can give
// either sign for those, and code that links passes or walks chains must not
// change its mind about which side a point is on.

#include "core/geometry/polygon.hpp"

namespace core::geometry::robust {

// +1 when a, b, c turn counter-clockwise (c lies left of a → b, y up), −1
// when they turn clockwise, 0 when they are exactly collinear. Exact for all
// finite inputs whose products neither overflow nor underflow; a non-finite
// coordinate gives 0.
int orientation(const PointF64& a, const PointF64& b, const PointF64& c);

// Where p lies relative to the ring (closed or not, either orientation, the
// edge from the last point back to the first included): exactly on an edge
// or vertex is OnBoundary. A ring of fewer than 3 distinct points encloses
// nothing: p is OnBoundary when it lies on one of its edges, else Outside.
RingPosition point_ring_position(const PointF64& p, const RingF64& ring);

// The position relative to a polygon's filled area: Inside when strictly
// inside the exterior and strictly outside every hole, OnBoundary when on
// any of its rings (and not in a hole's interior), Outside otherwise.
RingPosition point_polygon_position(const PointF64& p, const PolygonF64& polygon);

}  // namespace core::geometry::robust

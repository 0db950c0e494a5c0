#pragma once
// The kernel's two forms of the same regions: polygons of 64-bit float rings
// in project units (y up), on which areas, containment and orientation are
// computed, and integer polygons for the clipping library.
//
// After any clipping operation an exterior runs counter-clockwise (positive
// signed area) and every hole clockwise.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core_types/units.hpp"

namespace core::geometry {

struct PointF64 {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const PointF64&) const = default;
};

// A ring is closed when its last point equals its first exactly.
using RingF64 = std::vector<PointF64>;

struct PolygonF64 {
  RingF64 exterior;
  std::vector<RingF64> holes;
  bool operator==(const PolygonF64&) const = default;
  bool empty() const { return exterior.empty() && holes.empty(); }
};

// 32-bit points, as shapes and toolpath writers keep them.
struct PointF32 {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const PointF32&) const = default;
};

// --- integer side ------------------------------------------------------------

struct IntPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const IntPoint&) const = default;
};

using IntPath = std::vector<IntPoint>;
using IntPaths = std::vector<IntPath>;

// One path of a clipper polygon. Paths built from a PolygonF64 are closed;
// the open polylines of the band operations are not.
struct ClipperPath {
  IntPath points;
  bool closed = true;
  bool operator==(const ClipperPath&) const = default;
};

// Exterior first, then the holes. Results of the clipping operations hold one
// path each; holes are regrouped afterwards.
using ClipperPolygon = std::vector<ClipperPath>;

// --- measures ------------------------------------------------------------------

inline bool ring_is_closed(const RingF64& ring) {
  return !ring.empty() && ring.front() == ring.back();
}

// Half the shoelace sum of a closed ring of at least three points; an unclosed
// ring or a shorter one has area 0.
double ring_signed_area(const RingF64& ring);

// Absolute exterior area less the absolute hole areas, with the exterior's sign.
double polygon_signed_area(const PolygonF64& polygon);

inline double polygon_area(const PolygonF64& polygon) {
  double a = polygon_signed_area(polygon);
  return a < 0 ? -a : a;
}

// The shoelace area of a ring of any closure, the edge from the last point
// back to the first included (a repeated closing point adds nothing).
double ring_shoelace_signed_area(const RingF64& ring);

// Area-weighted centroid of a polygon with holes, independent of the rings'
// orientation. A polygon without area falls back to the length-weighted
// centroid of its edges and then to the mean of its points; nothing only when
// it has no points.
std::optional<PointF64> polygon_centroid(const PolygonF64& polygon);
std::optional<PointF64> ring_centroid(const RingF64& ring);

// The axis-aligned box around a ring's points; nothing for an empty ring.
struct RingBox {
  double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
};
std::optional<RingBox> ring_box(const RingF64& ring);

// Where a point lies relative to a ring (closed or not, either orientation).
enum class RingPosition { Outside, OnBoundary, Inside };
RingPosition point_position_in_ring(const PointF64& p, const RingF64& ring);

// Strictly inside the exterior and strictly outside every hole.
bool point_in_filled_area(const PointF64& p, const PolygonF64& polygon);

// Whether two segments of the closed ring cross properly (each one's ends
// strictly on both sides of the other's line). Segments that touch at a
// corner or overlap on one line do not count.
bool ring_crosses_itself(const RingF64& ring);

// --- small converters ------------------------------------------------------------

// The points widened to 64-bit, the first point appended when the list does
// not end on it. An empty list gives the empty polygon.
PolygonF64 points_to_polygon(const std::vector<PointF32>& points);

// The exterior's points and then each hole's, narrowed to 32-bit, unchanged.
std::vector<std::vector<PointF32>> polygon_to_rings(const PolygonF64& polygon);

// --- cleaning --------------------------------------------------------------------

// The ring without the copies of a point that it holds a rounding error
// apart, as outlines imported from drawings in other units leave them: a
// point goes when it lies within `reach` of the last point kept on both
// axes, and a last point also when it lies that near the first (a closing
// point that repeats the first exactly stays). No point kept moves. A ring
// that would keep fewer than three points comes back as it was.
std::vector<PointF32> without_rounding_copies(const std::vector<PointF32>& ring, double reach);
RingF64 without_rounding_copies(const RingF64& ring, double reach);
// The same for the exterior and every hole.
PolygonF64 without_rounding_copies(const PolygonF64& polygon, double reach);

// The reach for drawn outlines: 0.001 mm in the unit, far below any drawn
// feature and far above the rounding of 32-bit coordinates.
inline double rounding_copy_reach(core_types::units::Unit unit) {
  return unit == core_types::units::Unit::Inch ? 0.001 / core_types::units::kMillimetresPerInch<double> : 0.001;
}

}  // namespace core::geometry

#pragma once
// Offsets of integer clipping paths that survive awkward arc tolerances, the
// search for the largest offset that still leaves something, and the way
// back from offset results to float polygons.
//
// Lengths are in project units; they are scaled by the calling thread's
// precision multiplier on their way into the clipping library.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "core/geometry/clipper_binding.hpp"
#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

using core::geometry::ClipperPolygon;
using core::geometry::ClipperPolygons;

// One round-joined polygon offset of the paths by delta.
using Inflater = std::function<ClipperPolygons(const ClipperPolygons& paths, double delta, double miter_limit,
                                               double arc_tolerance)>;

// The clipping library's round-joined polygon offset.
ClipperPolygons round_inflate(const ClipperPolygons& paths, double delta, double miter_limit, double arc_tolerance);

// The offset of the paths by delta (negative shrinks) with round joins. An
// empty result is retried with the arc tolerance times 2, 4, 8, 0.5 and 0.25
// (never below 1e-6); empty only when all six attempts are.
ClipperPolygons try_clipper_inflate(const ClipperPolygons& paths, double delta, double miter_limit,
                                    double arc_tolerance, const Inflater& inflate = round_inflate);

struct OffsetResult {
  ClipperPolygons polygons;
  double distance = 0.0;  // signed, as applied
};

// The largest offset towards delta, at least `minimum_step` in magnitude,
// that leaves something: delta itself, then 0.99999999, 0.999999 and 0.9999
// of it, then a bisection between the minimum step and delta. Nothing for a
// zero delta or when even the minimum step leaves nothing.
std::optional<OffsetResult> try_clipper_inflate_largest_step(const ClipperPolygons& paths, double delta,
                                                             double miter_limit, double arc_tolerance,
                                                             double minimum_step,
                                                             const Inflater& inflate = round_inflate);

// Every path of more than two vertices as a closed float ring of its own
// (holes are not regrouped), kept when its area exceeds 1e-9 mm².
Polygons clipper_polygon_to_geo_rings(const ClipperPolygon& polygon);

// The rings of an offset result whose areas are plausible for it. With
// `roughing_filter` off the area must lie in [max(max(reference, 1 mm²) ·
// 1e-8, 1e-12), 1.001 · reference] and `bounds` and `unit_scale` are not
// read; with it on the roughing filter of the offset components decides.
Polygons collect_offset_polygons_from_inflate_result(const ClipperPolygons& result, const Bounds& bounds,
                                                     bool roughing_filter, double reference_area, float unit_scale);

// The absolute area enclosed by the outer ring alone.
double polygon_outer_filled_disk_area(const PolygonF64& polygon);

// A circle of max(segments, 12) equal chords, closed exactly.
PolygonF64 circle_tool_center_polygon(std::uint64_t segments, double cx, double cy, double radius);

}  // namespace core::gcode::pocket

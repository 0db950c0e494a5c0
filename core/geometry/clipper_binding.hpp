#pragma once
// Clipping operations on lists of ClipperPolygon, at the calling thread's
// precision multiplier. Every path of every input polygon goes to the library
// as one flat list (grouping and closed flags are not passed on), and every
// result path comes back as its own one-path polygon; holes are regrouped by
// `boolean::clipper_boolean_result_to_geo`.

#include <cstdint>
#include <vector>

#include "core/geometry/clipper_adapter.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/result.hpp"

namespace core::geometry {

using clipper::EndType;
using clipper::JoinType;

// Join codes 0 Square, 1 Bevel, 2 Round, 3 Miter; end codes 0 Polygon,
// 1 Joined, 2 Butt, 3 Square, 4 Round. Other codes are refused.
core_types::Result<JoinType> join_type_from_code(int code);
core_types::Result<EndType> end_type_from_code(int code);

using ClipperPolygons = std::vector<ClipperPolygon>;

// Union of all paths, fill rule NonZero.
ClipperPolygons clipper_union(const ClipperPolygons& polygons);
// Paths of a as subjects, paths of b as clips, fill rule NonZero.
ClipperPolygons clipper_difference(const ClipperPolygons& a, const ClipperPolygons& b);
ClipperPolygons clipper_intersect(const ClipperPolygons& a, const ClipperPolygons& b);
ClipperPolygons clipper_xor(const ClipperPolygons& a, const ClipperPolygons& b);

// Offsets all paths. Delta and arc tolerance are in project units and are
// multiplied by the thread's multiplier on the way in. The miter limit is a
// multiple of the delta, the farthest a sharp corner may reach out, and goes
// to the library unscaled, so every unit cuts the same shape. A delta that
// scales to less than half an integer unit returns the input paths
// unchanged, one polygon each, closed flags kept.
ClipperPolygons clipper_inflate(const ClipperPolygons& polygons, JoinType join, EndType end, double delta,
                                double miter_limit, double arc_tolerance);

}  // namespace core::geometry

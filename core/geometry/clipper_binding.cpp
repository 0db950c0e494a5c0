/*
 * Gives polygon lists a thin front over the adapter: each operation flattens its input to bare
 * integer paths, makes one library call and wraps every returned path as a closed polygon.
 * Coordinates must already be scaled on entry; only the offset's delta and arc tolerance are
 * scaled here.
 */
#include "core/geometry/clipper_binding.hpp"

#include <cmath>

#include "core/geometry/precision.hpp"

namespace core::geometry {

// The range is checked before the cast because the enum is stored in eight bits: unchecked, 256
// would become 0 and pass for Square.
core_types::Result<JoinType> join_type_from_code(int code) {
  if (code < 0 || code > 3) return core_types::Error("Unknown JoinTypeC value");
  return static_cast<JoinType>(code);
}

core_types::Result<EndType> end_type_from_code(int code) {
  if (code < 0 || code > 4) return core_types::Error("Unknown EndTypeC value");
  return static_cast<EndType>(code);
}

namespace {

// With grouping gone, NonZero sees a hole only if it turns against its outer ring: 1 - 1 = 0 stays
// empty, 1 + 1 = 2 is filled.
IntPaths flat_paths(const ClipperPolygons& polygons) {
  IntPaths out;
  for (const ClipperPolygon& poly : polygons) {
    for (const ClipperPath& path : poly) out.push_back(path.points);
  }
  return out;
}

ClipperPolygons one_path_each(IntPaths paths) {
  ClipperPolygons out;
  out.reserve(paths.size());
  for (IntPath& p : paths) out.push_back(ClipperPolygon{ClipperPath{std::move(p), true}});
  return out;
}

ClipperPolygons boolean(clipper::ClipType type, const ClipperPolygons& a, const ClipperPolygons& b) {
  return one_path_each(clipper::boolean_op(type, flat_paths(a), flat_paths(b), clipper::FillRule::NonZero));
}

}  // namespace

ClipperPolygons clipper_union(const ClipperPolygons& polygons) {
  return one_path_each(clipper::union_paths(flat_paths(polygons), clipper::FillRule::NonZero));
}

ClipperPolygons clipper_difference(const ClipperPolygons& a, const ClipperPolygons& b) {
  return boolean(clipper::ClipType::Difference, a, b);
}

ClipperPolygons clipper_intersect(const ClipperPolygons& a, const ClipperPolygons& b) {
  return boolean(clipper::ClipType::Intersection, a, b);
}

ClipperPolygons clipper_xor(const ClipperPolygons& a, const ClipperPolygons& b) {
  return boolean(clipper::ClipType::Xor, a, b);
}

ClipperPolygons clipper_inflate(const ClipperPolygons& polygons, JoinType join, EndType end, double delta,
                                double miter_limit, double arc_tolerance) {
  const double m = clipper_multiplier();
  const double scaled_delta = delta * m;
  // NaN compares false with 0.5, so it needs its own test. At a multiplier of 100, 0.004 stops
  // here as 0.4.
  if (std::isnan(scaled_delta) || std::fabs(scaled_delta) < 0.5) {
    ClipperPolygons out;
    for (const ClipperPolygon& poly : polygons) {
      for (const ClipperPath& path : poly) out.push_back(ClipperPolygon{path});
    }
    return out;
  }
  return one_path_each(
      clipper::inflate_paths(flat_paths(polygons), scaled_delta, join, end, miter_limit, arc_tolerance * m));
}

}  // namespace core::geometry

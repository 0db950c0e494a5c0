/*
 * Collects the points that for_each_joined_path_point hands out into a vector, so callers wanting
 * a list get the same points in the same order as callers passing a callback.
 */
#include "core/shape_geometry/joined_path_sampling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>

#include "core/geometry/arc_sweep.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::shape_fill {

using core::geometry::PointF32;

std::vector<PointF32> sample_joined_path_points(const std::vector<core::drawing::JoinedPathSegment>& segments,
                                                float tolerance) {
  std::vector<PointF32> out;
  for_each_joined_path_point(segments, [&](PointF32 p) { out.push_back(p); }, tolerance);
  return out;
}

}  // namespace core::shape_fill

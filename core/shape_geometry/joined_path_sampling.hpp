#pragma once
// Points along a joined path of lines and arcs.

#include <vector>

#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"

namespace core::shape_fill {

// A line gives its start (first segment only) and its end; an arc is cut into
// max(12, ⌈|sweep| / 7.5°⌉) equal steps and gives their ends, its start only
// on the first segment. A set `clockwise` flag makes the angles grow (a
// negative difference gains a turn), a clear one makes them fall; equal
// angles sweep nothing.
std::vector<core::geometry::PointF32> sample_joined_path_points(
    const std::vector<core::drawing::JoinedPathSegment>& segments);

}  // namespace core::shape_fill

#pragma once
// The winding of a ring of stored points, as a polyline's `clockwise` flag
// holds it.

#include <cstddef>
#include <span>

#include "core/shapes/shape.hpp"

namespace core::drawing {

// Whether the ring through the points, closed back to the first, runs
// clockwise: its signed area (y up), summed in 32-bit arithmetic in point
// order, is negative. False for fewer than 3 points.
inline bool ring_runs_clockwise(std::span<const Point> points) {
  const std::size_t n = points.size();
  if (n < 3) return false;
  float sum = 0.0f;
  for (std::size_t i = 1; i < n; ++i) {
    sum += points[i - 1].x * points[i].y - points[i].x * points[i - 1].y;
  }
  sum += points[n - 1].x * points[0].y - points[0].x * points[n - 1].y;
  return sum / 2.0f < 0.0f;
}

}  // namespace core::drawing

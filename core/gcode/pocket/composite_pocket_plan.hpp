#pragma once
// The plan for selected shapes nested in each other and pocketed with
// alternating depth: an outer shape is cut as its fill polygons with the
// nested shapes taken out, and the nested shapes it absorbed are not cut on
// their own.

#include <cstddef>
#include <map>
#include <set>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::gcode::composite_pocket {

struct CompositePocketPlan {
  // Index of an outer selected shape → the polygons it is pocketed as.
  std::map<std::size_t, std::vector<core::geometry::PolygonF64>> fills;
  // Indices of shapes cut as part of an outer shape.
  std::set<std::size_t> absorbed;

  bool empty() const { return fills.empty() && absorbed.empty(); }
};

}  // namespace core::gcode::composite_pocket

#pragma once
// Test support for the join operations: line work on the active sheet of a
// project store, added without leaving steps in its history.

#include <string>
#include <utility>
#include <vector>

#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops::testing {

using core::drawing::Arc;
using core::drawing::Point;
using core::drawing::Polyline;
using core::drawing::Shape;

inline Shape polyline(std::string name, std::vector<Point> points, float rotation = 0.0f) {
  Polyline p;
  p.points = std::move(points);
  p.rotation = rotation;
  return Shape(std::move(name), 0, std::move(p));
}

// An arc about (cx, cy) from `start` to `end` (radians).
inline Shape arc(std::string name, float cx, float cy, float radius, float start, float end) {
  Arc a;
  a.center_x = cx;
  a.center_y = cy;
  a.radius = radius;
  a.start_angle = start;
  a.end_angle = end;
  return Shape(std::move(name), 0, a);
}

// A square of side `side` about (cx, 0) named `name`.
inline Shape named_square(std::string name, float cx, float side) {
  Shape s = core::drawing::testing::square(cx, 0, side);
  s.name = std::move(name);
  return s;
}

// The shapes on the active sheet, with an empty history.
inline void put_shapes(core::project_store::ProjectStore& store, std::vector<Shape> shapes) {
  core::undo_manager::UndoManager scratch;
  for (Shape& shape : shapes) store.project.drawing().add_shape_as_built(std::move(shape), scratch);
  store.project.undo_manager() = core::undo_manager::UndoManager();
}

inline std::vector<std::string> shape_names(const core::project_store::Project& project) {
  std::vector<std::string> out;
  for (const Shape& shape : project.drawing().shapes()) out.push_back(shape.name);
  return out;
}

}  // namespace app::drawing_ops::testing

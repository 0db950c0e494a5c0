#pragma once
// Test support: the plain shapes that geometry and toolpath tests draw.

#include <string>
#include <utility>
#include <vector>

#include "core/shapes/shape.hpp"

namespace core::drawing::testing {

// A square centred on (cx, cy), its corners rounded by `corner_radius`.
inline Shape square(float cx, float cy, float side, float corner_radius = 0.0f) {
  Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = side;
  s.height = side;
  s.corner_radius = {corner_radius, corner_radius, corner_radius, corner_radius};
  return Shape("square", 0, s);
}

inline Shape rectangle(float cx, float cy, float w, float h) {
  Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = w;
  s.height = h;
  return Shape("rectangle", 0, s);
}

inline Shape circle(float cx, float cy, float r) {
  Circle c;
  c.center_x = cx;
  c.center_y = cy;
  c.radius = r;
  return Shape("circle", 0, c);
}

// The closed counter-clockwise ring of a square centred on (cx, cy).
inline Ring square_ring(float cx, float cy, float half) {
  return {{cx - half, cy - half}, {cx + half, cy - half}, {cx + half, cy + half}, {cx - half, cy + half},
          {cx - half, cy - half}};
}

// A region of one component.
inline Shape region_shape(Ring exterior, std::vector<Ring> holes = {}, std::string name = "region") {
  RegionComponent c;
  c.exterior = std::move(exterior);
  c.holes = std::move(holes);
  Region r;
  r.components.push_back(std::move(c));
  return Shape(std::move(name), 0, r);
}

}  // namespace core::drawing::testing

#pragma once
// Test support for tests that measure programs against the drawn part with
// their own geometry, independent of the generators: points, segments and
// the distance between a point and a segment, in doubles.

#include <algorithm>
#include <cmath>

namespace core::gcode::output::testing {

struct Pt {
  double x = 0.0;
  double y = 0.0;
};

struct Seg {
  Pt a;
  Pt b;
};

inline double distance_to_segment(Pt p, const Seg& s) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double len2 = dx * dx + dy * dy;
  double t = 0.0;
  if (len2 > 0.0) t = std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

}  // namespace core::gcode::output::testing

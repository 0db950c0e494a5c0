#pragma once
// The large pocket region of the pocket benchmarks, as a traced outline
// gives it: a disc of radius 60 mm drawn with 100 000 vertices, either gently
// rounded into four lobes (waves 0) or with that many waves of 1.5 mm, with
// three round islands. Moved right by `shift` mm: a new shift on every run
// keeps the process-wide memos of tool-centre regions and contour plans from
// answering, so each run costs what a first generation costs.

#include <cmath>
#include <numbers>

#include "core/geometry/polygon.hpp"

namespace bench {

inline core::geometry::RingF64 round_ring(double cx, double cy, double radius, int n, bool ccw) {
  core::geometry::RingF64 ring;
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * std::numbers::pi * (i % n) / n * (ccw ? 1 : -1);
    ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return ring;
}

inline core::geometry::PolygonF64 large_region(double shift, int waves) {
  constexpr int kVertices = 100000;
  core::geometry::PolygonF64 p;
  p.exterior.reserve(kVertices + 1);
  for (int i = 0; i <= kVertices; ++i) {
    const double a = 2 * std::numbers::pi * (i % kVertices) / kVertices;
    const double r = 60 + (waves > 0 ? 1.5 * std::sin(waves * a) : 8 * std::cos(4 * a));
    p.exterior.push_back({shift + r * std::cos(a), r * std::sin(a)});
  }
  p.holes = {round_ring(shift - 25, 0, 6, 64, false), round_ring(shift + 25, 0, 6, 64, false),
             round_ring(shift, 28, 5, 64, false)};
  return p;
}

}  // namespace bench

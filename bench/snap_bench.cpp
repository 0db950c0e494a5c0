// Snapping a pointer to the points and straight edges of 10,000 shapes,
// which rebuilds its candidate lists from every shape on each call, timed
// beside a baseline in the same rounds that only measures each shape's
// bounding-box distance to the pointer. The line reports both and their
// ratio; snapping should cost at most ten times the baseline.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/model/canvas/snapping.hpp"
#include "bench/paired_rounds.hpp"
#include "core/shapes/shape.hpp"

namespace {

namespace d = core::drawing;

std::vector<d::Shape> mixed_shapes(std::size_t count) {
  std::vector<d::Shape> shapes;
  shapes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const float x = static_cast<float>(i % 100) * 4.0f - 200.0f;
    const float y = static_cast<float>(i / 100) * 2.0f - 100.0f;
    d::ShapeGeometry g;
    switch (i % 5) {
      case 0: g = d::Square{.center_x = x, .center_y = y, .width = 3, .height = 1.5f, .rotation = 15}; break;
      case 1: g = d::Circle{.center_x = x, .center_y = y, .radius = 0.8f}; break;
      case 2: g = d::Ellipse{.center_x = x, .center_y = y, .radius_x = 1.5f, .radius_y = 0.7f, .rotation = 20}; break;
      case 3: g = d::Polygon{.center_x = x, .center_y = y, .radius = 0.9f, .sides = 6}; break;
      default: {
        d::Polyline p;
        p.points = {{x, y}, {x + 1, y + 0.8f}, {x + 2, y}, {x + 3, y + 0.8f}};
        g = p;
      }
    }
    shapes.emplace_back("Shape", 0, g);
  }
  return shapes;
}

void BM_SnapToShapePointsAndLines(benchmark::State& state) {
  const std::vector<d::Shape> shapes = mixed_shapes(10000);
  // Between shapes, so that no point is near and every edge is tried.
  const app::canvas::Point pointer{1.2f, 1.1f};
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] {
      float nearest = 1e30f;
      for (const d::Shape& shape : shapes) {
        const auto box = shape.bounding_box();
        const float dx = std::max({box.min_x - pointer.x, 0.0f, pointer.x - box.max_x});
        const float dy = std::max({box.min_y - pointer.y, 0.0f, pointer.y - box.max_y});
        nearest = std::min(nearest, dx * dx + dy * dy);
      }
      benchmark::DoNotOptimize(nearest);
    });
    state.SetIterationTime(rounds.measured([&] {
      benchmark::DoNotOptimize(app::canvas::snap_to_shape_points_and_lines(shapes, std::nullopt, pointer, 50.0f));
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_SnapToShapePointsAndLines)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The hit test over 10,000 mixed shapes and a box selection over the same
// shapes, each timed beside a baseline in the same rounds that only
// measures each shape's bounding-box distance to the pointer. Each line
// reports both and their ratio; both should cost at most ten times the
// baseline.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "app/model/canvas/selection_interactions.hpp"
#include "app/model/canvas/shape_selection.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "bench/paired_rounds.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace {

namespace d = core::drawing;
using app::canvas::shape_selection::Point;

// Shapes sit on a grid of 4 units, 100 to a row, and the six kinds take turns by index. As 100
// leaves 4 over when divided by 6, each row starts on another kind than the row before it, so no
// column holds a single kind.
std::vector<d::Shape> mixed_shapes(std::size_t count) {
  std::vector<d::Shape> shapes;
  shapes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The remainder picks the column and the whole quotient the row, so the division has to happen
    // before the cast. Index 5049 gives x = 49 * 4 + 2 = 198 and y = 50 * 4 + 2 = 202.
    const float x = static_cast<float>(i % 100) * 4.0f + 2.0f;
    const float y = static_cast<float>(i / 100) * 4.0f + 2.0f;
    d::ShapeGeometry g;
    switch (i % 6) {
      case 0: g = d::Square{.center_x = x, .center_y = y, .width = 3, .height = 1.5f, .rotation = 15}; break;
      case 1: g = d::Circle{.center_x = x, .center_y = y, .radius = 0.8f}; break;
      case 2: g = d::Ellipse{.center_x = x, .center_y = y, .radius_x = 1.5f, .radius_y = 0.7f, .rotation = 20}; break;
      case 3: g = d::Polygon{.center_x = x, .center_y = y, .radius = 0.9f, .sides = 6}; break;
      case 4: g = d::Arc{.center_x = x, .center_y = y, .radius = 1.0f, .start_angle = 0.0f, .end_angle = 2.0f}; break;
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

// Four pixels per unit over a 400 × 400 unit sheet.
app::canvas::CoordinateTransformer view() {
  app::canvas::CoordinateTransformer t;
  t.canvas_rect = {0, 0, 1600, 1600};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 400;
  t.material_height = 400;
  t.reference_point = core_types::units::ReferencePoint::BottomLeft;
  return t;
}

// Compares squared distances, which sort like the true ones without a square root. An empty list
// gives back the starting 1e30.
float nearest_box(const std::vector<d::Shape>& shapes, Point world) {
  float nearest = 1e30f;
  for (const d::Shape& shape : shapes) {
    const auto box = shape.bounding_box();
    // The distance along an axis is 0 while the point lies within the box's span. For x = 200.25,
    // a span of 198 to 201 gives max(-2.25, 0, -0.75) = 0, and one of 202 to 205 gives 1.75.
    const float dx = std::max({box.min_x - world.x, 0.0f, world.x - box.max_x});
    const float dy = std::max({box.min_y - world.y, 0.0f, world.y - box.max_y});
    nearest = std::min(nearest, dx * dx + dy * dy);
  }
  return nearest;
}

void BM_DetectShapeSelection(benchmark::State& state) {
  const std::vector<d::Shape> shapes = mixed_shapes(10000);
  const app::canvas::CoordinateTransformer t = view();
  // In pixels, the same place as the baseline's world point: 801 / 4 = 200.25 and, counted up from
  // the bottom left, (1600 - 799) / 4 = 200.25. Change both together, and with view().
  const Point pointer{801.0f, 799.0f};
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] { benchmark::DoNotOptimize(nearest_box(shapes, {200.25f, 200.25f})); });
    // Only this side's time becomes the iteration time, because the benchmark is registered with
    // manual timing.
    state.SetIterationTime(rounds.measured([&] {
      benchmark::DoNotOptimize(app::canvas::shape_selection::detect_shape_selection(shapes, t, pointer, true,
                                                                                    std::size_t{5}, 10.0f));
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_DetectShapeSelection)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BoxSelection(benchmark::State& state) {
  const std::vector<d::Shape> shapes = mixed_shapes(10000);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] { benchmark::DoNotOptimize(nearest_box(shapes, {200.25f, 200.25f})); });
    state.SetIterationTime(rounds.measured([&] {
      // Taken as two corners, the box holds the grid points from 102 to 298 on both axes, 50 * 50
      // = 2,500 of the 10,000.
      benchmark::DoNotOptimize(app::canvas::selection::shapes_inside_box(shapes, 100, 100, 300, 300));
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_BoxSelection)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

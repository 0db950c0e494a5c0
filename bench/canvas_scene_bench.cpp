// The canvas scene with 10,000 mixed shapes: a full rebuild (every shape
// mesh made afresh) as the baseline, and a frame whose inputs did not
// change (the signature only) as the measured side, in the same rounds.
// The line reports both and their ratio; the unchanged frame should cost
// at most 2 % of the rebuild.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "bench/paired_rounds.hpp"
#include "core/shapes/shape.hpp"

namespace {

namespace d = core::drawing;
using app::canvas_draw::GfxCanvas;
using app::canvas_draw::SceneInputs;

std::vector<d::Shape> mixed_shapes(std::size_t count) {
  std::vector<d::Shape> shapes;
  shapes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const float x = static_cast<float>(i % 100) * 4.0f - 200.0f;
    const float y = static_cast<float>(i / 100) * 2.0f - 100.0f;
    d::ShapeGeometry g;
    switch (i % 5) {
      case 0: g = d::Square{.center_x = x, .center_y = y, .width = 3, .height = 1.5f}; break;
      case 1: g = d::Circle{.center_x = x, .center_y = y, .radius = 0.8f}; break;
      case 2: g = d::Ellipse{.center_x = x, .center_y = y, .radius_x = 1.5f, .radius_y = 0.7f, .rotation = 20}; break;
      case 3: g = d::Polygon{.center_x = x, .center_y = y, .radius = 0.9f, .sides = 6}; break;
      default: {
        d::Polyline p;
        p.points = {{x, y}, {x + 1, y + 0.8f}, {x + 2, y}, {x + 3, y + 0.8f}};
        g = p;
      }
    }
    d::Shape shape("Shape", i % 3, g);
    shape.geometry_revision = i + 1;
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

SceneInputs inputs_for(const std::vector<d::Shape>& shapes) {
  SceneInputs in;
  in.shapes = &shapes;
  in.transformer.canvas_rect = {0, 0, 1600, 900};
  in.transformer.material_rect = {100, 50, 1500, 750};
  in.transformer.fit_rect = in.transformer.material_rect;
  in.transformer.material_width = 400;
  in.transformer.material_height = 200;
  in.layer_colors = {{173, 216, 230, 255}, {200, 40, 40, 255}, {40, 200, 40, 255}};
  in.layer_visibility = {true, true, true};
  in.highlighted = {1, 2, 3, 500, 9000};
  return in;
}

void BM_CanvasSceneUnchangedFrame(benchmark::State& state) {
  const std::vector<d::Shape> shapes = mixed_shapes(10000);
  const SceneInputs in = inputs_for(shapes);
  GfxCanvas settled;
  for (int i = 0; i < 4; ++i) settled.tessellate_shapes(in);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] {
      GfxCanvas fresh;
      fresh.tessellate_shapes(in);
      benchmark::DoNotOptimize(fresh.cpu_mesh);
    });
    state.SetIterationTime(rounds.measured([&] {
      app::canvas_draw::SceneStats stats;
      settled.tessellate_shapes(in, &stats);
      if (stats.rebuilt) state.SkipWithError("an unchanged frame rebuilt the scene");
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_CanvasSceneUnchangedFrame)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

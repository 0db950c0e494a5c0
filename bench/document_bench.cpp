// Reading and writing large documents: a drawing of many shapes through the
// record layer, and a large mesh through its stored text.

#include <benchmark/benchmark.h>

#include <cmath>

#include "core/document/drawing/drawing.hpp"
#include "core/shapes/mesh/mesh.hpp"
#include "core/shapes/mesh/storage.hpp"

namespace {

using core::drawing::Drawing;
using core::undo_manager::UndoManager;

Drawing make_drawing(int shapes) {
  Drawing d;
  UndoManager undo = UndoManager::collecting();
  for (int k = 0; k < shapes; ++k) {
    float x = static_cast<float>(k % 100);
    float y = static_cast<float>(k / 100);
    if (k % 2) {
      d.add_circle("Circle", x, y, 0.4f, false, 0, 0, undo);
    } else {
      d.add_polyline("Polyline", {{x, y}, {x + 0.5f, y}, {x + 0.5f, y + 0.5f}, {x, y + 0.5f}}, 0, undo);
    }
  }
  return d;
}

void BM_WriteDrawing(benchmark::State& state) {
  Drawing d = make_drawing(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(core_types::json::to_text(d));
}
BENCHMARK(BM_WriteDrawing)->Arg(10000);

void BM_ReadDrawingFromText(benchmark::State& state) {
  std::string text = core_types::json::to_text(make_drawing(static_cast<int>(state.range(0)))).value();
  for (auto _ : state) benchmark::DoNotOptimize(core_types::json::from_text<Drawing>(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadDrawingFromText)->Arg(10000);

core::mesh::Mesh make_grid_mesh(int n) {
  std::vector<core::mesh::Vec3> points;
  std::vector<core::mesh::Triangle> triangles;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      float x = static_cast<float>(i), y = static_cast<float>(j);
      points.push_back({x, y, std::sin(x * 0.1f) * std::cos(y * 0.1f)});
    }
  }
  auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  return core::mesh::Mesh::create(std::move(points), std::move(triangles)).value();
}

void BM_MeshDecode(benchmark::State& state) {
  auto mesh = make_grid_mesh(static_cast<int>(state.range(0)));
  std::string text = core::mesh::storage::encode(mesh);
  for (auto _ : state) {
    benchmark::DoNotOptimize(core::mesh::storage::decode(text, mesh.positions().size(), mesh.triangles().size()));
  }
}
BENCHMARK(BM_MeshDecode)->Arg(450);  // about 400k triangles

void BM_MeshDecimate(benchmark::State& state) {
  auto mesh = make_grid_mesh(450);
  for (auto _ : state) benchmark::DoNotOptimize(mesh.decimated(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_MeshDecimate)->Arg(50000);

}  // namespace

// Picking on a large placed model. A generated mesh of 1,000,000 triangles
// (a wavy height surface) is searched by a plain loop that tests one line
// against every triangle, and by the search tree for 10,000 lines after one
// build. Each round times the plain loop for one line as the baseline
// (bench/paired_rounds.hpp), then the tree's build ("build") and its mean
// time a line ("query"); the counters give the minimum and median of each
// and their ratios to the plain loop. Targets: the tree at least 100 times
// faster a line (query ratio at most 0.01), the build within 2 s on one core
// (run under `taskset -c N`).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/sim3d/mesh_bvh.hpp"
#include "bench/paired_rounds.hpp"
#include "core/shapes/mesh/mesh.hpp"

namespace {

using app::sim3d::DVec3;

// A grid of (nx - 1) * (ny - 1) * 2 triangles over [0, nx) x [0, ny).
core::mesh::Mesh generated_mesh(std::uint32_t nx, std::uint32_t ny) {
  const std::uint32_t side = nx;
  std::vector<core::mesh::Vec3> points;
  points.reserve(std::size_t{nx} * ny);
  for (std::uint32_t y = 0; y < ny; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const float fx = static_cast<float>(x);
      const float fy = static_cast<float>(y);
      points.push_back({fx, fy, 5.0f * std::sin(fx * 0.05f) * std::cos(fy * 0.07f)});
    }
  }
  std::vector<core::mesh::Triangle> triangles;
  triangles.reserve(std::size_t{nx - 1} * (ny - 1) * 2);
  for (std::uint32_t y = 0; y + 1 < ny; ++y) {
    for (std::uint32_t x = 0; x + 1 < side; ++x) {
      const std::uint32_t a = y * side + x;
      triangles.push_back({a, a + 1, a + side + 1});
      triangles.push_back({a, a + side + 1, a + side});
    }
  }
  return core::mesh::Mesh::create(std::move(points), std::move(triangles)).value();
}

std::optional<double> plain_first_hit(const core::mesh::Mesh& mesh, const DVec3& o, const DVec3& d) {
  std::optional<double> best;
  const auto& p = mesh.positions();
  for (const auto& t : mesh.triangles()) {
    auto w = [&](std::uint32_t k) { return DVec3{p[k][0], p[k][1], p[k][2]}; };
    const auto hit = app::sim3d::line_meets_triangle(o, d, {w(t[0]), w(t[1]), w(t[2])});
    if (hit && (!best || *hit < *best)) best = hit;
  }
  return best;
}

void BM_MeshPickAgainstPlainLoop(benchmark::State& state) {
  const auto mesh = generated_mesh(1001, 501);  // 1,000,000 triangles
  // A slanted line from above, as a turned camera casts it.
  const DVec3 dir{0.3, -0.2, -1.0};
  constexpr int kQueries = 10000;
  bench::PairedRounds rounds;
  int hits = 0;
  for (auto _ : state) {
    rounds.baseline([&] { benchmark::DoNotOptimize(plain_first_hit(mesh, {500.5, 250.25, 20.0}, dir)); });
    std::optional<app::sim3d::MeshBvh> tree;
    state.SetIterationTime(rounds.measured("build", [&] { tree.emplace(app::sim3d::MeshBvh::build(mesh)); }));
    hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kQueries; ++i) {
      const DVec3 o{10.0 + (i % 100) * 9.8, 10.0 + (i / 100) * 4.8, 20.0};
      if (tree->first_hit(mesh, o, dir)) ++hits;
    }
    const std::chrono::duration<double> queries = std::chrono::steady_clock::now() - start;
    rounds.add_measured("query", queries.count() / kQueries);
  }
  rounds.report(state);
  state.counters["triangles"] = static_cast<double>(mesh.triangles().size());
  state.counters["hits"] = hits;
}

}  // namespace

BENCHMARK(BM_MeshPickAgainstPlainLoop)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// Picking on a large placed model. A generated mesh of 1,000,000 triangles
// (a wavy height surface) is searched by a plain loop that tests one line
// against every triangle, and by the search tree for 10,000 lines after one
// build. Prints the build time, both per-query times and their ratio;
// targets: the tree at least 100 times faster per query, the build within
// 2 s on one core.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/model/sim3d/mesh_bvh.hpp"
#include "core/shapes/mesh/mesh.hpp"

namespace {

using Clock = std::chrono::steady_clock;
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

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_MeshPickAgainstPlainLoop(benchmark::State& state) {
  const auto mesh = generated_mesh(1001, 501);  // 1,000,000 triangles
  for (auto _ : state) {
    // A slanted line from above, as a turned camera casts it.
    const DVec3 dir{0.3, -0.2, -1.0};
    auto t0 = Clock::now();
    const auto plain = plain_first_hit(mesh, {500.5, 250.25, 20.0}, dir);
    const double plain_time = seconds_since(t0);

    t0 = Clock::now();
    const auto tree = app::sim3d::MeshBvh::build(mesh);
    const double build_time = seconds_since(t0);

    constexpr int kQueries = 10000;
    int hits = 0;
    t0 = Clock::now();
    for (int i = 0; i < kQueries; ++i) {
      const DVec3 o{10.0 + (i % 100) * 9.8, 10.0 + (i / 100) * 4.8, 20.0};
      if (tree.first_hit(mesh, o, dir)) ++hits;
    }
    const double query_time = seconds_since(t0) / kQueries;
    benchmark::DoNotOptimize(plain);
    benchmark::DoNotOptimize(hits);

    std::printf("triangles: %zu, build: %.3f s (target <= 2 s)\n", mesh.triangles().size(), build_time);
    std::printf("plain loop: %.3f ms a line, tree: %.4f ms a line (%d of %d hit)\n", plain_time * 1e3,
                query_time * 1e3, hits, kQueries);
    std::printf("ratio plain loop / tree query: %.0f (target >= 100)\n", plain_time / query_time);
  }
}

}  // namespace

BENCHMARK(BM_MeshPickAgainstPlainLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

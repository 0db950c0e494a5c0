// Offsets and booleans of large outlines, as profile and pocket passes make
// them.

#include <benchmark/benchmark.h>

#include <cmath>

#include "core/geometry/boolean.hpp"

namespace {

using namespace core::geometry;
using namespace core::geometry::boolean;

// A wavy closed outline of `n` points around a circle of radius 50 mm.
PolygonSet wavy_outline(int n) {
  PolygonF64 p;
  for (int k = 0; k < n; ++k) {
    double t = 2.0 * M_PI * k / n;
    double r = 50.0 + 2.0 * std::sin(40.0 * t);
    p.exterior.push_back({r * std::cos(t), r * std::sin(t)});
  }
  p.exterior.push_back(p.exterior.front());
  return {p};
}

void BM_OffsetRound(benchmark::State& state) {
  PolygonSet outline = wavy_outline(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(clipper_offset_geo_smooth(outline, 3.175));
}
BENCHMARK(BM_OffsetRound)->Arg(24000);

void BM_SweptBandBevel(benchmark::State& state) {
  PolygonSet outline = wavy_outline(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(clipper_swept_band_joined(outline, JoinType::Bevel, 3.175));
}
BENCHMARK(BM_SweptBandBevel)->Arg(24000);

void BM_UnionOfManySquares(benchmark::State& state) {
  PolygonSet squares;
  for (int k = 0; k < state.range(0); ++k) {
    double x = (k % 50) * 1.5, y = (k / 50) * 1.5;
    squares.push_back(PolygonF64{{{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}, {x, y}}, {}});
  }
  for (auto _ : state) benchmark::DoNotOptimize(boolean_union_geo(squares));
}
BENCHMARK(BM_UnionOfManySquares)->Arg(2500);

}  // namespace

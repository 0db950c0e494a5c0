// Offsets and booleans of large outlines, as profile and pocket passes make
// them.
//
// Each round times, as the baseline, the clipping library's own call on the
// same outline already in its integer paths (bench/paired_rounds.hpp), then
// the project's operation, which converts the outline, calls the library and
// regroups the result into polygons with their holes. The counters give the
// minimum and median of both and their ratios.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/paired_rounds.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/clipper_binding.hpp"

namespace {

using namespace core::geometry;
using namespace core::geometry::boolean;

constexpr double kCutterDiameter = 3.175;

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

ClipperPolygons clipping_paths(const PolygonSet& polygons) {
  ClipperPolygons paths;
  for (const PolygonF64& p : polygons) {
    for (ClipperPolygon& c : polygon_to_clipper_polygons(p)) paths.push_back(std::move(c));
  }
  return paths;
}

// Rounds of the library's call as the baseline, then the project's
// operation, reported on the benchmark's line.
template <class Library, class Ours>
void paired_rounds(benchmark::State& state, Library&& library, Ours&& ours) {
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] { benchmark::DoNotOptimize(library()); });
    state.SetIterationTime(rounds.measured([&] { benchmark::DoNotOptimize(ours()); }));
  }
  rounds.report(state);
}

void BM_OffsetRound(benchmark::State& state) {
  const PolygonSet outline = wavy_outline(static_cast<int>(state.range(0)));
  const ClipperPolygons paths = clipping_paths(outline);
  paired_rounds(
      state,
      [&] {
        return clipper_inflate(paths, JoinType::Round, EndType::Polygon, kCutterDiameter, 2.0,
                               smooth_arc_tolerance(kCutterDiameter));
      },
      [&] { return clipper_offset_geo_smooth(outline, kCutterDiameter); });
}
BENCHMARK(BM_OffsetRound)->Arg(24000)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// The band the width of the cutter either side of the outline: the library
// sweeps the ring as one joined path; the project splits it over workers and
// unites the pieces.
void BM_SweptBandBevel(benchmark::State& state) {
  const PolygonSet outline = wavy_outline(static_cast<int>(state.range(0)));
  const ClipperPolygons paths = clipping_paths(outline);
  paired_rounds(
      state,
      [&] {
        return clipper_inflate(paths, JoinType::Bevel, EndType::Joined, kCutterDiameter, 2.0,
                               standard_arc_tolerance(kCutterDiameter));
      },
      [&] { return clipper_swept_band_joined(outline, JoinType::Bevel, kCutterDiameter); });
}
BENCHMARK(BM_SweptBandBevel)->Arg(24000)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UnionOfManySquares(benchmark::State& state) {
  PolygonSet squares;
  for (int k = 0; k < state.range(0); ++k) {
    double x = (k % 50) * 1.5, y = (k / 50) * 1.5;
    squares.push_back(PolygonF64{{{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}, {x, y}}, {}});
  }
  const ClipperPolygons paths = clipping_paths(squares);
  paired_rounds(
      state, [&] { return clipper_union(paths); }, [&] { return boolean_union_geo(squares); });
}
BENCHMARK(BM_UnionOfManySquares)->Arg(2500)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

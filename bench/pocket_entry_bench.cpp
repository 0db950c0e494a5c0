// Pocket bodies of one 100 000-vertex outline: the offset roughing as the
// baseline, the zigzag roughing and the whole entry (roughing and finishing)
// beside it, and a hit of the body cache. Each figure is printed with its
// ratio to the offset roughing measured in the same run ("vs_offset").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "core/gcode/pocket/offset_pocket.hpp"
#include "core/gcode/pocket/pocket_cache.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/pocket/zigzag_driver.hpp"
#include "core/geometry/precision.hpp"

namespace {

using core::gcode::gcode::GCodeConfig;
using core::geometry::PolygonF64;

// A wavy disc of radius about 100 mm with the given number of vertices.
PolygonF64 outline(int n) {
  PolygonF64 p;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    const double r = 100.0 + 3.0 * std::sin(40.0 * a);
    p.exterior.push_back({r * std::cos(a), r * std::sin(a)});
  }
  p.exterior.push_back(p.exterior.front());
  return core::gcode::pocket::ensure_ccw_outer(p);
}

const PolygonF64& shape() {
  static const PolygonF64 s = outline(100000);
  return s;
}

// The outline moved by a new small amount on every call, so that the
// process-wide memos of tool-centre regions and contour plans never answer
// and every timed run costs what a first generation costs.
PolygonF64 fresh_shape() {
  static int calls = 0;
  const double d = 1e-4 * ++calls;
  PolygonF64 p = shape();
  for (auto& v : p.exterior) v = {v.x + d, v.y + d};
  return p;
}

GCodeConfig config(bool zigzag) {
  GCodeConfig c;
  c.units = "mm";
  c.decimals = 3;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.finish_depth = 2;
  c.step_down = 2;
  c.cutter_diameter = 6;
  c.tool_diameter = 6;
  c.step_over = 2.4f;
  c.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
  c.is_pocket = true;
  c.pocket_area_clear = true;
  c.pocket_inner_clearing = true;
  c.pocket_finishing_pass = true;
  c.pocket_emit_finishing_contour = true;
  c.pocket_finishing_allowance = 0.2f;
  c.zigzag = zigzag;
  return c;
}

template <class F>
double seconds_of(F&& work) {
  const auto t0 = std::chrono::steady_clock::now();
  core::geometry::with_clipper_unit_precision("mm", work);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double offset_seconds() {
  static const double s = [] {
    const PolygonF64 p = fresh_shape();
    return seconds_of([&] { benchmark::DoNotOptimize(core::gcode::pocket::generate_offset_pocket(p, config(false))); });
  }();
  return s;
}

// Times work(outline) on a fresh outline per iteration.
template <class F>
void run(benchmark::State& state, F&& work) {
  double total = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    const PolygonF64 p = fresh_shape();
    state.ResumeTiming();
    total += seconds_of([&] { work(p); });
  }
  state.counters["offset_s"] = offset_seconds();
  state.counters["vs_offset"] = total / static_cast<double>(state.iterations()) / offset_seconds();
}

void BM_OffsetRoughing(benchmark::State& state) {
  run(state, [](const PolygonF64& p) {
    benchmark::DoNotOptimize(core::gcode::pocket::generate_offset_pocket(p, config(false)));
  });
}

void BM_ZigzagRoughing(benchmark::State& state) {
  run(state, [](const PolygonF64& p) {
    benchmark::DoNotOptimize(
        core::gcode::pocket::zigzag::generate_pocket_gcode_zigzag_per_region_within(p, config(true), {}));
  });
}

void BM_WholeEntryOffset(benchmark::State& state) {
  run(state, [](const PolygonF64& p) {
    benchmark::DoNotOptimize(core::gcode::pocket::generate_pocket_gcode_uncached(p, config(false)));
  });
}

void BM_WholeEntryZigzag(benchmark::State& state) {
  run(state, [](const PolygonF64& p) {
    benchmark::DoNotOptimize(core::gcode::pocket::generate_pocket_gcode_uncached(p, config(true)));
  });
}

// Every iteration asks for the one outline stored before the loop.
void BM_CacheHit(benchmark::State& state) {
  const GCodeConfig c = config(false);
  const PolygonF64 p = shape();
  seconds_of([&] { core::gcode::pocket::generate_pocket_gcode_in_clipper_units(p, c); });
  double total = 0.0;
  for (auto _ : state) {
    total += seconds_of([&] { benchmark::DoNotOptimize(core::gcode::pocket::generate_pocket_gcode_in_clipper_units(p, c)); });
  }
  state.counters["offset_s"] = offset_seconds();
  state.counters["vs_offset"] = total / static_cast<double>(state.iterations()) / offset_seconds();
}

}  // namespace

BENCHMARK(BM_OffsetRoughing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZigzagRoughing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeEntryOffset)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeEntryZigzag)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond);

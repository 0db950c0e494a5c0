// Pocket bodies of the large region of the offset pocket benchmark (100 000
// vertices, three islands, see bench/large_region.hpp): the zigzag roughing,
// the whole entry (roughing and finishing) with each strategy, and a hit of
// the body cache, each beside the offset roughing as the baseline. Every
// round times the baseline and then the measured body on freshly shifted
// copies of the region, so the process-wide memos never answer and both see
// the same load; the counters give the minimum and median of both and the
// ratios (see bench/paired_rounds.hpp). Run under `taskset -c 0`.

#include <benchmark/benchmark.h>

#include "bench/large_region.hpp"
#include "bench/paired_rounds.hpp"
#include "core/gcode/pocket/offset_pocket.hpp"
#include "core/gcode/pocket/pocket_cache.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/pocket/zigzag_driver.hpp"
#include "core/geometry/precision.hpp"

namespace {

using core::gcode::gcode::GCodeConfig;
using core::geometry::PolygonF64;

// The region moved by a new small amount on every call.
PolygonF64 fresh_region() {
  static int calls = 0;
  return core::gcode::pocket::ensure_ccw_outer(bench::large_region(1e-4 * ++calls, 0));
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
void in_millimetres(F&& work) {
  core::geometry::with_clipper_unit_precision("mm", work);
}

void offset_roughing(const PolygonF64& p) {
  in_millimetres([&] { benchmark::DoNotOptimize(core::gcode::pocket::generate_offset_pocket(p, config(false))); });
}

// Each round: the offset roughing of one fresh region, then work() on another.
template <class F>
void beside_offset_roughing(benchmark::State& state, F&& work) {
  bench::PairedRounds rounds;
  for (auto _ : state) {
    const PolygonF64 base = fresh_region();
    rounds.baseline([&] { offset_roughing(base); });
    const PolygonF64 p = fresh_region();
    state.SetIterationTime(rounds.measured([&] { in_millimetres([&] { work(p); }); }));
  }
  rounds.report(state);
}

void BM_ZigzagRoughing(benchmark::State& state) {
  beside_offset_roughing(state, [](const PolygonF64& p) {
    benchmark::DoNotOptimize(
        core::gcode::pocket::zigzag::generate_pocket_gcode_zigzag_per_region_within(p, config(true), {}));
  });
}

void BM_WholeEntryOffset(benchmark::State& state) {
  beside_offset_roughing(state, [](const PolygonF64& p) {
    benchmark::DoNotOptimize(core::gcode::pocket::generate_pocket_gcode_uncached(p, config(false)));
  });
}

void BM_WholeEntryZigzag(benchmark::State& state) {
  beside_offset_roughing(state, [](const PolygonF64& p) {
    benchmark::DoNotOptimize(core::gcode::pocket::generate_pocket_gcode_uncached(p, config(true)));
  });
}

// Every round asks for the one region stored before the loop.
void BM_CacheHit(benchmark::State& state) {
  const GCodeConfig c = config(false);
  const PolygonF64 stored = fresh_region();
  in_millimetres([&] { core::gcode::pocket::generate_pocket_gcode_in_clipper_units(stored, c); });
  beside_offset_roughing(state, [&](const PolygonF64&) {
    benchmark::DoNotOptimize(core::gcode::pocket::generate_pocket_gcode_in_clipper_units(stored, c));
  });
}

}  // namespace

BENCHMARK(BM_ZigzagRoughing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::kRounds);
BENCHMARK(BM_WholeEntryOffset)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::kRounds);
BENCHMARK(BM_WholeEntryZigzag)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::kRounds);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(bench::kRounds);

// Pocket bodies of the large region of the offset pocket benchmark (100 000
// vertices, three islands, see bench/large_region.hpp): the offset roughing
// weighed against one offset of its outline by the clipping library and
// against its own clipping calls (see bench/offset_pocket_shares.hpp), the
// zigzag roughing,
// the whole entry (roughing and finishing) with each strategy, and a hit of
// the body cache, each beside the offset roughing as the baseline. Every
// round times the baseline and then the measured body on freshly shifted
// copies of the region, so the process-wide memos never answer and both see
// the same load; the counters give the minimum and median of both and the
// ratios (see bench/paired_rounds.hpp). Run under `taskset -c 0`.

#include <benchmark/benchmark.h>

#include "bench/large_region.hpp"
#include "bench/offset_pocket_shares.hpp"
#include "bench/paired_rounds.hpp"
#include "core/gcode/pocket/offset_levels.hpp"
#include "core/gcode/pocket/offset_pocket.hpp"
#include "core/gcode/pocket/pocket_cache.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/pocket/zigzag_driver.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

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
  c.unit = core_types::units::Unit::Millimeter;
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

// Each round: one offset of a fresh region's outline by the library, then the
// offset roughing of that region.
void BM_OffsetRoughing(benchmark::State& state) {
  bench::OffsetPocketShares shares;
  for (auto _ : state) {
    const PolygonF64 p = fresh_region();
    double inset = 0.0, arc_tolerance = 0.0;
    in_millimetres([&] {
      const auto s = core::gcode::pocket::offset_pocket_settings(p, config(false));
      inset = -(s.radius + s.allowance);
      arc_tolerance = s.arc_tolerance;
    });
    double seconds = 0.0;
    in_millimetres([&] { seconds = shares.round(p, inset, arc_tolerance, [&] { offset_roughing(p); }); });
    state.SetIterationTime(seconds);
  }
  shares.report(state);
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

BENCHMARK(BM_OffsetRoughing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::kRounds);
BENCHMARK(BM_ZigzagRoughing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::kRounds);
BENCHMARK(BM_WholeEntryOffset)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::kRounds);
BENCHMARK(BM_WholeEntryZigzag)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::kRounds);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(bench::kRounds);

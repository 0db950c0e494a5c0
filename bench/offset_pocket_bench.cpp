// The offset pocket of one large region, as a traced outline gives it.
//
// Fixture: the large region of bench/large_region.hpp (100 000 outline
// vertices, three islands), gently rounded (argument 0) or with 50 waves
// (argument 50); cutter 6 mm, step-over 2.4 mm, one depth level.
//
// Each round times one offset of the outline by the clipping library alone
// as the baseline, then the whole generator on a freshly shifted copy, and
// weighs the generator's own work against its clipping calls (see
// bench/offset_pocket_shares.hpp for the counters). Run under `taskset -c 0`
// for the ratios; without it the generator's workers spread over the cores.

#include <benchmark/benchmark.h>

#include "bench/large_region.hpp"
#include "bench/offset_pocket_shares.hpp"
#include "core/gcode/pocket/offset_pocket.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core_types/units.hpp"

namespace {

using namespace core::gcode::pocket;

core::gcode::gcode::GCodeConfig config() {
  core::gcode::gcode::GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.cutter_diameter = 6;
  c.step_over = 2.4f;
  c.feed_rate = 1000;
  c.safe_z = 5;
  c.finish_depth = -2;
  c.step_down = 2;
  c.climb = true;
  c.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
  c.pocket_inner_clearing = true;
  return c;
}

void BM_OffsetPocketOfALargeRegion(benchmark::State& state) {
  const auto cfg = config();
  const int waves = static_cast<int>(state.range(0));
  bench::OffsetPocketShares shares;
  std::size_t bytes = 0;
  int run = 0;
  for (auto _ : state) {
    ++run;
    const PolygonF64 boundary = ensure_ccw_outer(bench::large_region(1e-3 * run, waves));
    const OffsetPocketSettings s = offset_pocket_settings(boundary, cfg);
    const PolygonF64 fresh = bench::large_region(1e-3 * run, waves);
    state.SetIterationTime(shares.round(boundary, -(s.radius + s.allowance), s.arc_tolerance, [&] {
      bytes = generate_offset_pocket(fresh, cfg).body.size();
    }));
  }
  shares.report(state);
  state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OffsetPocketOfALargeRegion)
    ->Arg(0)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::kRounds);

}  // namespace

// The offset pocket of one large region, as a traced outline gives it.
//
// Fixture: the large region of bench/large_region.hpp, gently rounded
// (argument 0) or with 50 waves (argument 50); cutter 6 mm, step-over
// 2.4 mm, one depth level.
//
// Each round times, as the library floor, the same chain of clipping-library
// offsets alone (the first inset and every further ring step until nothing is
// left) and the tool-centre region of the boundary alone, then the whole
// generator. The counters give the minimum and median of floor and total over
// the rounds, their ratios, and the generator's own share (total − floor) at
// the medians. Run under `taskset -c 0`: the generator's worker threads share
// the one core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/large_region.hpp"
#include "bench/paired_rounds.hpp"
#include "core/gcode/pocket/offset_pocket.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/convert.hpp"

namespace {

using namespace core::gcode::pocket;

core::gcode::gcode::GCodeConfig config() {
  core::gcode::gcode::GCodeConfig c;
  c.units = "mm";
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

// The first inset and every ring step after it, as the ring levels take them.
std::size_t offset_chain(const PolygonF64& boundary, const OffsetPocketSettings& s) {
  ClipperPolygons cur = try_clipper_inflate(core::geometry::polygon_to_clipper_polygons(boundary),
                                            -(s.radius + s.allowance), 3.0, s.arc_tolerance);
  std::size_t levels = 0;
  while (!cur.empty()) {
    ++levels;
    cur = try_clipper_inflate(cur, -s.ring_step, 3.0, s.arc_tolerance);
  }
  return levels;
}

void BM_OffsetPocketOfALargeRegion(benchmark::State& state) {
  const auto cfg = config();
  const int waves = static_cast<int>(state.range(0));
  bench::PairedRounds rounds;
  std::vector<double> floors, totals;
  std::size_t levels = 0, bytes = 0;
  int run = 0;
  for (auto _ : state) {
    ++run;
    const PolygonF64 boundary = ensure_ccw_outer(bench::large_region(1e-3 * run, waves));
    const OffsetPocketSettings s = offset_pocket_settings(boundary, cfg);
    floors.push_back(rounds.baseline([&] {
      levels = offset_chain(boundary, s);
      const Polygons centres = inset_tool_centres_uncached({boundary}, s.radius);
      benchmark::DoNotOptimize(centres.data());
    }));
    const PolygonF64 fresh = bench::large_region(1e-3 * run, waves);
    totals.push_back(rounds.measured([&] { bytes = generate_offset_pocket(fresh, cfg).body.size(); }));
    state.SetIterationTime(totals.back());
  }
  rounds.report(state);
  std::sort(floors.begin(), floors.end());
  std::sort(totals.begin(), totals.end());
  state.counters["levels"] = static_cast<double>(levels);
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.counters["own_med_ms"] = (totals[totals.size() / 2] - floors[floors.size() / 2]) * 1e3;
}
BENCHMARK(BM_OffsetPocketOfALargeRegion)
    ->Arg(0)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::kRounds);

}  // namespace

// The offset pocket of one large region, as a traced outline gives it.
//
// Fixture: a disc of radius 60 mm drawn with 100 000 vertices, either gently
// rounded into four lobes (argument 0) or with 50 waves of 1.5 mm (argument
// 50), with three round islands; cutter 6 mm, step-over 2.4 mm, one depth
// level. Every iteration shifts the region by a different small
// amount, so the process-wide memo of tool-centre regions never answers and
// each run costs what a first generation costs.
//
// Each iteration times the whole generator and, as the library floor, the
// same chain of clipping-library offsets alone (the first inset and every
// further ring step until nothing is left) and the tool-centre region of the
// boundary alone. The counters give total, floor, the generator's own share
// (total − floor) and the ratio total / floor. Run under `taskset -c 0`:
// the generator's worker threads share the one core.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "core/gcode/pocket/offset_pocket.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/convert.hpp"

namespace {

using namespace core::gcode::pocket;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

RingF64 circle(double cx, double cy, double radius, int n, bool ccw) {
  RingF64 ring;
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * std::numbers::pi * (i % n) / n * (ccw ? 1 : -1);
    ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return ring;
}

// waves = 0: a smooth rounded outline; otherwise that many waves of 1.5 mm.
PolygonF64 region(double shift, int waves) {
  constexpr int kVertices = 100000;
  PolygonF64 p;
  for (int i = 0; i <= kVertices; ++i) {
    const double a = 2 * std::numbers::pi * (i % kVertices) / kVertices;
    const double r = 60 + (waves > 0 ? 1.5 * std::sin(waves * a) : 8 * std::cos(4 * a));
    p.exterior.push_back({shift + r * std::cos(a), r * std::sin(a)});
  }
  p.holes = {circle(shift - 25, 0, 6, 64, false), circle(shift + 25, 0, 6, 64, false),
             circle(shift, 28, 5, 64, false)};
  return p;
}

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
  double total = 0.0, chain = 0.0, inset = 0.0;
  std::size_t levels = 0, bytes = 0;
  int run = 0;
  for (auto _ : state) {
    ++run;
    const PolygonF64 boundary = ensure_ccw_outer(region(1e-3 * run, waves));
    const OffsetPocketSettings s = offset_pocket_settings(boundary, cfg);

    auto start = Clock::now();
    levels = offset_chain(boundary, s);
    chain += seconds_since(start);

    start = Clock::now();
    const Polygons centres = inset_tool_centres_uncached({boundary}, s.radius);
    inset += seconds_since(start);
    benchmark::DoNotOptimize(centres.data());

    start = Clock::now();
    const OffsetPocketOutput out = generate_offset_pocket(region(1e-3 * run, waves), cfg);
    const double t = seconds_since(start);
    total += t;
    bytes = out.body.size();
    state.SetIterationTime(t);
  }
  const auto n = static_cast<double>(state.iterations());
  const double floor = chain + inset;
  state.counters["levels"] = static_cast<double>(levels);
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.counters["total_ms"] = total / n * 1e3;
  state.counters["offset_chain_ms"] = chain / n * 1e3;
  state.counters["inset_ms"] = inset / n * 1e3;
  state.counters["floor_ms"] = floor / n * 1e3;
  state.counters["own_ms"] = (total - floor) / n * 1e3;
  state.counters["ratio_total_to_floor"] = total / floor;
}
BENCHMARK(BM_OffsetPocketOfALargeRegion)->Arg(0)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

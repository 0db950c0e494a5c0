// A whole V-carve of a line of text, as export makes it.
//
// Fixture: one Text shape in the embedded font, a line of 40 mixed letters
// and digits at 20 mm; a sharp 90° V-bit of 6.35 mm, Restrict depth off,
// Fine quality, with clean-up and ramped entries.
//
// BM_VCarveProgramWhole times the generator's entry as export calls it,
// and in the same round, untimed, Boost.Polygon's construction of the same
// regions' Voronoi diagrams alone as the baseline. BM_VCarveProgramStages
// runs the same work stage by stage: the region plan, the Voronoi diagrams
// (the baseline: the library's share, each region's diagram built right
// before that region is carved), the rest of the axis with the carving and
// linking of the regions, air-cut removal, merging and ramps. Both print the
// minimum and median of each side over the rounds and the ratios to the
// baseline (see bench/paired_rounds.hpp); "generator" is the generator's own
// share. Run under `taskset -c 0`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string_view>

#include "bench/paired_rounds.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/vcarve/air_cut.hpp"
#include "core/gcode/vcarve/medial_axis.hpp"
#include "core/gcode/vcarve/region_carving.hpp"
#include "core/gcode/vcarve/region_order.hpp"
#include "core/gcode/vcarve/region_plan.hpp"
#include "core/gcode/vcarve/vcarve_merge.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/gcode/vcarve/vcarve_ramps.hpp"
#include "core/geometry/precision.hpp"

namespace {

namespace vc = core::gcode::vcarve;
namespace axis = core::gcode::vcarve::medial_axis;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Forty letters and digits, mixed, with holes (A, B, e, 0, 4, 6, 8, 9...),
// curves and sharp corners.
constexpr std::string_view kLine = "Quarn7CNC4b8R0uter2V9carveMX6e5kAhJ3wfYz";
static_assert(kLine.size() == 40);

struct Fixture {
  std::vector<core::drawing::Shape> shapes;
  core::project_store::Toolpath toolpath;
};

Fixture make_fixture() {
  Fixture f;
  core::drawing::Text text;
  text.text = std::string(kLine);
  text.font_size = 20.0f;
  f.shapes.emplace_back("line", 0, text);
  f.toolpath.shape_indices = {0};
  core::project_store::VCarveParams v;
  v.tool.name = "90 V-bit";
  v.tool.diameter = 6.35f;
  v.tool.included_angle_deg = 90.0f;
  v.tool.feed_rate = 1500.0f;
  v.tool.plunge_rate = 500.0f;
  v.tool.step_down = 1.0f;
  v.start_depth = 0.0f;
  v.finish_depth = -3.0f;
  v.restrict_depth_enabled = false;
  v.milling_direction = "Conventional";
  v.ramp_mode = "Smooth";
  f.toolpath.name = "text";
  f.toolpath.params = v;
  return f;
}

vc::VCarvePlan plan_of(const Fixture& f) {
  return vc::plan_vcarve_regions_in_clipper_units(f.shapes, f.toolpath.shape_indices, false);
}

// Boundary segments of the plan's regions.
double segments(const vc::VCarvePlan& plan) {
  std::size_t n = 0;
  for (const auto& region : plan.regions) {
    n += region.exterior.size() - 1;
    for (const auto& hole : region.holes) n += hole.size() - 1;
  }
  return static_cast<double>(n);
}

// Boost.Polygon's construction of the diagrams that the axes of the plan's
// regions need, alone, in seconds.
double voronoi_seconds(const vc::VCarvePlan& plan) {
  double seconds = 0.0;
  for (const auto& region : plan.regions) {
    std::optional<axis::Sites> sites = axis::Sites::make(region);
    if (sites) sites = axis::Sites::without_touches(std::move(*sites));
    if (!sites) continue;
    const auto start = Clock::now();
    std::optional<axis::Diagram> diagram = axis::build_voronoi(sites->segments);
    seconds += seconds_since(start);
    benchmark::DoNotOptimize(diagram);
  }
  return seconds;
}

void BM_VCarveProgramWhole(benchmark::State& state) {
  const Fixture f = make_fixture();
  bench::PairedRounds rounds;
  std::size_t bytes = 0;
  double boundary = 0;
  for (auto _ : state) {
    state.SetIterationTime(rounds.measured([&] {
      const std::string body = vc::generate_vcarve_gcode(f.toolpath, f.shapes, false, 5.0f);
      bytes = body.size();
      benchmark::DoNotOptimize(body.data());
    }));
    core::geometry::ClipperMultiplierScope scope(core::geometry::kMillimeterClipperMultiplier);
    const vc::VCarvePlan plan = plan_of(f);
    boundary = segments(plan);
    rounds.add_baseline(voronoi_seconds(plan));
  }
  rounds.report(state);
  state.counters["segments"] = boundary;
  state.counters["body_kb"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_VCarveProgramWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::kRounds);

void BM_VCarveProgramStages(benchmark::State& state) {
  const Fixture f = make_fixture();
  const auto& params = std::get<core::project_store::VCarveParams>(f.toolpath.params);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    double plan_s = 0, voronoi_s = 0, carve_s = 0, air_s = 0, merge_s = 0, ramp_s = 0;
    core::geometry::ClipperMultiplierScope scope(core::geometry::kMillimeterClipperMultiplier);
    auto start = Clock::now();
    const vc::VCarvePlan plan = plan_of(f);
    const float finish = vc::vcarve_finish_depth(f.toolpath, f.shapes, false);
    plan_s += seconds_since(start);

    vc::VCarveEmitConfig config;
    config.units = "mm";
    config.decimals = 3;
    config.tool = &params.tool;
    config.start_depth = params.start_depth;
    config.finish_depth = finish;
    config.safe_z = 5.0f;
    config.feed_rate = params.tool.feed_rate;
    config.plunge_rate = params.tool.plunge_rate;
    config.step_down = params.tool.step_down;
    config.follow_valleys = true;
    // Region by region, the library's share (the diagram that region's axis
    // needs) right before the carving of the region, so that both are timed
    // on the same machine at the same moment.
    std::vector<std::string> blocks;
    for (const auto& region : plan.regions) {
      std::optional<axis::Sites> sites = axis::Sites::make(region);
      if (sites) sites = axis::Sites::without_touches(std::move(*sites));
      if (sites) {
        start = Clock::now();
        std::optional<axis::Diagram> diagram = axis::build_voronoi(sites->segments);
        voronoi_s += seconds_since(start);
        benchmark::DoNotOptimize(diagram);
      }
      start = Clock::now();
      std::string block;
      vc::emit_vcarve_region(block, region, config);
      blocks.push_back(std::move(block));
      carve_s += seconds_since(start);
    }
    start = Clock::now();
    std::string text = "(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)\n";
    vc::append_in_travel_order(text, blocks, "G0 Z5.000", 5.0f);
    carve_s += seconds_since(start);

    start = Clock::now();
    vc::CleanupParams cleanup{3, 1.0, 5.0f, params.tool.plunge_rate};
    text = vc::drop_air_cuts_from(0.05, std::nullopt, text, cleanup);
    air_s += seconds_since(start);

    start = Clock::now();
    text = vc::merge_feed_moves(text, 1.0);
    merge_s += seconds_since(start);

    start = Clock::now();
    text = vc::ramp_into_cuts(text, vc::RampParams{10.0, 3, 1.0});
    ramp_s += seconds_since(start);
    benchmark::DoNotOptimize(text.data());

    // Carving includes the axis, so its own share is what the diagrams leave.
    const double own_carve = carve_s - voronoi_s;
    rounds.add_baseline(voronoi_s);
    rounds.add_measured("plan", plan_s);
    rounds.add_measured("axis_rest_carve_link", own_carve);
    rounds.add_measured("air_cuts", air_s);
    rounds.add_measured("merge", merge_s);
    rounds.add_measured("ramps", ramp_s);
    const double generator = plan_s + own_carve + air_s + merge_s + ramp_s;
    rounds.add_measured("generator", generator);
    state.SetIterationTime(generator + voronoi_s);
  }
  rounds.report(state);
}
BENCHMARK(BM_VCarveProgramStages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::kRounds);

}  // namespace

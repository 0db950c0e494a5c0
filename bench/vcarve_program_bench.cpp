// A whole V-carve of a line of text, as export makes it.
//
// Fixture (core/gcode/vcarve/testing/carve_fixtures.hpp, shared with the
// program checks): one Text shape in the embedded font, a line of 40 mixed
// letters and digits at 20 mm; a sharp 90° V-bit of 6.35 mm, Restrict depth
// off, Fine quality, with clean-up and ramped entries.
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
//
// BM_VCarveWideStar carves a wide region instead: a five-pointed star 300 mm
// across whose outline has 102 000 segments, with the same V-bit at -3 mm,
// Restrict depth off, so the region, far wider than the V-bit, is roughed
// level by level down its valleys and cleaned of air cuts. The baseline, in the
// same round, is the zigzag pocket of the same star with a flat tool of the
// V-bit's diameter at the same depth. Both are moved by a new small amount
// every round so that no process-wide memo answers. The outline's points lie
// on its ten straight edges, so the region plan keeps ten segments
// ("segments"; "outline_segments" counts the drawn ones). The carve shares
// its roughing levels and its air-cut check among worker threads: run this
// case on all cores as well as under `taskset -c 0`.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "bench/paired_rounds.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/pocket/pocket_cache.hpp"
#include "core/gcode/vcarve/air_cut.hpp"
#include "core/gcode/carving/medial_axis.hpp"
#include "core/gcode/carving/region_carving.hpp"
#include "core/gcode/vcarve/region_order.hpp"
#include "core/gcode/vcarve/region_plan.hpp"
#include "core/gcode/vcarve/vcarve_merge.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/gcode/vcarve/vcarve_ramps.hpp"
#include "core/gcode/vcarve/testing/carve_fixtures.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace {

namespace vc = core::gcode::vcarve;
namespace axis = core::gcode::vcarve::medial_axis;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Page faults of the whole process so far (all threads): each is a page of
// memory touched for the first time.
double page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Fixture {
  std::vector<core::drawing::Shape> shapes;
  core::project_store::Toolpath toolpath;
};

Fixture make_fixture() { return {{vc::testing::forty_letters()}, vc::testing::vbit_carve(false)}; }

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

// The emit settings the generator gives a region's carving, for the stage
// cases.
vc::VCarveEmitConfig stage_config(const core::project_store::VCarveParams& params, float finish_depth) {
  vc::VCarveEmitConfig config;
  config.units = "mm";
  config.decimals = 3;
  config.tool = &params.tool;
  config.start_depth = params.start_depth;
  config.finish_depth = finish_depth;
  config.safe_z = 5.0f;
  config.feed_rate = params.tool.feed_rate;
  config.plunge_rate = params.tool.plunge_rate;
  config.step_down = params.tool.step_down;
  return config;
}

// The stages after the carving, as the generator runs them: air-cut
// removal, merging and ramps, each timed.
struct LaterStages {
  double air_s = 0, merge_s = 0, ramp_s = 0;
  double air_faults = 0;
};

std::string run_later_stages(std::string text, float plunge_rate, LaterStages& times) {
  auto start = Clock::now();
  const double faults = page_faults();
  vc::CleanupParams cleanup{3, 1.0, 5.0f, plunge_rate};
  text = vc::drop_air_cuts_from(0.05, std::nullopt, text, cleanup);
  times.air_s += seconds_since(start);
  times.air_faults += page_faults() - faults;

  start = Clock::now();
  text = vc::merge_feed_moves(text, 1.0);
  times.merge_s += seconds_since(start);

  start = Clock::now();
  text = vc::ramp_into_cuts(text, vc::RampParams{10.0, 3, 1.0});
  times.ramp_s += seconds_since(start);
  return text;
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
    double plan_s = 0, voronoi_s = 0, carve_s = 0;
    core::geometry::ClipperMultiplierScope scope(core::geometry::kMillimeterClipperMultiplier);
    auto start = Clock::now();
    const vc::VCarvePlan plan = plan_of(f);
    const float finish = vc::vcarve_finish_depth(f.toolpath, f.shapes, false);
    plan_s += seconds_since(start);

    vc::VCarveEmitConfig config = stage_config(params, finish);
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

    LaterStages later;
    text = run_later_stages(std::move(text), params.tool.plunge_rate, later);
    benchmark::DoNotOptimize(text.data());

    // Carving includes the axis, so its own share is what the diagrams leave.
    const double own_carve = carve_s - voronoi_s;
    rounds.add_baseline(voronoi_s);
    rounds.add_measured("plan", plan_s);
    rounds.add_measured("axis_rest_carve_link", own_carve);
    rounds.add_measured("air_cuts", later.air_s);
    rounds.add_measured("merge", later.merge_s);
    rounds.add_measured("ramps", later.ramp_s);
    const double generator = plan_s + own_carve + later.air_s + later.merge_s + later.ramp_s;
    rounds.add_measured("generator", generator);
    state.SetIterationTime(generator + voronoi_s);
  }
  rounds.report(state);
}
BENCHMARK(BM_VCarveProgramStages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::kRounds);

Fixture make_star_fixture(double shift) { return {{vc::testing::wide_star(shift)}, vc::testing::vbit_carve(false)}; }

// The zigzag pocket of the star with a flat tool of the V-bit's diameter,
// step-over and step-down, at the carve's stored depth.
core::gcode::gcode::GCodeConfig star_pocket_config(const core::project_store::VCarveParams& v) {
  core::gcode::gcode::GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = v.tool.feed_rate;
  c.plunge_rate = v.tool.plunge_rate;
  c.safe_z = 5;
  c.finish_depth = v.finish_depth;
  c.step_down = v.tool.step_down;
  c.cutter_diameter = v.tool.diameter;
  c.tool_diameter = v.tool.diameter;
  c.step_over = v.tool.step_over;
  c.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
  c.is_pocket = true;
  c.pocket_area_clear = true;
  c.pocket_inner_clearing = true;
  c.pocket_finishing_pass = true;
  c.pocket_emit_finishing_contour = true;
  c.zigzag = true;
  return c;
}

// The baseline of the star cases: the star moved by `shift`, the carve's own
// region of it planned before the clock starts, and its zigzag pocket.
struct StarPocket {
  core::geometry::PolygonF64 region;
  core::gcode::gcode::GCodeConfig config;
};

std::optional<StarPocket> plan_star_pocket(double shift) {
  Fixture f = make_star_fixture(shift);
  StarPocket p;
  p.config = star_pocket_config(std::get<core::project_store::VCarveParams>(f.toolpath.params));
  core::geometry::ClipperMultiplierScope scope(core::geometry::kMillimeterClipperMultiplier);
  const vc::VCarvePlan plan = plan_of(f);
  if (plan.regions.size() != 1) return std::nullopt;
  p.region = core::gcode::pocket::ensure_ccw_outer(plan.regions.front());
  return p;
}

// One timed baseline round; the pocket's program length.
std::size_t time_star_pocket(bench::PairedRounds& rounds, const StarPocket& p) {
  std::size_t bytes = 0;
  rounds.baseline([&] {
    core::geometry::with_clipper_unit_precision("mm", [&] {
      const std::string body = core::gcode::pocket::generate_pocket_gcode_uncached(p.region, p.config);
      bytes = body.size();
      benchmark::DoNotOptimize(body.data());
    });
  });
  return bytes;
}

// One round after another of the star's zigzag pocket (the baseline) and its
// V-carve, with Restrict depth as given.
void wide_star_rounds(benchmark::State& state, bool restrict_depth) {
  bench::PairedRounds rounds;
  std::size_t bytes = 0, pocket_bytes = 0;
  double boundary = 0;
  int run = 0;
  for (auto _ : state) {
    ++run;
    const std::optional<StarPocket> star = plan_star_pocket(0.01 * run);
    if (!star) {
      state.SkipWithError("the star should plan as one region");
      break;
    }
    pocket_bytes = time_star_pocket(rounds, *star);
    Fixture f = make_star_fixture(0.01 * run + 0.005);
    std::get<core::project_store::VCarveParams>(f.toolpath.params).restrict_depth_enabled = restrict_depth;
    state.SetIterationTime(rounds.measured([&] {
      const std::string body = vc::generate_vcarve_gcode(f.toolpath, f.shapes, false, 5.0f);
      bytes = body.size();
      benchmark::DoNotOptimize(body.data());
    }));
    core::geometry::ClipperMultiplierScope scope(core::geometry::kMillimeterClipperMultiplier);
    boundary = segments(plan_of(f));
  }
  rounds.report(state);
  state.counters["segments"] = boundary;
  state.counters["outline_segments"] = vc::testing::kStarEdges * vc::testing::kStarSegmentsPerEdge;
  state.counters["body_kb"] = static_cast<double>(bytes) / 1024.0;
  state.counters["pocket_body_kb"] = static_cast<double>(pocket_bytes) / 1024.0;
}

void BM_VCarveWideStar(benchmark::State& state) { wide_star_rounds(state, false); }
BENCHMARK(BM_VCarveWideStar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::kRounds);

// The same star with Restrict depth on at the stored -3 mm, as users carve
// wide letters and signs: the V-bit pockets the flat floor in offset rings,
// level by level, with rest rings where a level's rings leave material, then
// cuts the floor's seams and cleans the rest, and carves only the narrow
// points along their centrelines. Run it under `taskset -c 0` for the
// one-core figure; the rest bands of each level are shared among threads.
void BM_VCarveWideStarRestricted(benchmark::State& state) { wide_star_rounds(state, true); }
BENCHMARK(BM_VCarveWideStarRestricted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::kRounds);

// The restricted star stage by stage, as the generator runs them, beside the
// same zigzag pocket: the region plan, the region's carving and linking,
// air-cut removal, merging and ramps; "body_kb" is the staged program's
// length, and "carve_link_faults_med" and "air_cuts_faults_med" the median
// page faults of those two stages (pages of memory touched for the first
// time, each of which costs the system far more than touching it again). The stars are moved by amounts of their own, so that no memo left
// by the case above answers.
void BM_VCarveWideStarRestrictedStages(benchmark::State& state) {
  bench::PairedRounds rounds;
  std::size_t bytes = 0;
  std::vector<double> carve_faults, air_faults;
  int run = 0;
  for (auto _ : state) {
    ++run;
    const std::optional<StarPocket> star = plan_star_pocket(0.01 * run + 0.0025);
    if (!star) {
      state.SkipWithError("the star should plan as one region");
      break;
    }
    time_star_pocket(rounds, *star);

    Fixture f = make_star_fixture(0.01 * run + 0.0075);
    auto& params = std::get<core::project_store::VCarveParams>(f.toolpath.params);
    params.restrict_depth_enabled = true;
    core::geometry::ClipperMultiplierScope scope(core::geometry::kMillimeterClipperMultiplier);
    auto start = Clock::now();
    const vc::VCarvePlan plan = plan_of(f);
    const double plan_s = seconds_since(start);

    const vc::VCarveEmitConfig config = stage_config(params, params.finish_depth);
    start = Clock::now();
    const double faults = page_faults();
    std::vector<std::string> blocks;
    for (const auto& r : plan.regions) {
      std::string block;
      vc::emit_vcarve_region(block, r, config);
      blocks.push_back(std::move(block));
    }
    std::string text = "(V-carve 90 V-bit \xE2\x80\x94 1 regions)\n(SIM_VBIT_ANGLE=90 TIP=0 MAX=6.35)\n";
    vc::append_in_travel_order(text, blocks, "G0 Z5.000", 5.0f);
    const double carve_s = seconds_since(start);
    carve_faults.push_back(page_faults() - faults);

    LaterStages later;
    text = run_later_stages(std::move(text), params.tool.plunge_rate, later);
    air_faults.push_back(later.air_faults);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());

    rounds.add_measured("plan", plan_s);
    rounds.add_measured("carve_link", carve_s);
    rounds.add_measured("air_cuts", later.air_s);
    rounds.add_measured("merge", later.merge_s);
    rounds.add_measured("ramps", later.ramp_s);
    const double generator = plan_s + carve_s + later.air_s + later.merge_s + later.ramp_s;
    rounds.add_measured("generator", generator);
    state.SetIterationTime(generator);
  }
  rounds.report(state);
  state.counters["body_kb"] = static_cast<double>(bytes) / 1024.0;
  state.counters["carve_link_faults_med"] = median(carve_faults);
  state.counters["air_cuts_faults_med"] = median(air_faults);
}
BENCHMARK(BM_VCarveWideStarRestrictedStages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::kRounds);

}  // namespace

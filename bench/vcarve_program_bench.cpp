// A whole V-carve of a page of text, as export makes it.
//
// Fixture: glyph-like outlines (stroke skeletons swept by a round pen, see
// core/gcode/vcarve/testing/glyph_outlines.hpp) of 10 mm capitals and
// figures in lines of 40, about 100 000 boundary segments in all, each glyph
// piece one Region shape, all selected; a sharp 90° V-bit of 6.35 mm,
// Restrict depth off, Fine quality, with clean-up and ramped entries.
//
// BM_VCarveProgramWhole times the generator's entry as export calls it,
// beside Boost.Polygon's construction of the same regions' Voronoi diagrams
// alone (measured in the same run, untimed), and gives the ratio.
// BM_VCarveProgramStages runs the same work stage by stage and reports each
// stage's time: the region plan, Boost.Polygon's construction of the
// Voronoi diagrams alone (the baseline: the library's share, measured on
// the same glyphs in the same run), the rest of the axis with the carving
// and linking of the regions, air-cut removal, merging and ramps. The
// ratio is the generator's own share against the library's.

#include <benchmark/benchmark.h>

#include <chrono>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/vcarve/air_cut.hpp"
#include "core/gcode/vcarve/medial_axis.hpp"
#include "core/gcode/vcarve/region_carving.hpp"
#include "core/gcode/vcarve/region_order.hpp"
#include "core/gcode/vcarve/region_plan.hpp"
#include "core/gcode/vcarve/testing/glyph_outlines.hpp"
#include "core/gcode/vcarve/vcarve_merge.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/gcode/vcarve/vcarve_ramps.hpp"
#include "core/geometry/precision.hpp"

namespace {

namespace vc = core::gcode::vcarve;
namespace axis = core::gcode::vcarve::medial_axis;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Fixture {
  std::vector<core::drawing::Shape> shapes;
  core::project_store::Toolpath toolpath;
  std::size_t segments = 0;
};

Fixture make_fixture(std::size_t segments) {
  Fixture f;
  for (const auto& glyph : vc::testing::text_outlines(segments, 10.0)) {
    f.segments += glyph.exterior.size() - 1;
    for (const auto& h : glyph.holes) f.segments += h.size() - 1;
    core::drawing::RegionComponent component;
    for (const auto& p : glyph.exterior) component.exterior.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    for (const auto& hole : glyph.holes) {
      core::drawing::Ring ring;
      for (const auto& p : hole) ring.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
      component.holes.push_back(std::move(ring));
    }
    core::drawing::Region region;
    region.components.push_back(std::move(component));
    f.toolpath.shape_indices.push_back(f.shapes.size());
    f.shapes.emplace_back("glyph", 0, region);
  }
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
  const Fixture f = make_fixture(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  double whole_s = 0.0, voronoi_s = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::string body = vc::generate_vcarve_gcode(f.toolpath, f.shapes, false, 5.0f);
    whole_s += seconds_since(start);
    bytes = body.size();
    benchmark::DoNotOptimize(body.data());
    // The baseline in the same run, outside the timed entry.
    state.PauseTiming();
    core::geometry::ClipperMultiplierScope scope(core::geometry::kMillimeterClipperMultiplier);
    voronoi_s += voronoi_seconds(vc::plan_vcarve_regions_in_clipper_units(f.shapes, f.toolpath.shape_indices, false));
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["segments"] = static_cast<double>(f.segments);
  state.counters["body_kb"] = static_cast<double>(bytes) / 1024.0;
  state.counters["voronoi_ms"] = voronoi_s / n * 1e3;
  state.counters["ratio_whole_to_voronoi"] = whole_s / voronoi_s;
}
BENCHMARK(BM_VCarveProgramWhole)->Arg(100000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_VCarveProgramStages(benchmark::State& state) {
  const Fixture f = make_fixture(static_cast<std::size_t>(state.range(0)));
  const auto& params = std::get<core::project_store::VCarveParams>(f.toolpath.params);
  double plan_s = 0, voronoi_s = 0, carve_s = 0, air_s = 0, merge_s = 0, ramp_s = 0;
  for (auto _ : state) {
    core::geometry::ClipperMultiplierScope scope(core::geometry::kMillimeterClipperMultiplier);
    auto start = Clock::now();
    const vc::VCarvePlan plan = vc::plan_vcarve_regions_in_clipper_units(f.shapes, f.toolpath.shape_indices, false);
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
  }
  const double n = static_cast<double>(state.iterations());
  // Carving includes the axis, so its own share is what the diagrams leave.
  const double generator = plan_s + (carve_s - voronoi_s) + air_s + merge_s + ramp_s;
  state.counters["segments"] = static_cast<double>(f.segments);
  state.counters["plan_ms"] = plan_s / n * 1e3;
  state.counters["voronoi_ms"] = voronoi_s / n * 1e3;
  state.counters["axis_rest_carve_link_ms"] = (carve_s - voronoi_s) / n * 1e3;
  state.counters["air_cuts_ms"] = air_s / n * 1e3;
  state.counters["merge_ms"] = merge_s / n * 1e3;
  state.counters["ramps_ms"] = ramp_s / n * 1e3;
  state.counters["generator_ms"] = generator / n * 1e3;
  state.counters["ratio_generator_to_voronoi"] = generator / voronoi_s;
}
BENCHMARK(BM_VCarveProgramStages)->Arg(100000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

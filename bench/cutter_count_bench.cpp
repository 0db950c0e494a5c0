// How the save dialog counts the cutters of a V-carve that clears with an
// end mill before its V-bit carves: from the body the save writes, fetched
// from the generation service. Each round makes the body cold as the
// baseline (what a dialog that generated it anew would pay on every frame),
// then counts the cutters of the job as one frame of the dialog does
// ("frame": a cache hit and a read of the body up to its first feed move or
// the V-bit's marker). The counter `frame_runs` is the number of bodies the
// frames made, which must stay 0.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/save_toolpaths/export_actions.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/vcarve/testing/carve_fixtures.hpp"

namespace {

namespace gs = app::generation_service;
using app::toolpath_model::Toolpath;
using core_types::units::Unit;

// The forty letters at 20 mm, carved 2 mm deep with a 60° V-bit after a
// 3 mm end mill.
Toolpath letters_carve() {
  Toolpath t = Toolpath::new_vcarve_for_unit("Carve word", Unit::Millimeter);
  t.shape_indices = {0};
  t.tool.name = "60 V-bit";
  t.tool.diameter = 12.0f;
  t.tool.included_angle_deg = 60.0f;
  t.finish_depth = 2.0f;
  t.restrict_depth_enabled = true;
  t.clearance_enabled = true;
  t.emit_clearance = true;
  t.emit_carve = true;
  t.clearance_tool.name = "3mm end mill";
  t.clearance_tool.diameter = 3.0f;
  return t;
}

void BM_SaveDialogCutterCount(benchmark::State& state) {
  bench::PairedRounds rounds;
  std::uint64_t frame_runs = 0;
  core::project_store::Project project;
  project.drawing().add_shape(core::gcode::vcarve::testing::forty_letters(), project.undo_manager());
  const std::vector<Toolpath> job = {letters_carve()};
  for (auto _ : state) {
    gs::clear_caches();
    rounds.baseline([&] { benchmark::DoNotOptimize(gs::generate_toolpath_raw_cached(job.front(), project)); });
    const std::uint64_t before = gs::generator_runs();
    state.SetIterationTime(rounds.measured(
        "frame", [&] { benchmark::DoNotOptimize(app::save_toolpaths::save_uses_multiple_tools(job, &project)); }));
    frame_runs += gs::generator_runs() - before;
  }
  rounds.report(state);
  state.counters["frame_runs"] = static_cast<double>(frame_runs);
}

BENCHMARK(BM_SaveDialogCutterCount)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

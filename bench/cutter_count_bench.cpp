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
#include "app/model/toolpath_model/testing/carve_with_clearance.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/vcarve/testing/carve_fixtures.hpp"

namespace {

namespace gs = app::generation_service;
using app::toolpath_model::Toolpath;

void BM_SaveDialogCutterCount(benchmark::State& state) {
  bench::PairedRounds rounds;
  std::uint64_t frame_runs = 0;
  core::project_store::Project project;
  // The forty letters at 20 mm.
  project.drawing().add_shape(core::gcode::vcarve::testing::forty_letters(), project.undo_manager());
  const std::vector<Toolpath> job = {app::toolpath_model::testing::carve_with_clearance_mill("Carve word")};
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

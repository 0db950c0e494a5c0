// Saving 30 toolpaths as one combined program into a temporary folder, cold
// (every body generated) and then warm (every body from the generation
// caches), in the same run; every third toolpath is a pocket, the others
// outside profiles. Every round starts from emptied caches and times the
// cold save, then the warm one; the line shows the minimum and median of
// both over the rounds and their ratios. Prints "ratio warm/cold" (of the
// medians); target: the warm save takes at most 10 % of the cold one.
// The two flushes of each write (file, then folder) are timed through the
// write's flush step, which calls the real flush: "warm_flush" is their
// time within the warm save, "warm_rest" the warm save without it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/save_toolpaths/export_actions.hpp"
#include "app/platform/native_dialogs.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace {

namespace st = app::save_toolpaths;
using app::toolpath_model::Toolpath;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kToolpaths = 30;

struct Job {
  core::project_store::Project project;
  app::toolpath_model::ToolpathMap store;
  std::set<std::string> selected;
};

Job make_job() {
  Job job;
  for (std::size_t i = 0; i < kToolpaths; ++i) {
    const float x = 30.0f * static_cast<float>(i % 6);
    const float y = 30.0f * static_cast<float>(i / 6);
    job.project.drawing().add_shape(i % 2 == 0 ? core::drawing::testing::square(x, y, 20.0f)
                                               : core::drawing::testing::circle(x, y, 10.0f),
                                    job.project.undo_manager());
    Toolpath t = Toolpath::new_for_unit("Profile " + std::to_string(i + 1), core_types::units::Unit::Millimeter);
    t.shape_indices = {i};
    if (i % 3 == 0) t.profile_type = app::toolpath_model::ProfileType::Pocket;
    t.tool.diameter = 3.0f;
    t.tool.step_over = 1.2f;
    t.tool.step_down = 1.0f;
    t.finish_depth = 6.0f;
    job.selected.insert(t.name);
    job.store.insert_or_assign(t.name, std::move(t));
  }
  return job;
}

struct SaveTimes {
  double seconds = 0.0;
  double flush_seconds = 0.0;
};

SaveTimes seconds_to_save(Job& job, st::PostProcessorManager& registry, const std::filesystem::path& file) {
  app::native_dialogs::ScriptedDialogs dialogs;
  dialogs.save_answers = {file};
  SaveTimes times;
  st::SaveRequest request;
  request.file_steps.flush = [&times](int fd) {
    const auto start = Clock::now();
    const int result = ::fsync(fd);
    times.flush_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    return result;
  };
  request.store = &job.store;
  request.selected = job.selected;
  request.project = &job.project;
  request.program_name = "Bench";
  const auto start = Clock::now();
  const bool saved = st::run_save_action(dialogs, registry, request);
  times.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!saved) std::fprintf(stderr, "the save failed: %s\n", dialogs.asked.empty() ? "" : dialogs.asked.back().text.c_str());
  return times;
}

void BM_SaveColdAndWarm(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quarn-save-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  st::PostProcessorManager registry;
  bench::PairedRounds rounds;
  for (auto _ : state) {
    Job job = make_job();
    app::generation_service::clear_caches();
    const SaveTimes cold = seconds_to_save(job, registry, folder / "cold.gcode");
    rounds.add_baseline(cold.seconds);
    const SaveTimes warm = seconds_to_save(job, registry, folder / "warm.gcode");
    rounds.add_measured("warm", warm.seconds);
    rounds.add_measured("warm_flush", warm.flush_seconds);
    rounds.add_measured("warm_rest", warm.seconds - warm.flush_seconds);
    state.SetIterationTime(warm.seconds);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  rounds.report(state);
  std::printf("ratio warm/cold: %.4f of the medians, %.4f of the minima (target <= 0.10)\n",
              state.counters["warm_ratio_med"].value, state.counters["warm_ratio_min"].value);
  std::printf("warm flushes: %.3f ms median, %.3f ms min; warm without them: %.3f ms median, %.3f ms min "
              "(%.4f of the cold median)\n",
              state.counters["warm_flush_med_ms"].value, state.counters["warm_flush_min_ms"].value,
              state.counters["warm_rest_med_ms"].value, state.counters["warm_rest_min_ms"].value,
              state.counters["warm_rest_ratio_med"].value);
}

BENCHMARK(BM_SaveColdAndWarm)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The generation service on a 100-shape pocket and 20 profiles, all in one
// run: every body made cold, then one pocket shape moved and all fetched
// again (only that shape's body is made), then all fetched from the cache.
// Prints one "ratio" line per comparison with the cold time; targets: the
// one-shape edit at most 5 % of cold, the cached fetch at most 0.1 %.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "app/model/generation_service/generation_service.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace {

namespace gs = app::generation_service;
using app::toolpath_model::ProfileType;
using app::toolpath_model::Toolpath;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPocketShapes = 100;
constexpr std::size_t kProfiles = 20;

core::drawing::Shape shape_at(std::size_t i, float nudge) {
  const float x = 30.0f * static_cast<float>(i % 10) + nudge;
  const float y = 30.0f * static_cast<float>(i / 10);
  return i % 2 == 0 ? core::drawing::testing::square(x, y, 20.0f) : core::drawing::testing::circle(x, y, 10.0f);
}

Toolpath toolpath(std::string name, ProfileType type, std::vector<std::uint64_t> shapes) {
  Toolpath t = Toolpath::new_for_unit(std::move(name), core_types::units::Unit::Millimeter);
  t.profile_type = type;
  t.shape_indices = std::move(shapes);
  t.tool.diameter = 3.0f;
  t.tool.step_over = 1.2f;
  t.tool.step_down = 3.0f;
  t.finish_depth = 3.0f;  // one pass: the preview's body is the raw body
  return t;
}

double seconds_to_fetch_all(const std::vector<Toolpath>& toolpaths, const core::project_store::Project& project) {
  const auto start = Clock::now();
  for (const Toolpath& t : toolpaths) benchmark::DoNotOptimize(gs::generate_toolpath_raw_cached(t, project));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_GenerationCacheRounds(benchmark::State& state) {
  double cold = 0, edit = 0, cached = 0;
  for (auto _ : state) {
    gs::clear_caches();
    core::project_store::Project project;
    for (std::size_t i = 0; i < kPocketShapes; ++i) {
      project.drawing().add_shape(shape_at(i, 0.0f), project.undo_manager());
    }
    std::vector<Toolpath> toolpaths;
    std::vector<std::uint64_t> all(kPocketShapes);
    for (std::size_t i = 0; i < kPocketShapes; ++i) all[i] = i;
    toolpaths.push_back(toolpath("Pocket", ProfileType::Pocket, all));
    for (std::size_t i = 0; i < kProfiles; ++i) {
      toolpaths.push_back(toolpath("Profile " + std::to_string(i + 1), ProfileType::Outside, {i * 5}));
    }
    cold = seconds_to_fetch_all(toolpaths, project);
    // Move one pocket shape that no profile cuts.
    project.drawing().modify_shape(1, shape_at(1, 2.0f), project.undo_manager());
    edit = seconds_to_fetch_all(toolpaths, project);
    cached = seconds_to_fetch_all(toolpaths, project);
  }
  state.counters["cold_s"] = cold;
  state.counters["edit_s"] = edit;
  state.counters["cached_s"] = cached;
  std::printf("ratio one-shape edit / cold: %.4f (target <= 0.05)\n", edit / cold);
  std::printf("ratio cached fetch / cold: %.6f (target <= 0.001)\n", cached / cold);
}

BENCHMARK(BM_GenerationCacheRounds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

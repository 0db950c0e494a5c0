// The generation service on a 100-shape pocket and 20 profiles. Each round
// fetches every body cold as the baseline (bench/paired_rounds.hpp), then
// moves one pocket shape and fetches all again ("edit": only that shape's
// body is made), then fetches all from the cache ("cached"). The counters
// give the minimum and median of each and their ratios to the cold fetch;
// targets: the one-shape edit at most 5 % of cold, the cached fetch at most
// 0.1 %.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/generation_service/generation_service.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace {

namespace gs = app::generation_service;
using app::toolpath_model::ProfileType;
using app::toolpath_model::Toolpath;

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

void fetch_all(const std::vector<Toolpath>& toolpaths, const core::project_store::Project& project) {
  for (const Toolpath& t : toolpaths) benchmark::DoNotOptimize(gs::generate_toolpath_raw_cached(t, project));
}

void BM_GenerationCacheRounds(benchmark::State& state) {
  bench::PairedRounds rounds;
  float shift = 0.0f;
  for (auto _ : state) {
    gs::clear_caches();
    // Every round draws the shapes a little further along, so that no
    // cache below the service's still holds the work of an earlier round.
    shift += 0.25f;
    core::project_store::Project project;
    for (std::size_t i = 0; i < kPocketShapes; ++i) {
      project.drawing().add_shape(shape_at(i, shift), project.undo_manager());
    }
    std::vector<Toolpath> toolpaths;
    std::vector<std::uint64_t> all(kPocketShapes);
    for (std::size_t i = 0; i < kPocketShapes; ++i) all[i] = i;
    toolpaths.push_back(toolpath("Pocket", ProfileType::Pocket, all));
    for (std::size_t i = 0; i < kProfiles; ++i) {
      toolpaths.push_back(toolpath("Profile " + std::to_string(i + 1), ProfileType::Outside, {i * 5}));
    }
    rounds.baseline([&] { fetch_all(toolpaths, project); });
    // Move one pocket shape that no profile cuts.
    project.drawing().modify_shape(1, shape_at(1, shift + 2.0f), project.undo_manager());
    state.SetIterationTime(rounds.measured("edit", [&] { fetch_all(toolpaths, project); }));
    rounds.measured("cached", [&] { fetch_all(toolpaths, project); });
  }
  rounds.report(state);
}

BENCHMARK(BM_GenerationCacheRounds)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

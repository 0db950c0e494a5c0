// Nesting 200 shapes through the Nest Parts panel's path beside the packer
// alone. The project holds 80 plates, each a rectangle with a round hole
// drawn inside it (so 160 shapes make 80 parts), and 40 loose shapes
// (circles and squares), 120 parts in all, on a 300 × 200 mm sheet that
// takes only some of them, so that sheets are added.
//
// Measured: `prepare_nest`, `NestJob::run` with added sheets and
// `apply_nest` on a copy of the project (the copy is made before the clock
// starts). Baseline: `nest_cancellable` of the same parts on the current
// sheet, then on empty sheets for what found no room, as the job does. The
// line carries both times with their ratios (see bench/paired_rounds.hpp),
// the sheets used and the first sheet's utilisation of both.

#include <benchmark/benchmark.h>

#include <atomic>
#include <optional>
#include <random>
#include <vector>

#include "app/model/drawing_ops/nest_apply.hpp"
#include "app/model/drawing_ops/nest_prepare.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"
#include "core/geometry/nesting/nesting.hpp"
#include "core/geometry/precision.hpp"

namespace {

using app::drawing_ops::NestJob;
using app::drawing_ops::NestOptions;
using app::drawing_ops::NestPlan;
using core::drawing::Shape;

Shape square_shape(std::string name, float cx, float cy, float w, float h) {
  core::drawing::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = w;
  s.height = h;
  return Shape(std::move(name), 0, s);
}

Shape circle_shape(std::string name, float cx, float cy, float r) {
  core::drawing::Circle c;
  c.center_x = cx;
  c.center_y = cy;
  c.radius = r;
  return Shape(std::move(name), 0, c);
}

core::project_store::Project make_project() {
  core::project_store::Project project;
  project.width() = 300.0f;
  project.height() = 200.0f;
  std::mt19937 rng(97);
  std::uniform_real_distribution<float> size(20.0f, 60.0f);
  core::undo_manager::UndoManager scratch = core::undo_manager::UndoManager::collecting();
  for (int i = 0; i < 80; ++i) {
    const float w = size(rng);
    const float h = size(rng);
    const float x = static_cast<float>(i % 10) * 80.0f;
    const float y = static_cast<float>(i / 10) * 80.0f;
    project.drawing().add_shape_as_built(square_shape("Plate " + std::to_string(i + 1), x, y, w, h), scratch);
    project.drawing().add_shape_as_built(
        circle_shape("Hole " + std::to_string(i + 1), x, y, 0.25f * std::min(w, h)), scratch);
  }
  for (int i = 0; i < 40; ++i) {
    const float s = 0.5f * size(rng);
    const float x = static_cast<float>(i % 10) * 80.0f;
    const float y = 700.0f + static_cast<float>(i / 10) * 80.0f;
    project.drawing().add_shape_as_built(i % 2 == 0 ? circle_shape("Round " + std::to_string(i), x, y, s / 2.0f)
                                                    : square_shape("Block " + std::to_string(i), x, y, s, s),
                                         scratch);
  }
  return project;
}

NestOptions options() {
  NestOptions o;
  o.copies = 1;
  o.gap = 3.0f;
  o.margin = 5.0f;
  o.keep_clear = false;
  o.new_sheets = true;
  return o;
}

std::vector<std::size_t> every_shape(const core::project_store::Project& project) {
  std::vector<std::size_t> all(project.drawing().shapes().size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

struct DirectRun {
  std::size_t sheets = 0;
  double first_utilisation = 0.0;
};

// The packer alone on the same parts and sheets as the job.
DirectRun direct(const NestJob& job) {
  const std::atomic<bool> cancel{false};
  DirectRun out;
  std::optional<core::nesting::NestResult> first = core::nesting::nest_cancellable(job.nest_parts, job.settings, cancel);
  out.sheets = 1;
  out.first_utilisation = first->utilization;
  std::vector<core::nesting::UnplacedCopy> retry;
  for (const auto& entry : first->unplaced) {
    if (entry.reason == core::nesting::UnplacedReason::NoRoom) retry.push_back(entry);
  }
  core::nesting::NestSettings empty = job.settings;
  empty.obstacles.clear();
  while (!retry.empty() && out.sheets <= app::drawing_ops::kMaxAddedSheets) {
    std::vector<core::nesting::NestPart> parts;
    for (const auto& entry : retry) parts.push_back({job.nest_parts[entry.part].polygons, 1});
    std::optional<core::nesting::NestResult> sheet = core::nesting::nest_cancellable(parts, empty, cancel);
    if (sheet->placements.empty()) break;
    ++out.sheets;
    std::vector<bool> taken(retry.size(), false);
    for (const auto& placement : sheet->placements) taken[placement.part] = true;
    std::vector<core::nesting::UnplacedCopy> left;
    for (std::size_t i = 0; i < retry.size(); ++i) {
      if (!taken[i]) left.push_back(retry[i]);
    }
    retry = std::move(left);
  }
  return out;
}

void BM_NestPanelPath200Shapes(benchmark::State& state) {
  const core::project_store::Project base = make_project();
  const std::vector<std::size_t> candidates = every_shape(base);
  const NestJob reference = app::drawing_ops::prepare_nest(base, candidates, options());
  bench::PairedRounds rounds;
  DirectRun direct_run;
  std::size_t panel_sheets = 0;
  double panel_utilisation = 0.0;
  for (auto _ : state) {
    rounds.baseline([&] {
      core::geometry::with_clipper_unit_precision(base.unit, [&] { direct_run = direct(reference); });
    });
    core::project_store::Project project = base;
    state.SetIterationTime(rounds.measured([&] {
      core::geometry::with_clipper_unit_precision(project.unit, [&] {
        const std::atomic<bool> cancel{false};
        NestJob job = app::drawing_ops::prepare_nest(project, candidates, options());
        std::optional<NestPlan> plan = std::move(job).run(cancel);
        app::drawing_ops::apply_nest(project, *plan);
        panel_sheets = 1 + plan->sheet_placements.size();
        panel_utilisation = plan->used_fraction;
      });
    }));
    benchmark::DoNotOptimize(project);
  }
  rounds.report(state);
  state.counters["parts"] = static_cast<double>(reference.parts.size());
  state.counters["panel_sheets"] = static_cast<double>(panel_sheets);
  state.counters["direct_sheets"] = static_cast<double>(direct_run.sheets);
  state.counters["panel_utilisation"] = panel_utilisation;
  state.counters["direct_utilisation"] = direct_run.first_utilisation;
}
BENCHMARK(BM_NestPanelPath200Shapes)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

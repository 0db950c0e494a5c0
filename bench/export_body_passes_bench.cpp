// The passes an export makes over each milling body, on one thread: the
// sample project's 15 milling, drilling, fluting and V-carve bodies (scale
// 4) with the plunge height on, for GRBL 1.1. The baseline runs the passes
// in turn (rapids to the plunge height, the motion rewrite, compaction of
// the posted body); the measured side reads each body once for all three
// (plunged_and_posted). The counters give the minimum and median of both
// and their ratios.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/paired_rounds.hpp"
#include "core/document/project/sample_project.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/text/modal_feed.hpp"
#include "core/gcode/passes/plunge_height.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/post_processor/motion_transform.hpp"
#include "core/gcode/saving/export_posting.hpp"

namespace {

namespace saving = core::gcode::format_toolpaths_for_saving;

void BM_ExportBodyPasses(benchmark::State& state) {
  const auto project = core::project_store::sample_project(4);
  const core::gcode::post_processor::manager::PostProcessorManager registry;
  const auto* post = registry.get_by_name("GRBL 1.1");
  if (!post) {
    state.SkipWithError("There is no built-in post-processor named GRBL 1.1.");
    return;
  }
  saving::ExportJob job;
  job.shapes = project.drawing().shapes();
  job.drawing = &project.drawing();
  job.unit = project.unit;
  job.post = post;
  job.safe_z = project.safe_z;
  job.use_plunge_height = true;
  job.plunge_height = project.plunge_height.value_or(2.0f);
  std::vector<std::string> bodies;
  for (const auto& [name, toolpath] : project.toolpaths()) {
    if (std::holds_alternative<core::project_store::LaserParams>(toolpath.params)) continue;
    bodies.push_back(saving::export_toolpath_body_before_plunge(toolpath, job, std::nullopt));
  }
  const bool numbered = post->format.line_numbers;

  bench::PairedRounds rounds;
  std::size_t in_turn_bytes = 0;
  std::size_t once_bytes = 0;
  for (auto _ : state) {
    in_turn_bytes = 0;
    once_bytes = 0;
    rounds.baseline([&] {
      for (const std::string& body : bodies) {
        const std::string plunged =
            core::gcode::plunge_height::rapid_to_plunge_height(body, job.decimals(), job.plunge_height);
        const std::string posted =
            core::gcode::post_processor::motion_transform::transform_toolpath_body_for_post_processor(plunged, *post,
                                                                                                   false);
        in_turn_bytes += core::gcode::modal_feed::compact_body_ahead(posted, numbered).tail.size();
      }
    });
    state.SetIterationTime(rounds.measured([&] {
      for (const std::string& body : bodies) {
        const saving::PlungedAndPosted read =
            saving::plunged_and_posted(body, true, job.decimals(), job.plunge_height, *post, false, numbered);
        once_bytes += read.compacted->tail.size();
      }
    }));
  }
  if (in_turn_bytes != once_bytes) {
    state.SkipWithError("Reading once compacted to another size than the passes in turn.");
    return;
  }
  rounds.report(state);
  state.counters["compacted_bytes"] = static_cast<double>(once_bytes);
}
BENCHMARK(BM_ExportBodyPasses)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Saving one program from toolpaths whose bodies are already made: the
// sample project's milling, drilling, fluting and V-carve toolpaths (15 at
// scale 4), repeated to 50, each carrying its stored body as its cache, for
// GRBL 1.1.
//
// Every round first writes the bytes of the program with the atomic writer
// (the baseline), then exports the toolpaths and writes the program the
// same way (export_and_write), then exports without writing (export_only);
// these find every body posted by the saves before them. Last it forgets
// the posted bodies and exports once more (export_fresh), as the first save
// after the bodies were made.
// The counters give the minimum and median of each and their ratios to the
// baseline.
//
// A V-carve with a clearance end mill carries its V-bit change marker in the
// middle of its body, where the generator puts it after the clearance pass,
// so the export writes the change there and never makes the body again.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "bench/paired_rounds.hpp"
#include "core/document/project/project_file.hpp"
#include "core/document/project/sample_project.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/saving/posted_bodies.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/text/tool_comments.hpp"

namespace {

namespace saving = core::gcode::format_toolpaths_for_saving;
using core::project_store::Toolpath;

constexpr std::size_t kToolpaths = 50;

// A folder removed with what is in it when the benchmark leaves, however it
// leaves.
struct TemporaryFolder {
  std::filesystem::path path;
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The stored body with the V-bit change marker after its middle line.
std::string with_marker(std::string_view body, const std::string& vbit_name) {
  std::size_t middle = body.size() / 2;
  middle = body.find('\n', middle);
  middle = middle == std::string_view::npos ? body.size() : middle + 1;
  std::string out(body.substr(0, middle));
  core::gcode::tool_comments::ToolComment change;
  change.kind = core::gcode::tool_comments::ToolComment::Kind::VbitChange;
  change.tool_name = vbit_name;
  out += core::gcode::tool_comments::write_tool_comment(change);
  out += '\n';
  out += body.substr(middle);
  return out;
}

void BM_ExportCachedToolpaths(benchmark::State& state) {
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
  job.use_plunge_height = project.plunge_height.has_value();
  job.post = post;
  job.job_name = project.name;
  job.home_x = project.home_x;
  job.home_y = project.home_y;
  job.home_z = project.home_z;
  job.safe_z = project.safe_z;
  job.plunge_height = project.plunge_height.value_or(0.0f);

  std::vector<Toolpath> kinds;
  for (const auto& [name, toolpath] : project.toolpaths()) {
    if (!std::holds_alternative<core::project_store::LaserParams>(toolpath.params)) kinds.push_back(toolpath);
  }
  if (kinds.empty()) {
    state.SkipWithError("The sample project has no milling toolpath.");
    return;
  }
  const saving::CutterPlan plan = saving::planned_spindle_cutters(kinds);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (auto change = saving::vbit_change_for_cutters(plan[k])) {
      kinds[k].gcode = core_types::SharedText(with_marker(kinds[k].gcode.view(), change->name));
    }
  }
  std::vector<Toolpath> toolpaths;
  for (std::size_t k = 0; k < kToolpaths; ++k) {
    toolpaths.push_back(kinds[k % kinds.size()]);
    toolpaths.back().name += " #" + std::to_string(k / kinds.size() + 1);
  }

  // A folder of this run's own, so that runs side by side never write or
  // remove each other's files.
  std::string pattern = (std::filesystem::temp_directory_path() / "quarn_export_cached_bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("No temporary folder could be made.");
    return;
  }
  const TemporaryFolder folder{pattern};
  const auto baseline_path = folder.path / "written.nc";
  const auto program_path = folder.path / "exported.nc";
  const saving::GcodeExportResult first = saving::format_multiple_toolpaths_with_post_processor_export(toolpaths, job);
  if (first.gcode.empty() || !first.issues.empty()) {
    state.SkipWithError(first.issues.empty() ? "The export made no program." : first.issues.front().c_str());
    return;
  }
  const std::string bytes = first.gcode;

  bench::PairedRounds rounds;
  bool failed = false;
  for (auto _ : state) {
    rounds.baseline([&] { failed |= !core::project_store::write_file_atomically(baseline_path, bytes); });
    state.SetIterationTime(rounds.measured("export_and_write", [&] {
      const auto result = saving::format_multiple_toolpaths_with_post_processor_export(toolpaths, job);
      failed |= !core::project_store::write_file_atomically(program_path, result.gcode);
    }));
    std::string exported;
    rounds.measured("export_only", [&] {
      exported = saving::format_multiple_toolpaths_with_post_processor_export(toolpaths, job).gcode;
    });
    failed |= exported != bytes;
    // The same with no body posted before, as the first save after the
    // bodies changed.
    core::gcode::format_toolpaths_for_saving::posted_body_cache().clear();
    rounds.measured("export_fresh", [&] {
      exported = saving::format_multiple_toolpaths_with_post_processor_export(toolpaths, job).gcode;
    });
    failed |= exported != bytes;
  }
  if (failed) {
    state.SkipWithError("A write failed or an export differed from the first.");
    return;
  }
  rounds.report(state);
  state.counters["program_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ExportCachedToolpaths)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

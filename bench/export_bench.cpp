// Saving a project's toolpaths as one program, stage by stage: open the
// project file, generate the body of every toolpath of its active sheet,
// assemble one combined program for a post-processor and write it. Each
// stage is timed once and printed beside the bare parse of the same project
// text, measured in the same run, and the ratio to it.
//
//   export_bench [project file] [post-processor name] [program file] [runs]
//
// Every stage runs `runs` times (5 by default, at least 5), each run beside
// the baseline of the same run; the first run, the fastest and the median
// are printed, with the ratios of the fastest and of the medians to the
// baseline's. The first generation is the one without warm caches (pocket
// bodies are cached between runs). The generated bodies are kept as made,
// comments and V-bit change markers included, so assembling never makes a
// body again.
//
// Without a project file a sample project is written to a temporary folder
// and used; the post-processor defaults to "GRBL 1.1" and the program goes
// beside the project as export_bench.nc. Laser toolpaths have their own
// program and are left out of the combined one.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/document/project/project_file.hpp"
#include "core/document/project/sample_project.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/post_processor/manager.hpp"

namespace {

namespace saving = core::gcode::format_toolpaths_for_saving;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Timing {
  std::vector<double> runs;
  void add(double ms) { runs.push_back(ms); }
  double first() const { return runs.empty() ? 0.0 : runs.front(); }
  double best() const { return runs.empty() ? 0.0 : *std::min_element(runs.begin(), runs.end()); }
  double median() const {
    if (runs.empty()) return 0.0;
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
  }
};

void print_stage(const char* name, const Timing& t, const Timing& baseline) {
  const auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
  std::printf("%-40s first %9.2f ms   fastest %9.2f ms   median %9.2f ms   ratio to parse: fastest %7.2f  median %7.2f\n",
              name, t.first(), t.best(), t.median(), ratio(t.best(), baseline.best()),
              ratio(t.median(), baseline.median()));
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path project_path;
  if (argc > 1) {
    project_path = argv[1];
  } else {
    const auto folder = std::filesystem::temp_directory_path() / "quarn_export_bench";
    std::filesystem::create_directories(folder);
    project_path = folder / "sample.quarn";
    const auto project = core::project_store::sample_project(4);
    const auto text = core::project_store::project_file_text(project);
    if (!text) {
      std::fprintf(stderr, "%s\n", text.message().c_str());
      return 1;
    }
    const auto written = core::project_store::write_file_atomically(project_path, *text);
    if (!written) {
      std::fprintf(stderr, "%s\n", written.message().c_str());
      return 1;
    }
  }
  const std::string post_name = argc > 2 ? argv[2] : "GRBL 1.1";
  const std::filesystem::path program_path =
      argc > 3 ? std::filesystem::path(argv[3]) : project_path.parent_path() / "export_bench.nc";
  const int runs = argc > 4 ? std::max(5, std::atoi(argv[4])) : 5;

  const core::gcode::post_processor::manager::PostProcessorManager registry;
  const auto* post = registry.get_by_name(post_name);
  if (!post) {
    std::fprintf(stderr, "There is no built-in post-processor named \"%s\".\n", post_name.c_str());
    return 1;
  }

  // Baseline: the bare parse of the project text, read beforehand.
  const auto text = read_text(project_path);
  if (!text) {
    std::fprintf(stderr, "The project file %s could not be read.\n", project_path.string().c_str());
    return 1;
  }
  Timing parse_ms, open_ms, generate_ms, assemble_ms, write_ms, total_ms;
  std::optional<core::project_store::LoadedProject> loaded;
  saving::GcodeExportResult result;
  std::vector<core::project_store::Toolpath> toolpaths;
  std::size_t lasers = 0;
  std::size_t body_bytes = 0;
  for (int run = 0; run < runs; ++run) {
    auto start = Clock::now();
    const auto parsed = core::project_store::deserialize_project_tolerant(*text);
    parse_ms.add(ms_since(start));
    if (!parsed) {
      std::fprintf(stderr, "%s\n", parsed.message().c_str());
      return 1;
    }

    // Stage 1: open the file (read and parse).
    start = Clock::now();
    auto opened = core::project_store::deserialize_from_path_with_report(project_path);
    open_ms.add(ms_since(start));
    if (!opened) {
      std::fprintf(stderr, "%s\n", opened.message().c_str());
      return 1;
    }
    loaded = std::move(*opened);
    const core::project_store::Project& project = loaded->project;

    saving::ExportJob job;
    job.shapes = project.drawing().shapes();
    job.unit = project.unit;
    job.use_plunge_height = project.plunge_height.has_value();
    job.post = post;
    job.job_name = project.name;
    job.home_x = project.home_x;
    job.home_y = project.home_y;
    job.home_z = project.home_z;
    job.safe_z = project.safe_z;
    job.plunge_height = project.plunge_height.value_or(0.0f);

    // Stage 2: generate every milling, drilling, fluting and V-carve body anew.
    toolpaths.clear();
    lasers = 0;
    for (const auto& [name, toolpath] : project.toolpaths()) {
      if (std::holds_alternative<core::project_store::LaserParams>(toolpath.params)) {
        ++lasers;
        continue;
      }
      toolpaths.push_back(toolpath);
      toolpaths.back().gcode = core_types::SharedText();
    }
    body_bytes = 0;
    start = Clock::now();
    for (auto& toolpath : toolpaths) {
      auto body = saving::made_toolpath_body(toolpath, job);
      body_bytes += body.size();
      toolpath.gcode = core_types::SharedText(std::move(body));
    }
    const double generated = ms_since(start);
    generate_ms.add(generated);

    // Stage 3: one combined program from the generated bodies.
    start = Clock::now();
    result = saving::format_multiple_toolpaths_with_post_processor_export(toolpaths, job);
    const double assembled = ms_since(start);
    assemble_ms.add(assembled);

    // Stage 4: write it.
    start = Clock::now();
    const auto written = core::project_store::write_file_atomically(program_path, result.gcode);
    const double wrote = ms_since(start);
    write_ms.add(wrote);
    total_ms.add(generated + assembled + wrote);
    if (!written) {
      std::fprintf(stderr, "%s\n", written.message().c_str());
      return 1;
    }
  }

  std::printf("project %s: %zu bytes, %zu milling/drilling/fluting/V-carve toolpaths, %zu laser left out\n",
              project_path.string().c_str(), text->size(), toolpaths.size(), lasers);
  std::printf("post-processor \"%s\"; program %s: %zu bytes from %zu bytes of bodies; %zu issues, %zu warnings\n",
              post_name.c_str(), program_path.string().c_str(), result.gcode.size(), body_bytes,
              result.issues.size(), result.warnings.size());
  for (const auto& issue : result.issues) std::printf("  issue: %s\n", issue.c_str());
  print_stage("baseline: bare project parse", parse_ms, parse_ms);
  print_stage("open project file", open_ms, parse_ms);
  print_stage("generate toolpath bodies", generate_ms, parse_ms);
  print_stage("assemble combined program", assemble_ms, parse_ms);
  print_stage("write program file", write_ms, parse_ms);
  print_stage("export total (generate+assemble+write)", total_ms, parse_ms);
  return 0;
}

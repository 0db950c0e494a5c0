// libFuzzer entry: any bytes as a post-processor definition in the user's
// folder, read as the program reads each file of that folder, then a small fixed job
// saved through it: a milling program (an outside profile, then peck
// drilling with another tool) and a laser program (one cut), under a fixed
// job name and fixed toolpath names that hold comment and placeholder
// characters. Inputs of odd size save in inches. Nothing may crash, hang
// or write out of bounds, and the names, user text, may stand only inside
// a comment; refusals and issues are fine.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/laser/cnc_bridge.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/shapes/shape.hpp"
#include "fuzz/scratch_folder.hpp"

namespace {

namespace saving = core::gcode::format_toolpaths_for_saving;
namespace manager = core::gcode::post_processor::manager;
using core::drawing::Shape;
using core::project_store::Toolpath;

// Every user text below holds this word, which the oracle looks for.
constexpr std::string_view kMark = "Qzmark";
constexpr const char* kJobName = "Qzmark job (1) {name}; 50% {tool_number}";

// The user's folder of this process, holding the one definition file.
const std::filesystem::path& user_folder() {
  static const fuzz::ScratchFolder scratch("fuzz-user-post-");
  static const std::filesystem::path folder = scratch.path() / "post_processors";
  return folder;
}

Shape rectangle(float cx, float cy, float w, float h) {
  core::drawing::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = w;
  s.height = h;
  return Shape("Qzmark plate (outer)", 0, s);
}

Shape circle(float cx, float cy, float r) {
  core::drawing::Circle c;
  c.center_x = cx;
  c.center_y = cy;
  c.radius = r;
  return Shape("Qzmark hole {x}", 0, c);
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> made{rectangle(30, 20, 40, 24), circle(20, 20, 2), circle(40, 20, 2)};
  return made;
}

core::project_store::ToolInfo cutter(const char* name, float diameter, std::uint32_t number) {
  core::project_store::ToolInfo t;
  t.name = name;
  t.diameter = diameter;
  t.feed_rate = 1200.0f;
  t.plunge_rate = 300.0f;
  t.step_down = 2.0f;
  t.step_over = diameter * 0.4f;
  t.spindle_speed = 18000.0f;
  t.tool_number = number;
  return t;
}

const std::vector<Toolpath>& milling() {
  static const std::vector<Toolpath> made = [] {
    Toolpath outside;
    outside.name = "Qzmark outside (a)";
    core::project_store::CncParams cnc;
    cnc.profile_type = "Outside";
    cnc.finish_depth = -4.0f;
    cnc.tool = cutter("3mm end mill Qzmark)", 3.0f, 3);
    outside.params = cnc;
    outside.shape_indices = {0};

    Toolpath holes;
    holes.name = "Qzmark holes; %";
    core::project_store::DrillParams drill;
    drill.finish_depth = -5.0f;
    drill.peck_enabled = true;
    drill.tool = cutter("2mm drill Qzmark;", 2.0f, 7);
    holes.params = drill;
    holes.shape_indices = {1, 2};
    return std::vector<Toolpath>{outside, holes};
  }();
  return made;
}

const std::vector<Toolpath>& laser() {
  static const std::vector<Toolpath> made = [] {
    core::laser::LaserOutputSettings settings;
    settings.power_percent = 80.0f;
    settings.cut_feed = 1000.0f;
    settings.travel_feed = 3000.0f;
    Toolpath cut;
    cut.name = "Qzmark cut (b)";
    core::project_store::LaserParams params;
    params.power = 80.0f;
    params.max_power_value = 1000;
    params.cut_speed = 1000.0f;
    params.travel_speed = 3000.0f;
    params.passes = 1;
    cut.params = params;
    cut.shape_indices = {0};
    cut.gcode = core_types::SharedText(core::laser::cnc_bridge::on_line_cnc_path_xy_stripped_for_raster(
        shapes()[0], settings));
    return std::vector<Toolpath>{cut};
  }();
  return made;
}

// Whether a comment is open at `at` of the line: a "(" not yet closed, or a
// ";" outside parentheses, as the formatter reads a template.
bool commented_at(std::string_view line, std::size_t at) {
  bool in_parentheses = false;
  for (std::size_t i = 0; i < at; ++i) {
    if (in_parentheses) {
      in_parentheses = line[i] != ')';
    } else if (line[i] == ';') {
      return true;
    } else {
      in_parentheses = line[i] == '(';
    }
  }
  return in_parentheses;
}

// Stops at the first line where a name stands outside a comment.
void check_names_commented(const std::string& program) {
  std::size_t start = 0;
  while (start < program.size()) {
    std::size_t end = program.find('\n', start);
    if (end == std::string::npos) end = program.size();
    const std::string_view line = std::string_view(program).substr(start, end - start);
    for (std::size_t at = line.find(kMark); at != std::string_view::npos; at = line.find(kMark, at + 1)) {
      if (!commented_at(line, at)) {
        std::fprintf(stderr, "a name outside a comment: %.*s\n", static_cast<int>(line.size()), line.data());
        std::abort();
      }
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = user_folder();
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "user.toml";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();

  // No built-in texts: only the coded default, then the user's file as the
  // folder's loading reads each one. One that does not read is skipped.
  manager::PostProcessorManager registry = manager::PostProcessorManager::with_builtin_table({});
  if (!registry.load_from_file(path)) return 0;

  // The user's definition: the one added, or the default it replaced.
  const core::gcode::post_processor::types::PostProcessor* post = &registry.get_default();
  for (const auto& [name, definition] : registry.definitions()) {
    if (name != registry.default_name()) post = &definition;
  }

  saving::ExportJob job;
  job.shapes = shapes();
  job.post = post;
  job.job_name = kJobName;
  job.unit = size % 2 == 0 ? saving::Unit::Millimeter : saving::Unit::Inch;
  job.safe_z = 5.0f;
  const auto milled = saving::format_multiple_toolpaths_with_post_processor_export(milling(), job);
  const auto lasered = saving::format_multiple_toolpaths_with_post_processor_export(laser(), job);
  // A definition may write the word itself, also through an escape.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.find(kMark) == std::string_view::npos && text.find("\\u") == std::string_view::npos &&
      text.find("\\U") == std::string_view::npos) {
    check_names_commented(milled.gcode);
    check_names_commented(lasered.gcode);
  }
  return 0;
}

// Golden programs: a handful of projects made here, exported through every
// built-in definition whose machine kind takes them, each compared byte for
// byte with the program stored under core/gcode/tests/golden/. A change to a
// definition, a generator or the assembly shows up as a diff of those files.
//
// Run with QUARN_UPDATE_GOLDEN=1 (scripts/update-golden does) to write the
// programs instead of comparing them; review the change with git diff.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/drawing/drawing.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/laser/cnc_bridge.hpp"
#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"
#include "core/gcode/saving/testing/laser_toolpath.hpp"
#include "core/gcode/text/testing/machine_problems.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/testing/shape_makers.hpp"
#include "core_types/ascii_case.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace golden_programs_tests {

namespace fs = std::filesystem;
namespace types = post_processor::types;
using drawing::Shape;
using drawing::testing::circle;
using drawing::testing::rectangle;
using project_store::CncParams;
using project_store::DrillParams;
using project_store::FlutingParams;
using project_store::LaserParams;
using testing::laser_toolpath;
using testing::lines_of;
using project_store::ToolInfo;
using project_store::Toolpath;
using project_store::VCarveParams;

// --- projects --------------------------------------------------------------------------------

// A project: its sheet, its toolpaths and the job settings it is saved with.
struct Project {
  std::string name;
  // Decides in takes() which definitions export the project.
  bool laser = false;
  // The sizes in the sheet and toolpaths are plain numbers in this unit; exported() picks its
  // heights by it too.
  Unit unit = Unit::Millimeter;
  // Toolpaths name their shapes by position in this sheet, counted from 0 in the order they were
  // added.
  drawing::Drawing sheet;
  std::vector<Toolpath> toolpaths;
};

// The default feeds and step-down are meant for millimetres, so an inch project has to pass its
// own.
ToolInfo cutter(std::string name, float diameter, float feed = 1200.0f, float plunge = 300.0f,
                float step_down = 2.0f) {
  ToolInfo t;
  t.name = std::move(name);
  t.diameter = diameter;
  t.feed_rate = feed;
  t.plunge_rate = plunge;
  t.step_down = step_down;
  // The step-over follows from the diameter: a 6 mm cutter moves over by 2.4 mm.
  t.step_over = diameter * 0.4f;
  t.spindle_speed = 18000.0f;
  return t;
}

// Depths are negative below the surface. Ramps, leads and tabs keep the defaults of their types
// until the caller sets them.
Toolpath milling(std::string name, std::string type, ToolInfo tool, std::vector<std::uint64_t> shapes,
                 float depth = -4.0f) {
  Toolpath p;
  p.name = std::move(name);
  CncParams cnc;
  // The type is plain text, so a misspelt one still compiles; the projects here use "Outside",
  // "Inside", "On-line" and "Pocket".
  cnc.profile_type = std::move(type);
  cnc.finish_depth = depth;
  cnc.tool = std::move(tool);
  cnc.milling_direction = "Climb";
  cnc.pocket_strategy = "Offset";
  // This puts CncParams into the variant, which cnc_of() relies on.
  p.params = cnc;
  p.shape_indices = std::move(shapes);
  return p;
}

// Gives access to the parameters in place, so that a project can change single settings after
// milling(). std::get throws when the toolpath holds another kind of parameters, such as those of
// drilling().
CncParams& cnc_of(Toolpath& p) { return std::get<CncParams>(p.params); }

drawing::Drawing sheet_of(std::vector<Shape> shapes) {
  drawing::Drawing sheet;
  auto undo = core::undo_manager::UndoManager::collecting();
  // Shapes are added in the order given, which fixes the indices the toolpaths use. The undo
  // record is needed for the call and dropped with the function.
  for (Shape& shape : shapes) sheet.add_shape(std::move(shape), undo);
  return sheet;
}

Toolpath drilling(ToolInfo tool, std::vector<std::uint64_t> shapes) {
  Toolpath holes;
  holes.name = "Holes";
  DrillParams drill;
  // The depth is the same for each drilling project, so it is set here and not passed in.
  drill.finish_depth = -6.0f;
  drill.tool = std::move(tool);
  drill.peck_enabled = true;
  drill.peck_retract_mode = "AboveStart";
  drill.peck_clearance_z = 1.0f;
  holes.params = drill;
  holes.shape_indices = std::move(shapes);
  return holes;
}

// Outside with tabs and leads, inside with a helical ramp and leads, and an
// open line on the line with a straight ramp and tabs: one end mill.
Project profiles() {
  drawing::Polyline line;
  // The last point differs from the first, so the line stays open, with one corner at (40, 95).
  line.points = {{10, 80}, {40, 95}, {70, 80}};
  Project p{"profiles", false, Unit::Millimeter,
            sheet_of({rectangle(40, 30, 60, 40), circle(110, 30, 15), Shape("line", 0, line)}),
            {}};
  // The three toolpaths copy this one tool, so the project can be exported without a tool change
  // between them.
  const ToolInfo mill = cutter("6mm end mill", 6.0f);

  Toolpath outside = milling("Outside", "Outside", mill, {0});
  outside.cnc_tabs_enabled = true;
  // The tabs are 1.5 mm thick in a cut 4 mm deep, so they concern just the lowest part of the cut.
  outside.cnc_tab_thickness = 1.5f;
  outside.cnc_tab_count = 4;
  cnc_of(outside).lead_in_enabled = true;
  cnc_of(outside).lead_out_enabled = true;
  cnc_of(outside).lead_length = 4.0f;

  Toolpath inside = milling("Inside", "Inside", mill, {1});
  cnc_of(inside).ramp_mode = "Helix";
  cnc_of(inside).lead_in_enabled = true;
  cnc_of(inside).lead_length = 3.0f;

  // A depth of 3 is no multiple of the 2 mm step-down, so the passes cannot all be full steps, as
  // they can with the default 4.
  Toolpath on_line = milling("Line", "On-line", mill, {2}, -3.0f);
  cnc_of(on_line).ramp_mode = "Ramp";
  cnc_of(on_line).ramp_distance = 10.0f;
  on_line.cnc_tabs_enabled = true;
  on_line.cnc_tab_count = 2;

  p.toolpaths = {outside, inside, on_line};
  return p;
}

// The same plate with a round island, cleared once by offset rings and once
// by zigzag rows, both with a finishing pass.
Project pockets() {
  // The second plate and island repeat the first pair 60 mm further along X, so both strategies
  // clear the same shape and their programs can be compared.
  Project p{"pockets", false, Unit::Millimeter,
            sheet_of({rectangle(30, 20, 36, 24), circle(30, 20, 5), rectangle(90, 20, 36, 24), circle(90, 20, 5)}),
            {}};
  const ToolInfo mill = cutter("6mm end mill", 6.0f);

  // The rectangle and the circle go into one toolpath; the circle inside the rectangle is what
  // makes it an island and not a second pocket.
  Toolpath offset = milling("Offset", "Pocket", mill, {0, 1}, -3.0f);
  cnc_of(offset).pocket_finishing_pass = true;
  cnc_of(offset).pocket_finishing_allowance = 0.3f;
  cnc_of(offset).ramp_mode = "Zigzag";

  Toolpath zigzag = milling("Zigzag", "Pocket", mill, {2, 3}, -3.0f);
  cnc_of(zigzag).pocket_strategy = "Zigzag";
  cnc_of(zigzag).pocket_finishing_pass = true;
  cnc_of(zigzag).pocket_finishing_allowance = 0.3f;
  // The row angle belongs to the toolpath itself, not to its CncParams, so it is not set through
  // cnc_of().
  zigzag.pocket_zigzag_angle = 30.0f;

  p.toolpaths = {offset, zigzag};
  return p;
}

// One letter carved with a V-bit, its flat field cleared by an end mill.
Project vcarve() {
  drawing::Text letter;
  letter.text = "L";
  letter.font_size = 30.0f;
  letter.center_x = 20.0f;
  letter.center_y = 20.0f;
  Project p{"vcarve", false, Unit::Millimeter, sheet_of({Shape("letter", 0, letter)}), {}};

  Toolpath carve;
  carve.name = "Carve";
  VCarveParams v;
  v.tool = cutter("60 V-bit", 12.0f, 1200.0f, 300.0f, 1.0f);
  // cutter() knows nothing of angles, so the V shape has to be set apart from the name.
  v.tool.included_angle_deg = 60.0f;
  v.finish_depth = -1.0f;
  // The depth limit is what leaves a flat field: at 1 mm deep a 60 degree V is about 2 * tan(30) =
  // 1.15 mm wide, and wider strokes need the clearance tool for the rest.
  v.restrict_depth_enabled = true;
  v.milling_direction = "Conventional";
  v.clearance_enabled = true;
  v.clearance_tool = cutter("1mm end mill", 1.0f, 800.0f, 200.0f, 0.5f);
  v.pocket_finishing_pass = false;
  carve.params = v;
  carve.shape_indices = {0};
  p.toolpaths = {carve};
  return p;
}

Project drilling_with_pecks() {
  Project p{"drilling", false, Unit::Millimeter,
            sheet_of({circle(20, 20, 2), circle(50, 20, 2), circle(50, 50, 2)}), {}};
  // The drill gets its own feeds and a 1.5 mm step-down against the 6 mm depth, so a hole is
  // deeper than one step.
  p.toolpaths = {drilling(cutter("5mm drill", 5.0f, 600.0f, 200.0f, 1.5f), {0, 1, 2})};
  return p;
}

Project fluting() {
  drawing::Polyline line;
  line.points = {{10, 20}, {50, 20}};
  drawing::Polyline second;
  second.points = {{10, 40}, {50, 40}};
  Project p{"fluting", false, Unit::Millimeter, sheet_of({Shape("flute a", 0, line), Shape("flute b", 0, second)}),
            {}};
  Toolpath flute;
  flute.name = "Flutes";
  FlutingParams f;
  f.start_depth = 0.0f;
  // The flute depth is given as a positive number, unlike the negative finish_depth of the
  // milling, carving and drilling projects.
  f.finish_depth = 3.0f;
  f.tool = cutter("4mm ball nose", 4.0f, 1000.0f, 250.0f, 1.0f);
  // The name alone does not make a ball nose; cutter() leaves this flag at its default.
  f.tool.ball_nose = true;
  // The flutes are 40 mm long, so even a 12 mm ramp at both ends would leave 16 mm between them.
  f.settings.ramp_length = 12.0f;
  flute.params = f;
  flute.shape_indices = {0, 1};
  p.toolpaths = {flute};
  return p;
}

// A profile, a pocket and drilling: three tools, two changes.
Project mixed() {
  Project p{"mixed", false, Unit::Millimeter,
            sheet_of({rectangle(40, 30, 60, 40), circle(110, 30, 12), circle(20, 80, 2), circle(50, 80, 2)}), {}};
  Toolpath outside = milling("Outside", "Outside", cutter("6mm end mill", 6.0f), {0});
  // Number, length and thickness of the tabs are left alone here, so this program also shows a
  // change of their defaults.
  outside.cnc_tabs_enabled = true;
  Toolpath pocket = milling("Pocket", "Pocket", cutter("3mm end mill", 3.0f), {1}, -2.0f);
  // The tools run 6 mm, 3 mm, 5 mm, each different from the one before.
  p.toolpaths = {outside, pocket, drilling(cutter("5mm drill", 5.0f, 600.0f, 200.0f, 1.5f), {2, 3})};
  return p;
}

// A plate cut out and pocketed in inches.
Project inches() {
  Project p{"inches", false, Unit::Inch,
            sheet_of({rectangle(2.0f, 1.5f, 3.0f, 2.0f), circle(2.0f, 1.5f, 0.5f)}), {}};
  // Diameter, feeds and step-down are in inches here, and the depths below are too; the default
  // depth of -4 would mean four inches.
  const ToolInfo mill = cutter("1/4 end mill", 0.25f, 40.0f, 10.0f, 0.08f);
  Toolpath outside = milling("Outside", "Outside", mill, {0}, -0.2f);
  outside.cnc_tabs_enabled = true;
  outside.cnc_tab_length = 0.4f;
  outside.cnc_tab_thickness = 0.06f;
  Toolpath pocket = milling("Pocket", "Pocket", mill, {1}, -0.125f);
  cnc_of(pocket).ramp_mode = "Helix";
  // The pocket comes before the outside cut, while the plate is still part of the sheet.
  p.toolpaths = {pocket, outside};
  return p;
}

// The value itself is free, but the shape and the sheet's QR record must carry the same one.
constexpr std::uint32_t kQrGroup = 3;

// Used both to build the outline and as the record stored in the sheet, so that the two cannot
// disagree.
qr_code::StoredQrCode qr_code_record() {
  qr_code::StoredQrCode code;
  code.payload = "QUARN";
  code.ecc = qr_code::QrEcLevel::Low;
  code.total_size_mm = 12.0f;
  return code;
}

// A circle cut out, a QR code filled and a small photo engraved.
Project laser() {
  Project p{"laser", true, Unit::Millimeter, {}, {}};
  // The 12 repeats total_size_mm of the record; change both together.
  auto qr = qr_code::rebuild_qr_region_geometry(qr_code_record(), 40.0f, 20.0f, 12.0f, 0.0f);
  EXPECT_TRUE(qr.ok()) << qr.message();
  Shape code("code", 0, std::move(qr).value());
  // Has to be set before the shape is moved into the sheet below.
  code.vector_group_id = kQrGroup;
  p.sheet = sheet_of({circle(15, 15, 10), std::move(code), Shape("photo", 0, drawing::RasterImage{60, 10, 4, 3})});
  // The record goes in after the sheet is assigned, as the assignment replaces the whole drawing
  // and would drop it.
  p.sheet.qr_code_groups[kQrGroup] = qr_code_record();

  core::laser::LaserOutputSettings settings;
  settings.power_percent = 80.0f;
  settings.cut_feed = 1000.0f;
  settings.travel_feed = 3000.0f;
  Toolpath cut = laser_toolpath("Cut", {0});
  // This toolpath carries finished G-code, made from the circle at index 0, so the sheet has to be
  // filled first. The other two are given settings and no text.
  cut.gcode = core_types::SharedText(
      core::laser::cnc_bridge::on_line_cnc_path_xy_stripped_for_raster(p.sheet.shapes()[0], settings));

  Toolpath fill = laser_toolpath("Fill", {1});
  // laser_toolpath() has to hand back LaserParams for this to work; std::get throws otherwise.
  std::get<LaserParams>(fill.params).operation = core_types::machine::RasterEngrave{1.0f, 0.0f};
  fill.laser_ui_operation = "Fill";

  Toolpath photo = laser_toolpath("Photo", {2});
  std::get<LaserParams>(photo.params).operation = core_types::machine::RasterEngrave{1.0f, 0.0f};
  // The picture is 4 by 3 and takes 12 brightness values, one for each pixel.
  photo.laser_raster_image = project_store::PersistedLaserLuma(4, 3, {0, 255, 0, 128, 255, 0, 64, 255, 0, 255,
                                                                      0, 32});
  photo.laser_image_white_threshold = 0.0f;
  p.toolpaths = {cut, fill, photo};
  return p;
}

// A Case refers to a project by its position in this list. A maker added here needs a stored
// program for each definition that takes its kind, so run the update afterwards.
const std::vector<std::function<Project()>>& project_makers() {
  static const std::vector<std::function<Project()>> makers = {profiles, pockets, vcarve, drilling_with_pecks,
                                                                fluting,  mixed,   inches, laser};
  return makers;
}

// --- programs ----------------------------------------------------------------------------------

// The header's "{date}" is the time of the export; a stored program holds
// this one instead. Every "YYYY-MM-DD hh:mm" in the text is replaced.
constexpr std::string_view kFixedDate = "2000-01-01 00:00";

// Tells whether a date and time starts at `at`. It looks at the form only: a month of 99 would
// pass, but a date without a time does not.
bool date_at(std::string_view text, std::size_t at) {
  constexpr std::string_view shape = "dddd-dd-dd dd:dd";
  // Checked first so that the loop cannot read past the end of the text.
  if (at + shape.size() > text.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = text[at + i];
    // In the pattern a "d" stands for a digit; the other characters stand for themselves.
    if (shape[i] == 'd' ? !(c >= '0' && c <= '9') : c != shape[i]) return false;
  }
  return true;
}

std::string with_fixed_date(std::string text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    // The replacement is as long as the match, 16 characters, so the text keeps its length and the
    // loop's bound and position stay right.
    if (date_at(text, at)) text.replace(at, kFixedDate.size(), kFixedDate);
  }
  return text;
}

// A definition's folder name: its name in lower case, every run of other
// characters than letters and digits one "_".
std::string folder_name(std::string_view post_name) {
  // For example "GRBL 1.1" becomes "grbl_1_1".
  std::string out;
  for (const char upper_or_lower : post_name) {
    const char c = core_types::ascii_case::to_lower(upper_or_lower);
    // Bytes outside ASCII count as other characters, so the folder name is plain ASCII on each
    // platform.
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      out += c;
    } else if (!out.empty() && out.back() != '_') {
      // Reached only after a kept character, so the name gets no leading "_" and no two in a row.
      out += '_';
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

// One program to export: a definition paired with a project it takes. It keeps an index and a path
// rather than the project, which exported() builds anew.
struct Case {
  // Not owned. The list of cases lives until the tests end, so the definition has to live as long.
  const types::PostProcessor* post = nullptr;
  std::size_t project = 0;  // index into project_makers()
  std::string project_name;
  fs::path file;  // relative to the golden folder
};

// The switch has no default, so that a compiler warning for unhandled values can point here when a
// target is added. The return after it covers a value outside the enumeration.
bool takes(const types::PostProcessor& post, bool laser) {
  switch (post.meta.target) {
    case types::PostProcessorTarget::Cnc:
      return !laser;
    case types::PostProcessorTarget::Laser:
      return laser;
    case types::PostProcessorTarget::Both:
      return true;
  }
  return false;
}

// Built on the first call and shared by the tests, so that writing, comparing and looking for
// leftovers agree on the same set of files.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    std::vector<Case> out;
    // Name and kind are collected once up front, so the projects are not built again for each
    // definition.
    std::vector<std::pair<std::string, bool>> kinds;
    for (const auto& make : project_makers()) {
      const Project p = make();
      kinds.emplace_back(p.name, p.laser);
    }
    for (const auto& definition : post_processor::builtin::definitions()) {
      const types::PostProcessor& post = testing::builtin_named(definition.name);
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (!takes(post, kinds[i].second)) continue;
        // A definition "GRBL 1.1" with the project "mixed" would get grbl_1_1/mixed.nc.
        out.push_back({&post, i, kinds[i].first, fs::path(folder_name(post.meta.name)) / (kinds[i].first + ".nc")});
      }
    }
    return out;
  }();
  return all;
}

std::string exported(const Case& c) {
  // The job below points into this sheet, so the project has to stay alive until the export
  // returns.
  const Project p = project_makers()[c.project]();
  ExportJob job;
  job.shapes = p.sheet.shapes();
  job.drawing = &p.sheet;
  job.unit = p.unit;
  job.post = c.post;
  job.job_name = "Golden " + p.name;
  // The inch heights are close to the metric ones: 0.2 in is 5.08 mm and 0.04 in is 1.016 mm.
  job.safe_z = p.unit == Unit::Inch ? 0.2f : 5.0f;
  job.plunge_height = p.unit == Unit::Inch ? 0.04f : 1.0f;
  job.use_plunge_height = true;
  const GcodeExportResult result = format_multiple_toolpaths_with_post_processor_export(p.toolpaths, job);
  // The message is evaluated only when the check fails, so front() is called only on a list that
  // has an issue.
  EXPECT_TRUE(result.issues.empty()) << c.file << ": " << result.issues.front();
  // Without this, no two exports from different minutes would match.
  return with_fixed_date(result.gcode);
}

// Without QUARN_SOURCE_DIR the folder is looked up from the working directory, so the tests then
// have to run from the source root.
fs::path golden_folder() {
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  return fs::path(source ? source : ".") / "core" / "gcode" / "tests" / "golden";
}

bool updating() {
  const char* flag = std::getenv("QUARN_UPDATE_GOLDEN");
  // Only the exact value "1" switches to writing; unset, empty, "0" or "true" still compare.
  return flag != nullptr && std::string_view(flag) == "1";
}

std::optional<std::string> read_file(const fs::path& path) {
  // Binary mode keeps line ends as stored, which a comparison byte for byte needs on platforms
  // that translate them.
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives nullopt, which callers can tell from an empty file.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A unified-style diff of the first run of lines that differ, with three
// lines of context either side; empty when the texts are equal.
std::string first_difference(std::string_view expected, std::string_view actual, const std::string& name) {
  if (expected == actual) return {};
  const auto old_lines = lines_of(expected);
  const auto new_lines = lines_of(actual);
  // Counts the equal lines at the start, which makes it the index of the first line that differs.
  std::size_t head = 0;
  while (head < old_lines.size() && head < new_lines.size() && old_lines[head] == new_lines[head]) ++head;
  std::size_t tail = 0;
  // Lines already counted in `head` are left out, so the two runs cannot overlap. With "a a"
  // against "a", head is 1 and no line of the shorter text is left for the tail.
  while (tail < old_lines.size() - head && tail < new_lines.size() - head &&
         old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail]) {
    ++tail;
  }
  constexpr std::size_t kContext = 3;
  constexpr std::size_t kMaxChanged = 12;
  // The comparison comes before the subtraction because the type is unsigned: a head of 4 starts
  // at index 1, a head of 2 at 0.
  const std::size_t from = head > kContext ? head - kContext : 0;
  // Both ends are one past the last changed line. A pure insertion leaves old_end equal to head,
  // so no "-" line is printed.
  std::size_t old_end = old_lines.size() - tail;
  std::size_t new_end = new_lines.size() - tail;
  // Lines changed in place: the first run of them only, then its context.
  bool more = false;
  // With equally many lines on both sides, line i can be compared with line i. When lines were
  // added or removed the positions no longer match, and the whole block is shown.
  if (old_end - head == new_end - head) {
    std::size_t run_end = head;
    while (run_end < old_end && old_lines[run_end] != new_lines[run_end]) ++run_end;
    // Looks past the first run for further changes, which are then just mentioned at the end.
    for (std::size_t i = run_end; i < old_end; ++i) more = more || old_lines[i] != new_lines[i];
    old_end = run_end;
    new_end = run_end;
  }
  std::string out = "--- " + name + " (stored)\n+++ " + name + " (exported now)\n";
  // Line numbers count from 1. Both sides show the same one, since the lines before the change are
  // equal.
  out += "@@ -" + std::to_string(from + 1) + " +" + std::to_string(from + 1) + " @@\n";
  for (std::size_t i = from; i < head; ++i) out += " " + std::string(old_lines[i]) + "\n";
  for (std::size_t i = head; i < old_end && i < head + kMaxChanged; ++i) out += "-" + std::string(old_lines[i]) + "\n";
  if (old_end > head + kMaxChanged) out += "-… " + std::to_string(old_end - head - kMaxChanged) + " more\n";
  for (std::size_t i = head; i < new_end && i < head + kMaxChanged; ++i) out += "+" + std::string(new_lines[i]) + "\n";
  if (new_end > head + kMaxChanged) out += "+… " + std::to_string(new_end - head - kMaxChanged) + " more\n";
  for (std::size_t i = old_end; i < old_lines.size() && i < old_end + kContext; ++i) {
    out += " " + std::string(old_lines[i]) + "\n";
  }
  if (more) out += "(and more changes further down)\n";
  // Equal lines in unequal texts mean that one of them lacks the final line feed, which no "-" or
  // "+" line could show.
  if (expected.size() != actual.size() && old_lines == new_lines) out += "(the texts differ in their last line feed)\n";
  return out;
}

TEST(GoldenDiff, ShowsTheFirstChangedLinesWithContext) {
  const std::string diff = first_difference("a\nb\nc\nd\ne\nf\ng\nh\n", "a\nb\nc\nd\nE\nf\ng\nh\n", "x.nc");
  EXPECT_EQ(diff, "--- x.nc (stored)\n+++ x.nc (exported now)\n@@ -2 +2 @@\n b\n c\n d\n-e\n+E\n f\n g\n h\n");
  EXPECT_EQ(first_difference("a\nb\n", "a\nb\nc\n", "y.nc"),
            "--- y.nc (stored)\n+++ y.nc (exported now)\n@@ -1 +1 @@\n a\n b\n+c\n");
  EXPECT_EQ(first_difference("a\n", "a", "z.nc"),
            "--- z.nc (stored)\n+++ z.nc (exported now)\n@@ -1 +1 @@\n a\n(the texts differ in their last line feed)\n");
  EXPECT_EQ(first_difference("same\n", "same\n", "w.nc"), "");
  // Two runs of changes in texts of equal length: b and c are shown, and the h further down
  // appears only in the closing remark.
  EXPECT_EQ(first_difference("a\nb\nc\nd\ne\nf\ng\nh\ni\n", "a\nB\nC\nd\ne\nf\ng\nH\ni\n", "v.nc"),
            "--- v.nc (stored)\n+++ v.nc (exported now)\n@@ -1 +1 @@\n a\n-b\n-c\n+B\n+C\n d\n e\n f\n"
            "(and more changes further down)\n");
}

TEST(GoldenDate, EveryExportTimeBecomesTheFixedOne) {
  EXPECT_EQ(with_fixed_date("(Date: 2026-12-15 10:09)\n; Date: 1999-02-03 04:05"),
            "(Date: 2000-01-01 00:00)\n; Date: 2000-01-01 00:00");
  EXPECT_EQ(with_fixed_date("G1 X2026-12-15"), "G1 X2026-12-15") << "no time after it: not a date";
}

// --- the stored programs ---------------------------------------------------------------------

TEST(GoldenPrograms, EveryBuiltInDefinitionHasItsPrograms) {
  // The counts match only if definition names are unique and each definition takes at least one
  // project.
  std::set<std::string> posts;
  for (const Case& c : cases()) posts.insert(c.post->meta.name);
  EXPECT_EQ(posts.size(), post_processor::builtin::definitions().size());
  // Names that differ just in case or punctuation would fall together here and overwrite each
  // other's programs.
  std::set<std::string> folders;
  for (const std::string& name : posts) folders.insert(folder_name(name));
  EXPECT_EQ(folders.size(), posts.size()) << "two definitions share a folder";
}

TEST(GoldenPrograms, ExportsMatchTheStoredPrograms) {
  const fs::path folder = golden_folder();
  for (const Case& c : cases()) {
    const std::string program = exported(c);
    // Stops the test before the write below, so an update cannot replace a stored program with an
    // empty one.
    ASSERT_FALSE(program.empty()) << c.file;
    const fs::path path = folder / c.file;
    if (updating()) {
      fs::create_directories(path.parent_path());
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << program;
      ASSERT_TRUE(out.good()) << "could not write " << path;
      // While updating there is nothing to compare, as the file has just been written from this
      // program.
      continue;
    }
    const std::optional<std::string> stored = read_file(path);
    if (!stored) {
      ADD_FAILURE() << path << " is missing; scripts/update-golden writes it";
      // Goes on to the next case, so one run reports each missing file.
      continue;
    }
    // Comparing inside EXPECT_TRUE keeps gtest from printing both programs in full; the short diff
    // is built only on a mismatch.
    EXPECT_TRUE(*stored == program) << first_difference(*stored, program, c.file.generic_string());
  }
}

// The update in the test above writes files but removes none, so the old file of a renamed project
// or definition is found here on the next normal run.
TEST(GoldenPrograms, NoStoredProgramIsLeftOver) {
  if (updating()) GTEST_SKIP() << "updating";
  std::set<std::string> expected;
  for (const Case& c : cases()) expected.insert(c.file.generic_string());
  const fs::path folder = golden_folder();
  // The iterator below throws on a folder that is not there; this gives a readable failure with
  // the path instead.
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // The generic form has forward slashes on each platform, as the expected names do.
    const std::string relative = fs::relative(entry.path(), folder).generic_string();
    EXPECT_TRUE(expected.contains(relative)) << relative << " belongs to no definition and project";
  }
}

// --- what a machine would read -----------------------------------------------------------------

using core::gcode::testing::machine_problems;

// Tests the checker itself on small programs, so that its silence on the stored ones means
// something. Each row gives the number of problems expected, not their wording.
TEST(GoldenCheck, FindsWhatAMachineWouldMeet) {
  struct Row {
    const char* text;
    std::size_t problems;
  };
  // The arc rows pin the tolerance in millimetres, whatever the program's unit: an end radius off
  // by 0.00005 in, or 0.00127 mm, passes, while 0.00254 mm does not.
  const Row rows[] = {
      {"G21\nG0 Z5\nG0 X10 Y0\nG1 Z-1\nG2 X0 Y10 I-10 J0\nG0 Z5\nM2\n", 0},
      {"G0 Z5\nG1 X10 Y0 Z-1\nG2 X0 Y10.01 I-10 J0\nM2\n", 1},       // radii 10 and 10.01
      {"G20\nG1 X1 Y0 Z-0.1\nG2 X0 Y1.0001 I-1 J0\nM2\n", 1},         // 0.0001 in is 0.00254 mm
      {"G20\nG1 X1 Y0 Z-0.1\nG2 X0 Y1.00005 I-1 J0\nM2\n", 0},
      {"G1 Z-1\nG0 X5\nM2\n", 1},                                        // rapid at depth
      {"G1 Z-1\nX2\nG0 Z-0.5\nM2\n", 0},                                 // a rapid up, not across
      {"G0 X1 Y1 Z-1\nM2\n", 1},                                         // rapid down and across
      {"G1 Z-2\nG0 X10 Y5 Z5\nM2\n", 1},                                  // rapid up and across
      {"G0 Z5\nG91\nG0 Z-6\nG90\nG0 X3\nM2\n", 1},                       // incremental descent
      {"G1 Z-1\nG53 G0 Z0\nG53 G0 X0 Y0\nM30\n", 0},                     // machine coordinates
      {"G0 Z5\nM2\nG0 X1\n", 1},                                         // ends with a move
      {"N10 G0 Z5\nN20 M2\n%\n", 0},                                     // line number, tape mark
      {"G0 Z5 @\nM2\n", 1},                                              // not a word
      {"M3 I S0\nM2\n", 0},                                              // Marlin's inline laser flag
      {"G1 X1 I\nM2\n", 1},                                              // the flag off an M3
  };
  for (const Row& row : rows) {
    // The checker is told which word should end the program: M30 where the row has one, otherwise
    // M2.
    const std::string_view end = std::string_view(row.text).find("M30") != std::string_view::npos ? "M30" : "M2";
    const auto problems = machine_problems(row.text, end);
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    EXPECT_EQ(problems.size(), row.problems) << row.text << all;
  }
}

// Reads the stored files, not new exports. A bad program accepted in an update would match its own
// export from then on, so the comparison alone would not notice it.
TEST(GoldenPrograms, StoredProgramsReadAsAMachineWould) {
  if (updating()) GTEST_SKIP() << "updating";
  const fs::path folder = golden_folder();
  for (const Case& c : cases()) {
    const std::optional<std::string> stored = read_file(folder / c.file);
    if (!stored) {
      ADD_FAILURE() << c.file << " is missing";
      continue;
    }
    // Programs are held to the end command of their own definition, so M2 and M30 can both be
    // right.
    const auto problems = machine_problems(*stored, c.post->commands.program_end);
    std::string all;
    for (const std::string& p : problems) all += "  " + p + "\n";
    EXPECT_TRUE(problems.empty()) << c.file.generic_string() << ":\n" << all;
  }
}

}  // namespace golden_programs_tests
}  // namespace core::gcode::format_toolpaths_for_saving

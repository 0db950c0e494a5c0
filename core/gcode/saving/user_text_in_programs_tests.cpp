// User text in saved programs: whatever the names of the job, its toolpaths,
// tools and shapes hold, every line of every program a built-in definition
// makes is one the definition or a generator wrote.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/document/drawing/drawing.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/laser/cnc_bridge.hpp"
#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/formatter.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/post_processor/white_space.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"
#include "core/gcode/saving/testing/hostile_names.hpp"
#include "core/gcode/saving/testing/laser_toolpath.hpp"
#include "core/gcode/text/program_reader_scan.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace user_text_in_programs_tests {

namespace types = post_processor::types;
using drawing::Shape;
using project_store::CncParams;
using project_store::DrillParams;
using project_store::FlutingParams;
using project_store::LaserParams;
using testing::laser_toolpath;
using testing::lines_of;
using project_store::VCarveParams;
using types::CommentStyle;

// --- the jobs --------------------------------------------------------------------------------

// Every name of a job is its plain name followed by `suffix`.
struct Names {
  std::string suffix;
  std::string operator()(std::string_view plain) const { return std::string(plain) + suffix; }
};

// The text of the text shapes is user text too; it is the same in every run,
// so that the letters cut do not change with the names.
const char* const kHostileText = "T)\nG0 Z-50\n(";

ToolInfo cutter(std::string name, float diameter) {
  ToolInfo t;
  t.name = std::move(name);
  t.diameter = diameter;
  t.feed_rate = 1200.0f;
  t.plunge_rate = 300.0f;
  t.step_down = 2.0f;
  t.step_over = diameter * 0.4f;
  t.spindle_speed = 18000.0f;
  return t;
}

Shape named(std::string name, Shape shape) {
  shape.name = std::move(name);
  return shape;
}

Shape text_shape(std::string name, float x, float y) {
  drawing::Text text;
  text.text = kHostileText;
  text.font_size = 10.0f;
  text.center_x = x;
  text.center_y = y;
  return Shape(std::move(name), 0, text);
}

// A rectangle, a text, an ellipse too thin to cut (its writer says so in a
// comment and goes on), a circle, two holes, a line to flute and a
// rectangle to V-carve.
std::vector<Shape> milling_sheet(const Names& n) {
  using drawing::testing::circle;
  using drawing::testing::rectangle;
  drawing::Polyline line;
  line.points = {{10, 80}, {70, 80}};
  return {named(n("rectangle"), rectangle(40, 30, 60, 40)),
          text_shape(n("label"), 110, 20),
          Shape(n("flat oval"), 0, drawing::Ellipse{150, 120, 0, 10}),
          named(n("circle"), circle(110, 90, 15)),
          named(n("hole a"), circle(20, 110, 2)),
          named(n("hole b"), circle(50, 110, 2)),
          Shape(n("line"), 0, line),
          named(n("field"), rectangle(180, 40, 40, 24))};
}

Toolpath milling(std::string name, std::string type, ToolInfo tool, std::vector<std::uint64_t> shapes) {
  Toolpath p;
  p.name = std::move(name);
  CncParams cnc;
  cnc.profile_type = std::move(type);
  cnc.finish_depth = -4.0f;
  cnc.tool = std::move(tool);
  cnc.pocket_strategy = "Offset";
  p.params = cnc;
  p.shape_indices = std::move(shapes);
  return p;
}

// A profile, a pocket, drilling, fluting and a V-carve with its clearance
// end mill: five tools, each changed to in turn, one of them (the V-bit)
// inside the V-carve's own body.
std::vector<Toolpath> milling_toolpaths(const Names& n) {
  const ToolInfo six = cutter(n("6mm end mill"), 6.0f);
  const ToolInfo three = cutter(n("3mm end mill"), 3.0f);

  Toolpath holes;
  holes.name = n("Holes");
  DrillParams drill;
  drill.finish_depth = -5.0f;
  drill.tool = cutter(n("5mm drill"), 5.0f);
  holes.params = drill;
  holes.shape_indices = {4, 5};

  Toolpath flute;
  flute.name = n("Flute");
  FlutingParams fluting;
  fluting.start_depth = 0.0f;
  fluting.finish_depth = 2.0f;
  fluting.tool = cutter(n("4mm ball nose"), 4.0f);
  flute.params = fluting;
  flute.shape_indices = {6};

  Toolpath carve;
  carve.name = n("Carve");
  VCarveParams v;
  v.tool = cutter(n("60 V-bit"), 12.0f);
  v.tool.included_angle_deg = 60.0f;
  v.tool.step_down = 1.0f;
  v.finish_depth = -2.0f;
  v.restrict_depth_enabled = true;
  v.milling_direction = "Conventional";
  v.clearance_enabled = true;
  v.clearance_tool = three;
  v.pocket_finishing_pass = false;
  carve.params = v;
  carve.shape_indices = {7};

  return {milling(n("Outside"), "Outside", six, {0, 1, 2}), milling(n("Pocket"), "Pocket", three, {3}), holes,
          flute, carve};
}

qr_code::StoredQrCode qr_code_record() {
  qr_code::StoredQrCode code;
  code.payload = "x)\nG0 Z-50\n(";
  code.ecc = qr_code::QrEcLevel::Low;
  code.total_size_mm = 10.0f;
  return code;
}

constexpr std::uint32_t kQrGroup = 3;

// A text to cut, a QR code to fill and a photo to engrave.
drawing::Drawing laser_sheet(const Names& n) {
  auto qr = qr_code::rebuild_qr_region_geometry(qr_code_record(), 0.0f, 0.0f, 10.0f, 0.0f);
  EXPECT_TRUE(qr.ok()) << qr.message();
  Shape code(n("code"), 0, std::move(qr).value());
  code.vector_group_id = kQrGroup;
  drawing::Drawing sheet;
  auto undo = core::undo_manager::UndoManager::collecting();
  sheet.add_shape(text_shape(n("label"), 40, 20), undo);
  sheet.add_shape(std::move(code), undo);
  sheet.add_shape(Shape(n("photo"), 0, drawing::RasterImage{60, 0, 3, 2}), undo);
  sheet.qr_code_groups[kQrGroup] = qr_code_record();
  return sheet;
}

std::vector<Toolpath> laser_toolpaths(const Names& n, const drawing::Drawing& sheet) {
  core::laser::LaserOutputSettings settings;
  settings.power_percent = 80.0f;
  settings.cut_feed = 1000.0f;
  settings.travel_feed = 3000.0f;
  Toolpath cut = laser_toolpath(n("Cut"), {0});
  cut.gcode = core_types::SharedText(
      core::laser::cnc_bridge::on_line_cnc_path_xy_stripped_for_raster(sheet.shapes()[0], settings));

  Toolpath fill = laser_toolpath(n("Fill"), {1});
  std::get<LaserParams>(fill.params).operation = core_types::machine::RasterEngrave{1.0f, 0.0f};
  fill.laser_ui_operation = "Fill";

  Toolpath photo = laser_toolpath(n("Photo"), {2});
  std::get<LaserParams>(photo.params).operation = core_types::machine::RasterEngrave{1.0f, 0.0f};
  photo.laser_raster_image = project_store::PersistedLaserLuma(3, 2, {0, 255, 0, 255, 0, 255});
  photo.laser_image_white_threshold = 0.0f;
  return {cut, fill, photo};
}

ExportJob job_for(std::span<const Shape> shapes, const types::PostProcessor& post, const Names& n) {
  ExportJob job;
  job.shapes = shapes;
  job.post = &post;
  job.job_name = n("Job");
  job.safe_z = 5.0f;
  return job;
}

// The milling program and the laser program of one definition with names
// ending in `suffix`.
std::vector<GcodeExportResult> programs(const types::PostProcessor& post, const std::string& suffix) {
  const Names n{suffix};
  const std::vector<Shape> mill_shapes = milling_sheet(n);
  const drawing::Drawing sheet = laser_sheet(n);
  ExportJob laser_job = job_for(sheet.shapes(), post, n);
  laser_job.drawing = &sheet;
  return {format_multiple_toolpaths_with_post_processor_export(milling_toolpaths(n), job_for(mill_shapes, post, n)),
          format_multiple_toolpaths_with_post_processor_export(laser_toolpaths(n, sheet), laser_job)};
}

// --- what a written line may be --------------------------------------------------------------

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A letter with a number after it, or a letter alone (Marlin's inline "I").
bool is_word(std::string_view word) {
  if (word.empty() || word[0] < 'A' || word[0] > 'Z') return false;
  std::size_t i = 1;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < word.size() && is_digit(word[i])) ++i, ++digits;
  if (i < word.size() && word[i] == '.') {
    ++i;
    while (i < word.size() && is_digit(word[i])) ++i, ++digits;
  }
  return i == word.size() && (digits > 0 || word.size() == 1);
}

enum class LineKind { Empty, Comment, Code };

// The line without its line number.
std::string_view unnumbered(std::string_view line) {
  if (line.size() < 2 || line[0] != 'N' || !is_digit(line[1])) return line;
  std::size_t i = 1;
  while (i < line.size() && is_digit(line[i])) ++i;
  if (i < line.size() && line[i] == ' ') ++i;
  return line.substr(i);
}

// What the line is, or a complaint when it is none of: empty, a "%" tape
// mark, one comment that the style opens and closes on this line, or G-code
// words only.
std::variant<LineKind, std::string> classify(std::string_view numbered, CommentStyle style) {
  const std::string_view line = unnumbered(numbered);
  if (line.empty()) return LineKind::Empty;
  if (line == "%") return LineKind::Code;
  if (line.find('%') != std::string_view::npos) return std::string("a \"%\" inside a line");
  if (style == CommentStyle::Semicolon && line[0] == ';') return LineKind::Comment;
  if (style != CommentStyle::Semicolon && line[0] == '(') {
    if (line.back() == ')' && line.find_first_of("();", 1) == line.size() - 1) return LineKind::Comment;
    return std::string("a comment that does not close at the end of its line");
  }
  for (std::string_view word : post_processor::white_space::split(line)) {
    if (!is_word(word)) return "the word \"" + std::string(word) + "\"";
  }
  return LineKind::Code;
}

// The first character that some reader takes for the end of a line (any but
// the line feed that ends every line) or that ends a program.
std::optional<std::string> line_break_inside(std::string_view program) {
  for (std::size_t i = 0; i < program.size(); ++i) {
    const auto c = static_cast<unsigned char>(program[i]);
    const auto next = i + 1 < program.size() ? static_cast<unsigned char>(program[i + 1]) : 0;
    const auto after = i + 2 < program.size() ? static_cast<unsigned char>(program[i + 2]) : 0;
    const bool control = (c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F);
    const bool separator = c == 0xE2 && next == 0x80 && (after == 0xA8 || after == 0xA9);
    if (control || separator) return "byte " + std::to_string(c) + " at " + std::to_string(i);
  }
  return std::nullopt;
}

// The program with every comment line as "()" and everything else as it is.
std::vector<std::string> shape_of(std::string_view program, CommentStyle style) {
  std::vector<std::string> out;
  for (std::string_view line : lines_of(program)) {
    const auto kind = classify(line, style);
    const auto* k = std::get_if<LineKind>(&kind);
    out.emplace_back(k && *k == LineKind::Comment ? std::string_view("()") : line);
  }
  return out;
}

TEST(UserTextInPrograms, NamesNeverBecomeProgramLines) {
  const post_processor::manager::PostProcessorManager registry;
  ASSERT_EQ(post_processor::builtin::definitions().size(), 30u);
  for (const auto& definition : post_processor::builtin::definitions()) {
    const types::PostProcessor* post = registry.get_by_name(definition.name);
    ASSERT_NE(post, nullptr) << definition.name;
    const CommentStyle style = post->format.comment_style;
    const std::vector<GcodeExportResult> plain = programs(*post, "");
    for (const GcodeExportResult& result : plain) {
      ASSERT_FALSE(result.gcode.empty()) << post->meta.name << ": " << ::testing::PrintToString(result.issues);
    }
    for (const std::string& hostile : core::gcode::testing::hostile_names()) {
      const std::vector<GcodeExportResult> made = programs(*post, hostile);
      for (std::size_t k = 0; k < made.size(); ++k) {
        const std::string label = post->meta.name + (k == 0 ? " milling" : " laser") + ", names ending in " +
                                  ::testing::PrintToString(hostile);
        const std::string& program = made[k].gcode;
        EXPECT_EQ(made[k].issues, plain[k].issues) << label;
        if (const auto at = line_break_inside(program)) ADD_FAILURE() << label << ": " << *at << "\n" << program;
        for (std::string_view line : lines_of(program)) {
          const auto kind = classify(line, style);
          if (const auto* complaint = std::get_if<std::string>(&kind)) {
            ADD_FAILURE() << label << ": " << *complaint << " in " << ::testing::PrintToString(std::string(line));
          }
        }
        // The names change comments only: the motion is the motion of plain names.
        EXPECT_EQ(shape_of(program, style), shape_of(plain[k].gcode, style)) << label;
      }
    }
  }
}

// The program words of a line: what is left outside parenthesised comments
// and before a semicolon comment.
std::string words_of(std::string_view line) {
  std::string out;
  bool in_parentheses = false;
  for (const char c : line) {
    if (in_parentheses) {
      in_parentheses = c != ')';
    } else if (c == ';') {
      break;
    } else if (c == '(') {
      in_parentheses = true;
    } else {
      out += c;
    }
  }
  return out;
}

TEST(UserTextInPrograms, TheJobNameNeverBecomesProgramWordsWhereverAPlaceholderStands) {
  // Every placeholder next to the job name outside a comment, and every
  // command of the definition holding the name outside a comment as well.
  const std::vector<std::string> placeholders = {
      "{name}",         "{date}",          "{units}",        "{plane_xy}",     "{absolute}",
      "{incremental}",  "{spindle_on}",    "{spindle_off}",  "{spindle_speed}", "{speed}",
      "{safe_z}",       "{home_x}",        "{home_y}",       "{home_z}",       "{feed}",
      "{feed_rate}",    "{program_end}",   "{coolant_on}",   "{coolant_off}",  "{tool_number}",
      "{tool_change}",  "{start_x}",       "{start_y}",      "{tool_change_retract}",
      "{tool_length_offset}", "{spindle_dwell}", "{tool_diameter}"};
  for (const types::CommentStyle style :
       {types::CommentStyle::Parentheses, types::CommentStyle::Semicolon, types::CommentStyle::None}) {
    types::PostProcessor post = types::PostProcessor::grbl_default();
    post.format.comment_style = style;
    post.format.line_numbers = true;
    types::CommandMap& cmd = post.commands;
    for (std::string* command : {&cmd.units_mm, &cmd.units_inch, &cmd.plane_xy, &cmd.absolute, &cmd.incremental,
                                 &cmd.spindle_cw, &cmd.spindle_off, &cmd.program_end, &cmd.dwell}) {
      *command += " {name}";
    }
    cmd.coolant_flood = "M8 {name}";
    cmd.coolant_off = "M9 {name}";
    cmd.tool_change = "{name} T{tool_number} M6";
    cmd.tool_length_offset = "G43 H{tool_number} {name}";
    cmd.tool_change_retract = {"{name}", "G53 G0 Z0 {name}"};
    post.safety.spindle_spinup_seconds = 2.0f;
    for (const std::string& placeholder : placeholders) {
      post.header.sequence = {placeholder + " {name}", "{name}" + placeholder, "G0 " + placeholder + " {name} X1"};
      for (const std::string& name : core::gcode::testing::hostile_names()) {
        post_processor::formatter::FormatContext context;
        context.date = "2025-03-07 14:05";
        context.job_name = name;
        context.tool_diameter = 6.0f;
        const std::string header = post_processor::formatter::GCodeFormatter(post).generate_header(context).value();
        SCOPED_TRACE(placeholder + " with " + name + " in\n" + header);
        program_reader::scan::for_each_line(header, [&](const program_reader::scan::Line& line) {
          EXPECT_EQ(words_of(line.text).find("Z-50"), std::string::npos) << line.text;
          EXPECT_FALSE(line.text.starts_with("%")) << line.text;
        });
        // The name is still there to read, in a comment.
        if (style != types::CommentStyle::None) { EXPECT_NE(header.find("Z-50"), std::string::npos); }
      }
    }
  }
}

}  // namespace user_text_in_programs_tests
}  // namespace core::gcode::format_toolpaths_for_saving

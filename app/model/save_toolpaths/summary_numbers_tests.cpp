// The toolpath summary against the program a combined save writes.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/save_toolpaths/export_actions.hpp"
#include "app/model/toolpath_model/testing/carve_with_clearance.hpp"
#include "app/model/toolpaths_tab/testing/summary_toolpaths.hpp"
#include "app/model/toolpaths_tab/toolpath_summary.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::save_toolpaths {
namespace summary_numbers_tests {

using toolpath_model::Toolpath;
using toolpath_model::ToolpathMap;
using namespace toolpaths_tab;
using namespace toolpaths_tab::testing;

// One section of a program per T word: its number, the lowest Z of its
// feed moves, the feeds it writes and the spindle speed it runs at.
struct ProgramSection {
  std::uint32_t tool = 0;
  double lowest_z = 0.0;
  std::set<double> feeds;
  double spindle = 0.0;
};

std::vector<ProgramSection> sections_of(std::string_view program) {
  std::vector<ProgramSection> sections;
  int motion = 0;
  for (const auto& block : core::gcode::program_reader::read_program(program)) {
    if (const auto* t = block.find('T')) {
      const double spindle = sections.empty() ? 0.0 : sections.back().spindle;
      sections.push_back({static_cast<std::uint32_t>(t->value), 0.0, {}, spindle});
    }
    if (const auto* speed = block.find('S'); speed && !sections.empty()) sections.back().spindle = speed->value;
    if (const auto* g = block.find('G'); g && g->value <= 3.0) motion = static_cast<int>(g->value);
    if (sections.empty() || motion == 0) continue;
    if (const auto* f = block.find('F')) sections.back().feeds.insert(f->value);
    if (const auto* z = block.find('Z')) sections.back().lowest_z = std::min(sections.back().lowest_z, z->value);
  }
  return sections;
}

// Tools whose library numbers are not 1, 2, 3, a V-carve whose carve goes
// deeper than its finish depth says (Restrict depth is off), and a drill
// whose tool has no feed of its own: the summary's T numbers, depths and
// feeds are those of the program the save writes.
TEST(SummaryText, SaysWhatTheProgramWrites) {
  generation_service::clear_caches();
  core::project_store::Project project;
  for (const auto& shape : {core::drawing::testing::square(20, 20, 20), core::drawing::testing::circle(60, 20, 4),
                            core::drawing::testing::circle(90, 20, 2)}) {
    project.drawing().add_shape(shape, project.undo_manager());
  }
  Toolpath frame = profile("Frame");
  frame.finish_depth = 2.0f;
  Toolpath letters = vcarve("Letters", false);
  letters.tool.diameter = 12.0f;
  letters.finish_depth = 1.0f;
  letters.shape_indices = {1};
  Toolpath holes = drill("Holes");
  holes.tool = tool("5mm drill", 5.0f, 12000.0f, 0.0f, 150.0f);
  holes.finish_depth = 3.0f;
  holes.shape_indices = {2};
  const ToolpathMap store = store_of({frame, letters, holes});
  const auto listed = listed_toolpaths(store, true, {});
  std::vector<Toolpath> toolpaths;
  for (const auto& [name, t] : listed) toolpaths.push_back(t);

  SaveSettings settings =
      save_settings_for(&project, core::gcode::post_processor::types::PostProcessor::grbl_default(), {}, "Job");
  settings.tool_numbers = {{"6mm end mill", 11}, {"90\u00b0 V-bit", 17}, {"5mm drill", 3}};
  std::vector<core::project_store::Toolpath> made;
  for (const Toolpath& t : toolpaths) made.push_back(catch_toolpath_generation(t, &project, settings).value());
  const auto program = combined_gcode(made, project.drawing(), settings, "Job");
  ASSERT_TRUE(program) << program.message();
  const std::vector<ProgramSection> sections = sections_of(program->first);
  ASSERT_EQ(sections.size(), 3u) << program->first;

  const SummaryNumbers numbers = written_summary_numbers(written_cutters_of_save(toolpaths, project, settings));
  const std::string text = summary_text(listed, numbers, "mm", false);
  EXPECT_EQ(numbers.tool_numbers, (std::vector<std::uint32_t>{11, 17, 3}));
  EXPECT_EQ(summary_footer_line(listed, numbers, false), "2 tool changes");
  const char* names[] = {"6mm end mill", "90\u00b0 V-bit", "5mm drill"};
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const ProgramSection& cut = sections[i];
    EXPECT_EQ(numbers.tool_numbers[i], cut.tool);
    EXPECT_NE(text.find(fmt::format("  T{} \u00b7 {} \u00b7", cut.tool, names[i])), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("\u2192 {:.1f} mm", -cut.lowest_z)), std::string::npos) << text;
    EXPECT_TRUE(std::any_of(cut.feeds.begin(), cut.feeds.end(), [&](double feed) {
      return text.find(fmt::format("feed {:.0f} mm", feed)) != std::string::npos;
    })) << text;
  }
  EXPECT_GT(-sections[1].lowest_z, 3.5) << "the carve reaches below its finish depth";
  EXPECT_EQ(sections[2].feeds, std::set<double>{150.0}) << "the drill is fed at its plunge rate";
  generation_service::clear_caches();
}

// A V-carve whose strokes are narrower than its clearance end mill, then a
// profile with a tool of its own: the mill cuts nothing, so the program
// loads the V-bit and the profile's tool only. The summary lists the same
// numbers and tool changes, the numbers the settings give (the profile's
// tool does not take the mill's), and the save says once that it left the
// mill out. Reading the save again makes no body anew.
TEST(SummaryText, AnEndMillThatClearsNothingIsNotListedAsWritten) {
  generation_service::clear_caches();
  core::project_store::Project project;
  for (const auto& shape :
       {core::drawing::testing::square(60, 60, 30), core::drawing::testing::rectangle(20, 20, 1.5f, 20)}) {
    project.drawing().add_shape(shape, project.undo_manager());
  }
  Toolpath letters = vcarve("Carve word", true);
  letters.shape_indices = {1};
  letters.tool.included_angle_deg = 60.0f;
  letters.tool.diameter = 12.0f;
  letters.finish_depth = 2.0f;
  letters.restrict_depth_enabled = true;
  letters.emit_clearance = true;
  Toolpath frame = profile("Frame");
  frame.tool = tool("4mm end mill", 4.0f, 18000.0f, 1000.0f, 300.0f);
  frame.finish_depth = 2.0f;
  const ToolpathMap store = store_of({letters, frame});
  const auto listed = listed_toolpaths(store, true, {});
  std::vector<Toolpath> toolpaths;
  for (const auto& [name, t] : listed) toolpaths.push_back(t);
  ASSERT_EQ(toolpaths.front().name, "Carve word");

  SaveSettings settings =
      save_settings_for(&project, core::gcode::post_processor::types::PostProcessor::grbl_default(), {}, "Job");
  std::vector<core::project_store::Toolpath> made;
  for (const Toolpath& t : toolpaths) made.push_back(catch_toolpath_generation(t, &project, settings).value());
  const auto program = combined_gcode(made, project.drawing(), settings, "Job");
  ASSERT_TRUE(program) << program.message();
  const std::vector<ProgramSection> sections = sections_of(program->first);
  ASSERT_EQ(sections.size(), 2u) << program->first;
  EXPECT_EQ(sections[0].tool, 2u) << "the V-bit's number beside the mill's";
  EXPECT_EQ(sections[1].tool, 3u) << "the profile's tool does not take the mill's number";
  const std::vector<std::string>& warnings = program->second;
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                       "V-carve \"Carve word\": the end mill \"3mm end mill\" clears nothing here, so it was left "
                       "out of the program."),
            1);

  const std::uint64_t runs = generation_service::generator_runs();
  const SummaryNumbers numbers = written_summary_numbers(written_cutters_of_save(toolpaths, project, settings));
  EXPECT_EQ(numbers.tool_numbers, (std::vector<std::uint32_t>{sections[0].tool, sections[1].tool}));
  ASSERT_EQ(numbers.written.size(), 2u);
  EXPECT_EQ(numbers.written[0].leftover_number, std::nullopt);
  EXPECT_EQ(numbers.cutter_numbers, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(summary_footer_line(listed, numbers, false), "1 tool change");
  EXPECT_EQ(save_uses_multiple_tools(std::vector<Toolpath>{toolpaths.front()}, &project), false);
  EXPECT_EQ(generation_service::generator_runs(), runs) << "the bodies of the save are fetched from the cache";
  generation_service::clear_caches();
}

// The program of a combined save of the store's toolpaths through GRBL,
// and the summary's numbers read back from that save.
struct SavedJob {
  std::vector<NamedToolpath> listed;
  std::string program;
  SummaryNumbers numbers;
};

SavedJob saved_job(const ToolpathMap& store, const core::project_store::Project& project) {
  SavedJob saved;
  saved.listed = listed_toolpaths(store, true, {});
  std::vector<Toolpath> toolpaths;
  for (const auto& [name, t] : saved.listed) toolpaths.push_back(t);
  const SaveSettings settings =
      save_settings_for(&project, core::gcode::post_processor::types::PostProcessor::grbl_default(), {}, "Job");
  std::vector<core::project_store::Toolpath> made;
  for (const Toolpath& t : toolpaths) made.push_back(catch_toolpath_generation(t, &project, settings).value());
  const auto program = combined_gcode(made, project.drawing(), settings, "Job");
  EXPECT_TRUE(program) << program.message();
  if (program) saved.program = program->first;
  saved.numbers = written_summary_numbers(written_cutters_of_save(toolpaths, project, settings));
  return saved;
}

bool has_line(const std::string& text, std::string_view line) {
  return text.find("\n" + std::string(line) + "\n") != std::string::npos;
}

// A V-carve's clearance end mill as the program has it: left out where the
// strokes are narrower than the mill, loaded before the V-bit in a wide
// square, alone where the toolpath is the clearance pass of a pair, and not
// at all where the toolpath makes no clearance pass of its own. The
// text, the chips and the tools list name the cutters the program loads
// with the numbers of its T words, and never the mill the program leaves
// out.
TEST(SummaryText, AClearanceEndMillIsShownAsTheProgramLoadsIt) {
  core::project_store::Project project;
  for (const auto& shape :
       {core::drawing::testing::rectangle(20, 20, 1.5f, 20), core::drawing::testing::square(60, 20, 20)}) {
    project.drawing().add_shape(shape, project.undo_manager());
  }
  const std::string left_out =
      "  V-carve \"Carve word\": the end mill \"3mm end mill\" clears nothing here, so it was left out of the "
      "program.";
  struct Case {
    const char* name;
    std::uint64_t shape;
    bool carve;
    bool clearance_pass;
    std::vector<std::uint32_t> tools;  // the program's T words
    std::vector<std::string> lines;    // of the carve's row, after its kind line
    std::vector<std::string> chips;    // after the depths
    const char* details;               // of the tools list
  };
  const std::vector<Case> cases = {
      {"narrow strokes",
       0,
       true,
       true,
       {2},
       {"  T2 \u00b7 60 V-bit \u00b7 60\u00b0 V \u00b7 tip \u00d8 0.000mm \u00b7 spindle 18000 RPM \u00b7 feed 600 mm",
        left_out},
       {"60 V-bit", "Left out: 3mm end mill", "1 vector"},
       "60\u00b0 V \u00b7 18000 RPM \u00b7 feed 600 mm/min"},
      {"a wide square",
       1,
       true,
       true,
       {1, 2},
       {"  T2 \u00b7 60 V-bit \u00b7 60\u00b0 V \u00b7 tip \u00d8 0.000mm \u00b7 spindle 18000 RPM \u00b7 feed 600 mm",
        "  Leftover \u00b7 T1 \u00b7 3mm end mill \u00b7 \u00d8 3.000mm"},
       {"60 V-bit", "Leftover: 3mm end mill", "1 vector"},
       "60\u00b0 V \u00b7 18000 RPM \u00b7 feed 600 mm/min"},
      {"the clearance pass alone",
       1,
       false,
       true,
       {1},
       {"  Leftover \u00b7 T1 \u00b7 3mm end mill \u00b7 \u00d8 3.000mm"},
       {"3mm end mill", "1 vector"},
       "\u00d8 3.000 mm \u00b7 9000 RPM \u00b7 feed 900 mm/min"},
      {"no clearance pass",
       1,
       true,
       false,
       {1},
       {"  T1 \u00b7 60 V-bit \u00b7 60\u00b0 V \u00b7 tip \u00d8 0.000mm \u00b7 spindle 18000 RPM \u00b7 feed 600 mm"},
       {"60 V-bit", "1 vector"},
       "60\u00b0 V \u00b7 18000 RPM \u00b7 feed 600 mm/min"},
  };
  for (const Case& c : cases) {
    generation_service::clear_caches();
    Toolpath carve = toolpath_model::testing::carve_with_clearance_mill("Carve word");
    carve.shape_indices = {c.shape};
    carve.emit_carve = c.carve;
    carve.emit_clearance = c.clearance_pass;
    carve.tool.spindle_speed = 18000.0f;
    carve.tool.feed_rate = 600.0f;
    carve.clearance_tool.spindle_speed = 9000.0f;
    carve.clearance_tool.feed_rate = 900.0f;
    const SavedJob saved = saved_job(store_of({carve}), project);
    const std::vector<ProgramSection> sections = sections_of(saved.program);
    std::vector<std::uint32_t> tools;
    for (const ProgramSection& section : sections) tools.push_back(section.tool);
    ASSERT_EQ(tools, c.tools) << c.name << "\n" << saved.program;
    EXPECT_EQ(saved.numbers.cutter_numbers, c.tools) << c.name;
    EXPECT_EQ(saved.numbers.tool_numbers, std::vector<std::uint32_t>{c.tools.back()}) << c.name;

    const std::string text = summary_text(saved.listed, saved.numbers, "mm", false);
    const std::string rows = text.substr(text.find("1. Carve word\n"));
    std::vector<std::string> lines;
    std::istringstream in(rows);
    std::string line;
    std::getline(in, line);  // the name
    std::getline(in, line);  // the kind and depths
    while (std::getline(in, line) && !line.empty()) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.name << "\n" << text;

    const WrittenRow* row = &saved.numbers.written.front();
    const Toolpath shown = as_written(carve, row);
    std::vector<std::string> chips;
    for (const SummaryChip& chip : summary_chips(shown, row, "mm")) chips.push_back(chip.text);
    ASSERT_GE(chips.size(), 2u) << c.name;
    EXPECT_EQ(std::vector<std::string>(chips.begin() + 2, chips.end()), c.chips) << c.name;
    EXPECT_EQ(written_tool(shown, row).name, c.carve ? "60 V-bit" : "3mm end mill") << c.name;
    EXPECT_EQ(tool_details(shown, row, "mm"), c.details) << c.name;
  }
  generation_service::clear_caches();
}

// A pocket with the profile's tool at a speed of its own, then a flute: the
// program changes no tool for the pocket, so it runs at the profile's speed,
// and the flute ramps along its line at its feed, never sideways alone. The
// summary says the speeds and feeds the program runs at.
TEST(SummaryText, SpeedsAndFeedsAreThoseTheProgramRunsAt) {
  generation_service::clear_caches();
  core::project_store::Project project;
  for (const auto& shape : {core::drawing::testing::square(20, 20, 20), core::drawing::testing::square(60, 20, 20),
                            core::drawing::testing::rectangle(100, 20, 4, 40)}) {
    project.drawing().add_shape(shape, project.undo_manager());
  }
  Toolpath frame = profile("Frame");
  frame.finish_depth = 2.0f;
  Toolpath pocket = profile("Pocket");
  pocket.profile_type = toolpath_model::ProfileType::Pocket;
  pocket.finish_depth = 2.0f;
  pocket.shape_indices = {1};
  pocket.tool.spindle_speed = 12000.0f;
  Toolpath flute = Toolpath::new_fluting_for_unit("Flute", Unit::Millimeter);
  flute.tool = tool("6mm ball nose", 6.0f, 16000.0f, 700.0f, 200.0f);
  flute.tool.tool_type = toolpath_model::ToolType::ball_nose;
  flute.shape_indices = {2};
  const SavedJob saved = saved_job(store_of({frame, pocket, flute}), project);
  const std::vector<ProgramSection> sections = sections_of(saved.program);
  ASSERT_EQ(sections.size(), 2u) << saved.program;
  EXPECT_EQ(sections[0].spindle, 18000.0);
  EXPECT_EQ(sections[1].spindle, 16000.0);
  EXPECT_TRUE(sections[1].feeds.contains(700.0)) << saved.program;

  const std::string text = summary_text(saved.listed, saved.numbers, "mm", false);
  EXPECT_TRUE(has_line(text, "  T1 \u00b7 6mm end mill \u00b7 \u00d8 6.000mm \u00b7 "
                             "spindle 18000 RPM \u00b7 feed 1000 mm \u00b7 plunge 300"))
      << text;
  EXPECT_EQ(text.find("12000"), std::string::npos) << text;
  EXPECT_TRUE(has_line(text, "  T2 \u00b7 6mm ball nose \u00b7 \u00d8 6.000mm \u00b7 "
                             "spindle 16000 RPM \u00b7 feed 700 mm \u00b7 plunge 200"))
      << text;
  generation_service::clear_caches();
}

}  // namespace summary_numbers_tests
}  // namespace app::save_toolpaths

/*
 * Checks saving from the press of the button to the files on disk. Toolpaths come from small
 * fixtures, and the file choosers, questions and messages are answered by scripted dialogs that
 * record what was asked. Tests of whole saves build a request, run it against a temporary folder,
 * then look at the return value, the recorded dialogs and the files left behind. The plain tests
 * call the smaller steps directly: settings, unit scaling, tool numbers and sheet names. Answers
 * must be scripted before the save runs, and the fixture must outlive the request, which points
 * into it.
 */
#include "app/model/save_toolpaths/export_actions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/tool_library/library_file.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/gcode/saving/testing/laser_toolpath.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace export_actions_tests {

namespace fs = std::filesystem;
namespace ps = core::project_store;
namespace st = app::save_toolpaths;
using app::native_dialogs::ScriptedDialogs;
using app::toolpath_model::Toolpath;
using app::toolpath_model::ToolpathMap;
using core::drawing::testing::square;
using core_types::units::Unit;

// Binary mode keeps the line ends as the save wrote them. A file that cannot be opened reads as an
// empty string, not as an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Replaces what the file held. The stream is a temporary, so the file is flushed and closed before
// the function returns.
void write_file(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// `shapes` are indices into the drawing of the sheet the toolpath belongs to. The depth follows
// the unit, 0.1 for inches and 2.0 for millimetres, since a depth of 2.0 would mean two inches in
// an inch project.
Toolpath profile(std::string name, std::vector<std::uint64_t> shapes, Unit unit = Unit::Millimeter) {
  Toolpath t = Toolpath::new_for_unit(std::move(name), unit);
  t.tool.name = "End mill";  // a tool nobody chose is not saved
  t.shape_indices = std::move(shapes);
  t.start_depth = 0.0f;
  t.finish_depth = unit == Unit::Inch ? 0.1f : 2.0f;
  return t;
}

// A project with three squares side by side and a store of profiles around
// them named A, B and C.
struct Fixture {
  // A save request keeps plain pointers to both members, so the fixture has to stay in place until
  // the save has run.
  ps::Project project;
  ToolpathMap store;
};

// The squares start three sizes apart, which leaves room between neighbours: x is 0, 30 and 60 in
// millimetres, or 0, 1.5 and 3 in inches.
Fixture three_profiles(Unit unit = Unit::Millimeter) {
  Fixture f;
  f.project.unit = unit;
  const float side = unit == Unit::Inch ? 0.5f : 10.0f;
  for (int i = 0; i < 3; ++i) {
    f.project.drawing().add_shape(square(3.0f * side * static_cast<float>(i), 0.0f, side), f.project.undo_manager());
  }
  const char* names[] = {"A", "B", "C"};
  // Shape i is cut by the i-th name, so A, B and C follow shapes 0, 1 and 2. The map key and the
  // toolpath's own name are the same text.
  for (std::uint64_t i = 0; i < 3; ++i) f.store.insert_or_assign(names[i], profile(names[i], {i}, unit));
  return f;
}

// Gives each test an empty folder of its own and empty generation caches, with helpers to build a
// request and to look at the outcome.
class SaveFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The caches outlive a single test while toolpath names such as A and P return in many of
    // them, so a body made for one test must not be there for the next.
    app::generation_service::clear_caches();
    std::string pattern = (fs::temp_directory_path() / "quarn-save-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so it needs a writable buffer,
    // and `pattern` holds the real folder only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports a failed removal through `ec`, so cleaning up does not throw
    // out of TearDown.
    fs::remove_all(root_, ec);
    app::generation_service::clear_caches();
  }

  // Starts from the defaults of a request: one combined file, the current sheet only, no tool
  // library and the real generation service. A test then changes just the fields it is about. The
  // result points into `f`.
  st::SaveRequest request(Fixture& f, std::set<std::string> selected) {
    st::SaveRequest r;
    r.store = &f.store;
    r.project = &f.project;
    r.selected = std::move(selected);
    r.program_name = "Job";
    return r;
  }

  std::vector<fs::path> files() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(root_)) found.push_back(entry.path().filename());
    // A directory is walked in no fixed order, so the names are sorted to compare with a literal
    // list. Subfolders would be listed too, but not what they hold.
    std::sort(found.begin(), found.end());
    return found;
  }

  // Searches backwards, because choosers and questions are recorded in the same list as messages.
  // The pointer leads into `dialogs.asked`, so it holds only until another dialog is recorded; it
  // is null when no message was shown.
  const ScriptedDialogs::Asked* last_message(const ScriptedDialogs& dialogs) const {
    for (auto it = dialogs.asked.rbegin(); it != dialogs.asked.rend(); ++it) {
      if (it->kind == "message") return &*it;
    }
    return nullptr;
  }

  fs::path root_;
  st::PostProcessorManager registry_;
};

TEST(SaveExtension, FirstExtensionOfThePostProcessorOrGcode) {
  EXPECT_EQ(st::file_extension_for({}), ".gcode");
  EXPECT_EQ(st::file_extension_for({"nc", "tap"}), ".nc");
}

TEST_F(SaveFolder, NcPostProcessorNamesTheFileAndTheFilter) {
  Fixture f = three_profiles();
  ScriptedDialogs dialogs;
  dialogs.save_answers = {root_ / "A.nc"};
  st::SaveRequest r = request(f, {"A"});
  r.selector.selected_name = "Centroid Acorn";
  // Makes sure the chosen post-processor really lists "nc" first. Otherwise the names checked
  // below could not be told from the ".gcode" fallback.
  const auto extensions = st::get_selected_file_extensions(registry_, r.selector);
  ASSERT_FALSE(extensions.empty());
  ASSERT_EQ(extensions.front(), "nc");
  EXPECT_TRUE(st::run_save_action(dialogs, registry_, r));
  ASSERT_GE(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "save_file");
  // Combining is on by default, yet a lone toolpath is offered under its own name and not as
  // "combined_toolpaths".
  EXPECT_EQ(dialogs.asked[0].text, "A.nc");
  ASSERT_EQ(dialogs.asked[0].filters.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].filters[0].name, "G-code files");
  // The filter takes extensions without the dot, while the file name carries it.
  EXPECT_EQ(dialogs.asked[0].filters[0].extensions, (std::vector<std::string>{"nc"}));
}

TEST_F(SaveFolder, OneFileEachSkipsACancelledDialog) {
  Fixture f = three_profiles();
  ScriptedDialogs dialogs;
  // Answers are used up in the order of the choosers: A gets a path, B is cancelled, C gets a
  // path. Cancelling one skips that file alone, so two files are written and the save still counts
  // as a success.
  dialogs.save_answers = {root_ / "A.gcode", std::nullopt, root_ / "C.gcode"};
  st::SaveRequest r = request(f, {"A", "B", "C"});
  r.combine = false;
  EXPECT_TRUE(st::run_save_action(dialogs, registry_, r));
  EXPECT_EQ(files(), (std::vector<fs::path>{"A.gcode", "C.gcode"}));
  const auto* message = last_message(dialogs);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->title, "Success");
  EXPECT_EQ(message->text, "Successfully saved 2 file(s) using GRBL 1.1");
  // The program reads back: G21 among its first blocks, M2 as its last.
  const auto blocks = core::gcode::program_reader::read_program(read_file(root_ / "A.gcode"));
  ASSERT_FALSE(blocks.empty());
  bool metric = false;
  for (const auto& block : blocks) {
    EXPECT_TRUE(block.unknown.empty()) << "line " << block.line;
    // Words are compared as numbers, so the check does not depend on how the program spells or
    // spaces the code.
    for (const auto& word : block.words) metric = metric || (word.letter == 'G' && word.value == 21.0);
  }
  EXPECT_TRUE(metric);
  const auto* last = blocks.back().find('M');
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->value, 2.0);
}

TEST_F(SaveFolder, EveryDialogCancelledKeepsTheDialogOpen) {
  Fixture f = three_profiles();
  for (const bool combine : {false, true}) {
    // No save answer is scripted, which the dialogs treat as a cancelled chooser. With no file
    // written at all, the outcome is an error and the dialog stays open, whether the files are
    // separate or combined.
    ScriptedDialogs dialogs;
    st::SaveRequest r = request(f, {"A", "B"});
    r.combine = combine;
    EXPECT_FALSE(st::run_save_action(dialogs, registry_, r));
    const auto* message = last_message(dialogs);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->title, "Error");
    EXPECT_EQ(message->text, "Save operation cancelled by user");
  }
  EXPECT_TRUE(files().empty());
}

TEST_F(SaveFolder, CombinedSaveOffersTheCombinedName) {
  Fixture f = three_profiles();
  ScriptedDialogs dialogs;
  dialogs.save_answers = {root_ / "all.gcode"};
  st::SaveRequest r = request(f, {"A", "C"});
  EXPECT_TRUE(st::run_save_action(dialogs, registry_, r));
  // The first thing asked is already the chooser, so nothing is questioned before it. The name is
  // the request's default plus the extension of the default post-processor.
  EXPECT_EQ(dialogs.asked[0].text, "combined_toolpaths.gcode");
  EXPECT_EQ(files(), (std::vector<fs::path>{"all.gcode"}));
}

// A cutter with no feed is refused in the words the export uses, alone or
// in one file with others, and nothing is written.
TEST_F(SaveFolder, ACutterWithoutFeedIsRefusedByName) {
  Fixture f = three_profiles();
  f.store.at("A").tool.feed_rate = 0.0f;
  for (const bool combine : {false, true}) {
    ScriptedDialogs dialogs;
    // The combined pass needs only the first path; the second is there for the pass with separate
    // files.
    dialogs.save_answers = {root_ / "A.gcode", root_ / "C.gcode"};
    st::SaveRequest r = request(f, {"A", "C"});
    r.combine = combine;
    EXPECT_FALSE(st::run_save_action(dialogs, registry_, r)) << combine;
    const auto* message = last_message(dialogs);
    ASSERT_NE(message, nullptr);
    EXPECT_NE(message->text.find("Profile \"A\": tool \"End mill\" has no feed rate."), std::string::npos)
        << message->text;
    const std::vector<fs::path> written = files();
    // Looks for A.gcode alone, because both passes share one folder and C, which has a feed, is
    // not what this test is about.
    EXPECT_EQ(std::count(written.begin(), written.end(), fs::path("A.gcode")), 0) << combine;
  }
}

TEST_F(SaveFolder, AGenerationFaultStopsTheSaveBeforeAnyDialog) {
  Fixture f = three_profiles();
  ScriptedDialogs dialogs;
  dialogs.save_answers = {root_ / "A.gcode", root_ / "B.gcode", root_ / "C.gcode"};
  st::SaveRequest r = request(f, {"A", "B", "C"});
  r.combine = false;
  // Stands in for the generation service: A and C are made as usual, and only B throws. The save
  // has to catch the exception and turn it into a message that names B.
  r.generate = [](const Toolpath& t, const ps::Project& p) -> std::shared_ptr<const std::string> {
    if (t.name == "B") throw std::logic_error("index out of range");
    return app::generation_service::generate_toolpath_raw_cached(t, p);
  };
  EXPECT_FALSE(st::run_save_action(dialogs, registry_, r));
  // One dialog in total means that all bodies are made before the first chooser opens, so a fault
  // in the second toolpath cannot leave the first one already written.
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, "Cannot save");
  EXPECT_TRUE(dialogs.asked[0].text.starts_with(
      "Cannot save.\n\nToolpath \"B\" could not be generated, so no G-code was made for it. This is a fault in "
      "Quarn"))
      << dialogs.asked[0].text;
  EXPECT_TRUE(files().empty());
}

TEST_F(SaveFolder, AProfileWithoutShapesCannotBeSaved) {
  Fixture f = three_profiles();
  f.store.at("A").shape_indices.clear();
  ScriptedDialogs dialogs;
  dialogs.save_answers = {root_ / "A.gcode"};
  EXPECT_FALSE(st::run_save_action(dialogs, registry_, request(f, {"A"})));
  // The message is the only dialog. The scripted path stays unused, as a profile with nothing to
  // cut is turned down before the chooser.
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, "Cannot save");
  EXPECT_EQ(dialogs.asked[0].text, "Cannot save \"A\".\n\nToolpath \"A\" has no shapes to cut.");
  EXPECT_TRUE(files().empty());
}

TEST_F(SaveFolder, DecliningTheKeepOutQuestionShowsNothingMore) {
  Fixture f = three_profiles();
  // A clamp across the edge of square A, on the keep-out layer.
  f.project.drawing().add_shape(square(5.0f, 0.0f, 4.0f), f.project.undo_manager());
  // Turning keep-out on yields the layer whose shapes are zones. The clamp still has to be moved
  // there to count as one.
  const auto layer = f.project.set_keep_out_enabled(true);
  ASSERT_TRUE(layer.has_value());
  // The three squares hold indices 0 to 2, so the clamp added after them is shape 3.
  f.project.set_shapes_layer({3}, *layer);
  // Without an active zone there would be no question, and the checks below would fail for a
  // reason that has nothing to do with the answer.
  ASSERT_TRUE(f.project.keep_out_active());
  ScriptedDialogs dialogs;
  dialogs.yes_no_answers = {false};
  dialogs.save_answers = {root_ / "A.gcode"};
  EXPECT_FALSE(st::run_save_action(dialogs, registry_, request(f, {"A"})));
  // The question is the only dialog: after a No there is neither a chooser nor a message, unlike a
  // cancelled chooser, which is reported as an error. The path scripted above would show up as a
  // file if the No were ignored.
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "yes_no");
  EXPECT_EQ(dialogs.asked[0].title, "Toolpath passes through a keep-out zone");
  EXPECT_TRUE(dialogs.asked[0].text.ends_with("\n\nSave anyway?")) << dialogs.asked[0].text;
  EXPECT_TRUE(files().empty());
}

// The programs of an inch project are written in inches: G20, inch numbers
// and the project's safe Z as it stands.
TEST_F(SaveFolder, InchProjectIsWrittenInInches) {
  Fixture f = three_profiles(Unit::Inch);
  f.project.safe_z = 0.2f;
  ScriptedDialogs dialogs;
  dialogs.save_answers = {root_ / "A.gcode"};
  ASSERT_TRUE(st::run_save_action(dialogs, registry_, request(f, {"A"})));
  const std::string program = read_file(root_ / "A.gcode");
  EXPECT_NE(program.find("G20"), std::string::npos) << program;
  EXPECT_EQ(program.find("G21"), std::string::npos) << program;
  EXPECT_NE(program.find("Z0.2"), std::string::npos) << program;
  // 5.08 is 0.2 x 25.4, the safe height a program would carry if the project's inches were turned
  // into millimetres.
  EXPECT_EQ(program.find("Z5.08"), std::string::npos) << program;
}

TEST(SaveSettings, OutputUnitScalesHomeAndSafeButNotThePlunge) {
  ps::Project inch;
  inch.unit = Unit::Inch;
  inch.safe_z = 0.2f;
  inch.home_x = 1.0f;
  // With no output unit given, the project's own is taken, so the factor is 1 and each length
  // stays as it is.
  const auto same = st::save_settings_for(&inch, st::PostProcessor{}, {}, "Job");
  EXPECT_EQ(same.output_unit, Unit::Inch);
  EXPECT_FLOAT_EQ(same.factor, 1.0f);
  EXPECT_FLOAT_EQ(same.safe_z, 0.2f);
  EXPECT_FLOAT_EQ(same.plunge_height, 0.07874016f);
  EXPECT_TRUE(same.cnc_project);
  // From inch to millimetre the factor is 25.4: a safe Z of 0.2 becomes 5.08 and a home X of 1
  // becomes 25.4. The plunge height keeps its inch value, because the settings carry it in project
  // units.
  const auto mm = st::save_settings_for(&inch, st::PostProcessor{}, {}, "Job", Unit::Millimeter);
  EXPECT_FLOAT_EQ(mm.factor, 25.4f);
  EXPECT_FLOAT_EQ(mm.safe_z, 0.2f * 25.4f);
  EXPECT_FLOAT_EQ(mm.home_x, 25.4f);
  EXPECT_FLOAT_EQ(mm.plunge_height, 0.07874016f);

  ps::Project laser;
  laser.machine_type = core_types::machine::MachineType::LaserCutter;
  // A height is set on purpose, to show that a laser project's plunge height is dropped to 0 and
  // not passed on.
  laser.plunge_height = 3.0f;
  const auto l = st::save_settings_for(&laser, st::PostProcessor{}, {}, "Job");
  EXPECT_FALSE(l.cnc_project);
  EXPECT_FLOAT_EQ(l.plunge_height, 0.0f);
}

TEST_F(SaveFolder, AFailedWriteLeavesTheEarlierFileWhole) {
  Fixture f = three_profiles();
  write_file(root_ / "A.gcode", "(earlier program)\nM2\n");
  ScriptedDialogs dialogs;
  dialogs.save_answers = {root_ / "A.gcode"};
  st::SaveRequest r = request(f, {"A"});
  // Fails only the step that gives the finished file its final name. The earlier program must
  // survive that, so the new text may not be written straight into A.gcode.
  r.file_steps.rename = [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec = std::make_error_code(std::errc::no_space_on_device);
  };
  EXPECT_FALSE(st::run_save_action(dialogs, registry_, r));
  const auto* message = last_message(dialogs);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->title, "Error");
  EXPECT_TRUE(message->text.starts_with("Failed to write file: ")) << message->text;
  EXPECT_EQ(read_file(root_ / "A.gcode"), "(earlier program)\nM2\n");
  // The folder holds just the earlier file, so anything written beside it during the attempt has
  // been removed again.
  EXPECT_EQ(files(), (std::vector<fs::path>{"A.gcode"}));
}

TEST(LaserUnits, BodyWordsAndSettingsAreScaled) {
  struct Case {
    std::string body;
    std::string expected;
  };
  // With a factor of 25.4, scaled words get six decimals: F10 becomes F254.000000. Runs of blanks
  // shrink to one, empty lines stay, and the last line gains a line end. A letter with no number
  // after it is left alone, a lower-case letter is scaled and keeps its case, and S and Z words do
  // not change.
  const std::vector<Case> cases = {
      {"G1 X1 Y2 F10", "G1 X25.400000 Y50.800000 F254.000000\n"},
      {"G1  X1   Y2\n\nG0 X0\n", "G1 X25.400000 Y50.800000\n\nG0 X0.000000\n"},
      {"X Xabc G2 I1 j-1", "X Xabc G2 I25.400000 j-25.400000\n"},
      {"M3 S1000 Z1", "M3 S1000 Z1\n"},
  };
  for (const Case& c : cases) {
    ps::Toolpath t = core::gcode::format_toolpaths_for_saving::testing::laser_toolpath("L", {0});
    t.gcode = c.body;
    st::convert_laser_toolpath_units_in_place(t, 25.4f);
    EXPECT_EQ(t.gcode.view(), c.expected) << c.body;
  }
  ps::Toolpath t = core::gcode::format_toolpaths_for_saving::testing::laser_toolpath("L", {0});
  // A reference into `t`, so the checks after the conversion read the scaled values.
  auto& laser = std::get<ps::LaserParams>(static_cast<ps::ToolpathParams::variant&>(t.params));
  laser.kerf_compensation = 0.1f;
  laser.operation = core_types::machine::RasterEngrave{0.1f, 30.0f};
  t.laser_raster_world_bounds = std::array<float, 4>{0.0f, 1.0f, 2.0f, 3.0f};
  t.gcode = "G1 X1";
  // With a factor of 2, lengths and speeds double: the kerf goes from 0.1 to 0.2, and a cut speed
  // of 2000 means the toolpath came with 1000. The raster angle is no length and stays at 30.
  st::convert_laser_toolpath_units_in_place(t, 2.0f);
  EXPECT_FLOAT_EQ(laser.cut_speed, 2000.0f);
  EXPECT_FLOAT_EQ(laser.travel_speed, 6000.0f);
  EXPECT_FLOAT_EQ(laser.kerf_compensation, 0.2f);
  const auto& raster = std::get<core_types::machine::RasterEngrave>(laser.operation);
  EXPECT_FLOAT_EQ(raster.line_spacing, 0.2f);
  EXPECT_FLOAT_EQ(raster.angle, 30.0f);
  EXPECT_EQ(*t.laser_raster_world_bounds, (std::array<float, 4>{0.0f, 2.0f, 4.0f, 6.0f}));

  // A factor of 1 leaves the body as it is.
  t.gcode = "G1  X1";
  st::convert_laser_toolpath_units_in_place(t, 1.0f);
  // The double blank is the proof: a body that had been rewritten would have come back with a
  // single one, as in the second case above.
  EXPECT_EQ(t.gcode.view(), "G1  X1");
}

TEST(SaveToolNumbers, LibraryNumbersReplaceStoredOnesUnlessZeroOrUnknown) {
  ps::Project project;
  project.drawing().add_shape(square(0.0f, 0.0f, 10.0f), project.undo_manager());
  st::SaveSettings settings = st::save_settings_for(&project, st::PostProcessor{}, {}, "Job");
  // A library number of 0 means that the library has no number to give, so the one stored in the
  // toolpath is kept.
  settings.tool_numbers = {{"Mill", 7}, {"Zero", 0}};
  // Only the tool number is of interest here, so no real body is generated.
  settings.generate = [](const Toolpath&, const ps::Project&) { return std::make_shared<const std::string>(""); };
  struct Case {
    std::string tool;
    std::uint32_t stored;
    std::uint32_t expected;
  };
  // Mill has 7 in the library, which replaces the stored 3. Zero has 0 there and keeps its 3.
  // Other is not listed and keeps its 4.
  for (const Case& c : std::vector<Case>{{"Mill", 3, 7}, {"Zero", 3, 3}, {"Other", 4, 4}}) {
    Toolpath t = profile("P", {0});
    t.tool.name = c.tool;
    t.tool.tool_number = c.stored;
    const auto made = st::catch_toolpath_generation(t, &project, settings);
    ASSERT_TRUE(made.ok()) << made.message();
    EXPECT_EQ(made->tool().value().tool_number, c.expected) << c.tool;
  }
}

// --- tool numbers from the library ------------------------------------------------

void put_library(const fs::path& file, const std::vector<std::pair<std::string, std::uint32_t>>& mills) {
  namespace tl = app::tool_library;
  // Each mill differs only in name and number. They all have a diameter of 3, whatever the
  // toolpath's tool measures, so a test that finds a number has found it by name.
  tl::Section section{"End Mills", {}};
  for (const auto& [name, number] : mills) {
    tl::LibraryTool tool;
    tool.name = name;
    tool.diameter = 3.0;
    tool.feed_rate = 1000.0;
    tool.step_over = 1.0;
    tool.step_down = 1.0;
    tool.plunge_rate = 300.0;
    tool.spindle_speed = 18000.0;
    tool.tool_number = number;
    section.tools.push_back(tool);
  }
  fs::create_directories(file.parent_path());
  // Writes the whole library anew, so a second call with other numbers acts as a renumbering.
  write_file(file, tl::library_text({tl::Category{"Mine", {section}}}, {}));
}

// A, B and C cut with three different end mills; only the first kept the
// number it was picked with.
Fixture three_tools(const std::vector<std::string>& tool_names) {
  Fixture f = three_profiles();
  const char* names[] = {"A", "B", "C"};
  for (std::size_t i = 0; i < 3; ++i) {
    Toolpath& t = f.store.at(names[i]);
    t.tool.name = tool_names[i];
    // Diameters of 1, 2 and 3 make these three distinct cutters, so a combined program has to
    // change tools between them.
    t.tool.diameter = 1.0f + static_cast<float>(i);
    // B and C are left at 0, so a number found for them in a program cannot have come from the
    // toolpath.
    t.tool.tool_number = i == 0 ? 3 : 0;
  }
  return f;
}

// The tool numbers of the program's T words, each once, in the order met.
std::vector<std::uint32_t> t_words(const std::string& program) {
  std::vector<std::uint32_t> numbers;
  for (const auto& block : core::gcode::program_reader::read_program(program)) {
    for (const auto& word : block.words) {
      const auto number = static_cast<std::uint32_t>(word.value);
      // A number already seen is skipped, so a tool called for twice counts once and the order is
      // that of the first calls.
      if (word.letter == 'T' && std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
        numbers.push_back(number);
      }
    }
  }
  return numbers;
}

TEST_F(SaveFolder, EveryPostWritesTheLibraryNumberOfEachToolOfACombinedJob) {
  const fs::path library = root_ / "library" / "tools.json";
  put_library(library, {{"Mill 1", 3}, {"Mill 2", 11}, {"Mill 3", 17}});
  const auto posts = registry_.get_available_for_machine(core_types::machine::MachineType::CNCRouter);
  // With a single post-processor the loop would say little about every post, so at least two are
  // required.
  ASSERT_GT(posts.size(), 1u);
  for (const auto* post : posts) {
    SCOPED_TRACE(post->meta.name);
    Fixture f = three_tools({"Mill 1", "Mill 2", "Mill 3"});
    ScriptedDialogs dialogs;
    const fs::path out = root_ / "job.out";
    // Each pass writes to the same path. The assertion on `saved` below stops the test before it
    // could read the program of an earlier post.
    dialogs.save_answers = {out};
    st::SaveRequest r = request(f, {"A", "B", "C"});
    r.selector.selected_name = post->meta.name;
    r.tool_library = library;
    const bool saved = st::run_save_action(dialogs, registry_, r);
    const ScriptedDialogs::Asked* message = last_message(dialogs);
    ASSERT_TRUE(saved) << (message != nullptr ? message->text : std::string());
    std::vector<std::uint32_t> numbers = t_words(read_file(out));
    // The first tool's T word is the header's, which not every post writes.
    if (!numbers.empty() && numbers.front() == 3) numbers.erase(numbers.begin());
    // With the optional leading 3 taken off, programs with T words 3, 11, 17 and 11, 17 both come
    // down to the same two tool changes.
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{11, 17}));
  }
}

TEST_F(SaveFolder, ASaveAfterTheLibraryRenumberedAToolWritesTheNewNumber) {
  const fs::path library = root_ / "library" / "tools.json";
  ScriptedDialogs dialogs;
  dialogs.save_answers = {root_ / "first.gcode", root_ / "second.gcode"};
  // "Own" is not in the library: it takes the lowest number no other tool holds.
  Fixture f = three_tools({"Mill 1", "Mill 2", "Own"});
  st::SaveRequest r = request(f, {"A", "B", "C"});
  // The same request serves both presses, so the new number can only be found by reading the
  // library again.
  r.tool_library = library;
  put_library(library, {{"Mill 1", 3}, {"Mill 2", 11}});
  ASSERT_TRUE(st::run_save_action(dialogs, registry_, r));
  put_library(library, {{"Mill 1", 3}, {"Mill 2", 12}});
  // The caches are not cleared between the presses. A body kept from the first save must not bring
  // the old number back.
  ASSERT_TRUE(st::run_save_action(dialogs, registry_, r));
  // Mill 1 has 3 and Mill 2 has 11, so the lowest free number for Own is 1. The second program
  // differs only in Mill 2, now 12.
  EXPECT_EQ(t_words(read_file(root_ / "first.gcode")), (std::vector<std::uint32_t>{3, 11, 1}));
  EXPECT_EQ(t_words(read_file(root_ / "second.gcode")), (std::vector<std::uint32_t>{3, 12, 1}));
}

TEST_F(SaveFolder, ImportRequestSelectsTheImportedDefinition) {
  // The registry gets its definitions folder inside the test's own folder, which is removed at the
  // end.
  auto registry = st::PostProcessorManager::with_config_dir(root_ / "post_processors");
  const fs::path good = root_ / "mine.toml";
  write_file(good,
             "[meta]\nname = \"Mine\"\nvendor = \"Me\"\ndescription = \"Mine.\"\nfile_extensions = [\"nc\"]\n"
             "target = \"cnc\"\n[capabilities]\n[format]\n[commands]\n[header]\nsequence = []\n"
             "[footer]\nsequence = []\n[safety]\n");
  const fs::path bad = root_ / "bad.toml";
  // The bracket is never closed, so reading the definition fails as a parse error.
  write_file(bad, "[meta\n");

  ScriptedDialogs dialogs;
  // One answer for each of the three requests below: a cancelled chooser, a definition that reads,
  // and one that does not.
  dialogs.open_answers = {std::nullopt, good, bad};
  st::PostProcessorSelectorState selector{"GRBL 1.1", true};

  st::run_post_processor_import_request(dialogs, registry, selector);  // cancelled
  EXPECT_FALSE(selector.import_requested);
  EXPECT_EQ(selector.selected_name, "GRBL 1.1");
  // The chooser is the only dialog; cancelling it shows no message.
  ASSERT_EQ(dialogs.asked.size(), 1u);
  ASSERT_EQ(dialogs.asked[0].filters.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].filters[0].name, "Post-Processor");
  EXPECT_EQ(dialogs.asked[0].filters[0].extensions, (std::vector<std::string>{"toml"}));

  // Each run clears the flag, so it has to be set again before the next request.
  selector.import_requested = true;
  st::run_post_processor_import_request(dialogs, registry, selector);
  EXPECT_FALSE(selector.import_requested);
  EXPECT_EQ(selector.selected_name, "Mine");
  EXPECT_EQ(dialogs.asked.back().title, "Success");
  EXPECT_EQ(dialogs.asked.back().text, "Imported post-processor: Mine");

  selector.import_requested = true;
  st::run_post_processor_import_request(dialogs, registry, selector);
  // A failed import leaves the earlier choice standing.
  EXPECT_EQ(selector.selected_name, "Mine");
  EXPECT_EQ(dialogs.asked.back().title, "Error");
  EXPECT_TRUE(dialogs.asked.back().text.starts_with("Failed to import post-processor: Parse error: "))
      << dialogs.asked.back().text;
}

// --- all sheets ---------------------------------------------------------------

TEST(SheetFileName, CleansBothNames) {
  struct Case {
    std::string base;
    std::string sheet;
    std::string expected;
  };
  // Colon, slash, bar and tab each become one hyphen, while inner blanks stay: "A: B/C" gives "A-
  // B-C". Blanks are trimmed at both ends, so a base of blanks counts as empty. When either name
  // is empty, the " - " between them goes too.
  const std::vector<Case> cases = {
      {"Job", "Sheet 1", "Job - Sheet 1.nc"},
      {"Job", "A: B/C", "Job - A- B-C.nc"},
      {"", "Sheet 2", "Sheet 2.nc"},
      {"   ", "Sheet 2", "Sheet 2.nc"},
      {"Job", "", "Job.nc"},
      {" a|b ", "x\ty", "a-b - x-y.nc"},
  };
  for (const Case& c : cases) EXPECT_EQ(st::sheet_file_name(c.base, c.sheet, ".nc"), c.expected) << c.sheet;
}

// Two sheets, each with a square and a profile "P" around it; the store holds
// the active sheet's toolpaths.
Fixture two_sheets(const std::string& first, const std::string& second) {
  Fixture f;
  f.project.drawing().add_shape(square(0.0f, 0.0f, 10.0f), f.project.undo_manager());
  // A sheet keeps its toolpaths in the project's form, while the store keeps them in the form the
  // screen edits, hence the conversion here and not for the store below.
  f.project.toolpaths().insert_or_assign("P", app::toolpath_model::project_toolpath_from_ui(profile("P", {0})));
  const std::size_t added = f.project.add_sheet();
  f.project.rename_sheet(0, first);
  f.project.rename_sheet(added, second);
  // Inside the callback, drawing() and toolpaths() are those of the added sheet. Its square is
  // therefore shape 0 again, and both sheets can have a toolpath called P.
  f.project.with_sheet(added, [&] {
    f.project.drawing().add_shape(square(20.0f, 0.0f, 10.0f), f.project.undo_manager());
    f.project.toolpaths().insert_or_assign("P", app::toolpath_model::project_toolpath_from_ui(profile("P", {0})));
  });
  f.store.insert_or_assign("P", profile("P", {0}));
  return f;
}

TEST_F(SaveFolder, AllSheetsWriteOneFilePerSheet) {
  Fixture f = two_sheets("Sheet 1", "Sheet 2");
  ScriptedDialogs dialogs;
  dialogs.folder_answers = {root_};
  st::SaveRequest r = request(f, {"P"});
  r.all_sheets = true;
  r.selector.selected_name = "Centroid Acorn";
  EXPECT_TRUE(st::run_save_action(dialogs, registry_, r));
  EXPECT_EQ(files(), (std::vector<fs::path>{"Job - Sheet 1.nc", "Job - Sheet 2.nc"}));
  // The name made for the sheet is also written inside its program, not only used for the file.
  EXPECT_NE(read_file(root_ / "Job - Sheet 2.nc").find("Job - Sheet 2"), std::string::npos);
  const auto* message = last_message(dialogs);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text, "Successfully saved 2 file(s) using Centroid Acorn");
}

TEST_F(SaveFolder, AllSheetsAskBeforeReplacingAndNoWritesNothing) {
  Fixture f = two_sheets("Sheet 1", "Sheet 2");
  write_file(root_ / "Job - Sheet 1.gcode", "old 1");
  write_file(root_ / "Job - Sheet 2.gcode", "old 2");
  ScriptedDialogs dialogs;
  dialogs.folder_answers = {root_};
  dialogs.yes_no_answers = {false};
  st::SaveRequest r = request(f, {"P"});
  r.all_sheets = true;
  EXPECT_FALSE(st::run_save_action(dialogs, registry_, r));
  bool asked = false;
  // Looks for the question by kind, as its place among the other dialogs does not matter. One
  // question lists all the files that would be replaced.
  for (const auto& a : dialogs.asked) {
    if (a.kind != "yes_no") continue;
    asked = true;
    EXPECT_EQ(a.title, "Replace files?");
    EXPECT_EQ(a.text,
              "These files are already in the folder:\n\nJob - Sheet 1.gcode\nJob - Sheet 2.gcode\n\nReplace them?");
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(read_file(root_ / "Job - Sheet 1.gcode"), "old 1");
  EXPECT_EQ(read_file(root_ / "Job - Sheet 2.gcode"), "old 2");
  // Declining here is reported like a cancelled chooser, unlike the keep-out question, which ends
  // without a word.
  EXPECT_EQ(last_message(dialogs)->text, "Save operation cancelled by user");
}

TEST_F(SaveFolder, SheetsWhoseNamesCleanAlikeGetTwoFiles) {
  Fixture f = two_sheets("A/B", "A:B");
  ScriptedDialogs dialogs;
  dialogs.folder_answers = {root_};
  st::SaveRequest r = request(f, {"P"});
  r.all_sheets = true;
  EXPECT_TRUE(st::run_save_action(dialogs, registry_, r));
  // Both names clean to "A-B", so the second sheet gets " (2)" instead of writing over the first.
  // That file sorts first because a blank comes before a dot.
  EXPECT_EQ(files(), (std::vector<fs::path>{"Job - A-B (2).gcode", "Job - A-B.gcode"}));
  EXPECT_EQ(last_message(dialogs)->text, "Successfully saved 2 file(s) using GRBL 1.1");
}

TEST_F(SaveFolder, AllSheetsWithNothingToSave) {
  Fixture f = two_sheets("Sheet 1", "Sheet 2");
  ScriptedDialogs dialogs;
  dialogs.folder_answers = {root_};
  // P unticked on the active sheet keeps P out on every sheet.
  st::SaveRequest r = request(f, {});
  r.all_sheets = true;
  EXPECT_FALSE(st::run_save_action(dialogs, registry_, r));
  // The folder answer is never used: with nothing to cut, the message comes before the chooser.
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, "Cannot save");
  EXPECT_EQ(dialogs.asked[0].text, "Cannot save.\n\nNo sheet has a selected toolpath that cuts anything.");
}

TEST(SheetCounts, InclusionRule) {
  Fixture f = two_sheets("Sheet 1", "Sheet 2");
  // The other sheet also has Q, which the active sheet does not list.
  f.project.with_sheet(1, [&] {
    f.project.toolpaths().insert_or_assign("Q", app::toolpath_model::project_toolpath_from_ui(profile("Q", {0})));
    // Has no shapes, so it must not be counted on any line below.
    f.project.toolpaths().insert_or_assign("Empty", app::toolpath_model::project_toolpath_from_ui(profile("Empty", {})));
  });
  using Counts = std::vector<std::pair<std::string, std::size_t>>;
  // Sheet 2 counts P, which is ticked, and Q, which the store does not know and so cannot be
  // unticked.
  EXPECT_EQ(st::sheet_toolpath_counts(f.project, f.store, {"P"}), (Counts{{"Sheet 1", 1}, {"Sheet 2", 2}}));
  // With nothing ticked, P is left out on both sheets, since the store lists it. Q stays in, which
  // gives 0 and 1.
  EXPECT_EQ(st::sheet_toolpath_counts(f.project, f.store, {}), (Counts{{"Sheet 1", 0}, {"Sheet 2", 1}}));
  // A sheet whose count is 0 is dropped altogether, so Sheet 1 gives no entry.
  const auto saves = st::sheets_to_save(f.project, f.store, {});
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].sheet_name, "Sheet 2");
  ASSERT_EQ(saves[0].toolpaths.size(), 1u);
  EXPECT_EQ(saves[0].toolpaths[0].name, "Q");
}

}  // namespace export_actions_tests

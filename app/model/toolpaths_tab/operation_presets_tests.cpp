/*
 * Exercises keeping laser operations as presets, reading them back, and starting new operations
 * from them. The fixture fills a toolpath store with four operations and syncs it into the
 * project; each test then works on a library over one file in its own folder. A library loads its
 * file when it is constructed, so building a second one on the same path shows what really reached
 * the disk. The refusal tests also check that the list, the file and the panel flag stay as they
 * were.
 */
#include "app/model/toolpaths_tab/operation_presets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpaths_tab/toolpaths_tab.hpp"
#include "core/document/settings/settings_test_dir.hpp"

namespace app::toolpaths_tab {
namespace operation_presets_tests {

namespace fs = std::filesystem;
using core_types::units::Unit;
using project_screen::testing::Frame;

// A laser project with a "Cut" line operation at 80 % and 400 mm/min on the
// first of two circles, an "Engrave" fill and a "Photo" image operation,
// and a preset file in a private data folder.
struct Presets : ::testing::Test {
  core::settings::testing::ConfigDir dir;
  Frame f;
  fs::path file() const { return dir.path() / "tool_library" / "operation_presets.json"; }
  std::string on_disk() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The folder is created first because an output stream does not make missing parent folders. The
  // stream is a temporary, so it is flushed and closed at the end of the statement and the text is
  // complete before a library reads it.
  void write_file(const std::string& text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }

  Presets() {
    f.project().machine_type = core_types::machine::MachineType::LaserCutter;
    // Adding a shape needs an undo manager; a throwaway one takes these steps instead of the
    // project's own.
    core::undo_manager::UndoManager scratch;
    f.project().drawing().add_shape(project_screen::testing::circle("a", 0.0f), scratch);
    f.project().drawing().add_shape(project_screen::testing::circle("b", 20.0f), scratch);
    toolpath_model::Toolpath cut = toolpath_model::Toolpath::new_laser("Cut", "Line");
    cut.power = 80.0f;
    cut.cut_speed = 400.0f;
    cut.passes = 3;
    // The cut has a shape so that the test of a preset without shapes has something to see
    // dropped.
    cut.shape_indices = {0};
    f.toolpaths.toolpaths.edit().insert({"Cut", cut});
    f.toolpaths.toolpaths.edit().insert({"Engrave", toolpath_model::Toolpath::new_laser("Engrave", "Fill")});
    f.toolpaths.toolpaths.edit().insert({"Photo", toolpath_model::Toolpath::new_laser("Photo", "Image")});
    // The one operation that is not a laser one, needed to see a save refused for its kind.
    f.toolpaths.toolpaths.edit().insert(
        {"Profile", toolpath_model::Toolpath::new_for_unit("Profile", core_types::units::Unit::Millimeter)});
    // Runs after all the inserts, so that the project starts with the same operations as the
    // store.
    toolpath_sync::save_toolpaths_to_project(f.store, f.toolpaths);
  }
};

TEST_F(Presets, ALaserOperationIsKeptWithoutItsShapesAndReadBack) {
  PresetLibrary library(file());
  ASSERT_TRUE(library.save_from(f.toolpaths, "Cut", Unit::Millimeter).ok());
  ASSERT_TRUE(library.save_from(f.toolpaths, "Cut", Unit::Millimeter).ok());
  ASSERT_EQ(library.presets().size(), 2u);
  EXPECT_EQ(library.presets()[0].name, "Cut");
  EXPECT_EQ(library.presets()[1].name, "Cut 2") << "a second save keeps the first";
  EXPECT_TRUE(library.presets()[0].settings.shape_indices.empty());

  // Loaded from the file alone, so the comparison below covers the whole round trip: name, unit
  // and every stored setting, in order.
  const PresetLibrary again(file());
  EXPECT_TRUE(again.problems().empty());
  EXPECT_EQ(again.presets(), library.presets());
  EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
}

TEST_F(Presets, TheRowMenusRequestIsCarriedOut) {
  PresetLibrary library(file());
  EXPECT_FALSE(take_preset_save_request(f.memory, library, f.toolpaths, Unit::Millimeter));
  // The request travels in two steps: the posted row action is first applied, which leaves it in
  // the UI memory, and only then can take_preset_save_request find it there. Leaving out the
  // middle call would make the take return none.
  post_row_action({RowActionKind::SaveAsPreset, "Engrave"});
  bool panel_open = false;
  apply_pending_row_action(f.store, f.toolpaths, f.memory, panel_open);
  const auto saved = take_preset_save_request(f.memory, library, f.toolpaths, Unit::Millimeter);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->ok());
  ASSERT_EQ(PresetLibrary(file()).presets().size(), 1u);
  EXPECT_EQ(PresetLibrary(file()).presets()[0].name, "Engrave");
  EXPECT_FALSE(take_preset_save_request(f.memory, library, f.toolpaths, Unit::Millimeter)) << "the request is taken";
}

TEST_F(Presets, OnlyLaserOperationsWithoutAPictureAreSaved) {
  PresetLibrary library(file());
  // One name for each reason to refuse: "Photo" engraves a picture, "Profile" is no laser
  // operation, and "Gone" is not in the store.
  for (const char* name : {"Photo", "Profile", "Gone"}) {
    SCOPED_TRACE(name);
    const core_types::Status saved = library.save_from(f.toolpaths, name, Unit::Millimeter);
    EXPECT_FALSE(saved.ok());
    // Comparing with a list of exactly one message also shows that each failure replaces the
    // message of the one before rather than adding to it.
    EXPECT_EQ(library.problems(), std::vector<std::string>{saved.message()}) << "the preset library says why";
  }
  EXPECT_TRUE(library.presets().empty());
  EXPECT_FALSE(fs::exists(file())) << "nothing was written";
}

TEST_F(Presets, ANewOperationStartsFromAPreset) {
  PresetLibrary library(file());
  ASSERT_TRUE(library.save_from(f.toolpaths, "Cut", Unit::Millimeter).ok());
  // Taken after the preset is saved, so the difference checked below is due to the new operation
  // alone.
  const std::size_t undo_steps = f.project().undo_manager().undo_stack.size();
  bool panel_open = false;
  // The drawing has two shapes, so index 7 lies past its end, and 1 is given twice; what remains
  // is the single index 1.
  const auto made = new_operation_from_preset(f.store, f.toolpaths, f.memory, library.presets()[0], {1, 7, 1},
                                              panel_open);
  ASSERT_TRUE(made.ok()) << made.message();
  EXPECT_EQ(*made, "Cut 2") << "the operation the preset came from keeps its name";
  const toolpath_model::Toolpath& fresh = f.toolpaths.toolpaths.at("Cut 2");
  EXPECT_TRUE(fresh.is_laser());
  EXPECT_EQ(fresh.power, 80.0f);
  EXPECT_EQ(fresh.cut_speed, 400.0f);
  EXPECT_EQ(fresh.passes, 3u);
  EXPECT_EQ(fresh.shape_indices, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(f.toolpaths.toolpaths.map().back().first, "Cut 2");
  EXPECT_TRUE(f.project().toolpaths().contains("Cut 2"));
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), undo_steps + 1);
  EXPECT_TRUE(panel_open);
  EXPECT_EQ(f.memory.get_or<std::string>(slots::edit_toolpath_name, ""), "Cut 2");
}

TEST_F(Presets, APresetOfAnotherUnitStartsNothing) {
  PresetLibrary library(file());
  // The preset is marked as inches while the project is in millimetres, which is the only thing
  // that makes it unusable here.
  ASSERT_TRUE(library.save_from(f.toolpaths, "Cut", Unit::Inch).ok());
  bool panel_open = false;
  const std::size_t count = f.toolpaths.toolpaths.size();
  const auto made = new_operation_from_preset(f.store, f.toolpaths, f.memory, library.presets()[0], {0}, panel_open);
  EXPECT_FALSE(made.ok());
  EXPECT_EQ(made.message(), *preset_unusable(library.presets()[0], Unit::Millimeter));
  EXPECT_EQ(f.toolpaths.toolpaths.size(), count);
  EXPECT_FALSE(panel_open);
}

TEST_F(Presets, DamagedFilesGiveMessagesAndKeepWhatReads) {
  PresetLibrary library(file());
  ASSERT_TRUE(library.save_from(f.toolpaths, "Cut", Unit::Millimeter).ok());
  const std::string good = on_disk();
  // The first bracket in the file opens the preset list. Text put right after it becomes the first
  // entry, and its trailing comma keeps the JSON well formed, so only that entry is at fault.
  const std::size_t list = good.find('[');
  ASSERT_NE(list, std::string::npos);

  struct Case {
    const char* what;
    std::string text;
    std::size_t kept;
  };
  // The first two texts fail as a whole and keep nothing. The last two put a bad entry before the
  // good "Cut", so one preset is kept, which shows that reading goes on past a bad entry.
  const Case cases[] = {
      {"not JSON", "{\"presets\": [", 0},
      {"not a preset file", "[1, 2]", 0},
      {"a damaged entry before a good one",
       good.substr(0, list + 1) + "{\"name\": \"Bad\", \"unit\": \"mm\", \"settings\": 4}, " + good.substr(list + 1), 1},
      {"an entry of no unit", good.substr(0, list + 1) + "{\"name\": \"X\", \"settings\": {}}, " + good.substr(list + 1),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(c.text);
    PresetLibrary read(file());
    EXPECT_EQ(read.presets().size(), c.kept);
    ASSERT_EQ(read.problems().size(), 1u);
    // Messages are meant to be full sentences, hence the check for a closing full stop.
    EXPECT_EQ(read.problems()[0].back(), '.') << read.problems()[0];

    // The next save keeps the damaged file aside rather than losing it.
    ASSERT_TRUE(read.save_from(f.toolpaths, "Engrave", Unit::Millimeter).ok());
    // A save that succeeds clears the message left by the load.
    EXPECT_TRUE(read.problems().empty());
    EXPECT_EQ(PresetLibrary(file()).presets().size(), c.kept + 1);
    bool kept_aside = false;
    // The name given to the file set aside is not fixed here: any other file in the folder whose
    // name starts the same way is a candidate, and its content must match the damaged text byte
    // for byte. It is then removed so that the next case starts without it.
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
      if (entry.path() != file() && entry.path().filename().string().starts_with("operation_presets.json")) {
        std::ifstream in(entry.path(), std::ios::binary);
        kept_aside = kept_aside || std::string((std::istreambuf_iterator<char>(in)), {}) == c.text;
        fs::remove(entry.path());
      }
    }
    EXPECT_TRUE(kept_aside);
  }
}

TEST_F(Presets, ASettingThatCannotBeWrittenLeavesTheFileAsItWas) {
  PresetLibrary library(file());
  ASSERT_TRUE(library.save_from(f.toolpaths, "Engrave", Unit::Millimeter).ok());
  const std::string before = on_disk();
  // Infinity has no JSON number, so writing the presets fails after "Engrave" is already safely on
  // disk.
  f.toolpaths.toolpaths.edit().at("Cut").power = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(library.save_from(f.toolpaths, "Cut", Unit::Millimeter).ok());
  // The preset that could not be written must not stay in memory either, or the list and the file
  // would disagree.
  EXPECT_EQ(library.presets().size(), 1u);
  EXPECT_EQ(library.problems().size(), 1u);
  EXPECT_EQ(on_disk(), before);
}

TEST_F(Presets, RemovingAPresetSavesTheRest) {
  PresetLibrary library(file());
  ASSERT_TRUE(library.save_from(f.toolpaths, "Cut", Unit::Millimeter).ok());
  ASSERT_TRUE(library.save_from(f.toolpaths, "Engrave", Unit::Millimeter).ok());
  ASSERT_TRUE(library.remove(0).ok());
  // Only one preset is left, so index 5 is past the end; the refusal must not disturb the file
  // read next.
  EXPECT_FALSE(library.remove(5).ok());
  const PresetLibrary again(file());
  ASSERT_EQ(again.presets().size(), 1u);
  EXPECT_EQ(again.presets()[0].name, "Engrave");
}

}  // namespace operation_presets_tests
}  // namespace app::toolpaths_tab

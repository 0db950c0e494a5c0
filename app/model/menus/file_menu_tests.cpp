/*
 * Tests the File menu's steps against a real state manager and real files in a temporary folder,
 * with scripted dialogs in place of the native ones. Each test prepares the project, the
 * interface's toolpaths and the answers, runs a step, then checks both the state and the list of
 * questions asked. Much of it turns on toolpaths living in two places, the interface's store and
 * the project: the tests set them apart, then check when they are brought together and whether the
 * file received them. The export and import tests use a recording service that notes its calls as
 * text.
 */
#include "app/model/menus/file_menu.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::menus {
namespace file_menu_tests {

namespace fs = std::filesystem;
using core::project_store::Toolpath;
using core_types::machine::MachineType;
using native_dialogs::Answer;
using native_dialogs::ScriptedDialogs;
using open_documents::Screen;
using ui_memory::Id;

Toolpath named_toolpath(std::string name) {
  Toolpath t;
  t.name = std::move(name);
  return t;
}

// The interface's form of a stored toolpath, as the store holds it.
toolpath_model::Toolpath to_ui(const Toolpath& stored) {
  // Converted against an empty project, so the result rests on the stored toolpath and its name
  // alone.
  return toolpath_model::sidebar_toolpath_from_project(stored.name, stored, core::project_store::Project{});
}

// The application's state on the project screen, without a window.
class FileMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name and the process id keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / (std::string("quarn-file-menu-") + info->name() + "-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, as some tests check that
    // the folder is empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code error;
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    fs::remove_all(dir_, error);
  }

  // A saved project named `name` with one stored toolpath "Saved cut".
  fs::path project_file(const std::string& file, const std::string& name) {
    // A store of its own, so writing the file leaves the fixture's state and its unsaved mark
    // alone.
    core::project_store::ProjectStore store;
    store.project.name = name;
    store.project.toolpaths().insert({"Saved cut", named_toolpath("Saved cut")});
    EXPECT_TRUE(store.save(dir_ / file));
    return dir_ / file;
  }

  // Only the interface's toolpaths differ from the project's.
  void edit_toolpaths_only() { state.toolpaths.toolpaths.edit().insert({"Edited", to_ui(named_toolpath("Edited"))}); }

  core::project_store::Project read_back(const fs::path& path) {
    // Loaded into a fresh store, so the checks see what the file holds and not what is still in
    // memory.
    core::project_store::ProjectStore read;
    EXPECT_TRUE(read.load_for_machine_type(path, MachineType::CNCRouter));
    return read.project;
  }

  fs::path dir_;
  state::StateManager state{std::nullopt};
  ui_memory::UiMemory memory;
  // Starts on the project screen, so that a step which leaves for the welcome screen, or must not,
  // can be told apart.
  Screen screen = Screen::project;
  bool tool_library_open = false;
  bool toolpath_panel_open = false;
  // Holds references to the members above, which therefore have to be declared before it. A test
  // can set or read them directly and sees what the menu code did.
  MenuContext context{state, memory, screen, tool_library_open, toolpath_panel_open};
  ScriptedDialogs dialogs;
};

// --- the close guard ------------------------------------------------------------

TEST_F(FileMenuTest, TheCloseGuardAsksWhenOnlyTheToolpathsDifferAndWritesThemBeforeSaving) {
  // none leaves the project without a path, so saving must ask for one; unwritable gives a path in
  // a folder that does not exist, so saving fails.
  enum class File { none, good, unwritable };
  struct Case {
    const char* name;
    bool marked;
    bool toolpaths_edited;
    File file;
    std::vector<Answer> answers;
    std::vector<std::optional<fs::path>> save_answers;
    bool leaves;
    std::vector<std::string> asked;  // kind and title of each question
    // Whether the project in memory holds the edited toolpath afterwards, which can be true even
    // when no file was saved.
    bool toolpaths_written;
  };
  // The row with the cancelled dialog shows the order inside the guard: Yes writes the toolpaths
  // into the project, then the save dialog is cancelled. The guard returns false, yet
  // toolpaths_written is true. In the last row no toolpath was edited, so nothing is written in,
  // and the failed save adds an error message as the second question.
  const std::vector<Case> cases = {
      {"nothing unsaved", false, false, File::good, {}, {}, true, {}, false},
      {"only the toolpaths, No", false, true, File::good, {Answer::no}, {}, true,
       {"yes_no_cancel Unsaved changes"}, false},
      {"only the toolpaths, Cancel", false, true, File::good, {Answer::cancel}, {}, false,
       {"yes_no_cancel Unsaved changes"}, false},
      {"marked, Yes, saved to its file", true, true, File::good, {Answer::yes}, {}, true,
       {"yes_no_cancel Unsaved changes"}, true},
      {"only the toolpaths, Yes, no file, dialog cancelled", false, true, File::none, {Answer::yes}, {std::nullopt},
       false, {"yes_no_cancel Unsaved changes", "save_file Save Project"}, true},
      {"Yes, no file, saved through the dialog", false, true, File::none, {Answer::yes}, {fs::path("chosen")}, true,
       {"yes_no_cancel Unsaved changes", "save_file Save Project"}, true},
      {"Yes, the save fails", true, false, File::unwritable, {Answer::yes}, {}, false,
       {"yes_no_cancel Unsaved changes", "message Error"}, false},
  };
  for (const Case& c : cases) {
    // The rows share one fixture, so each starts from a new project without a path and with no
    // toolpaths in the interface. The path and the mark are set only after this, or they would be
    // lost.
    state.store.new_project();
    state.toolpaths.toolpaths.edit().clear();
    if (c.file == File::good) state.store.path = dir_ / "mine.quarn-cnc";
    if (c.file == File::unwritable) state.store.path = dir_ / "missing-folder" / "p.quarn-cnc";
    state.store.project.has_unsaved_changes = c.marked;
    // Leaves the unsaved mark as the row set it, so with marked false the guard has to notice the
    // difference in toolpaths by itself.
    if (c.toolpaths_edited) edit_toolpaths_only();
    dialogs = ScriptedDialogs();
    dialogs.yes_no_cancel_answers = c.answers;
    for (const std::optional<fs::path>& answer : c.save_answers) {
      // An empty entry is a cancelled dialog; a name is placed inside the test's folder.
      dialogs.save_answers.push_back(answer ? std::optional<fs::path>(dir_ / *answer) : std::nullopt);
    }

    EXPECT_EQ(open_documents::confirm_save_before_close(state, dialogs), c.leaves) << c.name;

    std::vector<std::string> asked;
    for (const ScriptedDialogs::Asked& a : dialogs.asked) asked.push_back(a.kind + " " + a.title);
    EXPECT_EQ(asked, c.asked) << c.name;
    if (!dialogs.asked.empty()) {
      EXPECT_EQ(dialogs.asked[0].text, "Save changes before closing?") << c.name;
    }
    // For a save dialog the recorded text is the proposed file name.
    if (asked.size() == 2 && dialogs.asked[1].kind == "save_file") {
      EXPECT_EQ(dialogs.asked[1].text, "untitled.quarn-cnc") << c.name;
    }
    if (asked.size() == 2 && dialogs.asked[1].kind == "message") {
      // rfind with position 0 can match only at the start, so this checks the prefix and leaves
      // the reason after it open.
      EXPECT_EQ(dialogs.asked[1].text.rfind("Failed to save project: ", 0), 0u) << c.name << dialogs.asked[1].text;
    }
    // Looks at the project in memory, not at the file, which is checked separately below for the
    // rows that saved.
    EXPECT_EQ(state.store.project.toolpaths().contains("Edited"), c.toolpaths_written) << c.name;
    // What was saved holds the edited toolpaths.
    if (c.leaves && c.toolpaths_written) {
      ASSERT_TRUE(state.store.path.has_value()) << c.name;
      // The path is taken from the store and not from the row, because saving adds the extension
      // to a name such as "chosen".
      EXPECT_TRUE(read_back(*state.store.path).toolpaths().contains("Edited")) << c.name;
      EXPECT_FALSE(state.store.project.has_unsaved_changes) << c.name;
    }
  }
}

TEST_F(FileMenuTest, ToolpathsWrittenInByACancelledSaveAreStillAskedAboutNextTime) {
  edit_toolpaths_only();
  // One answer for each of the two rounds: Yes leads to the save dialog, which is cancelled, and
  // Cancel ends the second round.
  dialogs.yes_no_cancel_answers = {Answer::yes, Answer::cancel};
  dialogs.save_answers = {std::nullopt};
  EXPECT_FALSE(open_documents::confirm_save_before_close(state, dialogs));
  // The store and the project agree now, but nothing was saved.
  EXPECT_FALSE(toolpath_sync::has_unsaved_toolpaths(state.store, state.toolpaths));
  // The toolpaths no longer differ, so only the project's unsaved mark, set when they were written
  // in, can make the guard ask again.
  EXPECT_FALSE(open_documents::confirm_save_before_close(state, dialogs));
  // The first round ended with the save dialog, so a yes_no_cancel in last place proves that a new
  // question was asked.
  EXPECT_EQ(dialogs.asked.back().kind, "yes_no_cancel");
}

TEST_F(FileMenuTest, WritingTheToolpathsInDropsTheFlagsOfRemovedOnesAndFollowsTheStoresOrder) {
  core::project_store::Project& p = state.store.project;
  // The project gets A then B, while the interface's store below gets B then A, so the two differ
  // in order alone.
  for (const char* name : {"A", "B"}) p.toolpaths().insert({name, named_toolpath(name)});
  p.toolpath_visibility() = {{"A", false}, {"B", false}};
  p.toolpath_tool_is_imperial() = {{"B", true}};
  state.toolpaths.toolpaths.edit().insert({"B", to_ui(named_toolpath("B"))});
  state.toolpaths.toolpaths.edit().insert({"A", to_ui(named_toolpath("A"))});
  EXPECT_TRUE(toolpath_sync::has_unsaved_toolpaths(state.store, state.toolpaths)) << "the order differs";

  // Now only A is left in the store, and B must disappear from the project together with its
  // flags.
  state.toolpaths.toolpaths.edit().erase("B");
  toolpath_sync::save_toolpaths_to_project(state.store, state.toolpaths);
  ASSERT_EQ(p.toolpaths().size(), 1u);
  EXPECT_TRUE(p.toolpaths().contains("A"));
  // A keeps the false it had, so writing the toolpaths in does not reset the visibility of those
  // that stay.
  EXPECT_EQ(p.toolpath_visibility(), (core::project_store::ToolpathFlags{{"A", false}}));
  // Rewritten from the store: B's flag goes, A's tool unit is recorded.
  EXPECT_EQ(p.toolpath_tool_is_imperial(), (core::project_store::ToolpathFlags{{"A", false}}));
  EXPECT_TRUE(p.has_unsaved_changes);

  // In step already: nothing is touched, the mark neither.
  p.has_unsaved_changes = false;
  // The second call finds both sides equal. If it set the mark regardless, each save or close
  // would see changes that are not there.
  toolpath_sync::save_toolpaths_to_project(state.store, state.toolpaths);
  EXPECT_FALSE(p.has_unsaved_changes);
}

// --- Save, Save As, Open ---------------------------------------------------------

TEST_F(FileMenuTest, SaveWithoutAFileAndACancelledDialogWritesNothing) {
  edit_toolpaths_only();
  state.store.project.has_unsaved_changes = true;
  dialogs.save_answers = {std::nullopt};
  // Plain Save still has to ask, because the project has no path.
  EXPECT_FALSE(save_project(context, dialogs, false));
  EXPECT_TRUE(fs::is_empty(dir_));
  // Unlike the close guard, save_project writes the toolpaths in only after the dialog was
  // answered, so a cancel leaves the project without "Edited".
  EXPECT_TRUE(state.store.project.toolpaths().empty());
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "save_file");
}

TEST_F(FileMenuTest, SaveAsProposesUntitledEvenForAProjectWithAFile) {
  const fs::path mine = project_file("Mine.quarn-cnc", "Mine");
  ASSERT_TRUE(state.load_project(mine));
  // Loading fills the project only; this brings the interface's toolpaths in line, so that
  // "Edited" is the one difference.
  toolpath_sync::sync_project_toolpaths(state.store, state.toolpaths);
  edit_toolpaths_only();
  // Given without an extension, to show below that saving adds it and that the store keeps the
  // full name.
  dialogs.save_answers = {dir_ / "copy"};

  EXPECT_TRUE(save_project(context, dialogs, true));
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text, "untitled.quarn-cnc");
  EXPECT_EQ(state.store.path, dir_ / "copy.quarn-cnc");
  EXPECT_TRUE(read_back(dir_ / "copy.quarn-cnc").toolpaths().contains("Edited"));
  // The first file must stay as it was, since Save As moves the project on to the new one.
  EXPECT_FALSE(read_back(mine).toolpaths().contains("Edited"));

  // Plain Save goes to the file the project has now, without a dialog.
  state.toolpaths.toolpaths.edit().erase("Edited");
  EXPECT_TRUE(save_project(context, dialogs, false));
  // Still the one question from Save As, so the second save opened no dialog.
  EXPECT_EQ(dialogs.asked.size(), 1u);
  EXPECT_FALSE(read_back(dir_ / "copy.quarn-cnc").toolpaths().contains("Edited"));
}

TEST_F(FileMenuTest, AFailedSaveIsShownAndKeepsTheMark) {
  // The path is set, so no dialog comes up, but its folder is missing and the write fails.
  state.store.path = dir_ / "missing-folder" / "p.quarn-cnc";
  state.store.project.has_unsaved_changes = true;
  EXPECT_FALSE(save_project(context, dialogs, false));
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, "Error");
  EXPECT_EQ(dialogs.asked[0].text.rfind("Failed to save project: ", 0), 0u) << dialogs.asked[0].text;
  // The mark has to survive a failed save, or the close guard would let the changes go without
  // asking.
  EXPECT_TRUE(state.store.project.has_unsaved_changes);
}

TEST_F(FileMenuTest, AFailedOpenIsShownAndKeepsTheOpenProject) {
  const fs::path mine = project_file("Mine.quarn-cnc", "Mine");
  ASSERT_TRUE(state.load_project(mine));
  toolpath_sync::sync_project_toolpaths(state.store, state.toolpaths);
  // Exists but cannot be parsed, so the failure comes from loading and not from a missing file.
  const fs::path broken = dir_ / "Broken.quarn-cnc";
  std::ofstream(broken) << "{ not a project";
  dialogs.open_answers = {broken};
  // Opened on purpose: a failed load must return before the shared reset, which would close it.
  toolpath_panel_open = true;

  EXPECT_FALSE(open_project(context, dialogs));
  // The file dialog and the error, with no close question, because after the sync nothing is
  // unsaved.
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[0].kind, "open_file");
  EXPECT_EQ(dialogs.asked[1].title, "Error");
  EXPECT_EQ(dialogs.asked[1].text.rfind("Failed to load project: ", 0), 0u) << dialogs.asked[1].text;
  // Some reason must follow the prefix, so the user learns more than that it failed.
  EXPECT_GT(dialogs.asked[1].text.size(), std::string("Failed to load project: ").size());
  EXPECT_EQ(state.store.project.name, "Mine");
  EXPECT_EQ(state.store.path, mine);
  EXPECT_TRUE(state.toolpaths.toolpaths.contains("Saved cut"));
  EXPECT_TRUE(toolpath_panel_open);
}

TEST_F(FileMenuTest, OpenKeepsTheProjectScreenAndRebuildsTheToolpaths) {
  const fs::path other = project_file("Other.quarn-cnc", "Other");
  edit_toolpaths_only();
  // No drops the edited toolpath and lets the open go on to the file dialog.
  dialogs.yes_no_cancel_answers = {Answer::no};
  dialogs.open_answers = {other};
  // Set to something other than 0, so the return to the first tab can be seen.
  memory.set<std::size_t>(slots::central_tab_index, 1);
  toolpath_panel_open = true;
  tool_library_open = true;

  EXPECT_TRUE(open_project(context, dialogs));
  EXPECT_EQ(dialogs.asked[0].kind, "yes_no_cancel");
  EXPECT_EQ(screen, Screen::project);
  EXPECT_EQ(state.store.project.name, "Other");
  // The store is rebuilt, not added to: what was only in the interface is gone and the file's
  // toolpath has taken its place.
  EXPECT_FALSE(state.toolpaths.toolpaths.contains("Edited"));
  EXPECT_TRUE(state.toolpaths.toolpaths.contains("Saved cut"));
  EXPECT_EQ(memory.get<std::size_t>(slots::central_tab_index), std::optional<std::size_t>(0));
  EXPECT_FALSE(toolpath_panel_open);
  EXPECT_FALSE(tool_library_open);
}

// --- New and Back -------------------------------------------------------------------

TEST_F(FileMenuTest, NewShowsTheWelcomeScreenWithAFreshRouterProject) {
  const fs::path mine = project_file("Mine.quarn-cnc", "Mine");
  ASSERT_TRUE(state.load_project(mine));
  toolpath_sync::sync_project_toolpaths(state.store, state.toolpaths);
  // Changed without setting the unsaved mark, so the guard still has nothing to ask about, and New
  // has to bring the router kind back by itself.
  state.store.project.machine_type = MachineType::LaserCutter;
  // No such shape has to exist; the value only has to be cleared.
  state.ui.selected_shape = 3;
  memory.set<std::size_t>(slots::central_tab_index, 1);
  memory.set<bool>(Id("show_vector_library_dialog"), true);
  memory.set<bool>(Id("edit_material_popup"), true);
  // The number does not matter, only that the slot is filled, as the check below is whether the
  // slot still exists.
  memory.set<int>(slots::material_removal_simulator.id(), 7);
  toolpath_panel_open = true;
  tool_library_open = true;

  EXPECT_TRUE(new_project(context, dialogs));
  EXPECT_TRUE(dialogs.asked.empty()) << "nothing was unsaved";
  EXPECT_EQ(screen, Screen::welcome);
  EXPECT_EQ(state.store.project.name, "Untitled Project");
  EXPECT_FALSE(state.store.path.has_value());
  EXPECT_EQ(state.store.project.machine_type, MachineType::CNCRouter);
  EXPECT_TRUE(state.toolpaths.toolpaths.empty());
  EXPECT_FALSE(state.ui.selected_shape.has_value());
  EXPECT_EQ(memory.get<std::size_t>(slots::central_tab_index), std::optional<std::size_t>(0));
  EXPECT_FALSE(memory.get_or<bool>(Id("show_vector_library_dialog"), false));
  // The default is true here, so a missing entry would fail: the reset has to store false. The
  // check above, with a default of false, also accepts an entry that was removed.
  EXPECT_FALSE(memory.get_or<bool>(Id("edit_material_popup"), true));
  EXPECT_FALSE(memory.contains(slots::material_removal_simulator));
  EXPECT_FALSE(toolpath_panel_open);
  EXPECT_FALSE(tool_library_open);
}

TEST_F(FileMenuTest, CancellingTheCloseGuardStopsNewOpenAndBack) {
  struct Case {
    const char* name;
    bool (*action)(MenuContext&, native_dialogs::NativeDialogs&);
  };
  // The three steps have the same signature, so one loop can run them through a function pointer.
  const Case cases[] = {{"New", new_project}, {"Open", open_project}, {"Back", back_to_welcome}};
  for (const Case& c : cases) {
    state.store.project.name = "Kept";
    state.store.project.has_unsaved_changes = true;
    toolpath_panel_open = true;
    // A fresh script for each step, so the count of questions starts at zero and no answer is left
    // over.
    dialogs = ScriptedDialogs();
    dialogs.yes_no_cancel_answers = {Answer::cancel};
    EXPECT_FALSE(c.action(context, dialogs)) << c.name;
    EXPECT_EQ(screen, Screen::project) << c.name;
    EXPECT_EQ(state.store.project.name, "Kept") << c.name;
    // Open would mean going past the guard: each of the three steps closes the panel once the user
    // agrees to leave.
    EXPECT_TRUE(toolpath_panel_open) << c.name;
    EXPECT_EQ(dialogs.asked.size(), 1u) << c.name << ": no file dialog after Cancel";
  }
}

TEST_F(FileMenuTest, BackAnsweredNoShowsTheWelcomeScreenWithTheProjectStillLoaded) {
  state.store.project.name = "Still here";
  edit_toolpaths_only();
  toolpath_panel_open = true;
  tool_library_open = true;
  dialogs.yes_no_cancel_answers = {Answer::no};
  EXPECT_TRUE(back_to_welcome(context, dialogs));
  EXPECT_EQ(screen, Screen::welcome);
  EXPECT_EQ(state.store.project.name, "Still here");
  // Back does not rebuild the toolpaths, so after No the edit is dropped from nowhere and stays in
  // the interface along with the project.
  EXPECT_TRUE(state.toolpaths.toolpaths.contains("Edited"));
  EXPECT_FALSE(toolpath_panel_open);
  EXPECT_TRUE(tool_library_open) << "Back leaves the tool library alone";
}

// --- queued actions, import, export -------------------------------------------------

class RecordingArtwork final : public ArtworkServices {
 public:
  // One line for each call, in order, so a test can compare the whole course of events at once.
  std::vector<std::string> calls;
  void run_artwork_import_file_dialog(MenuContext&, native_dialogs::NativeDialogs&, bool raster_allowed) override {
    calls.push_back(raster_allowed ? "import with raster" : "import vectors");
  }
  void open_trace_from_file_picker(MenuContext&, native_dialogs::NativeDialogs&) override { calls.push_back("trace"); }
  void export_shapes(MenuContext&, native_dialogs::NativeDialogs&, ExportFormat format,
                     const std::vector<std::size_t>& indices) override {
    std::string call = format == ExportFormat::svg ? "svg" : "dxf";
    // The indices follow the format, so an export of shape 3 as DXF is recorded as "dxf 3".
    for (std::size_t i : indices) call += " " + std::to_string(i);
    calls.push_back(call);
  }
};

core::drawing::Shape circle(std::uint64_t layer = 0) {
  return core::drawing::Shape("c", layer, core::drawing::Circle{0.0f, 0.0f, 5.0f});
}

TEST_F(FileMenuTest, AQueuedActionIsTakenOnceAndALaterClickReplacesIt) {
  EXPECT_FALSE(take_file_action(memory).has_value());
  queue_file_action(memory, FileAction::save);
  // Queued before the first one was taken, so it overwrites Save and only Back comes out.
  queue_file_action(memory, FileAction::back_to_welcome);
  EXPECT_EQ(take_file_action(memory), std::optional<FileAction>(FileAction::back_to_welcome));
  EXPECT_FALSE(take_file_action(memory).has_value());
}

TEST_F(FileMenuTest, ImportOffersRasterFilesAndSaysSoOnlyInLaserProjects) {
  RecordingArtwork artwork;
  // The same action runs for both machine kinds with one recorder, so the two entries checked
  // below differ only by the raster flag.
  for (MachineType machine : {MachineType::CNCRouter, MachineType::LaserCutter}) {
    state.store.project.machine_type = machine;
    run_file_action(context, dialogs, artwork, FileAction::import_artwork);
  }
  EXPECT_EQ(artwork.calls, (std::vector<std::string>{"import vectors", "import with raster"}));
  EXPECT_EQ(import_hover_text(MachineType::CNCRouter), "Import vector artwork. Allowed file types: .svg, .dxf, .ai");
  EXPECT_EQ(import_hover_text(MachineType::LaserCutter),
            "Import vector or raster artwork. Allowed file types: .svg, .dxf, .pdf, .ai, .png, .jpg, .jpeg, .tif, "
            ".tiff, .webp, .gif");
  EXPECT_FALSE(shows_generate(MachineType::CNCRouter));
  EXPECT_TRUE(shows_generate(MachineType::LaserCutter));
}

TEST_F(FileMenuTest, TheExportEntryFollowsTheSelectionThatExists) {
  core::project_store::Project& p = state.store.project;
  p.drawing().add_shape(circle(), p.undo_manager());                         // 0
  p.drawing().add_shape(circle(1), p.undo_manager());                        // 1, keep-out layer
  p.drawing().add_shape(core::drawing::Shape("img", 0, core::drawing::RasterImage{}), p.undo_manager());  // 2
  p.drawing().add_shape(circle(), p.undo_manager());                         // 3
  p.drawing().add_shape(circle(2), p.undo_manager());                        // 4, hidden layer
  p.drawing().add_shape(circle(3), p.undo_manager());                        // 5, layer past the visibility list
  p.layers = {"Layer 1", "Keep out", "Hidden", "Late"};
  p.layer_keep_out = {false, true, false, false};
  // Three entries for four layers: shape 5 lies on layer 3, past the end, and counts as visible.
  // Without a selection, shape 1 falls out as keep-out, 2 as a raster image and 4 as hidden, which
  // leaves {0, 3, 5}.
  p.layer_visibility = {true, true, false};
  struct Case {
    const char* name;
    std::vector<std::size_t> canvas;
    std::optional<std::size_t> selected_shape;
    std::string label;
    std::vector<std::size_t> indices;
  };
  // There are six shapes, so 6, 7 and 9 are past the end. A selection overrides layers: {3, 1, 3,
  // 7} keeps shape 1 on the keep-out layer, and {4, 2, 0} keeps the hidden 4 but loses the picture
  // 2.
  const std::vector<Case> cases = {
      {"nothing selected: every visible exportable shape", {}, std::nullopt, "Export vectors", {0, 3, 5}},
      {"only indices past the shapes", {6, 9}, std::nullopt, "Export vectors", {0, 3, 5}},
      {"a selection, unordered with a repeat", {3, 1, 3, 7}, std::nullopt, "Export selection", {1, 3}},
      {"a selection on a hidden layer, with a raster image", {4, 2, 0}, std::nullopt, "Export selection", {0, 4}},
      {"only the selected shape", {}, 3, "Export selection", {3}},
      {"only a raster image selected", {}, 2, "Export selection", {}},
      {"the canvas selection before the selected shape", {0}, 3, "Export selection", {0}},
  };
  for (const Case& c : cases) {
    // Written for each row, even when empty, so the selection of the row before does not carry
    // over.
    memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, c.canvas);
    const ExportEntry entry = export_entry(memory, state.store, c.selected_shape);
    EXPECT_EQ(entry.label, c.label) << c.name;
    EXPECT_EQ(entry.indices, c.indices) << c.name;
  }
  // The canvas menu passes its selection straight in.
  EXPECT_EQ(export_shape_indices(state.store, {9, 2, 4}), (std::vector<std::size_t>{4}));

  // Export carries the list worked out when it runs.
  RecordingArtwork artwork;
  // Replaces the last row's selection after the entries were computed; the recorded call must show
  // 3 and not the earlier 0.
  memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {3});
  run_file_action(context, dialogs, artwork, FileAction::export_dxf_r12);
  EXPECT_EQ(artwork.calls, (std::vector<std::string>{"dxf 3"}));
}

TEST_F(FileMenuTest, ASheetOfModelsOnlyKeepsThemInTheExportList) {
  core::project_store::Project& p = state.store.project;
  p.drawing().add_shape(core::drawing::Shape("model", 0, core::drawing::Model3d{}), p.undo_manager());
  p.drawing().add_shape(core::drawing::Shape("img", 0, core::drawing::RasterImage{}), p.undo_manager());
  p.drawing().add_shape(core::drawing::Shape("model", 0, core::drawing::Model3d{}), p.undo_manager());
  // The export runs and finds no outline in them, rather than the entry
  // being disabled.
  const ExportEntry entry = export_entry(memory, state.store, std::nullopt);
  EXPECT_EQ(entry.label, "Export vectors");
  // The picture at index 1 is left out, and the models keep their own positions in the sheet, not
  // renumbered ones.
  EXPECT_EQ(entry.indices, (std::vector<std::size_t>{0, 2}));
  RecordingArtwork artwork;
  run_file_action(context, dialogs, artwork, FileAction::export_svg);
  EXPECT_EQ(artwork.calls, (std::vector<std::string>{"svg 0 2"}));
}

TEST_F(FileMenuTest, WithNothingToExportTheEntryHasNoListAndExportDoesNothing) {
  core::project_store::Project& p = state.store.project;
  p.drawing().add_shape(core::drawing::Shape("img", 0, core::drawing::RasterImage{}), p.undo_manager());
  // The only shape is a picture, so even the whole sheet gives an empty list.
  EXPECT_TRUE(export_entry(memory, state.store, std::nullopt).indices.empty());
  RecordingArtwork artwork;
  run_file_action(context, dialogs, artwork, FileAction::export_svg);
  // No call at all, so the user is not asked for a file name when there is nothing to write.
  EXPECT_TRUE(artwork.calls.empty());
}

}  // namespace file_menu_tests
}  // namespace app::menus

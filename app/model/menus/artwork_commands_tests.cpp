/*
 * Drives ArtworkCommands with scripted dialogs and files in a temporary folder, then checks the
 * shapes, the undo history, the interface memory and the boxes shown. A test queues a path in
 * `dialogs.open_answers`, runs a command and reads `dialogs.asked`, where the file dialog counts
 * as an entry, so the message after it has index 1. Background work is waited for by polling:
 * run_frames_until_placed for imports, frames_until_opened for trace pictures, then
 * show_waiting_messages for what was queued. Some tests replace `drawings.spawn` to hold the
 * worker back and look at the state before it runs.
 */
#include "app/model/menus/artwork_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/model/menus/raster_import.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/trace_dialog_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/platform/native_dialogs.hpp"

namespace app::menus {
namespace artwork_commands_tests {

using native_dialogs::ScriptedDialogs;
using importers::testing::TempFolder;

// The order matters: the rectangle becomes shape 0 and the circle shape 1, and the tests look for
// the circle at index 1.
constexpr std::string_view kSquareAndCircle =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\">"
    "<rect x=\"0\" y=\"0\" width=\"40\" height=\"20\"/><circle cx=\"70\" cy=\"70\" r=\"20\"/></svg>";

// DXF text alternates a line with a group code and a line with its value. Groups 10 and 20 give
// the start (0, 0), 11 and 21 the end (10, 0).
constexpr std::string_view kOneLine = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n";

// GoogleTest builds the fixture anew for each test, so no history, memory slot or recorded dialog
// carries over from one test to another.
class ArtworkCommandsTest : public ::testing::Test {
 protected:
  TempFolder folder{"artwork"};
  state::StateManager state{std::nullopt};
  ui_memory::UiMemory memory;
  open_documents::Screen screen = open_documents::Screen::project;
  bool tool_library_open = false;
  bool toolpath_panel_open = false;
  // Initialised from the members above, so it must stay below them. `commands` comes last and is
  // therefore destroyed first, while the state and memory still exist.
  MenuContext context{state, memory, screen, tool_library_open, toolpath_panel_open};
  ScriptedDialogs dialogs;
  ArtworkCommands commands;

  core::project_store::Project& project() { return state.store.project; }
};

TEST_F(ArtworkCommandsTest, ImportPlacesTheFileAsOneUndoStepAndRefreshesTheCanvas) {
  project().width() = 300;
  project().height() = 200;
  // The capital letters check that the extension is matched whatever its case.
  dialogs.open_answers = {folder.write("Parts.SVG", kSquareAndCircle)};
  commands.run_artwork_import_file_dialog(context, dialogs, false);
  ASSERT_EQ(project().drawing().shapes().size(), 2u);
  EXPECT_TRUE(std::holds_alternative<core::drawing::Circle>(project().drawing().shapes()[1].geometry));
  EXPECT_EQ(memory.get<bool>(slots::reset_canvas_view_requested), true);
  // Two shapes but a single step, so one undo below has to remove both.
  EXPECT_EQ(project().undo_manager().undo_stack.size(), 1u);

  ASSERT_TRUE(project().drawing().undo_last_action(project().undo_manager()));
  EXPECT_TRUE(project().drawing().shapes().empty());
  ASSERT_TRUE(project().drawing().redo_last_action(project().undo_manager()));
  ASSERT_EQ(project().drawing().shapes().size(), 2u);
  const auto box = std::get<core::drawing::Circle>(project().drawing().shapes()[1].geometry);
  // In the file the batch spans x from 0 to 90, the circle's right edge, so its middle is 45. The
  // circle's centre at 70 lies right of that and must come out positive once the middle is moved
  // to 0.
  EXPECT_GT(box.center_x, 0.0f);  // placed: the batch is centred on the material centre (0, 0)
}

TEST_F(ArtworkCommandsTest, ADroppedFileGoesToTheImportersOfAChosenOne) {
  EXPECT_EQ(commands.import_dropped(context, folder.write("Parts.svg", kSquareAndCircle)), std::nullopt);
  ASSERT_EQ(project().drawing().shapes().size(), 2u);
  EXPECT_EQ(project().undo_manager().undo_stack.size(), 1u);
  EXPECT_TRUE(dialogs.asked.empty()) << "a drop opens no dialog";

  // A file no importer takes, or one that does not read, gives its message
  // and adds nothing.
  for (const auto& [file, text] : {std::pair{"photo.bmp", "BM"}, std::pair{"notes.svg", "plain words"}}) {
    // "photo.bmp" is refused for its kind and "notes.svg" for its content; the count of 2 checked
    // below is what the good drop left.
    const std::optional<std::string> message = commands.import_dropped(context, folder.write(file, text));
    EXPECT_TRUE(message.has_value()) << file;
    EXPECT_EQ(project().drawing().shapes().size(), 2u) << file;
  }
}

TEST_F(ArtworkCommandsTest, AnImportLongerThanTheHistoryIsStillOneStepAndKeepsOlderSteps) {
  project().drawing().add_shape(core::drawing::Shape("mine", 0, core::drawing::Circle{0, 0, 5}),
                                project().undo_manager());
  std::string many = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\">";
  // Each path is a shape of its own, at a height of its own, so the import brings 80 shapes to the
  // one already there.
  for (int i = 0; i < 80; ++i) many += "<path d=\"M0 " + std::to_string(i) + " H10\"/>";
  many += "</svg>";
  dialogs.open_answers = {folder.write("many.svg", many)};
  commands.run_artwork_import_file_dialog(context, dialogs, false);
  ASSERT_EQ(project().drawing().shapes().size(), 81u);
  // One step for "mine" and one for all 80 paths. With a step for each path, the step of "mine"
  // could be pushed out of a history of limited length.
  EXPECT_EQ(project().undo_manager().undo_stack.size(), 2u);
  ASSERT_TRUE(project().drawing().undo_last_action(project().undo_manager()));
  ASSERT_EQ(project().drawing().shapes().size(), 1u);
  EXPECT_EQ(project().drawing().shapes()[0].name, "mine");
  ASSERT_TRUE(project().drawing().undo_last_action(project().undo_manager()));
  EXPECT_TRUE(project().drawing().shapes().empty());
}

TEST_F(ArtworkCommandsTest, AFailedImportLeavesTheHistoryAndItsRedoAlone) {
  project().drawing().add_shape(core::drawing::Shape("mine", 0, core::drawing::Circle{0, 0, 5}),
                                project().undo_manager());
  // Leaves an empty undo stack and one step to redo. A step recorded by the failed import would
  // show in both checks, as a new step would fill the one and normally discard the other.
  ASSERT_TRUE(project().drawing().undo_last_action(project().undo_manager()));
  dialogs.open_answers = {folder.write("broken.svg", "not xml at all")};
  commands.run_artwork_import_file_dialog(context, dialogs, false);
  EXPECT_TRUE(project().undo_manager().can_redo());
  EXPECT_TRUE(project().undo_manager().undo_stack.empty());
}

TEST_F(ArtworkCommandsTest, ImportFailuresAreShownAndChangeNothing) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    std::string message_start;
    // The title tells who refused the file: "Import error" comes from an import that was tried,
    // "Import" from the extension check before it.
    std::string title = "Import error";
  };
  const Case cases[] = {
      {"not an SVG", "notes.svg", "plain words", "SVG parse error: "},
      {"no entities", "empty.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n",
       "No supported DXF entities found in model space"},
      {"other kind", "photo.bmp", "BM",
       "That file type is not supported. Choose a file with one of these extensions: svg, dxf, ai", "Import"},
      {"a picture in a router project", "photo.png", "PNG",
       "That file type is not supported. Choose a file with one of these extensions: svg, dxf, ai", "Import"},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that index 0 is this row's file dialog and index 1 its message.
    dialogs.asked.clear();
    dialogs.open_answers = {folder.write(c.file, c.text)};
    commands.run_artwork_import_file_dialog(context, dialogs, false);
    ASSERT_EQ(dialogs.asked.size(), 2u) << c.name;
    EXPECT_EQ(dialogs.asked[1].title, c.title) << c.name;
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(dialogs.asked[1].text.rfind(c.message_start, 0), 0u) << dialogs.asked[1].text;
  }
  EXPECT_TRUE(project().drawing().shapes().empty());
  // The canvas view may be reset only for an import that placed something.
  EXPECT_FALSE(memory.contains(slots::reset_canvas_view_requested));
}

// A file of many bad entities is told in one box a user can read, not in
// one box for each.
TEST_F(ArtworkCommandsTest, WhatAnImportLeftOutIsToldInOneBox) {
  std::string entities;
  // The "nan" in group 10 makes each of the 30 lines unusable; the circle after them is sound and
  // must still be imported.
  for (int i = 0; i < 30; ++i) entities += "0\nLINE\n10\nnan\n20\n0\n11\n10\n21\n0\n";
  dialogs.open_answers = {folder.write("bad.dxf", "0\nSECTION\n2\nENTITIES\n" + entities +
                                                      "0\nCIRCLE\n10\n1\n20\n1\n40\n2\n0\nENDSEC\n0\nEOF\n")};
  commands.run_artwork_import_file_dialog(context, dialogs, false);
  ASSERT_EQ(project().drawing().shapes().size(), 1u);
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[1].title, "Import");
  const std::string& text = dialogs.asked[1].text;
  EXPECT_EQ(text.rfind("A LINE was left out: its group 10 on line 8 is not a number.\n", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with("\n\u2026and 10 more items were left out.")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20) << text;
}

TEST_F(ArtworkCommandsTest, CancellingTheFileDialogDoesNothing) {
  // No answer is queued, so the scripted file dialog returns no path, as when the user cancels.
  commands.run_artwork_import_file_dialog(context, dialogs, false);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "open_file");
  EXPECT_EQ(dialogs.asked[0].title, "Import \u2014 SVG, DXF, AI");
  EXPECT_TRUE(project().undo_manager().undo_stack.empty());
  // The laser list offers pictures and PDF as well, which shows in the dialog's title.
  commands.run_artwork_import_file_dialog(context, dialogs, true);
  EXPECT_EQ(dialogs.asked[1].title, "Import \u2014 SVG, DXF, PDF, AI, PNG, JPEG, TIFF, WebP, GIF");
}

// Runs frames until the running job has been handed over, as the top menu
// does once a frame.
void run_frames_until_placed(MenuContext& context, ArtworkCommands& commands, ui_memory::UiMemory& memory) {
  struct Placer : RasterImportPlacer {
    ArtworkCommands& commands;
    explicit Placer(ArtworkCommands& c) : commands(c) {}
    // place_finished_picture looks the job up in interface memory itself, so the slot must still
    // hold it during this call; the state passed in is not needed.
    void place(MenuContext& context, const importers::RasterImageImportInner&) override {
      commands.place_finished_picture(context);
    }
  } placer(commands);
  // Ends only when the slot is gone. A job whose worker is never run would keep this looping, so a
  // held worker has to be started first.
  while (memory.contains(slots::raster_image_import_job)) {
    (void)handle_raster_image_import(context, placer);
    // Gives the worker time between frames instead of spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(ArtworkCommandsTest, AChosenPictureInALaserProjectRunsInTheBackground) {
  project().machine_type = core_types::machine::MachineType::LaserCutter;
  dialogs.open_answers = {folder.write("missing.PNG", "not a picture")};
  commands.run_artwork_import_file_dialog(context, dialogs, true);
  ASSERT_EQ(dialogs.asked.size(), 1u);  // no message: the job runs
  ASSERT_TRUE(memory.contains(slots::raster_image_import_job));
  // The worker finishes on its own; its failure waits for the frame.
  run_frames_until_placed(context, commands, memory);
  // The frames only put the failure into `errors`; this call brings it to a dialog.
  commands.show_waiting_messages(dialogs);
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[1].title, "Import error");
  EXPECT_EQ(dialogs.asked[1].text.rfind("Failed to decode image: PNG: ", 0), 0u) << dialogs.asked[1].text;
  EXPECT_TRUE(project().drawing().shapes().empty());
}

// A DXF of `count` lines side by side, of at least `bytes` bytes.
std::string many_lines(int count, std::size_t bytes) {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < count; ++i) {
    // Line i runs from (i, 0) to (i, 10), so 400 lines span x from 0 to 399.
    text += "0\nLINE\n10\n" + std::to_string(i) + "\n20\n0\n11\n" + std::to_string(i) + "\n21\n10\n";
  }
  // Group 999 is a DXF comment, so the padding adds bytes but no entity. The comparison keeps the
  // unsigned subtraction from wrapping when the text is already longer than `bytes`.
  text += "999\n" + std::string(bytes > text.size() ? bytes - text.size() : 0, 'x') + "\n";
  return text + "0\nENDSEC\n0\nEOF\n";
}

TEST_F(ArtworkCommandsTest, ALargeDrawingIsReadInTheBackgroundAndStoredAsOneStep) {
  project().width() = 300;
  project().height() = 200;
  project().drawing().add_shape(core::drawing::Shape("mine", 0, core::drawing::Circle{0, 0, 5}),
                                project().undo_manager());
  // Held back until the test lets it go, to see the window keep drawing.
  std::function<void()> held;
  // The import hands its work to `spawn`. Keeping it in `held` and returning a thread that does
  // nothing starts the job without running it. The lambda refers to `held`, so no drawing job may
  // be started once `held` is out of scope.
  commands.drawings.spawn = [&](std::function<void()> run) {
    held = std::move(run);
    return std::thread([] {});
  };
  // The padding alone brings the file to the size at which a drawing is read by a job; 400 lines
  // would be far too small.
  dialogs.open_answers = {folder.write("wide.dxf", many_lines(400, importers::kBackgroundDrawingBytes))};
  commands.run_artwork_import_file_dialog(context, dialogs, false);
  ASSERT_EQ(dialogs.asked.size(), 1u);  // no message yet
  ASSERT_TRUE(memory.contains(slots::raster_image_import_job));
  EXPECT_EQ(project().drawing().shapes().size(), 1u);  // nothing read on the interface's thread
  ASSERT_TRUE(held);
  // A frame while the job runs shows its progress and changes nothing.
  struct NoPlacer : RasterImportPlacer {
  } no_placer;
  // The state returned is what the window would draw. The worker has not run, so the fraction is
  // still 0.
  const std::optional<importers::RasterImageImportInner> running = handle_raster_image_import(context, no_placer);
  ASSERT_TRUE(running.has_value());
  EXPECT_EQ(running->fraction, 0.0f);
  // Only now is the reading done, on a real thread, while the frames below wait for its result.
  std::thread worker(held);
  run_frames_until_placed(context, commands, memory);
  worker.join();

  ASSERT_EQ(project().drawing().shapes().size(), 401u);
  EXPECT_EQ(memory.get<bool>(slots::reset_canvas_view_requested), true);
  // Shapes 1 and 400 are the first and last lines imported. They share one group, and "mine" at
  // index 0 is not in it.
  const auto group = project().drawing().shapes()[1].vector_group_id;
  ASSERT_TRUE(group.has_value());
  EXPECT_NE(group, project().drawing().shapes()[0].vector_group_id);
  EXPECT_EQ(project().drawing().shapes()[400].vector_group_id, group);
  commands.show_waiting_messages(dialogs);
  ASSERT_EQ(dialogs.asked.size(), 2u);  // 400 mm wide: shrunk to the material
  EXPECT_EQ(dialogs.asked[1].text.rfind("The artwork is larger than the material", 0), 0u) << dialogs.asked[1].text;

  // One step for "mine" and one for the 400 lines, although a worker read them.
  EXPECT_EQ(project().undo_manager().undo_stack.size(), 2u);
  ASSERT_TRUE(project().drawing().undo_last_action(project().undo_manager()));
  ASSERT_EQ(project().drawing().shapes().size(), 1u);
  EXPECT_EQ(project().drawing().shapes()[0].name, "mine");
}

TEST_F(ArtworkCommandsTest, ADrawingJobReportsItsProgressAsItReads) {
  const std::filesystem::path file = folder.write("lines.dxf", many_lines(50000, 0));
  std::vector<std::pair<std::string, float>> reports;
  // Called directly, with no job and no frames, so the outcome can be looked at before anything is
  // stored.
  const importers::DrawingOutcome outcome = importers::prepare_drawing_import(
      project(), file, importers::ImportClass::dxf,
      [&](std::string_view message, float fraction) { reports.emplace_back(std::string(message), fraction); });
  ASSERT_TRUE(outcome.ok()) << outcome.message();
  EXPECT_EQ(outcome->dxf->size(), 50000u);
  EXPECT_TRUE(project().drawing().shapes().empty());  // read, not stored
  // From the start to the end, never back, with steps on the way.
  ASSERT_GE(reports.size(), 4u);
  // Exact comparison of floats works here because the value is reported as it is, not summed up
  // from steps.
  EXPECT_EQ(reports.front().second, 0.05f);
  EXPECT_EQ(reports.back(), (std::pair<std::string, float>{"Placing the drawing\u2026", 1.0f}));
  // Equal neighbours are allowed: the message may change while the fraction stays.
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].second, reports[i - 1].second) << i;
}

TEST_F(ArtworkCommandsTest, ALargeDroppedDrawingIsReadInTheBackgroundToo) {
  // The 300 lines span x from 0 to 299 and fit a material of 600, so no notice about shrinking is
  // due and `notices` must stay empty.
  project().width() = 600;
  project().height() = 600;
  const std::filesystem::path file =
      folder.write("dropped.dxf", many_lines(300, importers::kBackgroundDrawingBytes));
  EXPECT_EQ(commands.import_dropped(context, file), std::nullopt);
  ASSERT_TRUE(memory.contains(slots::raster_image_import_job));
  run_frames_until_placed(context, commands, memory);
  EXPECT_EQ(project().drawing().shapes().size(), 300u);
  EXPECT_EQ(project().undo_manager().undo_stack.size(), 1u);
  EXPECT_TRUE(commands.notices.empty());
  EXPECT_TRUE(commands.errors.empty());
}

TEST_F(ArtworkCommandsTest, ALargeDrawingThatFailsInTheBackgroundIsReportedAndChangesNothing) {
  const struct {
    const char* file;
    std::string text;
    std::string message_start;
  } rows[] = {
      {"big.svg", "<svg" + std::string(importers::kBackgroundDrawingBytes, ' '), "SVG parse error: "},
      {"big.dxf", "0\nSECTION\n2\nENTITIES\n999\n" + std::string(importers::kBackgroundDrawingBytes, 'x') +
                      "\n0\nENDSEC\n0\nEOF\n",
       "No supported DXF entities found in model space"},
  };
  for (const auto& row : rows) {
    dialogs.asked.clear();
    dialogs.open_answers = {folder.write(row.file, row.text)};
    commands.run_artwork_import_file_dialog(context, dialogs, false);
    // The size alone sends the file to a job; that it holds nothing usable is found by the worker,
    // so no message is there yet.
    ASSERT_TRUE(memory.contains(slots::raster_image_import_job)) << row.file;
    run_frames_until_placed(context, commands, memory);
    // The failure waits in `errors` until this call, which makes it the second entry after the
    // file dialog.
    commands.show_waiting_messages(dialogs);
    ASSERT_EQ(dialogs.asked.size(), 2u) << row.file;
    EXPECT_EQ(dialogs.asked[1].title, "Import error") << row.file;
    EXPECT_EQ(dialogs.asked[1].text.rfind(row.message_start, 0), 0u) << dialogs.asked[1].text;
    EXPECT_TRUE(project().drawing().shapes().empty()) << row.file;
    EXPECT_TRUE(project().undo_manager().undo_stack.empty()) << row.file;
  }
}

// An SVG of `count` short paths side by side.
std::string many_paths(int count) {
  std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\">";
  for (int i = 0; i < count; ++i) {
    // The remainder keeps x between 0 and 90 for any count: path 89 runs from 89 to 90 and path 90
    // starts at 0 again.
    text += "<path d=\"M" + std::to_string(i % 90) + " 5L" + std::to_string(i % 90 + 1) + " 9\"/>";
  }
  return text + "</svg>";
}

TEST_F(ArtworkCommandsTest, AStoppedReadEndsSoonAsCancelled) {
  const struct {
    const char* file;
    std::string text;
    importers::ImportClass kind;
    // The number of the ask that is first answered with yes: 1 stops at the very first one, 3 lets
    // two pass.
    int asks_before_stop;
  } rows[] = {
      // About eight pieces of a megabyte, read twice: stopped in the first
      // read, then at the start of the second.
      {"lines.dxf", many_lines(200000, 0), importers::ImportClass::dxf, 3},
      {"lines.dxf", many_lines(200000, 0), importers::ImportClass::dxf, 12},
      // Asked after reading and parsing, then every few thousand paths.
      {"paths.svg", many_paths(30000), importers::ImportClass::svg, 1},
      {"paths.svg", many_paths(30000), importers::ImportClass::svg, 3},
  };
  for (const auto& row : rows) {
    const std::filesystem::path file = folder.write(row.file, row.text);
    int asks = 0;
    float reached = 0.0f;
    // The last callback counts how often the reader asks whether to stop, and goes on saying yes
    // once the limit is reached. The one before it keeps the latest fraction, to show how far the
    // reading got.
    const importers::DrawingOutcome outcome = importers::prepare_drawing_import(
        project(), file, row.kind, [&](std::string_view, float fraction) { reached = fraction; },
        [&] { return ++asks >= row.asks_before_stop; });
    ASSERT_FALSE(outcome.ok()) << row.file << " " << row.asks_before_stop;
    // A cancelled read comes back as an error with this fixed text, which tells it from a file
    // that could not be read.
    EXPECT_EQ(outcome.message(), importers::kImportCancelled);
    // Not asked on and on after the first yes, and never as far as placing.
    EXPECT_LE(asks, row.asks_before_stop + 1) << row.file;
    // Placing is reported with a fraction of 1, so staying below 0.9 shows that it was not
    // reached.
    EXPECT_LT(reached, 0.9f) << row.file;
  }
  EXPECT_TRUE(project().drawing().shapes().empty());
}

TEST_F(ArtworkCommandsTest, ACancelledImportLeavesTheProjectAsItWas) {
  // Cancel while the worker reads (it sees the stop at its first check) and
  // after it finished but before the frame stores its shapes.
  for (const bool cancel_after_reading : {false, true}) {
    SCOPED_TRACE(cancel_after_reading ? "cancelled at the hand-over" : "cancelled while reading");
    // Both rounds share one fixture, so the second needs a fresh project and, below, a clean view
    // request.
    state.store.project = core::project_store::Project();
    project().width() = 600;
    project().height() = 600;
    project().drawing().add_shape(core::drawing::Shape("mine", 0, core::drawing::Circle{0, 0, 5}),
                                  project().undo_manager());
    // Adding "mine" counts as an edit; with the flag cleared here, a flag set at the end can come
    // only from the import.
    project().has_unsaved_changes = false;
    memory.remove(slots::reset_canvas_view_requested);
    const std::size_t steps = project().undo_manager().undo_stack.size();
    std::function<void()> held;
    commands.drawings.spawn = [&](std::function<void()> run) {
      held = std::move(run);
      return std::thread([] {});
    };
    // No padding is needed: 60000 lines are enough by themselves to be read by a job, as the check
    // of the slot confirms.
    dialogs.open_answers = {folder.write("many.dxf", many_lines(60000, 0))};
    commands.run_artwork_import_file_dialog(context, dialogs, false);
    ASSERT_TRUE(memory.contains(slots::raster_image_import_job));
    ASSERT_TRUE(held);
    // Fetched before the frames take it out of memory, so that the job's own state can be looked
    // at below.
    const importers::RasterImportHandle job = *memory.get<importers::RasterImportHandle>(slots::raster_image_import_job);
    // The worker is still held, so the stop is in place before it reads anything.
    if (!cancel_after_reading) importers::cancel_async_import(memory);
    std::thread worker(held);
    // Joined before any frame runs, so in the second round the shapes are ready but not yet stored
    // when the cancel comes.
    worker.join();
    if (cancel_after_reading) {
      ASSERT_TRUE(job->inner.finished);
      importers::cancel_async_import(memory);
    }
    {
      // The mutex guards `inner`, which the worker and the interface share.
      std::lock_guard lock(job->mutex);
      EXPECT_TRUE(job->inner.cancelling);
      EXPECT_EQ(job->inner.message, "Cancelling\u2026");
    }
    run_frames_until_placed(context, commands, memory);

    // Holds for both rounds: a result that was ready is dropped at the hand-over when the job has
    // been cancelled.
    ASSERT_EQ(project().drawing().shapes().size(), 1u);
    EXPECT_EQ(project().drawing().shapes()[0].name, "mine");
    EXPECT_EQ(project().undo_manager().undo_stack.size(), steps);
    EXPECT_FALSE(project().has_unsaved_changes);
    EXPECT_FALSE(memory.contains(slots::reset_canvas_view_requested));
    EXPECT_FALSE(memory.contains(slots::raster_image_import_modal_open));
    EXPECT_EQ(commands.drawings.threads_kept(), 0u) << "the worker's thread is joined";
    commands.show_waiting_messages(dialogs);
    // The one entry is the file dialog; a cancel the user asked for is not reported as an error.
    EXPECT_EQ(dialogs.asked.size(), 1u) << "nothing to tell: " << dialogs.asked.back().text;
    dialogs.asked.clear();
  }
}

TEST_F(ArtworkCommandsTest, ExportWritesTheChosenFile) {
  dialogs.open_answers = {folder.write("line.dxf", kOneLine)};
  commands.run_artwork_import_file_dialog(context, dialogs, false);
  ASSERT_EQ(project().drawing().shapes().size(), 1u);
  // The name is given without an extension; the file is read back as "out.dxf", so the export has
  // to add it.
  dialogs.save_answers = {folder.path() / "out"};
  commands.export_shapes(context, dialogs, ExportFormat::dxf_r12, {0});
  EXPECT_EQ(folder.read("out.dxf").rfind("999\nExported from Quarn.", 0), 0u);
}

// The frames that come while the chosen picture is decoded on its thread.
void frames_until_opened(ArtworkCommands& commands, MenuContext& context) {
  while (commands.open_finished_trace(context)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The picture is decoded off the interface thread: the window opens, or its
// failure is shown, in a frame after the choice.
TEST_F(ArtworkCommandsTest, TracingAPictureFromAFile) {
  project().width() = 600;
  project().height() = 300;
  dialogs.open_answers = {folder.write("broken.png", "no picture")};
  commands.open_trace_from_file_picker(context, dialogs);
  // Only the file dialog so far: the failure is found by the worker and shown after a later frame.
  EXPECT_EQ(dialogs.asked.size(), 1u);
  frames_until_opened(commands, context);
  commands.show_waiting_messages(dialogs);
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[0].title, "Trace image");
  EXPECT_EQ(dialogs.asked[1].title, "Trace image");
  EXPECT_EQ(dialogs.asked[1].text.rfind("The picture could not be opened (PNG: ", 0), 0u) << dialogs.asked[1].text;
  EXPECT_FALSE(commands.trace);

  // A picture over the size limit is refused in the limit's own words.
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  // Without the environment variable the seed picture is looked for from the working directory.
  dialogs.open_answers = {std::filesystem::path(source != nullptr ? source : ".") /
                          "fuzz/image_seeds/png-16384-squared.png"};
  commands.open_trace_from_file_picker(context, dialogs);
  frames_until_opened(commands, context);
  commands.show_waiting_messages(dialogs);
  ASSERT_EQ(dialogs.asked.size(), 4u);
  // This reason is a sentence of its own, so it is not wrapped in "The picture could not be opened
  // (…)" as the one above was.
  EXPECT_EQ(dialogs.asked[3].text.rfind("The picture is 16384 \u00d7 16384 pixels", 0), 0u) << dialogs.asked[3].text;
  EXPECT_FALSE(commands.trace);

  // A 2 × 1 BMP, written by hand.
  std::string bmp(54 + 8, '\0');
  // Writes the low byte first, as BMP requires: 62 becomes the bytes 62, 0, 0, 0.
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  // The two headers take 14 + 40 = 54 bytes, where the pixels begin. One row of two 24-bit pixels
  // is 6 bytes, padded to a multiple of four, so 8, which makes the file 62 bytes long.
  put32(2, 62);
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 1);
  bmp[26] = 1;
  bmp[28] = 24;
  dialogs.open_answers = {folder.write("Logo.bmp", bmp)};
  commands.open_trace_from_file_picker(context, dialogs);
  EXPECT_FALSE(commands.trace) << "opened in a later frame";
  // Trace image… again before that frame is refused.
  commands.open_trace_from_file_picker(context, dialogs);
  // Four entries from the two failures, then the file dialog and the refusal. The refused call
  // opened no file dialog, or there would be seven.
  ASSERT_EQ(dialogs.asked.size(), 6u);
  EXPECT_EQ(dialogs.asked[5].text, "Another picture is still being opened for tracing. Wait for it to finish.");
  frames_until_opened(commands, context);
  ASSERT_TRUE(commands.trace);
  EXPECT_EQ(commands.trace->dialog.name, "Logo trace");
  // 480 is four fifths of the material's width of 600. The three decimals are those of a project
  // that is not in inches.
  EXPECT_EQ(commands.trace->dialog.width_text, "480.000");
  EXPECT_TRUE(commands.trace->dialog.from_file);
  EXPECT_EQ(memory.get(slots::bitmap_trace_dialog_open), true);
  commands.close_trace(context);
  EXPECT_FALSE(memory.contains(slots::bitmap_trace_dialog_open));
}

// The canvas context menu leaves the image's index; the next frame opens
// the window on the image's stored picture at the image's place.
TEST_F(ArtworkCommandsTest, TracingARasterImageOfTheCanvas) {
  core::drawing::RasterImage image;
  image.min_x = 10;
  image.min_y = 20;
  image.width = 30;
  image.height = 15;
  project().drawing().add_shape(core::drawing::Shape("Line", 0, core::drawing::Circle{0, 0, 5}),
                                project().undo_manager());
  project().drawing().add_shape(core::drawing::Shape("Photo", 0, image), project().undo_manager());
  const auto& request = slots::bitmap_trace_canvas_request;

  // Index 1 is "Photo"; index 0 is the circle added before it.
  memory.set<std::size_t>(request, 1);
  commands.open_requested_canvas_trace(context);
  EXPECT_FALSE(commands.trace) << "no toolpath holds the picture yet";
  // The request is used up even though it could not be met, so the next frame does not try it
  // again.
  EXPECT_FALSE(memory.contains(request));

  toolpath_model::Toolpath& toolpath = state.toolpaths.toolpaths.edit()["Image"];
  // Ties the toolpath to shape 1, which is how the picture for "Photo" is found.
  toolpath.shape_indices = {1};
  toolpath.laser_raster_image = core::project_store::PersistedLaserLuma(2, 2, {0, 0, 255, 255});
  memory.set<std::size_t>(request, 0);
  commands.open_requested_canvas_trace(context);
  EXPECT_FALSE(commands.trace) << "a circle is not a picture";

  memory.set<std::size_t>(request, 1);
  commands.open_requested_canvas_trace(context);
  ASSERT_TRUE(commands.trace);
  const trace_dialog::TraceDialog& d = commands.trace->dialog;
  EXPECT_EQ(d.name, "Photo trace");
  EXPECT_FALSE(d.from_file);
  // The placement is the image's own, 30 wide from x = 10, and is not worked out from the material
  // as for a file.
  EXPECT_FLOAT_EQ(d.placement.min_x, 10.0f);
  EXPECT_FLOAT_EQ(d.placement.width, 30.0f);
  // The toolpath holds the rows from the bottom up, 0, 0 and then 255, 255, so they change places
  // for the trace window.
  EXPECT_EQ(d.full_image->pixels, (std::vector<std::uint8_t>{255, 255, 0, 0})) << "the top row first";
  EXPECT_EQ(memory.get(slots::bitmap_trace_dialog_open), true);
  EXPECT_FALSE(memory.contains(request));
}

}  // namespace artwork_commands_tests
}  // namespace app::menus

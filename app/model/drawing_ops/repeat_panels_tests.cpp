/*
 * Checks the repeat panels and the variable text list through their stored state, without drawing
 * any interface. The panel tests put texts into a fresh UiMemory, run the apply function on a
 * small drawing, then look at the shape names, the picks and the memory slots left behind. The
 * list tests take the same route from raw bytes to file loading and finally to a request answered
 * by scripted dialogs. Small helpers build the drawings and read the shape names back in order.
 */
#include "app/model/drawing_ops/repeat_panels.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace repeat_panels_tests {

using core::drawing::Shape;
using core::undo_manager::UndoManager;
using importers::testing::TempFolder;
using ui_memory::Id;
using IndexList = std::vector<std::size_t>;

Shape text_shape(std::string text, std::string name) {
  core::drawing::Text g;
  g.text = std::move(text);
  g.font_size = 10.0f;
  return Shape(std::move(name), 0, g);
}

// The shapes go in through a scratch UndoManager that dies here, so the manager a test passes to
// the panel starts empty. The refusal test relies on that when it expects an empty undo stack.
core::drawing::Drawing drawing_of(std::vector<Shape> shapes) {
  core::drawing::Drawing drawing;
  UndoManager scratch;
  for (Shape& s : shapes) drawing.add_shape_as_built(std::move(s), scratch);
  return drawing;
}

// Names come out in the drawing's own shape order, so comparing with a literal list checks where
// copies land as well as what they are called.
std::vector<std::string> names(const core::drawing::Drawing& drawing) {
  std::vector<std::string> out;
  for (const Shape& s : drawing.shapes()) out.push_back(s.name);
  return out;
}

TEST(RepeatPanelList, ComesFromThePicksOnceThenFromMemory) {
  ui_memory::UiMemory memory;
  std::optional<state::ShapeIndexSet> picks = state::ShapeIndexSet{4, 1};
  // With nothing in memory yet the picks supply the list, and it comes out ascending: {4, 1} gives
  // {1, 4}.
  EXPECT_EQ(sync_repeat_list(memory, slots::repeat_selected_indices, picks), (IndexList{1, 4}));
  // The canvas rewrites the list while the panel is open: the picks follow it.
  memory.set<IndexList>(slots::repeat_selected_indices, IndexList{3, 0, 3});
  // Memory now wins over the picks, which still hold 1 and 4. The stored {3, 0, 3} is sorted and
  // its duplicate dropped, and the picks are rewritten to match.
  EXPECT_EQ(sync_repeat_list(memory, slots::repeat_selected_indices, picks), (IndexList{0, 3}));
  EXPECT_EQ(picks, (state::ShapeIndexSet{0, 3}));

  memory.set<std::string>(slots::repeat_grid_message, "old");
  // Closing must clear all three pieces of state. A list left in memory would take precedence over
  // new picks at the next opening, as the second sync above shows.
  close_repeat_panel(memory, slots::repeat_selected_indices, slots::repeat_grid_message, picks);
  EXPECT_FALSE(picks.has_value());
  EXPECT_FALSE(memory.contains(slots::repeat_selected_indices));
  EXPECT_FALSE(memory.contains(slots::repeat_grid_message));
}

TEST(ApplyGridRepeatPanel, RepeatsWithTheStoredTextsAndCloses) {
  ui_memory::UiMemory memory;
  core::drawing::Drawing drawing = drawing_of({core::drawing::testing::square(0, 0, 4)});
  UndoManager undo;
  std::optional<state::ShapeIndexSet> picks = state::ShapeIndexSet{0};
  GridRepeatSettings settings;
  settings.rows = "1";
  settings.columns = "3";
  store_grid_settings(memory, settings);
  EXPECT_TRUE(apply_grid_repeat_panel(memory, picks, std::nullopt, drawing, undo));
  // One row by three columns is three cells, and the original fills the first, so two copies
  // appear. The suffixes count rows and columns from zero.
  EXPECT_EQ(names(drawing), (std::vector<std::string>{"square", "square_r0_c1", "square_r0_c2"}));
  EXPECT_FALSE(picks.has_value());
  EXPECT_EQ(grid_settings(memory).columns, "3") << "the texts stay for the next opening";
}

TEST(ApplyGridRepeatPanel, RefusedRepeatKeepsThePanelOpenWithItsMessage) {
  struct Case {
    const char* name;
    const char* rows;
    const char* columns;
  };
  // The limit must hold for the true product, not a wrapped one: 10000 x 10000 is 100,000,000
  // cells, 4294967296 would become 0 if cut to 32 bits, and the last number does not fit 64 bits
  // at all.
  const Case cases[] = {
      {"ten thousand squared", "10000", "10000"},
      {"two to the 32nd by one", "4294967296", "1"},
      {"beyond 64 bits", "99999999999999999999999", "2"},
  };
  for (const Case& c : cases) {
    ui_memory::UiMemory memory;
    core::drawing::Drawing drawing = drawing_of({core::drawing::testing::square(0, 0, 4)});
    UndoManager undo;
    std::optional<state::ShapeIndexSet> picks = state::ShapeIndexSet{0};
    GridRepeatSettings settings;
    settings.rows = c.rows;
    settings.columns = c.columns;
    store_grid_settings(memory, settings);
    EXPECT_FALSE(apply_grid_repeat_panel(memory, picks, std::nullopt, drawing, undo)) << c.name;
    // A refusal comes before any change: only the original shape is there and no undo step was
    // recorded.
    EXPECT_EQ(drawing.shapes().size(), 1u) << c.name;
    EXPECT_TRUE(undo.undo_stack.empty()) << c.name;
    EXPECT_EQ(memory.get<std::string>(slots::repeat_grid_message), "Too many copies (at most 10000).") << c.name;
    EXPECT_TRUE(picks.has_value()) << c.name;

    // The next Apply starts without the old message.
    settings.rows = "2";
    settings.columns = "1";
    store_grid_settings(memory, settings);
    // The picks survived the refusal, so correcting the texts is enough to apply again. Two rows
    // by one column add a single copy.
    EXPECT_TRUE(apply_grid_repeat_panel(memory, picks, std::nullopt, drawing, undo)) << c.name;
    EXPECT_FALSE(memory.contains(slots::repeat_grid_message)) << c.name;
  }
}

TEST(CircularPanel, FillsEmptyTextsAndTakesTheCentreFromTheListedShapes) {
  ui_memory::UiMemory memory;
  const core::drawing::Drawing drawing =
      drawing_of({core::drawing::testing::square(10, 0, 2), core::drawing::testing::square(0, 5, 2)});
  // Index 9 lies past the two shapes and must be passed over. The centre is midway between the
  // squares at (10, 0) and (0, 5), which gives 5.00 and 2.50.
  CircularRepeatPanel panel = circular_panel(memory, drawing.shapes(), IndexList{0, 1, 9});
  EXPECT_EQ(panel.texts.centre_x, "5.00");
  EXPECT_EQ(panel.texts.centre_y, "2.50");
  EXPECT_EQ(panel.texts.items, "12");
  EXPECT_EQ(panel.texts.total_angle, "360.0");
  EXPECT_EQ(panel.texts.increment_angle, "45.0");

  // A typed centre stays while it is not "0.0" twice.
  panel.texts.centre_x = "1";
  panel.texts.items.clear();
  store_circular_panel(memory, panel);
  // Only shape 0 is listed now, yet the centre does not move to it: the stored "1" and "2.50"
  // hold, while the emptied item count is filled with "12" again.
  panel = circular_panel(memory, drawing.shapes(), IndexList{0});
  EXPECT_EQ(panel.texts.centre_x, "1");
  EXPECT_EQ(panel.texts.centre_y, "2.50");
  EXPECT_EQ(panel.texts.items, "12");
}

TEST(ApplyCircularRepeatPanel, FourItemsMakeThreeCopiesAndRefusalsKeepTheMessage) {
  ui_memory::UiMemory memory;
  core::drawing::Drawing drawing = drawing_of({core::drawing::testing::square(10, 0, 2)});
  UndoManager undo;
  std::optional<state::ShapeIndexSet> picks = state::ShapeIndexSet{0};
  CircularRepeatPanel panel;
  // The item count is far over the limit of 10000, so this apply has to leave the drawing with its
  // one shape.
  panel.texts.items = "20000";
  store_circular_panel(memory, panel);
  EXPECT_FALSE(apply_circular_repeat_panel(memory, picks, std::nullopt, drawing, undo));
  EXPECT_EQ(memory.get<std::string>(slots::circular_repeat_message), "Too many copies (at most 10000).");
  EXPECT_EQ(drawing.shapes().size(), 1u);

  panel.texts.items = "4";
  store_circular_panel(memory, panel);
  EXPECT_TRUE(apply_circular_repeat_panel(memory, picks, std::nullopt, drawing, undo));
  // The item count includes the original, so 4 items mean three copies, numbered from 1.
  EXPECT_EQ(names(drawing), (std::vector<std::string>{"square", "square_rot1", "square_rot2", "square_rot3"}));
  EXPECT_FALSE(picks.has_value());
  // The message left by the refused apply must be gone too, along with the list and the picks.
  EXPECT_FALSE(memory.contains(slots::circular_repeat_message));
  EXPECT_FALSE(memory.contains(slots::circular_repeat_selected_indices));
}

TEST(VariableTextOffer, SectionForPlaceholdersHintForOtherTexts) {
  const core::drawing::Drawing drawing = drawing_of(
      {core::drawing::testing::square(0, 0, 2), text_shape("Tag", "Plain"), text_shape("Tag {n}", "Numbered")});
  struct Case {
    const char* name;
    IndexList listed;
    bool section;
    bool hint;
  };
  // One placeholder among the listed texts is enough for the section, and the hint then stays away
  // even though "Tag" is listed as well. Index 7 is past the three shapes and counts as no text.
  const Case cases[] = {
      {"no text", {0}, false, false},
      {"a text without braces", {0, 1}, false, true},
      {"a text with a placeholder", {1, 2}, true, false},
      {"an index past the end", {7}, false, false},
  };
  for (const Case& c : cases) {
    const VariableTextOffer offer = variable_text_offer(c.listed, drawing.shapes());
    EXPECT_EQ(offer.section, c.section) << c.name;
    EXPECT_EQ(offer.hint, c.hint) << c.name;
  }
}

TEST(ListTextFromBytes, DropsLeadingMarksAndReplacesWhatIsNotUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // EF BB BF is the UTF-8 byte order mark, dropped only at the start, however often it repeats
  // there. EF BF BD is the replacement character. It stands for each bad byte, not each broken
  // sequence, so the cut-off E2 82 turns into two of them. The nul case passes a length because a
  // plain literal would end at the nul.
  const Case cases[] = {
      {"plain", "a,b\n", "a,b\n"},
      {"one mark", "\xEF\xBB\xBFName\n", "Name\n"},
      {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBFName", "Name"},
      {"a mark later stays", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
      {"accents kept", "Caf\xC3\xA9,\xE2\x82\xAC", "Caf\xC3\xA9,\xE2\x82\xAC"},
      {"Latin-1 byte", "Caf\xE9,x", "Caf\xEF\xBF\xBD,x"},
      {"cut short at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(list_text_from_bytes(c.bytes), c.expected) << c.name;
}

TEST(LoadListFile, ContentAndFirstRowFlagFromTheExtension) {
  const TempFolder folder("list-files");
  struct Case {
    const char* file;
    bool first_row;
  };
  // Only the last extension counts, in either case of letters, so "names.csv.txt" is treated as
  // plain text.
  const Case cases[] = {{"names.csv", true}, {"NAMES.CSV", true}, {"names.txt", false}, {"names.csv.txt", false}};
  for (const Case& c : cases) {
    VariableTextUi ui;
    // The flag starts at the opposite of the expected value and a message is already set, so the
    // checks pass only if loading writes both.
    ui.first_row_has_names = !c.first_row;
    ui.message = "an older failure";
    load_list_file(ui, folder.write(c.file, "\xEF\xBB\xBFName,Size\r\nA,1\n"));
    EXPECT_EQ(ui.list_text, "Name,Size\r\nA,1\n") << c.file;
    EXPECT_EQ(ui.first_row_has_names, c.first_row) << c.file;
    EXPECT_FALSE(ui.message.has_value()) << c.file;
  }
}

TEST(LoadListFile, FailureSaysWhyAndKeepsTheList) {
  const TempFolder folder("list-failures");
  const std::filesystem::path big = folder.write("big.csv", std::string(64, 'x'));
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string message;
  };
  const Case cases[] = {
      {"missing", folder.path() / "none.csv", "Could not read the file (No such file or directory)."},
      {"a folder", folder.path(), "Could not read the file (Is a directory)."},
      {"too large", big, "Could not read the file (file is too large for a list (more than 32 bytes))."},
  };
  for (const Case& c : cases) {
    VariableTextUi ui;
    ui.list_text = "kept";
    // The limit is lowered to 32 bytes so that a 64-byte file is already too large.
    load_list_file(ui, c.path, 32);
    EXPECT_EQ(ui.message, c.message) << c.name;
    EXPECT_EQ(ui.list_text, "kept") << c.name;
    // Two of the failing paths end in .csv, so this shows that the extension sets the flag only
    // after a successful read.
    EXPECT_FALSE(ui.first_row_has_names) << c.name;
  }
}

// Files at the list's own limit: the sizes are set without writing the
// bytes, and a named pipe must be refused without waiting for a writer.
TEST(LoadListFile, LargeFilesUpToTheLimitAndNoPipes) {
  const TempFolder folder("list-limits");
  const auto sized = [&](const char* name, std::uintmax_t bytes) {
    const std::filesystem::path file = folder.write(name, "");
    // Growing the file this way fills it with zero bytes.
    std::filesystem::resize_file(file, bytes);
    return file;
  };
  const std::filesystem::path pipe = folder.path() / "names.csv";
  // Without the pipe the last case would test a missing file instead, so a failure here ends the
  // test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::optional<std::string> message;  // none: read
  };
  const Case cases[] = {
      {"5 MiB", sized("five.txt", std::uintmax_t{5} << 20), std::nullopt},
      {"65 MiB", sized("big.csv", std::uintmax_t{65} << 20),
       "Could not read the file (file is too large for a list (more than 64 MiB))."},
      {"a named pipe", pipe, "Could not read the file (not a regular file (a named pipe))."},
  };
  for (const Case& c : cases) {
    VariableTextUi ui;
    ui.list_text = "kept";
    // No limit is passed, so the function's default of 64 MiB applies: 5 MiB is read and 65 MiB is
    // refused.
    load_list_file(ui, c.path);
    EXPECT_EQ(ui.message, c.message) << c.name;
    if (c.message) {
      EXPECT_EQ(ui.list_text, "kept") << c.name;
    } else {
      // Nul bytes are valid UTF-8 and are kept, so the text is exactly as long as the file: 5 x
      // 1,048,576 = 5,242,880 bytes.
      EXPECT_EQ(ui.list_text.size(), std::size_t{5} << 20) << c.name;
    }
  }
}

TEST(ListFileRequest, AsksOnlyWhenRequestedAndStoresWhatWasRead) {
  const TempFolder folder("list-request");
  ui_memory::UiMemory memory;
  native_dialogs::ScriptedDialogs dialogs;
  EXPECT_FALSE(run_list_file_request(memory, dialogs));
  EXPECT_TRUE(dialogs.asked.empty());

  // Cancelled: nothing changes.
  VariableTextUi stored;
  stored.list_text = "typed";
  store_variable_text_ui(memory, stored);
  request_list_file(memory);
  // The result tells that a request was handled, not that a file was chosen. No answer is queued,
  // so the scripted dialog counts as cancelled, yet this returns true.
  EXPECT_TRUE(run_list_file_request(memory, dialogs));
  EXPECT_EQ(variable_text_ui(memory), stored);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "open_file");
  ASSERT_EQ(dialogs.asked[0].filters.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].filters[0].name, "CSV or text");
  EXPECT_EQ(dialogs.asked[0].filters[0].extensions, (std::vector<std::string>{"csv", "txt"}));

  // Chosen: the list and its flag arrive, and the request is used up.
  dialogs.open_answers.push_back(folder.write("tags.csv", "Name\nA\nB\n"));
  request_list_file(memory);
  EXPECT_TRUE(run_list_file_request(memory, dialogs));
  const VariableTextUi loaded = variable_text_ui(memory);
  EXPECT_EQ(loaded.list_text, "Name\nA\nB\n");
  EXPECT_TRUE(loaded.first_row_has_names);
  // The request was consumed by the run before, so this call returns false and the dialog count
  // stays at two.
  EXPECT_FALSE(run_list_file_request(memory, dialogs));
  EXPECT_EQ(dialogs.asked.size(), 2u);
}

}  // namespace repeat_panels_tests
}  // namespace app::drawing_ops

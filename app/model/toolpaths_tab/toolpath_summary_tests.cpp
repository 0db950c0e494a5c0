/*
 * Pins down the wording and bookkeeping of the toolpath summary. Most text tests follow the
 * dialog's own path: sample toolpaths go into a store, listed_toolpaths picks rows from it,
 * summary_tool_numbers numbers their tools, and the text or footer is built from both. The chip
 * and detail tests pass a null row, so their figures come from the toolpath's settings. The save
 * tests write real files in the temp directory, with ScriptedDialogs answering in place of a
 * person. Each test builds its own store or memory, so they can run in any order.
 */
#include "app/model/toolpaths_tab/toolpath_summary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/toolpaths_tab/testing/summary_toolpaths.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::toolpaths_tab {
namespace toolpath_summary_tests {

namespace fs = std::filesystem;
using core_types::units::Unit;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathMap;
using ui_memory::Id;
using testing::drill;
using testing::profile;
using testing::store_of;
using testing::tool;
using testing::vcarve;

// Power, speed and passes are set because the chips and the summary show them. No shapes are
// added, which is why the chip test expects "0 vectors".
Toolpath laser(std::string name, std::string label, float power, float speed, std::uint32_t passes) {
  Toolpath t = Toolpath::new_laser(std::move(name), std::move(label));
  t.power = power;
  t.cut_speed = speed;
  t.passes = passes;
  return t;
}

// Without QUARN_SOURCE_DIR the path is relative to the working directory, so the tests then have
// to run from the source root. Binary mode keeps line endings as stored, since the comparison is
// byte for byte. A file that cannot be opened gives an empty string, and the comparison then
// fails.
std::string golden(const std::string& file) {
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  std::ifstream in(fs::path(source ? source : ".") / "app" / "model" / "toolpaths_tab" / "golden" / file,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lists the whole store and numbers the tools from their settings. The unit changes only how the
// figures are written, as no stored value is converted.
std::string text_of(const ToolpathMap& store, bool laser, Unit unit = Unit::Millimeter) {
  const auto listed = listed_toolpaths(store, true, {});
  return summary_text(listed, summary_tool_numbers(listed), unit_text(unit), laser);
}

TEST(SummaryText, CncJobMatchesItsGoldenFile) {
  const ToolpathMap store = store_of({profile("Frame"), vcarve("Letters", true), drill("Holes")});
  const auto listed = listed_toolpaths(store, true, {});
  const SummaryNumbers numbers = summary_tool_numbers(listed);
  // Frame and Holes share tool 1 and Letters takes tool 2. The footer counts switches between
  // neighbours, not distinct tools: 1 to 2 and 2 back to 1 make two changes, although only two
  // tools are used.
  EXPECT_EQ(numbers.tool_numbers, (std::vector<std::uint32_t>{1, 2, 1}));
  EXPECT_TRUE(numbers.multiple_tools);
  EXPECT_EQ(summary_text(listed, numbers, "mm", false), golden("summary_cnc.txt"));
  EXPECT_EQ(summary_footer_line(listed, numbers, false), "2 tool changes");
}

TEST(SummaryText, LaserJobMatchesItsGoldenFile) {
  const ToolpathMap store = store_of({laser("Cut outline", "Line", 80, 600, 2), laser("Engrave", "Fill", 25, 3000, 1)});
  EXPECT_EQ(text_of(store, true), golden("summary_laser.txt"));
  const auto listed = listed_toolpaths(store, true, {});
  // The laser footer counts the listed rows, so listing one of the two stored operations gives the
  // singular form.
  EXPECT_EQ(summary_footer_line(listed, summary_tool_numbers(listed), true), "2 laser operations");
  const auto one = listed_toolpaths(store, false, {"Engrave"});
  EXPECT_EQ(summary_footer_line(one, summary_tool_numbers(one), true), "1 laser operation");
}

TEST(SummaryText, VcarveLinesWithAndWithoutClearance) {
  // Skips to the heading of the first toolpath, then counts lines up to the next blank one. If the
  // heading is missing the stream runs out and the count is 0, which fails both checks. The
  // clearance pass accounts for the third line.
  auto lines_after_name = [](const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line != "1. Letters") {
    }
    int count = 0;
    while (std::getline(in, line) && !line.empty()) ++count;
    return count;
  };
  EXPECT_EQ(lines_after_name(text_of(store_of({vcarve("Letters", true)}), false)), 3);
  EXPECT_EQ(lines_after_name(text_of(store_of({vcarve("Letters", false)}), false)), 2);
}

TEST(SummaryText, OneToolHasNoNoteAndNoChanges) {
  const ToolpathMap store = store_of({profile("A"), drill("B")});
  const auto listed = listed_toolpaths(store, true, {});
  const SummaryNumbers numbers = summary_tool_numbers(listed);
  EXPECT_FALSE(numbers.multiple_tools);
  EXPECT_EQ(summary_text(listed, numbers, "mm", false).find("more than one tool"), std::string::npos);
  EXPECT_EQ(summary_footer_line(listed, numbers, false), "No tool changes");
  // Numbers made by hand for the same two toolpaths: the footer goes by the numbers it is handed,
  // not by the tools of the list, so 1 followed by 2 reads as one change.
  const SummaryNumbers one_change{{1, 2}, true, {}, {}};
  EXPECT_EQ(summary_footer_line(listed, one_change, false), "1 tool change");
  EXPECT_EQ(summary_footer_line({}, {}, false), "") << "nothing listed, no line";
}

// Each place has its own precision. In the text, a depth of 0.0625 is rounded to one decimal, 0.1,
// while the diameter keeps three, 0.250. The tick list uses four decimals in inch projects and
// three in millimetre ones. Asking for millimetres changes the decimals and the unit's name, not
// the number.
TEST(SummaryText, InchProjectDecimals) {
  Toolpath t = profile("Edge");
  t.finish_depth = 0.0625f;
  t.tool.diameter = 0.25f;
  const std::string text = text_of(store_of({t}), false, Unit::Inch);
  EXPECT_NE(text.find("depth 0.0 \u2192 0.1 in"), std::string::npos) << text;
  EXPECT_NE(text.find("\u00d8 0.250in \u00b7"), std::string::npos) << text;
  EXPECT_EQ(tick_list_diameter(t, Unit::Inch), "\u00b7 0.2500 in");
  EXPECT_EQ(tick_list_diameter(t, Unit::Millimeter), "\u00b7 0.250 mm");
  EXPECT_EQ(tick_list_diameter(laser("L", "Line", 1, 1, 1), Unit::Millimeter), "");
}

// The tick list gives the diameter of the cutter the program ends with: the
// V-bit of a carve, with or without an end mill clearing before it, and the
// end mill of a clearance pass alone.
TEST(SummaryDialog, TickListDiameterIsThatOfTheCutterTheProgramEndsWith) {
  struct Case {
    const char* name;
    bool clearance;
    bool carve;
    const char* diameter;
  };
  const Case cases[] = {
      {"a carve", false, true, "\u00b7 6.000 mm"},
      {"a carve after its clearance pass", true, true, "\u00b7 6.000 mm"},
      {"a clearance pass alone", true, false, "\u00b7 3.175 mm"},
  };
  for (const Case& c : cases) {
    Toolpath t = vcarve("Letters", c.clearance);
    // The emit flags decide which passes the program contains. The end mill's 3.175 is expected
    // only when the carve is switched off; with the carve on, the V-bit comes last and its 6.000
    // is shown.
    t.emit_clearance = c.clearance;
    t.emit_carve = c.carve;
    EXPECT_EQ(tick_list_diameter(t, Unit::Millimeter), c.diameter) << c.name;
  }
}

// A depth that is not a number is shown as "?". The searches for "nan" and "inf" run over the
// whole text, so neither the toolpath's name nor the fixed wording may contain those letters.
TEST(SummaryText, NonFiniteNumbersAreNeverWritten) {
  Toolpath t = profile("Odd");
  t.finish_depth = std::numeric_limits<float>::quiet_NaN();
  t.tool.feed_rate = std::numeric_limits<float>::infinity();
  const std::string text = text_of(store_of({t}), false);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
  EXPECT_NE(text.find("depth 0.0 \u2192 ? mm"), std::string::npos) << text;
}

TEST(SummaryDialog, ChipsAndToolDetails) {
  const auto texts = [](const std::vector<SummaryChip>& chips) {
    std::vector<std::string> out;
    for (const auto& c : chips) out.push_back(c.text);
    return out;
  };
  // Chips round where their hover texts do not: the 3.175 mm clearance mill reads "3mm end mill"
  // in the chip and "Ø 3.175 mm" in its hover text. The hover check below picks the chip by
  // position, so a chip added before "Leftover" moves its index 3.
  EXPECT_EQ(texts(summary_chips(vcarve("L", true), nullptr, "mm")),
            (std::vector<std::string>{"V-carve", "0.0 \u2192 3.2 mm", "90\u00b0 V-bit", "Leftover: 3mm end mill",
                                      "3 vectors"}));
  EXPECT_EQ(summary_chips(vcarve("L", true), nullptr, "mm")[3].hover, "Clears what the V-bit leaves, \u00d8 3.175 mm");
  EXPECT_EQ(texts(summary_chips(profile("P"), nullptr, "mm")),
            (std::vector<std::string>{"Outside", "0.0 \u2192 6.0 mm", "Climb", "6mm end mill", "1 vector"}));
  EXPECT_EQ(texts(summary_chips(laser("L", "Line", 80, 600, 1), nullptr, "mm")),
            (std::vector<std::string>{"Line", "Power 80%", "Speed 600", "1 pass", "0 vectors"}));
  EXPECT_EQ(tool_details(profile("P"), nullptr, "mm"), "\u00d8 6.000 mm \u00b7 18000 RPM \u00b7 feed 1000 mm/min");
  // A V-bit is described by its angle where an end mill has its diameter.
  EXPECT_EQ(tool_details(vcarve("V", false), nullptr, "mm"), "90\u00b0 V \u00b7 16000 RPM \u00b7 feed 800 mm/min");
}

TEST(SummaryDialog, SelectionListsAndPrunes) {
  const ToolpathMap store = store_of({profile("A"), profile("B"), profile("C")});
  std::set<std::string> selection{"C", "A", "Gone"};
  // "Gone" has no toolpath in the store, so pruning drops it and leaves the two live names. An
  // empty selection lists nothing; it does not fall back to the whole store.
  prune_summary_selection(selection, store);
  EXPECT_EQ(selection, (std::set<std::string>{"A", "C"}));
  const auto listed = listed_toolpaths(store, false, selection);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].first, "A");
  EXPECT_EQ(listed[1].first, "C") << "store order, not selection order";
  EXPECT_TRUE(listed_toolpaths(store, false, {}).empty());
  EXPECT_EQ(nothing_selected_text(false), "Select at least one toolpath to show a summary.");
  EXPECT_EQ(nothing_selected_text(true), "Select at least one laser operation to show a summary.");
}

TEST(SummaryDialog, RequestOpensAndStaysOpen) {
  ui_memory::UiMemory memory;
  EXPECT_FALSE(take_summary_open_request(memory));
  memory.set<bool>(slots::show_toolpath_summary_dialog, true);
  EXPECT_TRUE(take_summary_open_request(memory));
  // Taking the request removes it from memory, but the open flag stays set. The next call
  // therefore still returns true without a new request, until store_summary_open clears the flag.
  EXPECT_FALSE(memory.contains(slots::show_toolpath_summary_dialog));
  EXPECT_TRUE(take_summary_open_request(memory)) << "open until closed";
  store_summary_open(memory, false);
  EXPECT_FALSE(take_summary_open_request(memory));
}

TEST(SaveAsText, WritesReportsAndCancels) {
  const fs::path folder = fs::temp_directory_path() / "quarn_summary_save_test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "toolpath-summary.txt";
  {
    // The temporary stream closes at the end of the statement, so "old" is on disk before the save
    // replaces it.
    std::ofstream(file) << "old";
  }
  native_dialogs::ScriptedDialogs dialogs;
  // One answer for each save below, used in order: a file to write, a cancel, and a path whose
  // folder does not exist, so that opening it fails.
  dialogs.save_answers = {file, std::nullopt, folder / "missing" / "x.txt"};
  save_summary_as_text(dialogs, "Toolpath summary\n");
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text, "toolpath-summary.txt");
  ASSERT_EQ(dialogs.asked[0].filters.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].filters[0].name, "Text");
  EXPECT_EQ(dialogs.asked[0].filters[0].extensions, std::vector<std::string>{"txt"});
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Toolpath summary\n");

  save_summary_as_text(dialogs, "other");
  EXPECT_EQ(dialogs.asked.size(), 2u) << "cancelled: no message";

  save_summary_as_text(dialogs, "other");
  // The failed save asks twice, once for the path and once to show the message, so the count goes
  // from 2 to 4 and the message is entry 3.
  ASSERT_EQ(dialogs.asked.size(), 4u);
  EXPECT_EQ(dialogs.asked[3].kind, "message");
  EXPECT_EQ(dialogs.asked[3].title, "Save failed");
  EXPECT_FALSE(dialogs.asked[3].text.empty());
  EXPECT_FALSE(fs::exists(folder / "missing"));
  fs::remove_all(folder);
}

TEST(SaveAsText, ClickIsCarriedOutByTheNextBlockingStep) {
  const fs::path file = fs::temp_directory_path() / "quarn_summary_deferred_test.txt";
  fs::remove(file);
  ui_memory::UiMemory memory;
  native_dialogs::ScriptedDialogs dialogs;
  dialogs.save_answers = {file};
  // Three runs cover the life of a request: before the click there is nothing to take, after it
  // the text is taken and saved, and the last run finds the slot empty again. A text left in
  // memory would open the save dialog again each frame.
  run_pending_summary_save(memory, dialogs);
  EXPECT_TRUE(dialogs.asked.empty()) << "nothing requested, nothing asked";
  request_summary_save(memory, "Laser operation summary\n");
  EXPECT_TRUE(dialogs.asked.empty()) << "the click itself asks nothing";
  run_pending_summary_save(memory, dialogs);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Laser operation summary\n");
  run_pending_summary_save(memory, dialogs);
  EXPECT_EQ(dialogs.asked.size(), 1u) << "taken once";
  fs::remove(file);
}

}  // namespace toolpath_summary_tests
}  // namespace app::toolpaths_tab

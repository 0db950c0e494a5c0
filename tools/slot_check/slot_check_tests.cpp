#include "tools/slot_check/slot_check.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tools::slot_check {
namespace slot_check_tests {
namespace fs = std::filesystem;

TEST(SlotDeclarations, AreReadWithNameKeyAndLine) {
  const std::string text =
      "#pragma once\n"
      "namespace slots {\n"
      "inline constexpr Slot<bool> show_panel{\"show_panel\"};\n"
      "inline constexpr Slot<std::vector<std::size_t>> picked_shapes{\n"
      "    \"canvas_selected_indices\"};\n"
      "// inline constexpr Slot<int> in_a_comment{\"commented_out\"};\n"
      "/* Slot<int> in_a_block{\"blocked_out\"}; */\n"
      "inline constexpr std::string_view plain = \"plain_text\";\n"
      "}\n";
  const std::vector<Declaration> found = declarations_in(text, "app/model/a/a_slots.hpp");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "show_panel");
  EXPECT_EQ(found[0].key, "show_panel");
  EXPECT_EQ(found[0].line, 3);
  EXPECT_EQ(found[1].name, "picked_shapes");
  EXPECT_EQ(found[1].key, "canvas_selected_indices");
  EXPECT_EQ(found[1].line, 4);
  EXPECT_EQ(found[1].file, "app/model/a/a_slots.hpp");
}

TEST(SlotUses, AreSortedIntoReadsAndWritesByTheCall) {
  struct Case {
    const char* code;
    bool read, written;
  };
  const Case cases[] = {
      {"memory.get(slots::x);", true, false},
      {"frame.memory.get_or(x, false);", true, false},
      {"memory->take(a::b::x);", true, false},
      {"memory.contains(x)", true, false},
      {"memory.set(slots::x, true);", false, true},
      {"memory.set<bool>(ui_memory::Id(keys::x), true);", false, true},
      {"memory.get<std::vector<std::size_t>>(Id(keys::x));", true, false},
      {"memory.set(slots::x.at(shape), 4u);", false, true},
      {"memory.get_or(slots::x.at(i), 0);", true, false},
      {"memory.get_or(slots::x.below(form), false);", true, false},
      {"memory.update(x, [](int v) { return v + 1; });", true, true},
      {"memory.remove(slots::x);", false, false},
      {"shell_slots::flag(frame.memory, slots::x)", true, false},
      {"set_flag(memory, slots::x, true);", false, true},
      {"const IndexList list = read_list(frame.memory, slots::x);", true, false},
      {"write_list(frame.memory, slots::x.at(i), list);", false, true},
      {"sorted_list_in_memory(memory, slots::x)", true, true},
      {"sync_repeat_list(memory, slots::x, picks)", true, true},
      {"canvas_draw::canvas_flag(memory, slots::x)", true, false},
      {"shape_index_set(memory, slots::x)", true, false},
      {"existing_indices(memory, slots::x, shapes.size())", true, false},
      {"take_pick(memory, slots::x, inch, book)", true, false},
      {"tp::store_recent_pick(cx.memory, slots::x, *row.recent);", false, true},
      {"drawing_ops::draft_field_text(memory, slots::x.named(control).id(), value, 2)", true, true},
      {"apply_tracked_field_text(memory, slots::x.named(control).id(), text, rule, value);", false, true},
      {"number_field(col, memory, slots::x.at(ImGui::GetID(\"f\")), draft.size, 2, width, \"f\");", true, true},
      {"tracked_field(row, frame.memory, slots::x, d.size, 1);", true, true},
      {"spinner(row, app.memory(), slots::x.below(panel), frame.now)", true, true},
      {"number_field(col, slots::x, value)", false, false},
      {"// memory.get(x);", false, false},
      {"memory.get(slots::x_other);", false, false},
      {"draw(slots::x);", false, false},
  };
  for (const Case& c : cases) {
    const auto uses = uses_in(c.code);
    const auto found = uses.find("x");
    const Uses got = found == uses.end() ? Uses{} : found->second;
    EXPECT_EQ(got.read, c.read) << c.code;
    EXPECT_EQ(got.written, c.written) << c.code;
  }
}

Registry registry_of(std::vector<Declaration> slots, std::map<std::string, Uses> uses) {
  return Registry{std::move(slots), std::move(uses)};
}

TEST(SlotFindings, NameTheFaultsOfEachSlot) {
  const Registry registry = registry_of(
      {{"both", "both", "a.hpp", 1},
       {"written", "written_only", "a.hpp", 2},
       {"read", "read_only", "a.hpp", 3},
       {"idle", "idle", "a.hpp", 4},
       {"again", "both", "b.hpp", 7},
       {"both", "other", "b.hpp", 8},
       {"request", "menu_request", "b.hpp", 9},
       {"listed_but_read", "listed_but_read", "b.hpp", 10},
       {"unset", "unset_flag", "b.hpp", 11},
       {"cleared", "cleared_only", "b.hpp", 12},
       {"listed_but_written", "listed_but_written", "b.hpp", 13}},
      {{"both", {true, true}},
       {"written", {false, true}},
       {"read", {true, false}},
       {"request", {false, true}},
       {"listed_but_read", {true, true}},
       {"unset", {true, false}},
       {"listed_but_written", {true, true}}});
  const std::vector<std::string> expected = {
      "\"both\" is declared twice: a.hpp:1 and b.hpp:7",
      "\"gone\" is allowed to go unread but is no slot",
      "\"idle\" (a.hpp:4) is neither read nor written",
      "\"listed_but_read\" is allowed to go unread but is read",
      "\"listed_but_written\" is allowed to go unwritten but is written",
      "\"lost\" is allowed to go unwritten but is no slot",
      "\"read_only\" (a.hpp:3) is read and never written",
      "\"written_only\" (a.hpp:2) is written and never read",
      "the name both is given to two slots: a.hpp:1 and b.hpp:8",
  };
  EXPECT_EQ(findings(registry, {"menu_request", "listed_but_read", "gone"},
                     {"unset_flag", "cleared_only", "listed_but_written", "lost"}),
            expected);
}

class SlotTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("slot_check_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    write("app/model/a/a_slots.hpp", "inline constexpr Slot<bool> open{\"a_open\"};\n");
    write("app/model/a/a.cpp", "void f(UiMemory& m) { m.set(slots::open, true); }\n");
    write("app/ui/a/a_view.cpp", "bool g(const UiMemory& m) { return m.get_or(slots::open, false); }\n");
    write("app/model/a/a_tests.cpp", "TEST(A, B) { m.set(slots::open, true); }\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }

  fs::path root_;
};

TEST_F(SlotTree, UsesInAnyFileCountButTestsDoNot) {
  EXPECT_TRUE(findings(read_registry(root_, "app"), {}).empty());

  fs::remove(root_ / "app/ui/a/a_view.cpp");
  EXPECT_EQ(findings(read_registry(root_, "app"), {}),
            std::vector<std::string>{"\"a_open\" (app/model/a/a_slots.hpp:1) is written and never read"});
}

// Slots that are written for readers this program does not have.
const std::vector<std::string> kWriteOnly = {
    // Entries of the laser projects' toolpaths menu. Laser projects are
    // refused when opened, so no dialog answers these requests.
    "show_material_test_dialog",
    // The Toolpaths tab's material popup is closed whenever the Design tab
    // shows; no popup of that tab reads the flag.
    "toolpaths_tab_material_popup",
    // Where the toolpath pane's stock sits on screen, kept for tests that
    // point at a place on the stock.
    "simulator_stock_frame",
    // The toolpath panel's copy of its tabs-enabled switch; the canvas's
    // tab placement goes by the other three tab slots and reads none.
    "cnc_tabs_enabled_panel",
    // The laser twins of the tab slots, for bridge placement on the canvas
    // of a laser project, which is refused when opened.
    "laser_tab_canvas_placement_active",
    "laser_tab_auto_mode",
    "laser_tabs_enabled_panel",
    "laser_tab_toolpath_key",
    // Published every frame with the other panel flags; nothing draws a
    // preview of a join, so no reader takes it.
    "join_panel_open",
};

// Slots that are read, or only cleared, and that no part of this program
// sets.
const std::vector<std::string> kNeverWritten = {
    // The guideline list also shows while this is set; the list is reached
    // through the guideline tool or a picked guideline, and "Back" clears it.
    "guideline_panel_open",
    // Cleared with the join tool's list; the join panel reports nothing
    // after a join.
    "join_status_message",
    // Modals of the laser application and of material presets, which this
    // program does not have; the canvas still yields to them.
    "laser_app_modal_blocks_canvas",
    "material_preset_modal_blocks_canvas",
};

// Every slot of the program is declared once, under a name of its own, and
// is both written and read by the program.
TEST(ProjectSlots, AreDeclaredOnceAndBothWrittenAndRead) {
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const Registry registry = read_registry(source, "app");
  EXPECT_FALSE(registry.slots.empty());
  std::string report;
  for (const std::string& finding : findings(registry, kWriteOnly, kNeverWritten)) report += finding + "\n";
  EXPECT_EQ(report, "");
}

}  // namespace slot_check_tests
}  // namespace tools::slot_check

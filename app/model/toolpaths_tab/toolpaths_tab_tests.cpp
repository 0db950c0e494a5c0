/*
 * Checks the toolpaths tab's logic without drawing anything. Most cases build a Tab, whose project
 * and store start with the same toolpaths, and then act as the interface does: a drop or a menu
 * choice is queued first and applied by a second call, which changes the store and leaves flags in
 * the UI memory. The assertions then compare the order in the store, the order in the project, the
 * undo stack and those flags. The remaining cases call small functions directly for menu entries,
 * texts, Escape handling and layout sizes.
 */
#include "app/model/toolpaths_tab/toolpaths_tab.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/model/slots/toolpaths_tab_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::toolpaths_tab {
namespace toolpaths_tab_tests {

using project_screen::testing::Frame;
using Names = std::vector<std::string>;
using ui_memory::Id;

// A project whose store and stored toolpaths hold the given names in order.
struct Tab : Frame {
  // The names go into the project first and the sync then fills the store from it, so both sides
  // start equal and a later difference comes from the case itself.
  explicit Tab(const Names& names) {
    for (const std::string& name : names) project().toolpaths().insert({name, project_screen::testing::toolpath(name)});
    toolpath_sync::sync_project_toolpaths(store, toolpaths);
  }
  Names store_order() const {
    Names out;
    for (const auto& [name, t] : toolpaths.toolpaths) out.push_back(name);
    return out;
  }
  Names project_order() {
    Names out;
    for (const auto& [name, t] : project().toolpaths()) out.push_back(name);
    return out;
  }
};

TEST(RowKind, KindAndLabelOfEachToolpath) {
  using toolpath_model::ProfileType;
  using toolpath_model::Toolpath;
  auto profile = [](ProfileType type) {
    Toolpath t = Toolpath::new_for_unit("Frame", core_types::units::Unit::Millimeter);
    t.profile_type = type;
    return t;
  };
  const struct {
    const char* what;
    Toolpath toolpath;
    toolpath_model::KindIcon icon;
    const char* label;
  } cases[] = {
      {"outside profile", profile(ProfileType::Outside), toolpath_model::KindIcon::profile, "Frame (Outside)"},
      {"inside profile", profile(ProfileType::Inside), toolpath_model::KindIcon::profile, "Frame (Inside)"},
      {"on-line profile", profile(ProfileType::OnLine), toolpath_model::KindIcon::profile, "Frame (On-line)"},
      {"pocket", profile(ProfileType::Pocket), toolpath_model::KindIcon::pocket, "Frame"},
      {"drill", Toolpath::new_drill_for_unit("Frame", core_types::units::Unit::Millimeter), toolpath_model::KindIcon::drill, "Frame"},
      {"fluting", Toolpath::new_fluting_for_unit("Frame", core_types::units::Unit::Millimeter), toolpath_model::KindIcon::fluting,
       "Frame"},
      {"V-carve", Toolpath::new_vcarve_for_unit("Frame", core_types::units::Unit::Millimeter), toolpath_model::KindIcon::vcarve,
       "Frame"},
  };
  // Each toolpath is checked twice: its kind must lead to the icon, and a store holding just that
  // toolpath must give the label in its first row. Only profiles that are not pockets carry a
  // suffix.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(toolpath_model::traits(toolpath_model::kind_of(c.toolpath)).list_icon, c.icon);
    toolpath_model::ToolpathMap store;
    store.insert({"Frame", c.toolpath});
    EXPECT_EQ(toolpath_model::toolpath_list_entries(store, core::drawing::Drawing{})[0].label, c.label);
  }
}

// The dragged row ends at the index the target had before the move. Dropping A (index 0) on C
// (index 2) leaves B, C, D once A is out, and inserting at 2 gives B, C, A, D. Upward, D dropped
// on B goes to index 1. A row dropped on itself, or a name that is not in the list, changes
// nothing.
TEST(Reorder, DroppedRowTakesTheTargetsPlace) {
  const struct {
    const char* dragged;
    const char* target;
    Names order;
    bool moved;
  } cases[] = {
      {"A", "C", {"B", "C", "A", "D"}, true},
      {"D", "B", {"A", "D", "B", "C"}, true},
      {"A", "B", {"B", "A", "C", "D"}, true},
      {"B", "A", {"B", "A", "C", "D"}, true},
      {"A", "A", {"A", "B", "C", "D"}, false},
      {"A", "Gone", {"A", "B", "C", "D"}, false},
      {"Gone", "A", {"A", "B", "C", "D"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
    Tab f({"A", "B", "C", "D"});
    // Cleared after the setup, so that the flag read below can only come from the reorder.
    f.project().has_unsaved_changes = false;
    // The queue call receives neither the fixture nor its memory, so the pending drop lives
    // outside the Tab. It has to be gone after applying, or it would reach into the next case.
    queue_toolpath_dnd_reorder(c.dragged, c.target);
    apply_pending_reorder(f.store, f.toolpaths, f.memory);
    EXPECT_EQ(f.store_order(), c.order);
    EXPECT_EQ(f.project().has_unsaved_changes, c.moved);
    EXPECT_EQ(f.memory.get<bool>(slots::toolpaths_updated), true) << "set whether or not anything moved";
    EXPECT_FALSE(take_toolpath_dnd_reorder()) << "the slot is emptied";
  }
}

// Applying a drop changes the order in the store only. The project keeps A, B, C, D and is
// reported as different until the save copies the new order over.
TEST(Reorder, StoredOrderFollowsWhenWrittenBack) {
  Tab f({"A", "B", "C", "D"});
  queue_toolpath_dnd_reorder("A", "C");
  apply_pending_reorder(f.store, f.toolpaths, f.memory);
  EXPECT_TRUE(toolpath_sync::toolpaths_differ_from_project(f.project(), f.toolpaths.toolpaths));
  toolpath_sync::save_toolpaths_to_project(f.store, f.toolpaths);
  EXPECT_EQ(f.project_order(), (Names{"B", "C", "A", "D"}));
}

// Only the second drop counts: C takes index 0 and gives C, A, B. Applying the first drop as well
// would go through B, C, A and end at B, A, C, so the expected order tells the two behaviours
// apart.
TEST(Reorder, NewerDropReplacesAnOlderOne) {
  Tab f({"A", "B", "C"});
  queue_toolpath_dnd_reorder("A", "C");
  queue_toolpath_dnd_reorder("C", "A");
  apply_pending_reorder(f.store, f.toolpaths, f.memory);
  EXPECT_EQ(f.store_order(), (Names{"C", "A", "B"}));
  // A fresh memory shows that a call with nothing queued leaves the updated flag unset, unlike a
  // queued drop that moves nothing.
  ui_memory::UiMemory nothing_pending;
  apply_pending_reorder(f.store, f.toolpaths, nothing_pending);
  EXPECT_FALSE(nothing_pending.contains(slots::toolpaths_updated));
}

// "Frame copy" and "Frame copy 2" are taken, so the copy becomes "Frame copy 3". Its creation
// order is one above the highest in the store, 41 + 1 = 42, and not one above the 3 of its source.
// The larger value sits on another toolpath to make that difference visible.
TEST(Duplicate, CopyTakesTheNextFreeNameRightAfterItsSource) {
  Tab f({"Frame", "Other", "Frame copy", "Frame copy 2"});
  f.toolpaths.toolpaths.edit()["Other"].creation_order = 41;
  f.toolpaths.toolpaths.edit()["Frame"].creation_order = 3;
  toolpath_sync::save_toolpaths_to_project(f.store, f.toolpaths);
  // Counted after the setup has been saved, so the comparison below measures the duplication
  // alone, which must add exactly one step.
  const std::size_t steps = f.project().undo_manager().undo_stack.size();
  post_row_action({RowActionKind::Duplicate, "Frame"});
  apply_pending_row_action(f.store, f.toolpaths, f.memory, f.toolpath_panel_open);
  EXPECT_EQ(f.store_order(), (Names{"Frame", "Frame copy 3", "Other", "Frame copy", "Frame copy 2"}));
  const toolpath_model::Toolpath& copy = f.toolpaths.toolpaths.at("Frame copy 3");
  EXPECT_EQ(copy.name, "Frame copy 3");
  EXPECT_EQ(copy.creation_order, 42u);
  EXPECT_TRUE(f.project().toolpath_visibility().at("Frame copy 3"));
  EXPECT_EQ(f.project_order(), f.store_order()) << "written into the project";
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), steps + 1);
  EXPECT_EQ(f.memory.get<bool>(slots::toolpaths_updated), true);
  EXPECT_FALSE(f.toolpath_panel_open) << "the copy is not opened";
}

// The name is looked up when the copy is made, so a toolpath that has gone by then yields false
// and an unchanged store. With no copy present, the first name offered has no number.
TEST(Duplicate, NameOfAVanishedToolpathDoesNothing) {
  Tab f({"A"});
  EXPECT_FALSE(duplicate_toolpath(f.store, f.toolpaths, f.memory, "Gone"));
  EXPECT_EQ(f.store_order(), (Names{"A"}));
  EXPECT_EQ(duplicate_name(f.toolpaths.toolpaths, "A"), "A copy");
}

// B gets an entry in both per-toolpath maps so that their removal can be seen, while the panel is
// set to show C. Deleting B must still close the panel and clear the edited name.
TEST(Delete, RemovesTheToolpathItsFlagsAndClosesThePanel) {
  Tab f({"A", "B", "C"});
  f.project().toolpath_visibility()["B"] = false;
  f.project().toolpath_tool_is_imperial()["B"] = true;
  f.toolpath_panel_open = true;
  f.memory.set<std::string>(slots::edit_toolpath_name, "C");
  const std::size_t steps = f.project().undo_manager().undo_stack.size();
  post_row_action({RowActionKind::Delete, "B"});
  apply_pending_row_action(f.store, f.toolpaths, f.memory, f.toolpath_panel_open);
  EXPECT_EQ(f.store_order(), (Names{"A", "C"}));
  EXPECT_EQ(f.project_order(), (Names{"A", "C"}));
  EXPECT_FALSE(f.project().toolpath_visibility().contains("B"));
  EXPECT_FALSE(f.project().toolpath_tool_is_imperial().contains("B"));
  EXPECT_FALSE(f.toolpath_panel_open) << "even though it showed another toolpath";
  EXPECT_FALSE(f.memory.contains(slots::edit_toolpath_name));
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), steps + 1);

  // The direct call with an unknown name closes the panel as well, but the undo count stays where
  // the first deletion left it.
  f.toolpath_panel_open = true;
  delete_toolpath(f.store, f.toolpaths, f.memory, "Gone", f.toolpath_panel_open);
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), steps + 1) << "no undo step for a vanished name";
  EXPECT_FALSE(f.toolpath_panel_open);
}

// Applying this action leaves the toolpath's name in a request slot and the list as it was. The
// queued action is used up, so taking it again yields nothing.
TEST(RowActions, SaveAsPresetOnlyWritesTheRequest) {
  Tab f({"Engrave"});
  post_row_action({RowActionKind::SaveAsPreset, "Engrave"});
  apply_pending_row_action(f.store, f.toolpaths, f.memory, f.toolpath_panel_open);
  EXPECT_EQ(f.memory.get(slots::request_material_preset_save_toolpath), "Engrave");
  EXPECT_EQ(f.store_order(), (Names{"Engrave"}));
  EXPECT_FALSE(take_row_action());
}

// The argument is true for a laser, which gets the preset entry between the two that both machines
// share.
TEST(RowActions, MenuEntriesByMachine) {
  auto texts = [](bool laser) {
    Names out;
    for (const auto& [text, kind] : row_menu_entries(laser)) out.emplace_back(text);
    return out;
  };
  EXPECT_EQ(texts(true), (Names{"Duplicate", "Save as preset\u2026", "Delete"}));
  EXPECT_EQ(texts(false), (Names{"Duplicate", "Delete"}));
}

// Without a key press the memory stays untouched. The menu closes either on a press passed in
// directly or on the close request already stored in the memory, and both ways mark Escape as
// consumed.
TEST(RowMenu, EscapeClosesAndIsConsumed) {
  ui_memory::UiMemory memory;
  EXPECT_FALSE(row_menu_closes_on_escape(memory, false));
  EXPECT_FALSE(memory.contains(slots::escape_consumed));
  EXPECT_TRUE(row_menu_closes_on_escape(memory, true));
  EXPECT_EQ(memory.get<bool>(slots::escape_consumed), true);
  ui_memory::UiMemory routed;
  routed.set<bool>(slots::escape_close_context_menus, true);
  EXPECT_TRUE(row_menu_closes_on_escape(routed, false));
  EXPECT_EQ(routed.get<bool>(slots::escape_consumed), true);
}

// Only A is given an entry here, yet both rows must read as hidden afterwards. Switching back on
// must leave a stored entry for B too, which is why it is read with at().
TEST(Switches, AllSwitchWritesEveryRow) {
  Tab f({"A", "B"});
  f.project().toolpath_visibility()["A"] = true;
  const auto rows = toolpath_model::toolpath_list_entries(f.toolpaths.toolpaths, f.project().drawing());
  set_all_toolpaths_shown(f.project(), f.memory, rows, false);
  EXPECT_FALSE(f.project().show_toolpaths);
  EXPECT_FALSE(f.project().toolpath_shown("A"));
  EXPECT_FALSE(f.project().toolpath_shown("B"));
  EXPECT_TRUE(f.project().has_unsaved_changes);
  set_all_toolpaths_shown(f.project(), f.memory, rows, true);
  EXPECT_TRUE(f.project().toolpath_visibility().at("B"));
  EXPECT_TRUE(f.project().toolpath_shown("Unlisted")) << "no entry reads as shown";
}

TEST(OpenRow, ClickOpensThePanelOnTheRow) {
  ui_memory::UiMemory memory;
  bool panel_open = false;
  open_row(memory, "Frame", panel_open);
  EXPECT_TRUE(panel_open);
  EXPECT_EQ(memory.get<std::string>(slots::edit_toolpath_name), "Frame");
  EXPECT_EQ(memory.get<std::string>(slots::select_toolpath_shapes), "Frame");
}

TEST(Texts, EmptyListLines) {
  EXPECT_EQ(empty_list_lines(false), (std::pair<std::string, std::string>{
                                         "No toolpaths have been created yet.",
                                         "Create toolpaths using the Toolpaths menu."}));
  EXPECT_EQ(empty_list_lines(true), (std::pair<std::string, std::string>{
                                        "No laser operations have been created yet.",
                                        "Create laser operations using the Laser operations menu."}));
}

TEST(Layout, LaserSubTabAndListBox) {
  ui_memory::UiMemory memory;
  const struct {
    std::size_t stored;
    std::size_t read;
  } tabs[] = {{0, 0}, {1, 1}, {2, 0}, {5, 0}};
  // Only 0 and 1 are accepted as stored; 2 and 5 are read as the first sub-tab.
  for (const auto& c : tabs) {
    memory.set(slots::toolpaths_tab_laser_sub_tab, c.stored);
    EXPECT_EQ(laser_sub_tab(memory), c.read) << c.stored;
  }
  const struct {
    float bottom, y, height;
  } boxes[] = {{600, 0, 300}, {400, 0, 184}, {2000, 0, 344}, {0, 500, 184}, {1e30f, -1e30f, 344}};
  // The height stays between 184 and 344. A bottom of 600 lies between the limits and gives 300,
  // while 400, or a start below the bottom, gives the lower limit. The huge values show that
  // extreme input still ends at the upper one.
  for (const auto& c : boxes) EXPECT_FLOAT_EQ(laser_list_height(c.bottom, c.y), c.height) << c.bottom << " " << c.y;

  // With nothing recorded, the result is 650 from the arguments 700 and 650. A recorded finite
  // bottom of 900 wins over both.
  EXPECT_FLOAT_EQ(laser_list_bottom(memory, 700, 650), 650);
  memory.set<float>(slots::right_panel_viewport_bottom, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(laser_list_bottom(memory, 700, 650), 650) << "a recorded NaN is passed over";
  memory.set<float>(slots::right_panel_viewport_bottom, 900.0f);
  EXPECT_FLOAT_EQ(laser_list_bottom(memory, 700, 650), 900);

  // With true the maximum is capped at 260; with false the full 500 is kept. The minimum is 32 but
  // never more than the room there is, so 20 stays 20, and negative room still gives a maximum of
  // 1.
  EXPECT_FLOAT_EQ(list_scroll_heights(500, true).max_height, 260);
  EXPECT_FLOAT_EQ(list_scroll_heights(500, false).max_height, 500);
  EXPECT_FLOAT_EQ(list_scroll_heights(40, false).min_scrolled, 32);
  EXPECT_FLOAT_EQ(list_scroll_heights(20, false).min_scrolled, 20);
  EXPECT_FLOAT_EQ(list_scroll_heights(-5, false).max_height, 1);
}

TEST(Layout, StartPositionsMoveBelowWhenNarrow) {
  // 40 + 50 + 57.8 + 8 + 3 * 4 = 167.8
  EXPECT_TRUE(start_positions_fit(167.8f, 40, 50, 4));
  // A width equal to the sum still fits, while one 0.8 smaller does not.
  EXPECT_FALSE(start_positions_fit(167.0f, 40, 50, 4));
}

}  // namespace toolpaths_tab_tests
}  // namespace app::toolpaths_tab

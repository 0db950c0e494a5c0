/*
 * Drives the save dialog's state through interface memory alone: a menu request, the open call,
 * then reads and writes of the dialog's values. Each test begins with an empty UiMemory, so what a
 * read returns comes from what the test stored, from the toolpaths and sheet count passed in, or
 * from defaults. Where a test opens the dialog, it reads the values only after the open call,
 * because a fresh opening resets the ticks and the program name.
 */
#include "app/model/save_toolpaths/save_dialog_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "app/model/menus/menu_entries.hpp"
#include "app/model/slots/save_toolpaths_slots.hpp"

namespace save_dialog_state_tests {

namespace st = app::save_toolpaths;
using app::toolpath_model::Toolpath;
using app::toolpath_model::ToolpathMap;
using app::ui_memory::Id;
using app::ui_memory::UiMemory;
using core_types::units::Unit;

ToolpathMap five() {
  ToolpathMap store;
  for (const char* name : {"A", "B", "C", "D", "E"}) store.insert_or_assign(name, Toolpath::new_for_unit(name, Unit::Millimeter));
  return store;
}

TEST(SaveDialogState, OpeningTicksEveryToolpathAgain) {
  UiMemory memory;
  const ToolpathMap store = five();
  EXPECT_FALSE(st::open_save_dialog_if_requested(memory, std::nullopt, std::nullopt));

  app::menus::request_save_toolpaths(memory);
  ASSERT_TRUE(st::open_save_dialog_if_requested(memory, std::nullopt, std::nullopt));
  // No project path was given to the open call, hence the name "Untitled" expected below.
  st::SaveDialogValues values = st::read_save_dialog_values(memory, store, 1);
  EXPECT_EQ(values.selected.size(), 5u);
  EXPECT_EQ(values.program_name, "Untitled");
  // These erasures touch only the local copy; the write below is what puts A, C and E into memory.
  values.selected.erase("B");
  values.selected.erase("D");
  st::write_save_dialog_values(memory, values, 1);
  // The next frame keeps the unticked names unticked.
  EXPECT_TRUE(st::open_save_dialog_if_requested(memory, std::nullopt, std::nullopt));
  EXPECT_EQ(st::read_save_dialog_values(memory, store, 1).selected, (std::set<std::string>{"A", "C", "E"}));

  // Closing and asking again makes a fresh opening: all five are ticked although A, C and E were
  // stored last, and the path's stem "Sign" becomes the program name.
  st::set_save_dialog_open(memory, false);
  EXPECT_FALSE(st::open_save_dialog_if_requested(memory, std::nullopt, std::nullopt));
  app::menus::request_save_toolpaths(memory);
  ASSERT_TRUE(st::open_save_dialog_if_requested(memory, std::filesystem::path("/p/Sign.quarn-cnc"), std::nullopt));
  values = st::read_save_dialog_values(memory, store, 1);
  EXPECT_EQ(values.selected.size(), 5u);
  EXPECT_EQ(values.program_name, "Sign");
}

TEST(SaveDialogState, DeletedToolpathsLeaveTheSelection) {
  UiMemory memory;
  ToolpathMap store = five();
  // "Gone" is stored but not in the store, while B to E are in the store but not stored. The read
  // keeps only what is in both, so it drops "Gone" and ticks nothing new.
  memory.set(app::slots::save_selected_toolpaths, std::set<std::string>{"A", "Gone"});
  EXPECT_EQ(st::read_save_dialog_values(memory, store, 1).selected, (std::set<std::string>{"A"}));
}

TEST(SaveDialogState, SheetChoiceNeedsTwoSheets) {
  UiMemory memory;
  memory.set(app::slots::save_toolpaths_all_sheets, true);
  // The sheet count masks the stored true without erasing it: one sheet reads false, two sheets
  // read true again.
  EXPECT_FALSE(st::read_save_dialog_values(memory, five(), 1).all_sheets);
  EXPECT_TRUE(st::read_save_dialog_values(memory, five(), 2).all_sheets);
  st::SaveDialogValues values;
  values.all_sheets = false;
  st::write_save_dialog_values(memory, values, 1);  // one sheet: the stored choice stays
  EXPECT_EQ(memory.get(app::slots::save_toolpaths_all_sheets), std::optional<bool>(true));
}

TEST(SaveDialogState, LaserProjectsOpenWithTheLaserDefault) {
  UiMemory memory;
  app::menus::request_save_toolpaths(memory);
  ASSERT_TRUE(st::open_save_dialog_if_requested(memory, std::nullopt, std::string("GRBL 1.1 Laser")));
  EXPECT_EQ(st::read_save_dialog_values(memory, five(), 1).selector.selected_name, "GRBL 1.1 Laser");
}

}  // namespace save_dialog_state_tests

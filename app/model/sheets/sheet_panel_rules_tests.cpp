/*
 * Checks the rules of the sheet controls on small projects and bare arguments, with no interface
 * drawn. The label and size tests build a Project and change its sheets, the hover and menu tests
 * pass plain values, and the rename test follows a name from the stored state to the queued
 * request.
 */
#include "app/model/sheets/sheet_panel_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/sheets/sheet_requests.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/project/project.hpp"

namespace app::sheets {
namespace sheet_panel_rules_tests {

using ui_memory::Id;

TEST(SheetPanelRules, ThePickerNamesTheActiveSheetAndItsPlace) {
  core::project_store::Project project;
  project.rename_sheet(project.add_sheet(), "Lid");
  // add_sheet leaves the first sheet active, so the switch to index 1 is what makes the label read
  // 2 of 2.
  project.switch_sheet(1);
  EXPECT_EQ(sheet_position_label(project), "Sheet 2 of 2 \u00b7 Lid");
}

TEST(SheetPanelRules, SizesShowForRoutersOnlyWithTheSheetsOwnSize) {
  core::project_store::Project project;
  project.width() = 600.04f;
  project.height() = 300.06f;
  const std::size_t other = project.add_sheet();
  // Only the width is changed: the height of 300.1 expected below is what the new sheet took from
  // the active one when it was added.
  project.with_sheet(other, [&] { project.width() = 12.25f; });
  EXPECT_EQ(sheet_size_text(project, 0), "600.0 \u00d7 300.1 mm");
  project.unit = core_types::units::Unit::Inch;
  // 12.25 is exact in binary and lies halfway, so it rounds to the even digit, 12.2. The unit
  // changes only the suffix; no number is converted.
  EXPECT_EQ(sheet_size_text(project, other), "12.2 \u00d7 300.1 in");
  project.machine_type = core_types::machine::MachineType::LaserCutter;
  EXPECT_EQ(sheet_size_text(project, 0), "");
}

TEST(SheetPanelRules, RowsShowTheReasonOnlyWhereAClickWouldSwitch) {
  const std::optional<std::string_view> reason = kPanelOpenReason;
  EXPECT_EQ(row_hover_text(true, reason), kRowHint);
  EXPECT_EQ(row_hover_text(false, reason), kPanelOpenReason);
  EXPECT_EQ(row_hover_text(false, std::nullopt), kRowHint);
}

TEST(SheetPanelRules, RowMenuEntriesFollowThePlaceTheCountAndTheReason) {
  struct Case {
    const char* name;
    std::size_t index;
    std::size_t count;
    bool blocked;
    RowMenuState expected;
  };
  // The active sheet is 0 in every case. The expected values stand in the order duplicate, move
  // up, move down, remove.
  for (const Case& c : {Case{"one sheet", 0, 1, false, {true, false, false, false}},
                        Case{"first of three", 0, 3, false, {true, false, true, true}},
                        Case{"last of three", 2, 3, false, {true, true, false, true}},
                        Case{"active, panel open", 0, 3, true, {false, false, true, false}},
                        Case{"another, panel open", 1, 3, true, {false, true, true, true}}}) {
    SCOPED_TRACE(c.name);
    const RowMenuState got =
        row_menu_state(c.index, c.count, 0, c.blocked ? std::optional<std::string_view>(kPanelOpenReason)
                                                       : std::nullopt);
    EXPECT_EQ(got.duplicate, c.expected.duplicate);
    EXPECT_EQ(got.move_up, c.expected.move_up);
    EXPECT_EQ(got.move_down, c.expected.move_down);
    EXPECT_EQ(got.remove, c.expected.remove);
  }
}

TEST(SheetPanelRules, EscapeInTheRenameFieldKeepsTheNameEnterCommits) {
  for (const bool escape : {true, false}) {
    ui_memory::UiMemory memory;
    const RenameState state{1, "Lid"};
    store_rename_state(memory, state);
    // Both runs clear the state and spend Escape; only the run without Escape leaves a request in
    // the slot.
    finish_rename(memory, state, escape);
    EXPECT_FALSE(rename_state(memory));
    EXPECT_TRUE(memory.get_or(slots::escape_consumed, false));
    const std::optional<SheetRequest> queued = memory.get<SheetRequest>(slots::sheet_tabs_request);
    EXPECT_EQ(queued.has_value(), !escape);
    if (queued) {
      EXPECT_EQ(std::get<request::Rename>(*queued).new_name, "Lid");
    }
  }
}

}  // namespace sheet_panel_rules_tests
}  // namespace app::sheets

/*
 * Drives the sheet controls through real ImGui frames without a window and checks what they queue,
 * paint and explain. Two fixtures hold the UI, a project store and the memory: one draws the panel
 * and the picker, the other the transfer submenus inside a popup. Each frame refreshes the map of
 * noted controls, and the pointer helpers aim at the centres found there, so a frame has to run
 * before the first click or hover. Requests are read from memory and not carried out, so the
 * project's active sheet stays as it was.
 */
#include "app/ui/sheets/sheets_panel.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/model/sheets/sheet_panel_rules.hpp"
#include "app/model/sheets/sheet_requests.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::sheets_view {
namespace sheets_panel_tests {

using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;
namespace model = app::sheets;

// The sheets block of a project in a headless window, with the controls it
// noted in the last frame.
struct Panel {
  HeadlessUi ui;
  core::project_store::ProjectStore store;
  ui_memory::UiMemory memory;
  std::map<std::string, test_state::Rect> controls;
  // The picker's result from the last frame; empty when it drew nothing.
  std::optional<widgets::Response> picker;

  // Recording is switched on and old notes are dropped first, because the recorder is shared by
  // all tests in the process. The project starts with one sheet, so the loop adds sheets - 1 more.
  explicit Panel(std::size_t sheets = 2) {
    test_state::set_recording(true);
    (void)test_state::take_controls();
    store.project.rename_sheet(0, "Top");
    for (std::size_t i = 1; i < sheets; ++i) store.project.add_sheet();
  }
  ~Panel() { test_state::set_recording(false); }

  void draw(Region& r) {
    show_sheets_panel(r, store, memory, 260.0f);
    picker = sheet_picker(r, store, memory, true, 170.0f);
  }
  // The map is cleared before it is filled, so a control that was not drawn in this frame is gone
  // from it. Tests rely on that to prove absence.
  void frame() {
    ui.frame([&](Region& r) { draw(r); });
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  bool has(const std::string& control) const { return controls.contains(control); }
  Vec2 centre(const std::string& control) const {
    const test_state::Rect r = controls.at(control);
    return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
  }
  // The pointer arrives in one frame, the press and the release get one each, and the last frame
  // lets the result, such as an opened menu, be drawn and noted. Button 1 is the right one. A
  // failed ASSERT leaves this helper but not the calling test.
  void click(const std::string& control, int button = 0) {
    ASSERT_TRUE(has(control)) << control;
    ui.pointer_at(centre(control));
    frame();
    ImGui::GetIO().MouseDown[button] = true;
    frame();
    ImGui::GetIO().MouseDown[button] = false;
    frame();
    frame();
  }
  void hover(const std::string& control) {
    ASSERT_TRUE(has(control)) << control;
    ui.pointer_at(centre(control));
    frame();
    frame();
  }
  bool tooltip(std::string_view text) {
    const auto& shown = ui.context().tooltips();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  }
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  std::optional<model::SheetRequest> request() {
    return memory.get<model::SheetRequest>(slots::sheet_tabs_request);
  }
  // The slot holds an optional view and not a string, so the text behind the reason must outlive
  // the fixture.
  void block(std::string_view reason) {
    memory.set(slots::sheet_switch_blocked_now, std::optional<std::string_view>(reason));
  }
};

// The delete entry is there but disabled, so clicking it must leave no request.
TEST(SheetsPanel, OneSheetShowsOneRowNoAllSwitchNoPickerAndCannotBeDeleted) {
  Panel p(1);
  p.frame();
  EXPECT_TRUE(p.has("project_sheet_row_0"));
  EXPECT_FALSE(p.has("project_sheet_row_1"));
  EXPECT_FALSE(p.has("project_sheets_all"));
  EXPECT_FALSE(p.picker);
  p.click("project_sheet_row_0", 1);
  ASSERT_TRUE(p.has("project_sheet_menu_Delete\u2026")) << "the row menu opened";
  p.click("project_sheet_menu_Delete\u2026");
  EXPECT_FALSE(p.request());
}

TEST(SheetsPanel, AClickSwitchesADoubleClickRenamesTheMenuReorders) {
  Panel p;
  p.frame();
  EXPECT_TRUE(p.has("project_sheets_all"));
  ASSERT_TRUE(p.picker);
  p.click("project_sheet_row_1");
  ASSERT_TRUE(p.request());
  EXPECT_EQ(std::get<model::request::Switch>(*p.request()).sheet, 1u);

  // Nothing consumes requests here; without the removal the next check could pass on the old
  // switch request.
  p.memory.remove(slots::sheet_tabs_request);
  p.click("project_sheet_row_0", 1);
  p.click("project_sheet_menu_Move down");
  ASSERT_TRUE(p.request());
  const auto move = std::get<model::request::Move>(*p.request());
  EXPECT_EQ(move.from, 0u);
  EXPECT_EQ(move.to, 1u);

  // A second press on the active row within the double-click time.
  p.memory.remove(slots::sheet_tabs_request);
  // Each call is a full press and release. The first one does nothing because row 0 is active, and
  // the second press counts as the double-click.
  p.click("project_sheet_row_0");
  p.click("project_sheet_row_0");
  EXPECT_TRUE(p.has("project_sheet_rename"));
  EXPECT_EQ(model::rename_state(p.memory)->text, "Top");
  EXPECT_FALSE(p.request()) << "a click on the active row switches nothing";
}

// The reason appears on the inactive row and the add button, while the active row keeps its usual
// hint because there is nothing to switch to.
TEST(SheetsPanel, WithTheToolpathPanelOpenRowsExplainAndOnlyRenameMoveAndDeleteOthersWork) {
  Panel p;
  p.block(model::kPanelOpenReason);
  p.frame();
  p.click("project_sheet_row_1");
  EXPECT_FALSE(p.request());
  p.hover("project_sheet_row_1");
  EXPECT_TRUE(p.tooltip(model::kPanelOpenReason));
  p.hover("project_sheet_row_0");
  EXPECT_TRUE(p.tooltip(model::kRowHint));
  p.hover("project_sheet_add");
  EXPECT_TRUE(p.tooltip(model::kPanelOpenReason));
  p.click("project_sheet_add");
  EXPECT_FALSE(p.request());

  p.click("project_sheet_row_1", 1);
  p.click("project_sheet_menu_Duplicate");
  EXPECT_FALSE(p.request());
  // A disabled entry leaves the menu open.
  p.click("project_sheet_menu_Delete\u2026");
  ASSERT_TRUE(p.request());
  EXPECT_EQ(std::get<model::request::Delete>(*p.request()).sheet, 1u);
}

// The same project is drawn for both machines and only the size text may differ. The size expected
// is the one a sheet has when the fixture sets none.
TEST(SheetsPanel, LaserRowsShowNamesWithoutSizes) {
  for (const auto machine : {core_types::machine::MachineType::CNCRouter,
                             core_types::machine::MachineType::LaserCutter}) {
    Panel p;
    p.store.project.machine_type = machine;
    p.frame();
    const bool laser = machine == core_types::machine::MachineType::LaserCutter;
    EXPECT_EQ(p.painted("100.0 \u00d7 100.0 mm"), !laser);
    EXPECT_TRUE(p.painted("Top"));
  }
}

TEST(SheetsPanel, TheAllSwitchShowsEverySheetAndMarksTheProject) {
  Panel p;
  p.store.project.show_all_sheets = false;
  p.frame();
  p.click("project_sheets_all");
  EXPECT_TRUE(p.store.project.show_all_sheets);
  // The flag shows that the switch went through finish_edit and did not merely change the field.
  EXPECT_TRUE(p.store.project.has_unsaved_changes);
}

// The transfer submenus inside an open popup.
struct TransferMenu {
  HeadlessUi ui;
  core::project_store::ProjectStore store;
  ui_memory::UiMemory memory;
  std::map<std::string, test_state::Rect> controls;
  std::optional<std::string_view> reason;
  bool opened = false;

  TransferMenu() {
    test_state::set_recording(true);
    (void)test_state::take_controls();
  }
  ~TransferMenu() { test_state::set_recording(false); }
  // The popup is opened in the first frame only, so later frames show whether it stayed open by
  // itself.
  void frame() {
    ui.frame([&](Region&) {
      if (!opened) ImGui::OpenPopup("menu_under_test");
      opened = true;
      ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
      if (ImGui::BeginPopup("menu_under_test")) {
        transfer_menu_buttons(store, memory, {0}, reason);
        ImGui::EndPopup();
      }
    });
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  void hover(const std::string& control) {
    ASSERT_TRUE(controls.contains(control)) << control;
    const test_state::Rect r = controls.at(control);
    ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
    // Hovering opens a submenu with some delay, and its entries are noted only once it has been
    // drawn, so several frames are run.
    for (int i = 0; i < 4; ++i) frame();
  }
};

// With one sheet the list of other sheets is empty, so "New sheet" must be the single entry noted
// under the title. In the blocked menu the submenu must not open, and hovering its title must show
// the reason.
TEST(TransferMenus, OneSheetOffersOnlyANewSheetAndAReasonDisablesThem) {
  TransferMenu m;
  m.frame();
  m.hover("canvas_menu_Move to sheet");
  EXPECT_TRUE(m.controls.contains("Move to sheet_item_New sheet"));
  EXPECT_EQ(std::count_if(m.controls.begin(), m.controls.end(),
                          [](const auto& c) { return c.first.starts_with("Move to sheet_item_"); }),
            1);

  TransferMenu blocked;
  blocked.reason = model::kPanelOpenReason;
  blocked.frame();
  blocked.hover("canvas_menu_Move to sheet");
  EXPECT_FALSE(blocked.controls.contains("Move to sheet_item_New sheet"));
  const auto& shown = blocked.ui.context().tooltips();
  EXPECT_NE(std::find(shown.begin(), shown.end(), model::kPanelOpenReason), shown.end());
}

}  // namespace sheets_panel_tests
}  // namespace app::sheets_view

/*
 * Checks the menu bar itself: which entries each machine kind gets, what a click or hover does,
 * and when menus close. The Bar helper draws one frame at a time in a headless window and keeps
 * the controls that frame noted; click() and hover() aim at those by name and draw further frames.
 * Results are read from the interface memory or the app. The menu parts built elsewhere are
 * replaced by recorders, which count frames to show that a popup appears together with the menu
 * that opened it.
 */
#include "app/ui/menus/top_menu_bar.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>

#include "app/model/shell/test_state.hpp"
#include "app/model/shell/testing/windowless_app.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/vector_export/export_command.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::menus_view {
namespace top_menu_bar_tests {

using core_types::machine::MachineType;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;

// The Material menu's stand-in opens the material popup; the popup notes
// the frame it was shown in.
class RecordingParts final : public MenuParts {
 public:
  // The number of frames drawn so far; Bar::body() raises it after drawing.
  int frame = 0;
  // -1 means not drawn yet. Both numbers keep the first frame and are not overwritten by later
  // ones.
  int material_menu_frame = -1;
  int material_popup_frame = -1;
  void material_menu(MyApp&, menus::PopupFlags& flags) override {
    if (material_menu_frame < 0) material_menu_frame = frame;
    // Raised whenever the menu is drawn, without a click on an entry, so opening the menu is
    // enough to open the popup.
    flags.edit_material = true;
  }
  bool material_popup(MyApp&) override {
    if (material_popup_frame < 0) material_popup_frame = frame;
    // Reports the popup as still open, which keeps its flag set for the test to read.
    return false;
  }
};

// The project screen's top bar in an 800 x 600 headless window, with the
// controls it noted in the last frame.
struct Bar : model_testing::WindowlessApp {
  HeadlessUi ui;
  project_screen::ProjectServices services;
  RecordingParts parts;
  std::map<std::string, test_state::Rect> controls;

  // What was noted before this Bar is dropped, so the first frame starts with an empty record.
  explicit Bar(MachineType machine = MachineType::CNCRouter) {
    app.screen = Screen::project;
    app.state.store.project.machine_type = machine;
    test_state::set_recording(true);
    (void)test_state::take_controls();
  }
  ~Bar() { test_state::set_recording(false); }

  void body(Region&) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(800.0f, 30.0f));
    if (ImGui::Begin("top_panel_under_test", nullptr,
                     ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings)) {
      project_screen::FrameState frame{memory,  app.state.store, app.state.toolpaths, app.state.ui,
                                       app.toolpath_panel_open, app.state.theme, services};
      show_top_menu(app, frame, parts);
    }
    ImGui::End();
    // Raised only after the window is done, so a menu and a popup drawn in the same frame see the
    // same number.
    ++parts.frame;
  }
  void after_frame() {
    // Controls that were not drawn in this frame must disappear, or has() would still find a
    // closed menu's entries.
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  void frame() {
    // The controls are collected after the interface frame has ended, when the menus and popups
    // have been noted.
    ui.frame([&](Region& r) { body(r); });
    after_frame();
  }
  bool has(const std::string& control) const { return controls.contains(control); }
  Vec2 centre(const std::string& control) const {
    const test_state::Rect r = controls.at(control);
    return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
  }
  // Clicks a control noted in the last frame, then lets one more frame run.
  void click(const std::string& control) {
    ASSERT_TRUE(has(control)) << control;
    // Worked out before the first frame below, since each frame refills `controls`.
    const Vec2 at = centre(control);
    ui.pointer_at(at);
    frame();
    // Press and release fall in different frames, as ImGui detects both by comparing with the
    // frame before.
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    frame();
  }
  void open(const std::string& menu) {
    frame();
    click("project_menu_" + menu);
  }
  // The first frame moves the pointer on to the control; the second lets a submenu opened by the
  // hover draw and note its entries.
  void hover(const std::string& control) {
    ASSERT_TRUE(has(control)) << control;
    ui.pointer_at(centre(control));
    frame();
    frame();
  }
  bool tooltip_shown(std::string_view text) {
    // The text must match as a whole; a part of a tooltip is not found.
    const std::vector<std::string>& shown = ui.context().tooltips();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  }
  // show_top_menu() resets this slot in each frame, so it speaks of the last frame drawn.
  bool menu_open() const { return memory.get_or<bool>(slots::top_nav_menu_open, false); }
  bool flag(std::string_view key) const { return memory.get_or<bool>(Id(key), false); }
};

std::string item(const std::string& label) { return "project_menu_item_" + label; }

TEST(TopMenuBar, TheBarFollowsTheMachineKind) {
  const std::vector<std::string> router = {"File", "Edit", "View", "Material", "Vector Library", "Tools",
                                           "Toolpaths", "Help"};
  Bar cnc;
  cnc.frame();
  // Pairs compare by x first. Filled in the expected order, the list is sorted only if the entries
  // run from left to right.
  std::vector<std::pair<float, std::string>> shown;
  for (const std::string& label : router) {
    ASSERT_TRUE(cnc.has("project_menu_" + label)) << label;
    shown.emplace_back(cnc.controls.at("project_menu_" + label).x, label);
  }
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "left to right in the bar's order";

  Bar laser(MachineType::LaserCutter);
  laser.frame();
  EXPECT_FALSE(laser.has("project_menu_Tools"));
  // The laser's menu of the same kind has another label, so the router's name must be gone and not
  // stand beside it.
  EXPECT_FALSE(laser.has("project_menu_Toolpaths"));
  EXPECT_TRUE(laser.has("project_menu_Laser operations"));
  EXPECT_FALSE(laser.menu_open());
}

TEST(TopMenuBar, FileEntriesQueueTheirActionAndBackLeavesAfterTheGuard) {
  Bar bar;
  bar.open("File");
  EXPECT_TRUE(bar.menu_open());
  for (const char* label : {"New Project (Ctrl+N)", "Open Project... (Ctrl+O)", "Import\u2026", "Export vectors",
                            "Trace image\u2026", "Save (Ctrl+S)", "Save As...", "Back to Welcome Screen"}) {
    EXPECT_TRUE(bar.has(item(label))) << label;
  }
  EXPECT_FALSE(bar.has(item("Generate"))) << "router project";

  bar.click(item("Back to Welcome Screen"));
  EXPECT_FALSE(bar.menu_open()) << "the click closed the menu";
  // Several frames have run since the click, yet the screen is the same: the click only queued the
  // action.
  EXPECT_EQ(bar.app.screen, Screen::project) << "nothing happens inside the interface frame";
  // Stands in for the call made before the next interface frame, which takes the queued action and
  // leaves the project.
  run_top_menu_blocking_actions(bar.app, bar.parts);
  EXPECT_EQ(bar.app.screen, Screen::welcome);
  EXPECT_TRUE(bar.dialogs.asked.empty()) << "nothing was unsaved";
}

TEST(TopMenuBar, HoverTextsOfTheFileMenuFollowTheProject) {
  Bar bar(MachineType::LaserCutter);
  bar.open("File");
  EXPECT_TRUE(bar.has(item("Generate")));
  // The empty drawing disables this entry, so the check also covers hover texts on disabled items.
  bar.hover(item("Export vectors"));
  EXPECT_TRUE(bar.tooltip_shown(vector_export::kNoVectorsToExport)) << "an empty drawing has nothing to export";
  bar.hover(item("Import\u2026"));
  EXPECT_TRUE(bar.tooltip_shown(menus::import_hover_text(MachineType::LaserCutter)));
}

TEST(TopMenuBar, TheExportSubmenuOffersSvgAndDxfWithTheirHoverTexts) {
  Bar bar;
  core::project_store::Project& p = bar.app.state.store.project;
  // One shape is enough to enable the export submenu.
  p.drawing().add_shape(core::drawing::Shape("c", 0, core::drawing::Circle{0, 0, 5}), p.undo_manager());
  bar.open("File");
  const std::string svg_entry = item(std::string(vector_export::kSvgEntry));
  const std::string dxf_entry = item(std::string(vector_export::kDxfEntry));
  // Hovering is enough to open a submenu; its entries are noted without a click.
  bar.hover(item("Export vectors"));
  ASSERT_TRUE(bar.has(svg_entry));
  ASSERT_TRUE(bar.has(dxf_entry));
  bar.hover(svg_entry);
  EXPECT_TRUE(bar.tooltip_shown(vector_export::kSvgEntryHover));
  bar.hover(dxf_entry);
  EXPECT_TRUE(bar.tooltip_shown(vector_export::kDxfEntryHover));
  bar.click(dxf_entry);
  EXPECT_FALSE(bar.menu_open());
  // Takes the action out without running it, so no save dialog is asked and the queued value can
  // be compared.
  EXPECT_EQ(menus::take_file_action(bar.memory), menus::FileAction::export_dxf_r12);
}

TEST(TopMenuBar, GenerateOpensTheQrCodeDialog) {
  Bar bar(MachineType::LaserCutter);
  bar.open("File");
  bar.hover(item("Generate"));
  ASSERT_TRUE(bar.has(item("QR Code\u2026")));
  bar.click(item("QR Code\u2026"));
  EXPECT_TRUE(bar.flag(slots::show_qr_code_dialog.key()));
}

TEST(TopMenuBar, UndoKeepsTheEditMenuOpenAndCopyClosesIt) {
  Bar bar;
  core::project_store::Project& p = bar.app.state.store.project;
  // Each shape is a step of its own for undo: the count goes from 2 to 1 and then to 0, and one
  // redo brings it back to 1.
  for (float x : {0.0f, 20.0f}) p.drawing().add_shape(core::drawing::Shape("c", 0, core::drawing::Circle{x, 0, 5}), p.undo_manager());
  // Selects the second shape, the one the first undo removes, so the selection must be dropped
  // with it.
  bar.app.state.ui.selected_shape = 1;
  bar.open("Edit");

  bar.click(item("Undo (Ctrl+Z)"));
  EXPECT_EQ(p.drawing().shapes().size(), 1u);
  EXPECT_TRUE(bar.menu_open());
  EXPECT_TRUE(bar.has(item("Undo (Ctrl+Z)"))) << "still drawn";
  EXPECT_TRUE(p.has_unsaved_changes);
  EXPECT_FALSE(bar.app.state.ui.selected_shape.has_value());

  bar.click(item("Undo (Ctrl+Z)"));
  EXPECT_TRUE(p.drawing().shapes().empty());
  // A click on a disabled entry neither acts nor closes the menu, so the test can go on to Redo
  // without opening it again.
  bar.click(item("Undo (Ctrl+Z)"));  // disabled now: nothing to undo
  EXPECT_TRUE(bar.menu_open());
  bar.click(item("Redo (Ctrl+Y)"));
  EXPECT_EQ(p.drawing().shapes().size(), 1u);

  // Copy waits for a selection.
  bar.click(item("Copy (Ctrl+C)"));
  EXPECT_FALSE(bar.flag(slots::do_copy.key()));
  // Copy looks at the canvas selection kept in memory; the selected shape in the interface state
  // was cleared by the undo.
  bar.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {0});
  // Draws the open menu again, now with Copy enabled.
  bar.frame();
  bar.click(item("Copy (Ctrl+C)"));
  EXPECT_TRUE(bar.flag(slots::do_copy.key()));
  EXPECT_FALSE(bar.menu_open());
}

TEST(TopMenuBar, TheToolpathMenuStartsPanelsAndExplainsItsDisabledEntries) {
  Bar bar;
  bar.open("Toolpaths");
  bar.hover(item("Save toolpaths"));
  EXPECT_TRUE(bar.tooltip_shown("No toolpaths yet \u2014 create one using the items above."));
  bar.click(item("Toolpath summary"));
  // The entry is disabled without toolpaths, so the click must not open the summary. The menu
  // stays open for the next step.
  EXPECT_FALSE(bar.flag(slots::show_toolpath_summary_dialog.key()));

  // Set so that the test can see a new toolpath drop the selection.
  bar.app.state.ui.selected_shape = 0;
  bar.click(item("New Pocket Toolpath"));
  EXPECT_EQ(bar.memory.get(slots::toolpath_panel_mode), std::optional<std::string>("Pocket"));
  EXPECT_TRUE(bar.app.toolpath_panel_open);
  EXPECT_FALSE(bar.app.state.ui.selected_shape.has_value());
  EXPECT_FALSE(bar.menu_open());

  Bar laser(MachineType::LaserCutter);
  laser.open("Laser operations");
  EXPECT_TRUE(laser.has(item("Line")));
  EXPECT_FALSE(laser.has(item("New Profile Toolpath")));
  laser.hover(item("Save laser operations"));
  EXPECT_TRUE(laser.tooltip_shown("No laser operations yet \u2014 create one using the items above."));
  // Unlike the save entry above, this one needs no laser operation to exist.
  laser.click(item("Laser defaults\u2026"));
  EXPECT_TRUE(laser.app.state.laser_defaults_requested);
}

TEST(TopMenuBar, VectorLibraryAndToolsOpenTheirDialogs) {
  Bar bar;
  bar.open("Vector Library");
  bar.click(item("Browse\u2026"));
  EXPECT_TRUE(bar.flag(slots::show_vector_library_dialog.key()));
  // The click on Browse closed the first menu, so this one opens from a closed bar.
  bar.open("Tools");
  bar.click(item("Tool Library"));
  EXPECT_TRUE(bar.app.tool_library_open);
}

TEST(TopMenuBar, APopupOpenedByAMenuShowsInTheSameFrame) {
  Bar bar;
  bar.open("Material");
  // Needed before the comparison below: had neither part been drawn, both numbers would be -1 and
  // still be equal.
  ASSERT_GE(bar.parts.material_menu_frame, 0);
  EXPECT_EQ(bar.parts.material_popup_frame, bar.parts.material_menu_frame);
  EXPECT_TRUE(bar.flag(slots::edit_material_popup.key())) << "the open popup's flag is stored";
}

}  // namespace top_menu_bar_tests
}  // namespace app::menus_view

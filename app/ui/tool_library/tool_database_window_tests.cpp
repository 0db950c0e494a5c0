#include "app/ui/tool_library/tool_database_window.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/model/shell_slots.hpp"
#include "app/model/test_state.hpp"
#include "app/model/testing/windowless_app.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::tool_library_ui {
namespace tool_database_window_tests {

using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;
namespace keys = shell_slots::keys;

// The dialog over a 1200 x 800 headless screen, with a library that is
// never written (no data directory) and the controls of the last frame.
struct Dialog : model_testing::WindowlessApp {
  HeadlessUi ui{false, Vec2{1200.0f, 800.0f}};
  tool_library::ToolDatabaseDialog state{std::nullopt};
  std::map<std::string, test_state::Rect> controls;
  ToolLibraryDialog::Result last = ToolLibraryDialog::StillOpen{};

  Dialog() {
    test_state::set_recording(true);
    (void)test_state::take_controls();
  }
  ~Dialog() { test_state::set_recording(false); }

  void open_for(bool drill, std::string_view preselect) {
    shell_slots::set_flag(memory, keys::tool_dialog_from_toolpath, true);
    shell_slots::set_flag(memory, keys::tool_dialog_for_drill, drill);
    memory.set(Id(kPreselectKey), tool_library::ToolPreselect{std::string(preselect), false});
  }
  void frame() {
    ui.frame([&](Region&) { last = show_tool_database(state, app); });
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  bool has(const std::string& control) const { return controls.contains(control); }
  Vec2 centre(const std::string& control) const {
    const test_state::Rect r = controls.at(control);
    return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
  }
  void hover(const std::string& control) {
    ASSERT_TRUE(has(control)) << control;
    ui.pointer_at(centre(control));
    for (int i = 0; i < 40; ++i) frame();  // past the tooltip delay
  }
  // Clicks a control; the result of the frame of the release is in `last`.
  void click(const std::string& control) {
    ASSERT_TRUE(has(control)) << control;
    ui.pointer_at(centre(control));
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
  }
  bool tooltip_shown(std::string_view text) {
    const std::vector<std::string>& shown = ui.context().tooltips();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  }
};

TEST(ToolDatabaseWindow, BrowsingOffersOnlyDoneAndNeverPicks) {
  Dialog d;
  d.frame();
  EXPECT_TRUE(std::holds_alternative<ToolLibraryDialog::StillOpen>(d.last));
  EXPECT_TRUE(d.memory.get_or<bool>(Id("tool_database_dialog_open"), false));
  EXPECT_TRUE(d.has("tool_db_done"));
  EXPECT_FALSE(d.has("tool_db_select"));
  EXPECT_TRUE(d.has("tool_db_search"));
  EXPECT_FALSE(d.has("tool_db_row_0")) << "sections start collapsed";
  d.click("tool_db_done");
  EXPECT_TRUE(std::holds_alternative<ToolLibraryDialog::Closed>(d.last));
  EXPECT_FALSE(d.memory.contains(Id("tool_database_dialog_open")));
}

TEST(ToolDatabaseWindow, ADrillRoleGreysOtherKindsAndRefusesThem) {
  Dialog d;
  d.open_for(true, "End Mill 6mm");
  d.frame();
  d.frame();
  ASSERT_TRUE(d.state.selected_tool);
  EXPECT_EQ(d.state.selected_tool->name, "End Mill 6mm");
  ASSERT_TRUE(d.has("tool_db_row_0")) << "the preselected tool's section opens";
  d.hover("tool_db_select");
  EXPECT_TRUE(d.tooltip_shown("This tool can't be used for this toolpath."));
  d.hover("tool_db_row_0");
  EXPECT_TRUE(d.tooltip_shown("Drill toolpaths can only use drill bits"));
  d.click("tool_db_row_0");
  EXPECT_EQ(d.state.selected_tool->name, "End Mill 6mm") << "a greyed row can't be selected";
  d.click("tool_db_select");
  EXPECT_TRUE(std::holds_alternative<ToolLibraryDialog::StillOpen>(d.last));
}

TEST(ToolDatabaseWindow, SelectHandsBackACopyOfAFittingTool) {
  Dialog d;
  d.open_for(true, "Drill 3mm");
  d.frame();
  d.frame();
  d.click("tool_db_select");
  const auto* picked = std::get_if<core::project_store::ToolInfo>(&d.last);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->name, "Drill 3mm");
  EXPECT_EQ(picked->diameter, 3.0f);
  EXPECT_FALSE(d.memory.contains(Id("tool_database_dialog_open")));
}

}  // namespace tool_database_window_tests
}  // namespace app::tool_library_ui

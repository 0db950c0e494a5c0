/*
 * Drives the whole right column without a window and checks what the footer does to the project.
 * Column sets up one square, one recent tool and an open panel; each frame records the named
 * control rectangles, and click uses them to aim the pointer. A test therefore has to draw a frame
 * before it can click. Recording is a global switch, turned on and off with Column's lifetime.
 */
#include "app/ui/toolpath_panel/action_buttons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/shell_slots.hpp"
#include "app/model/test_state.hpp"
#include "app/model/toolpath_panel/panel_entry.hpp"
#include "app/model/toolpath_panel/tool_choice.hpp"
#include "app/model/toolpath_panel/warmup_jobs.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/ui/right_column/right_column_host.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace action_buttons_tests {

using app::project_screen::testing::Frame;
using app::ui_memory::Id;
using app::widgets::HeadlessUi;
using app::widgets::Region;
using core::settings::RecentTool;

// Keeps the recent tools in a plain settings object in memory, and save does nothing, so no
// settings are written out.
class Book final : public app::toolpath_panel::RecentToolsBook {
 public:
  core::settings::AppSettings settings;
  std::span<const RecentTool> tools() const override { return settings.recent_tools; }
  bool record(const RecentTool& tool) override { return settings.record_recent_tool(tool); }
  void save() override {}
};

// The right column with the toolpath panel open on a profile of one square.
struct Column {
  HeadlessUi ui{false, {800.0f, 2400.0f}};
  Frame f;
  Book book;
  app::right_column_view::ColumnPanels panels;
  std::map<std::string, app::test_state::Rect> controls;

  // Recording is switched on and the controls gathered so far are thrown away, so rectangles left
  // by an earlier test cannot be mistaken for this one's.
  Column() {
    app::test_state::set_recording(true);
    (void)app::test_state::take_controls();
    panels.recent_tools = &book;
    RecentTool t;
    t.tool.name = "6 mm end mill";
    t.tool.diameter = 6.0f;
    t.tool.feed_rate = 1000.0f;
    t.tool.step_over = 2.4f;
    t.tool.step_down = 3.0f;
    t.tool.plunge_rate = 300.0f;
    t.tool.spindle_speed = 18000.0f;
    book.settings.recent_tools.push_back(t);
    f.project().drawing().add_shape(core::drawing::testing::square(0, 0, 20), f.project().undo_manager());
  }
  ~Column() { app::test_state::set_recording(false); }
  // Selects shape 0, the square added in the constructor. Without a name the edit slot is left as
  // it is, not cleared.
  void open(std::optional<std::string> edited = std::nullopt) {
    f.toolpath_panel_open = true;
    f.memory.set<std::vector<std::size_t>>(Id(app::shell_slots::keys::selected_indices), {0});
    if (edited) f.memory.set<std::string>(Id(app::shell_slots::keys::edit_toolpath_name), *edited);
  }
  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(300.0f);
      app::project_screen::FrameState state = f.state();
      app::right_column_view::show_right_column_host(r, state, panels);
    });
    // The map is rebuilt after each frame, so a control that was not drawn is missing from it.
    // Tests rely on this to show that a button is absent.
    controls.clear();
    for (app::test_state::NamedRect& named : app::test_state::take_controls()) controls[named.name] = named.rect;
  }
  void click(const std::string& control) {
    ASSERT_TRUE(controls.contains(control)) << control;
    // Copied, because frame() clears the map. Hover, press and release each take a frame at this
    // one spot, the centre of the rectangle: x 10 and width 40 give 30. A control that moves in
    // between is missed.
    const app::test_state::Rect r = controls.at(control);
    ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
  }
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Gives the colour of the first text that matches exactly, or nothing when it was not painted,
  // which also fails a comparison with a colour.
  std::optional<app::widgets::Color32> colour_of(std::string_view text) {
    for (const app::widgets::Shape& shape : ui.painter().of_kind(app::widgets::Shape::Kind::text)) {
      if (shape.text == text) return shape.color;
    }
    return std::nullopt;
  }
  bool stored(const std::string& name) { return f.project().toolpaths().contains(name); }
};

TEST(ActionButtons, ANewProfileIsSavedOnceItHasATool) {
  Column c;
  c.open();
  c.frame();
  c.frame();
  EXPECT_EQ(c.colour_of("\u26a0 You must select a tool before saving"), (app::widgets::Color32{230, 149, 0, 255}));
  EXPECT_FALSE(c.controls.contains("toolpath_panel_delete"));
  // The button is still drawn and noted while disabled, so the click lands on it and must have no
  // effect.
  c.click("toolpath_panel_save");
  EXPECT_FALSE(c.stored("Profile 1")) << "Save is disabled without a tool";

  c.click("toolpath_recent_tool_0");
  // The footer's new height places the buttons from the next frame on.
  c.frame();
  c.frame();
  EXPECT_EQ(c.colour_of("\u26a0 You have unsaved changes"), (app::widgets::Color32{255, 255, 0, 255}))
      << "yellow in the dark theme";
  c.click("toolpath_panel_save");
  // A save has four visible results: the project and the frame's toolpath map both hold the entry,
  // the panel closes, and the change can be undone.
  EXPECT_TRUE(c.stored("Profile 1"));
  EXPECT_TRUE(c.f.toolpaths.toolpaths.contains("Profile 1"));
  EXPECT_EQ(c.f.toolpaths.toolpaths.at("Profile 1").tool.name, "6 mm end mill");
  EXPECT_FALSE(c.f.toolpath_panel_open);
  EXPECT_TRUE(c.f.project().undo_manager().can_undo());
}

TEST(ActionButtons, DeleteRemovesTheEditedToolpathWithoutAQuestion) {
  Column c;
  c.open();
  c.frame();
  c.click("toolpath_recent_tool_0");
  // The footer's new height places the buttons from the next frame on.
  c.frame();
  c.frame();
  c.click("toolpath_panel_save");
  ASSERT_TRUE(c.stored("Profile 1"));

  // The save closed the panel, so it is opened again, now with a name; that is what brings up the
  // Delete button.
  c.open("Profile 1");
  c.frame();
  c.frame();
  EXPECT_FALSE(c.painted("\u26a0 You have unsaved changes")) << "nothing changed since the save";
  c.click("toolpath_panel_delete");
  EXPECT_FALSE(c.stored("Profile 1"));
  EXPECT_FALSE(c.f.toolpaths.toolpaths.contains("Profile 1"));
  EXPECT_FALSE(c.f.toolpath_panel_open);
}

TEST(ActionButtons, TheLinkedSheetsSwitchNamesTheOtherSheets) {
  Column c;
  c.open();
  c.frame();
  c.click("toolpath_recent_tool_0");
  c.frame();
  c.frame();
  c.click("toolpath_panel_save");
  ASSERT_TRUE(c.stored("Profile 1"));

  c.open("Profile 1");
  c.frame();
  c.frame();
  EXPECT_FALSE(c.painted("Also update on Sheet 2")) << "one sheet: no switch";

  core::project_store::Project& project = c.f.project();
  // A copy taken before the second sheet exists. Inserting it there under the same name is what
  // makes the two toolpaths linked.
  const core::project_store::Toolpath same = project.toolpaths().at("Profile 1");
  const std::size_t second = project.add_sheet();
  project.with_sheet(second, [&] { project.toolpaths().insert({"Profile 1", same}); });
  ASSERT_EQ(project.sheet_name(second), "Sheet 2");
  c.frame();
  EXPECT_TRUE(c.painted("Also update on Sheet 2"));
}

}  // namespace action_buttons_tests

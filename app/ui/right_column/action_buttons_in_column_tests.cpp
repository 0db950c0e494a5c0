/*
 * Tests the buttons at the foot of the toolpath panel through the whole right column, with no real
 * window. Each test opens the panel on a square, draws frames, clicks controls by their recorded
 * names and then checks the painted texts, the stored toolpaths and the open flag. The tests that
 * edit a toolpath first save one through the same buttons.
 */
#include "app/model/slots/project_screen_slots.hpp"
#include "app/ui/toolpath_panel/action_buttons.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/panel_entry.hpp"
#include "app/model/toolpath_panel/testing/recording_tools_book.hpp"
#include "app/model/toolpath_panel/warmup_jobs.hpp"
#include "app/ui/right_column/testing/column_fixture.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace action_buttons_in_column_tests {

using app::ui_memory::Id;

// The right column with the toolpath panel open on a profile of one square.
struct Column : app::right_column_view::testing::ColumnFixture {
  app::toolpath_panel::testing::RecordingToolsBook book;

  Column() {
    panels.recent_tools = &book;
    // This one entry is what the control "toolpath_recent_tool_0" offers, so a test can choose a
    // tool with a single click.
    book.settings.recent_tools.push_back(app::right_column_view::testing::six_mm_end_mill());
    f.project().drawing().add_shape(core::drawing::testing::square(0, 0, 20), f.project().undo_manager());
  }
  // Without a name the panel opens on a new toolpath, with one on the stored toolpath of that
  // name. Shape 0, the square from the constructor, is selected in both cases.
  void open(std::optional<std::string> edited = std::nullopt) {
    f.toolpath_panel_open = true;
    f.memory.set(app::slots::selected_indices, {0});
    if (edited) f.memory.set(app::slots::edit_toolpath_name, *edited);
  }
  void click(const std::string& control) {
    press(control);
    // The pointer leaves the control, so that hovering does not affect the frames drawn
    // afterwards.
    ui.pointer_away();
  }
  // Returns the colour of the first text that matches exactly, or nothing if it was not painted,
  // so a comparison with a colour also proves that the text is there.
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
  // A toolpath that was never saved has nothing to delete, so the button is absent.
  EXPECT_FALSE(c.controls.contains("toolpath_panel_delete"));
  c.click("toolpath_panel_save");
  EXPECT_FALSE(c.stored("Profile 1")) << "Save is disabled without a tool";

  c.click("toolpath_recent_tool_0");
  // The footer's new height places the buttons from the next frame on.
  c.frame();
  c.frame();
  EXPECT_EQ(c.colour_of("\u26a0 You have unsaved changes"), (app::widgets::Color32{255, 255, 0, 255}))
      << "yellow in the dark theme";
  c.click("toolpath_panel_save");
  EXPECT_TRUE(c.stored("Profile 1"));
  // The save must reach both the project's own toolpaths and the panel's working set, close the
  // panel and leave a step to undo.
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

  // Saving closed the panel, so it is opened again, this time to edit the stored toolpath.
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
  // A copy rather than a reference, so it stays valid while a sheet is added and the other sheet's
  // toolpaths are reached.
  const core::project_store::Toolpath same = project.toolpaths().at("Profile 1");
  const std::size_t second = project.add_sheet();
  project.with_sheet(second, [&] { project.toolpaths().insert({"Profile 1", same}); });
  // The expected label contains this name, so a different one should stop the test here and not
  // look like a missing switch.
  ASSERT_EQ(project.sheet_name(second), "Sheet 2");
  c.frame();
  EXPECT_TRUE(c.painted("Also update on Sheet 2"));
}

}  // namespace action_buttons_in_column_tests

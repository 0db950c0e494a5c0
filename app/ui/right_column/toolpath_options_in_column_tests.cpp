/*
 * Draws the right column headless with the toolpath panel open, then checks the painted texts, the
 * recorded controls and what the frame left in UI memory and in the toolpath map. A test seeds
 * memory or the map first, draws one or more frames and reads the results back from the same
 * fixture. Edits in the panel are imitated by writing its temp values under the id that panel_id
 * builds from the right sidebar and the unit. The controls map is refilled by each frame, so a
 * check on it has to come straight after the frame it is about.
 */
#include "app/ui/toolpath_panel/toolpath_options.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/ui/right_column/testing/column_fixture.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace toolpath_options_in_column_tests {

using app::ui_memory::Id;

// The right column with its own panels, the toolpath panel open.
struct Column : app::right_column_view::testing::ColumnFixture {
  Column() {
    width = 280.0f;
    // Set before a frame is drawn, so the first frame() already has the panel open.
    f.toolpath_panel_open = true;
  }
  // Draws three frames (pointer over, button down, button up), so checks after a click see the
  // frame of the release.
  void click(const std::string& control) { press(control); }
};

TEST(ToolpathOptionsView, ANewPocketShowsItsTitleAndBack) {
  Column c;
  c.f.memory.set<std::string>(Id("toolpath_panel_mode"), "Pocket");
  c.frame();
  EXPECT_TRUE(c.painted("New Pocket"));
  EXPECT_TRUE(c.controls.contains("toolpath_panel_title"));
  EXPECT_TRUE(c.controls.contains("toolpath_panel_back"));
  EXPECT_TRUE(c.f.toolpath_panel_open);
}

TEST(ToolpathOptionsView, BackClosesThePanelAndClearsItsState) {
  Column c;
  // Gives index 0 of the selection below a shape to refer to.
  c.f.project().drawing().add_shape(core::drawing::testing::square(0, 0, 10), c.f.project().undo_manager());
  c.f.memory.set(app::slots::selected_indices, {0});
  // Seeded so that its absence after the click shows it was cleared rather than never set.
  c.f.memory.set<bool>(Id("vcarve_unsupported_selection"), true);
  c.frame();
  EXPECT_TRUE(c.painted("New Profile"));
  c.click("toolpath_panel_back");
  EXPECT_FALSE(c.f.toolpath_panel_open);
  EXPECT_FALSE(c.f.memory.contains(app::slots::selected_indices));
  EXPECT_FALSE(c.f.memory.contains(Id("vcarve_unsupported_selection")));
  // This key is expected to hold "manual" after the close, whereas the two above must be gone.
  EXPECT_EQ(c.f.memory.get_or<std::string>(Id("toolpath_options_vector_selection_mode"), ""), "manual");
}

TEST(ToolpathOptionsView, EscapeClosesAfterDrawingTheFrame) {
  Column c;
  c.frame();
  ASSERT_TRUE(c.f.toolpath_panel_open);
  // The request to close is a memory flag, so no key press is needed; the next frame picks it up.
  c.f.memory.set<bool>(app::slots::escape_close_toolpath_panel, true);
  c.frame();
  EXPECT_TRUE(c.painted("New Profile")) << "the closing frame is still drawn";
  EXPECT_FALSE(c.f.toolpath_panel_open);
  EXPECT_FALSE(c.f.memory.contains(app::slots::show_toolpath_panel));
}

TEST(ToolpathOptionsView, EditingAStoredToolpathIsTitledEdit) {
  Column c;
  app::toolpath_model::Toolpath drill =
      app::toolpath_model::Toolpath::new_drill_for_unit("Drill 1", core_types::units::Unit::Millimeter);
  c.f.toolpaths.toolpaths.edit().insert({"Drill 1", drill});
  // The slot holds the same name as the key used in the map, which is how the panel finds the
  // record to edit.
  c.f.memory.set(app::slots::edit_toolpath_name, "Drill 1");
  c.frame();
  // painted compares whole texts, so "Edit Drill 1" would not pass: the title gives the kind of
  // toolpath, not its name.
  EXPECT_TRUE(c.painted("Edit Drill"));
}

TEST(ToolpathOptionsView, BackStillDrawsTheSectionsAndFooterOfItsFrame) {
  Column c;
  c.frame();
  ASSERT_TRUE(c.controls.contains("toolpath_panel_footer"));
  // The click ends with the frame of the release, so the checks below look at the frame in which
  // the panel closes.
  c.click("toolpath_panel_back");
  EXPECT_FALSE(c.f.toolpath_panel_open);
  EXPECT_TRUE(c.painted("Bridges / Tabs")) << "the closing frame still draws the sections";
  EXPECT_TRUE(c.controls.contains("toolpath_panel_footer"));
}

TEST(ToolpathOptionsView, FooterSitsBelowTheScrollBodyAndKeepsItsHeight) {
  Column c;
  const Id panel = app::toolpath_panel::panel_id(app::slots::right_sidebar.value(),
                                                 core_types::units::Unit::Millimeter);
  const Id footer_key = app::toolpath_panel::temp_id(panel, app::toolpath_panel::Temp::footer_height);
  // Nothing is stored before the first frame, so the height read back later comes from that frame.
  EXPECT_FALSE(c.f.memory.contains(footer_key));
  c.frame();
  ASSERT_TRUE(c.controls.contains("toolpath_panel_footer"));
  ASSERT_TRUE(c.controls.contains("toolpath_panel_body"));
  const app::test_state::Rect footer = c.controls.at("toolpath_panel_footer");
  const app::test_state::Rect body = c.controls.at("toolpath_panel_body");
  // y grows downwards, so body.y + body.height is the bottom edge of the scroll body.
  EXPECT_GE(footer.y, body.y + body.height);
  EXPECT_FLOAT_EQ(c.f.memory.get_or<float>(footer_key, 0.0f), footer.height);
  // Without this, a footer of zero height would match the 0.0f fallback above and pass.
  EXPECT_GT(footer.height, 0.0f);
}

TEST(ToolpathOptionsView, ADrillShowsItsOwnGroups) {
  Column c;
  c.f.memory.set<std::string>(Id("toolpath_panel_mode"), "Drill");
  c.frame();
  c.frame();  // the scroll body grows to the contents measured in the first
  EXPECT_TRUE(c.painted("Peck Drilling"));
  EXPECT_FALSE(c.painted("Bridges / Tabs"));
}

TEST(ToolpathOptionsView, EditedValuesSurviveTheNextFrame) {
  Column c;
  c.frame();
  const Id panel = app::toolpath_panel::panel_id(app::slots::right_sidebar.value(),
                                                 core_types::units::Unit::Millimeter);
  // The name is in place after one frame, so the edit below lands on temps that are already
  // filled.
  EXPECT_EQ(app::toolpath_panel::read_temp<std::string>(c.f.memory, panel, app::toolpath_panel::Temp::name, ""),
            "Profile 1");
  app::toolpath_panel::set_temp<float>(c.f.memory, panel, app::toolpath_panel::Setting::lead_length, 4.5f);
  c.frame();
  // The fallback of 0.0f differs from 4.5f, so a lost value fails here.
  EXPECT_FLOAT_EQ(
      app::toolpath_panel::read_temp<float>(c.f.memory, panel, app::toolpath_panel::Setting::lead_length, 0.0f), 4.5f);
}

// An edited toolpath on one square, the panel open on it.
struct EditedColumn : Column {
  explicit EditedColumn(app::toolpath_model::Toolpath toolpath) {
    f.project().drawing().add_shape(core::drawing::testing::square(0, 0, 10), f.project().undo_manager());
    toolpath.shape_indices = {0};
    // Copied before the toolpath is moved into the map; record() looks the toolpath up by it.
    name = toolpath.name;
    f.toolpaths.toolpaths.edit().insert({name, std::move(toolpath)});
    f.memory.set(app::slots::edit_toolpath_name, name);
  }
  std::uint64_t stamp() const { return f.toolpaths.toolpaths.stamp(); }
  // Refers into the map, so a test that compares across frames copies the record first.
  const app::toolpath_model::Toolpath& record() const { return f.toolpaths.toolpaths.at(name); }
  std::string name;
};

// Frames that change nothing leave the toolpaths' stamp alone: what is kept
// while the toolpaths stay (the canvas's preview keys) is not made again.
TEST(ToolpathOptionsView, IdleFramesOnAnEditedToolpathKeepTheStamp) {
  using app::toolpath_model::Toolpath;
  using core_types::units::Unit;
  struct Case {
    const char* what;
    Toolpath toolpath;
  };
  const Case cases[] = {
      {"a profile", Toolpath::new_for_unit("Profile 1", Unit::Millimeter)},
      {"a drill", Toolpath::new_drill_for_unit("Drill 1", Unit::Millimeter)},
      {"a V-carve", Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter)},
      {"a laser line", Toolpath::new_laser("Line 1", "Line")},
      {"a laser fill", Toolpath::new_laser("Fill 1", "Fill")},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so memory and stamps do not carry over from the case before.
    EditedColumn e(c.toolpath);
    e.frame();
    e.frame();  // the first frames may bring the record to the panel's values
    // A closed panel would also leave the stamp alone, which would make the checks below pass for
    // nothing.
    ASSERT_TRUE(e.f.toolpath_panel_open) << c.what;
    const std::uint64_t settled = e.stamp();
    const Toolpath before = e.record();
    for (int i = 0; i < 5; ++i) e.frame();
    EXPECT_EQ(e.stamp(), settled) << c.what;
    EXPECT_EQ(e.record(), before) << c.what;
  }
}

TEST(ToolpathOptionsView, ALiveChangeReachesTheRecordInItsFrameUnderANewStamp) {
  EditedColumn e(app::toolpath_model::Toolpath::new_for_unit("Profile 1", core_types::units::Unit::Millimeter));
  e.frame();
  e.frame();
  // The starting value must differ from 4.5, or the change below would be no change at all.
  ASSERT_NE(e.record().lead_length, 4.5f);
  const std::uint64_t settled = e.stamp();
  const Id panel = app::toolpath_panel::panel_id(app::slots::right_sidebar.value(),
                                                 core_types::units::Unit::Millimeter);
  app::toolpath_panel::set_temp<float>(e.f.memory, panel, app::toolpath_panel::Setting::lead_length, 4.5f);
  e.frame();
  EXPECT_NE(e.stamp(), settled);
  EXPECT_FLOAT_EQ(e.record().lead_length, 4.5f);
  const std::uint64_t changed = e.stamp();
  // One more frame with the same temp value: if the panel wrote it again, the stamp would move.
  e.frame();
  EXPECT_EQ(e.stamp(), changed) << "the change is taken once";
}

}  // namespace toolpath_options_in_column_tests

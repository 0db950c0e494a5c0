// The tab, laser and vector selection groups of the settings panel drawn
// headless in the right column.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/right_column/right_column.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/model/toolpath_panel/vector_selection.hpp"
#include "app/ui/right_column/testing/column_fixture.hpp"
#include "app/ui/toolpath_panel/laser_section_view.hpp"
#include "app/ui/toolpath_panel/tabs_section_view.hpp"
#include "app/ui/toolpath_panel/vector_selection_view.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace panel_groups_in_column_tests {

using app::toolpath_panel::Setting;
using app::toolpath_panel::Temp;
using app::toolpath_panel::TempName;
using app::ui_memory::Id;
using core_types::units::Unit;

// The right column with the panel open on a new toolpath of `mode`.
struct Panel : app::right_column_view::testing::ColumnFixture {
  // Must match the project's unit: the panel id is built from it, and temp() and read() look up
  // their values under that id.
  Unit unit;

  Panel(std::string_view mode, Unit project_unit = Unit::Millimeter, bool laser_project = false)
      : unit(project_unit) {
    f.project().unit = project_unit;
    if (laser_project) f.project().machine_type = core_types::machine::MachineType::LaserCutter;
    f.toolpath_panel_open = true;
    // For Profile the slot is left unset, so those tests run on the mode the panel opens with by
    // itself.
    if (mode != "Profile") f.memory.set<std::string>(Id("toolpath_panel_mode"), std::string(mode));
  }
  Id panel() const { return app::toolpath_panel::panel_id(app::slots::right_sidebar.value(), unit); }
  // Adds squares in a row, at x of 0, 30 and 60 for three, and makes them the whole selection. The
  // index is taken before the shape is added, when the shape count equals the position the new one
  // will get.
  void add_squares(int count) {
    std::vector<std::size_t> indices;
    for (int i = 0; i < count; ++i) {
      indices.push_back(f.project().drawing().shapes().size());
      f.project().drawing().add_shape(core::drawing::testing::square(i * 30.0f, 0, 20), f.project().undo_manager());
    }
    f.memory.set(app::slots::selected_indices, indices);
  }
  template <class T>
  void temp(TempName key, T value) {
    // Writes a panel value directly, without going through its widget, so a frame has to be drawn
    // before the change can be seen in the painted texts.
    app::toolpath_panel::set_temp<T>(f.memory, panel(), key, value);
  }
  template <class T>
  T read(TempName key, T fallback) {
    // The tests pass a fallback that differs from the value they expect, so a value that was never
    // stored fails the check instead of passing by chance.
    return app::toolpath_panel::read_temp<T>(f.memory, panel(), key, fallback);
  }
  // The frame after the press shows the panel as the click left it, with the pointer off the
  // control so that no hover effect mixes into the result.
  void click(const std::string& control) {
    press(control);
    ui.pointer_away();
    frame();
  }
  // Two frames by default, so that the second is drawn with what the first one stored in memory.
  void frames(int n = 2) {
    for (int i = 0; i < n; ++i) frame();
  }
  // A flag that was never set reads as false, the same as one that was turned off.
  bool flag(std::string_view key) { return f.memory.get_or<bool>(Id(key), false); }
  // Compares beginnings, for texts whose end depends on the data, such as a row number followed by
  // the row's name.
  bool painted_starting(std::string_view start) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(start); });
  }
  // The text a number field shows.
  std::string field(std::string_view control) {
    // A field that has stored no text gives "(none)", which shows up plainly in a failed
    // comparison.
    return f.memory.get_or(app::slots::toolpath_field_text.named(control), "(none)");
  }
  // The order counts: the drag test compares it as the order of the rows.
  std::vector<std::size_t> selection() { return f.memory.get_or(app::slots::selected_indices, {}); }
};

TEST(PanelGroupsView, HoldingTabsSwitchBetweenAutoAndManualPlacement) {
  Panel p("Profile");
  p.add_squares(1);
  p.frames();
  // The values go in between two draws: the first opens the panel, the second shows it with tabs
  // on and automatic placement.
  p.temp<bool>(Setting::cnc_tabs_enabled, true);
  p.temp<bool>(Setting::cnc_tab_auto, true);
  p.frames();
  ASSERT_TRUE(p.controls.contains("toolpath_cnc_tabs_mode_second")) << "the Auto | Manual bar";
  EXPECT_TRUE(p.painted("Tab offset"));
  EXPECT_FALSE(p.painted("Clear all tabs"));

  // The second half of the bar is Manual. Choosing it changes two things, the stored placement
  // mode and the flag for placing tabs on the canvas, and both are checked.
  p.click("toolpath_cnc_tabs_mode_second");
  EXPECT_FALSE(p.read<bool>(Setting::cnc_tab_auto, true));
  EXPECT_TRUE(p.flag(app::slots::cnc_tab_place_active.key())) << "Manual starts with canvas selection on";
  EXPECT_TRUE(p.painted("Enable canvas selection"));
  EXPECT_TRUE(p.painted("0 tab(s) placed"));
  EXPECT_FALSE(p.painted("Tab offset"));
  EXPECT_TRUE(p.painted("Clear all tabs"));

  // Off and on again: placement stays off.
  p.click("toolpath_cnc_tabs_enabled");
  EXPECT_FALSE(p.read<bool>(Setting::cnc_tabs_enabled, true));
  // Turning tabs off must clear the placing flag too, or canvas clicks could go on placing tabs
  // for a group that is no longer shown.
  EXPECT_FALSE(p.flag(app::slots::cnc_tab_place_active.key()));
  EXPECT_FALSE(p.controls.contains("toolpath_cnc_tabs_mode_second"));
  p.click("toolpath_cnc_tabs_enabled");
  EXPECT_TRUE(p.read<bool>(Setting::cnc_tabs_enabled, false));
  EXPECT_FALSE(p.flag(app::slots::cnc_tab_place_active.key()));
}

TEST(PanelGroupsView, EqualSpacingOffersTheLimitAndTheStyleBarPicksThePicture) {
  Panel p("Profile");
  p.frames();
  p.temp<bool>(Setting::cnc_tabs_enabled, true);
  p.temp<bool>(Setting::cnc_tab_auto, true);
  p.frames();
  EXPECT_TRUE(p.painted("Tabs per shape:"));
  EXPECT_FALSE(p.painted("Max tabs per shape:"));
  EXPECT_TRUE(p.controls.contains("toolpath_cnc_tab_style_diagram"));
  // The second half of this bar is spacing. The number of tabs then follows from the shape's
  // length, which is why a maximum is offered in place of a fixed count.
  p.click("toolpath_cnc_tabs_by_second");
  EXPECT_TRUE(p.read<bool>(Setting::cnc_tab_auto_by_spacing, false));
  EXPECT_TRUE(p.painted("Max tabs per shape:"));
  p.click("toolpath_cnc_tabs_style_second");
  EXPECT_EQ(p.read<app::toolpath_model::CncTabStyle>(Setting::cnc_tab_style, app::toolpath_model::CncTabStyle::Regular),
            app::toolpath_model::CncTabStyle::ThreeD);
}

TEST(PanelGroupsView, AnInchLaserLineShowsItsLengthsAndSpeedInMillimetres) {
  Panel p("LaserOutline", Unit::Inch, true);
  p.add_squares(1);
  p.frames();
  // Stored in the project's inches, and shown in millimetres by a factor of 25.4: a speed of 10
  // reads 254.0000, a kerf of 0.01 reads 0.2540 and a tab size of 0.1 reads 2.5400.
  p.temp<float>(Setting::laser_cut_speed, 10.0f);
  p.temp<float>(Setting::laser_kerf, 0.01f);
  p.temp<bool>(Setting::laser_tabs_enabled, true);
  p.temp<float>(Setting::laser_tab_size, 0.1f);
  p.temp<float>(Setting::laser_power, 80.0f);
  p.temp<float>(Setting::laser_tab_power_pct, 80.0f);
  p.frames();
  EXPECT_TRUE(p.painted("Operation name"));
  EXPECT_TRUE(p.painted("Speed (mm/min):"));
  EXPECT_EQ(p.field("laser_cut_speed"), "254.0000");
  EXPECT_EQ(p.field("laser_kerf"), "0.2540");
  EXPECT_EQ(p.field("toolpath_laser_tabs_size"), "2.5400");
  // Both powers are 80, so this is the equal case, which already warns. The two are compared
  // directly: taken as a share of the maximum, the tab power would be 64 and no warning would be
  // due.
  EXPECT_TRUE(p.painted_starting("\u26a0 Tab power is at or above Max Power (80.0%)"));
  EXPECT_TRUE(p.controls.contains("laser_kerf"));
  EXPECT_TRUE(p.controls.contains("toolpath_laser_tabs_group"));

  p.temp<float>(Setting::laser_tab_power_pct, 0.0f);
  p.frames();
  EXPECT_FALSE(p.painted_starting("\u26a0 Tab power"));
}

TEST(PanelGroupsView, AFillShowsItsRasterGroupsWithoutKerfOrTabs) {
  Panel p("LaserFill", Unit::Millimeter, true);
  p.add_squares(1);
  p.frames();
  p.temp<float>(Setting::laser_raster_line_spacing, 0.1f);
  p.temp<bool>(Setting::laser_raster_overscan_enabled, true);
  // Starts at zero, so that the 2.5 read after the click on Manual selection can come from that
  // click alone.
  p.temp<float>(Setting::laser_raster_overscan_percent, 0.0f);
  p.temp<float>(Setting::laser_cut_speed, 6000.0f);
  p.frames();
  EXPECT_TRUE(p.painted("Line spacing (mm):"));
  EXPECT_TRUE(p.painted("Manual selection"));
  EXPECT_FALSE(p.controls.contains("laser_kerf"));
  EXPECT_FALSE(p.controls.contains("toolpath_laser_tabs_group"));
  p.click("laser_overscan_manual");
  EXPECT_FLOAT_EQ(p.read<float>(Setting::laser_raster_overscan_percent, 0.0f), 2.5f);
  // The figures fit 2.5 percent of the distance covered in one second: 6000 mm/min is 100 mm/s,
  // and 2.5 percent of 100 is 2.5 mm.
  EXPECT_TRUE(p.painted("\u2248 2.500 mm each end"));
}

TEST(PanelGroupsView, AnImageShowsItsGroupOnlyInALaserProject) {
  struct Case {
    bool laser_project;
    bool shown;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    // Each case gets a fixture of its own, so nothing from the laser project remains when the
    // other kind is tried.
    Panel p("Profile", Unit::Millimeter, c.laser_project);
    p.add_squares(1);
    app::toolpath_model::Toolpath image = app::toolpath_model::Toolpath::new_laser("Image 1", "Image");
    image.shape_indices = {0};
    // A spacing of 0.1 mm gives 25.4 / 0.1 = 254 lines an inch, the DPI figure looked for below.
    image.laser_raster_line_spacing = 0.1f;
    p.f.toolpaths.toolpaths.edit().insert({"Image 1", image});
    // The name must equal the key the toolpath was inserted under. It is set before the first
    // frame, so the panel opens on the stored toolpath and not on a new one.
    p.f.memory.set(app::slots::edit_toolpath_name, "Image 1");
    p.frames(3);
    EXPECT_EQ(p.controls.contains("toolpath_laser_image_group"), c.shown) << c.laser_project;
    EXPECT_EQ(p.painted("\u2248 254 DPI"), c.shown) << c.laser_project;
  }
}

TEST(PanelGroupsView, ResetAdjustmentsIsOfferedUntilTheAdjustmentsAreBackAtZero) {
  Panel p("Profile", Unit::Millimeter, true);
  p.add_squares(1);
  app::toolpath_model::Toolpath image = app::toolpath_model::Toolpath::new_laser("Image 1", "Image");
  image.shape_indices = {0};
  // One adjustment away from zero is enough for the reset button to be offered.
  image.laser_image_adjust.contrast = 20.0f;
  p.f.toolpaths.toolpaths.edit().insert({"Image 1", image});
  p.f.memory.set(app::slots::edit_toolpath_name, "Image 1");
  // Opens the tab that holds the adjustments, where the threshold and reset controls are drawn.
  p.f.memory.set<std::size_t>(app::slots::laser_image_section_tab, 1);
  p.frames(3);
  EXPECT_TRUE(p.controls.contains("laser_image_white_threshold"));
  ASSERT_TRUE(p.controls.contains("laser_image_reset_adjustments"));
  p.click("laser_image_reset_adjustments");
  // The fallback is all ones, so the check passes when zeros were really stored and not when the
  // value is missing.
  EXPECT_EQ(p.read<core::image_adjust::ImageAdjust>(Setting::laser_image_adjust, {1.0f, 1.0f, 1.0f}),
            core::image_adjust::ImageAdjust{});
  EXPECT_FALSE(p.controls.contains("laser_image_reset_adjustments"));
}

TEST(PanelGroupsView, TheSummaryCountsTheSelectionAndTheNameHeadingFollowsTheProject) {
  Panel none("Profile");
  none.frames();
  EXPECT_TRUE(none.painted("\u26a0 No vectors selected"));
  EXPECT_TRUE(none.painted("No vectors selected"));
  // The heading for a project that is not a laser one; the inch laser test above expects
  // "Operation name" in the same place.
  EXPECT_TRUE(none.painted("Toolpath name"));

  Panel three("Profile");
  three.add_squares(3);
  three.frames();
  EXPECT_TRUE(three.painted("3 vectors selected"));
  three.click("toolpath_selection_view");
  // Neither slot nor click would give 9 by itself, so reading 0 shows that the click chose the
  // first tab.
  EXPECT_EQ(three.f.memory.get_or<std::size_t>(app::slots::toolpath_selection_tab, 9), 0u);
  // The click helper draws one more frame after the press, and that frame uses up the request.
  EXPECT_FALSE(three.f.memory.contains(app::slots::toolpath_selection_scroll_request))
      << "the scroll request is taken by the next frame";
}

TEST(PanelGroupsView, LayersAreTickedInTheVectorSelectionTab) {
  Panel p("Profile");
  p.f.project().layers = {"Engrave", "Cut", "Score"};
  // Runs parallel to the layer names, so the false in the middle is what marks Cut as hidden.
  p.f.project().layer_visibility = {true, false, true};
  p.add_squares(3);
  p.frames();
  p.click("toolpath_selection_tab_vectors");
  p.click("toolpath_vector_mode_layers");
  // The three squares were selected when they were added, so an empty selection here shows that
  // the switch to Layers cleared them.
  EXPECT_EQ(p.selection(), std::vector<std::size_t>{}) << "Layers starts from nothing";
  EXPECT_TRUE(p.painted("Cut (hidden)"));
  p.click("toolpath_vector_layer_0");
  // The squares were added without naming a layer and belong to the first one, so ticking that
  // layer alone brings back all three.
  EXPECT_EQ(p.selection(), (std::vector<std::size_t>{0, 1, 2}));
  p.frames();
  p.click("toolpath_vector_mode_manual");
  EXPECT_EQ(p.selection(), (std::vector<std::size_t>{0, 1, 2})) << "Manual keeps the current shapes";
}

TEST(PanelGroupsView, RowsOfTheAppliedToTabAreNumbered) {
  Panel p("Profile");
  p.add_squares(3);
  p.frames();
  EXPECT_TRUE(p.controls.contains("toolpath_vector_row_0"));
  EXPECT_TRUE(p.controls.contains("toolpath_vector_row_2"));
  // Control names count from 0 and the painted numbers from 1, so row_2 is the row that reads "3.
  // ".
  EXPECT_TRUE(p.painted_starting("3. "));
}

TEST(PanelGroupsView, TheThirdRowDroppedOnTheFirstComesFirst) {
  Panel p("Profile");
  p.add_squares(3);
  p.frames();
  ASSERT_TRUE(p.controls.contains("toolpath_vector_row_2"));
  // Both places are copied before the drag begins, so the path stays the same even if the rows
  // move while it runs.
  const app::test_state::Rect from = p.controls.at("toolpath_vector_row_2");
  const app::test_state::Rect to = p.controls.at("toolpath_vector_row_0");
  const float x = from.x + 20.0f;
  p.ui.pointer_at({x, from.y + from.height / 2.0f});
  p.frame();
  p.ui.pointer_down();
  p.frame();
  // Moves in six equal steps with a frame after each, so the panel sees a drag and not a single
  // jump. The last step has covered the full distance between the rows and ends over the first
  // one.
  for (int step = 1; step <= 6; ++step) {
    const float y = from.y + from.height / 2.0f + (to.y - from.y) * static_cast<float>(step) / 6.0f;
    p.ui.pointer_at({x, y});
    p.frame();
  }
  p.ui.pointer_up();
  p.frames(2);
  // The dragged row is moved and not swapped: the other two keep their order behind it, where a
  // swap would give 2, 1, 0.
  EXPECT_EQ(p.selection(), (std::vector<std::size_t>{2, 0, 1}));
  EXPECT_TRUE(p.painted_starting("1. ")) << "the rows are numbered in the new order";
}

TEST(PanelGroupsView, ShapesImportedTogetherShowOneGroupHeader) {
  Panel p("Profile");
  for (int i = 0; i < 3; ++i) {
    core::drawing::Shape s = core::drawing::testing::square(i * 30.0f, 0, 20);
    // Set before the shape is handed over, since it is moved into the drawing. The shared id is
    // what puts the three under one header.
    s.vector_group_id = 4;
    p.f.project().drawing().add_shape(std::move(s), p.f.project().undo_manager());
  }
  p.f.memory.set(app::slots::selected_indices, std::vector<std::size_t>{0, 1, 2});
  p.frames();
  // The control is named after the group id, 4, and not after a row position.
  EXPECT_TRUE(p.controls.contains("toolpath_vector_group_4"));
  EXPECT_FALSE(p.controls.contains("toolpath_vector_row_0"));
  EXPECT_FALSE(p.painted_starting("1. ")) << "no numbered rows, and the header starts closed";
}

}  // namespace panel_groups_in_column_tests

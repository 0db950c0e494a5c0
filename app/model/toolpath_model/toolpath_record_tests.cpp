/*
 * Checks the toolpath record: creation numbers, the defaults of each constructor in both units,
 * the change of project unit and equality. Numbers come from a counter shared by the whole
 * process, so apart from the death test the checks compare numbers with each other and never with
 * fixed values. Floats are compared exactly, which works because the expected side uses the same
 * literals or the same multiplication as the code.
 */
#include "app/model/toolpath_model/toolpath_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace app::toolpath_model {
namespace toolpath_record_tests {

using core_types::units::Unit;

// The counter lives for the process, so the first number of a run is seen
// in a process of its own that runs nothing else first.
TEST(ToolpathRecordDeathTest, TheFirstToolpathOfARunIsNumberedOne) {
  // The threadsafe style starts the test program anew for the child, so the counter begins at 0
  // there. A plain fork would inherit whatever number earlier tests had reached.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code: 0 only when the two records got 1 and 2. The laser
  // constructor is used second to show that it draws from the same counter.
  EXPECT_EXIT(
      {
        const Toolpath first = Toolpath::new_for_unit("A", Unit::Millimeter);
        const Toolpath second = Toolpath::new_laser("B", "Line");
        std::exit(first.creation_order == 1 && second.creation_order == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Exact steps of one also show that fluting, which is built on top of a drill record, uses up a
// single number. No other record may be made between these three lines.
TEST(ToolpathRecord, EveryConstructorTakesTheNextNumber) {
  const std::uint64_t a = Toolpath::new_drill_for_unit("A", Unit::Inch).creation_order;
  const std::uint64_t b = Toolpath::new_vcarve_for_unit("B", Unit::Millimeter).creation_order;
  const std::uint64_t c = Toolpath::new_fluting_for_unit("C", Unit::Inch).creation_order;
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, b + 1);
}

// The allowance, tab length and ramp distance are values that cnc_defaults replaces for inches;
// had the unit been ignored, they would read 0.5, 10 and 10.
TEST(ToolpathRecord, InchProfileDefaults) {
  const Toolpath t = Toolpath::new_for_unit("P", Unit::Inch);
  EXPECT_EQ(t.name, "P");
  EXPECT_EQ(t.pocket_finishing_allowance, 0.019685039f);
  EXPECT_EQ(t.cnc_tab_length, 0.3f);
  EXPECT_EQ(t.ramp_distance, 0.4f);
  EXPECT_EQ(t.tool.diameter, 0.125f);
  EXPECT_TRUE(t.tool.is_imperial);
  EXPECT_TRUE(t.tool.display_is_imperial);
  // The clearance tool of a profile stays the metric default in inches.
  EXPECT_EQ(t.clearance_tool.diameter, 3.175f);
  EXPECT_FALSE(t.clearance_tool.is_imperial);
  EXPECT_FALSE(t.clearance_tool.display_is_imperial);
  EXPECT_EQ(t.profile_type, ProfileType::Outside);
  EXPECT_FALSE(t.is_laser() || t.is_drill() || t.is_vcarve() || t.is_fluting());
}

// Each row gives what differs between kinds, and the loop then checks what they share: no ramp and
// the same two laser settings. The fluting ramp length is adapted to inches by the fluting
// constructor alone, so the inch drill and V-carve rows still expect 25.
TEST(ToolpathRecord, KindConstructorsInBothUnits) {
  struct Case {
    const char* what;
    Toolpath t;
    float finish_depth;
    float ramp_length;
    ToolType tool_type;
    ProfileType side;
  };
  const Case cases[] = {
      {"drill mm", Toolpath::new_drill_for_unit("D", Unit::Millimeter), 10.0f, 25.0f, ToolType::drill,
       ProfileType::Outside},
      {"drill in", Toolpath::new_drill_for_unit("D", Unit::Inch), 0.4f, 25.0f, ToolType::drill, ProfileType::Outside},
      {"vcarve mm", Toolpath::new_vcarve_for_unit("V", Unit::Millimeter), 5.0f, 25.0f, ToolType::v_bit,
       ProfileType::Outside},
      {"vcarve in", Toolpath::new_vcarve_for_unit("V", Unit::Inch), 0.2f, 25.0f, ToolType::v_bit,
       ProfileType::Outside},
      {"fluting mm", Toolpath::new_fluting_for_unit("F", Unit::Millimeter), 3.0f, 25.0f, ToolType::ball_nose,
       ProfileType::OnLine},
      {"fluting in", Toolpath::new_fluting_for_unit("F", Unit::Inch), 0.125f, 1.0f, ToolType::ball_nose,
       ProfileType::OnLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.t.finish_depth, c.finish_depth);
    EXPECT_EQ(c.t.fluting.ramp_length, c.ramp_length);
    EXPECT_EQ(c.t.tool.tool_type, c.tool_type);
    EXPECT_EQ(c.t.profile_type, c.side);
    EXPECT_EQ(c.t.ramp_distance, 0.0f);
    EXPECT_EQ(c.t.laser_raster_overscan_percent, 2.5f);
    EXPECT_FALSE(c.t.laser_image_fast_travel);
  }
  const Toolpath v = Toolpath::new_vcarve_for_unit("V", Unit::Inch);
  EXPECT_TRUE(v.is_vcarve());
  EXPECT_EQ(v.tool.included_angle_deg, 90.0f);
  // Unlike the profile above, whose clearance tool stays at 3.175, the V-carve constructor makes
  // this tool for the unit.
  EXPECT_EQ(v.clearance_tool.diameter, 0.125f) << "a V-carve clears with a tool of the unit";
  EXPECT_FALSE(v.pocket_subtract_nested_shapes);
  EXPECT_EQ(v.pocket_finishing_allowance, 0.01f);
  const Toolpath f = Toolpath::new_fluting_for_unit("F", Unit::Inch);
  EXPECT_TRUE(f.is_fluting());
  EXPECT_FALSE(f.is_drill());
  // The tool is made anew for fluting, so it has the unit's default diameter.
  EXPECT_EQ(f.tool.diameter, 0.125f);
}

// Only the exact label "Fill" switches air assist off; an empty label or a lower-case "fill"
// leaves it on. The label is stored as given.
TEST(ToolpathRecord, AirAssistIsOffOnlyForFill) {
  const struct {
    const char* label;
    bool air_assist;
  } cases[] = {{"Fill", false}, {"Line", true}, {"Image", true}, {"", true}, {"fill", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Toolpath t = Toolpath::new_laser("L", c.label);
    EXPECT_TRUE(t.is_laser());
    EXPECT_EQ(t.laser_ui_operation, c.label);
    EXPECT_EQ(t.air_assist, c.air_assist);
    EXPECT_EQ(t.ramp_distance, 0.0f);
    // Laser records take the metric defaults, as the constructor has no unit to ask for.
    EXPECT_EQ(t.cnc_tab_length, 10.0f);
  }
}

// Starts from an inch record and gives a value to fields of each sort: lengths that must be
// multiplied, and angles, speeds and display values that must not.
TEST(ToolpathRecord, ScalingToMillimetres) {
  Toolpath t = Toolpath::new_vcarve_for_unit("V", Unit::Inch);
  t.tool.diameter = 0.25f;
  t.tool.display_diameter = 0.25f;
  t.tool.spindle_speed = 18000.0f;
  // Added by hand because the constructor leaves this list empty, and the loop over prior tools
  // would have nothing to scale.
  t.clearance_prior_tools.push_back(t.clearance_tool);
  t.gcode = "G1 X1\n";
  t.pocket_rest_from_tool_diameter = 0.5f;
  t.pocket_full_depth_overcut = 0.125f;
  t.fluting.ramp_length = 1.0f;
  t.pocket_zigzag_angle = 30.0f;
  t.cnc_tab_auto_offset = 0.25f;
  // The inlay is optional and absent by default; it has to exist for its glue gap to be scaled.
  t.inlay = core::project_store::InlayToolpath{};
  t.inlay->settings.glue_gap = 0.01f;
  t.cnc_tabs_manual = {{1.0f, 2.0f}};
  // One island with the exterior point (1, 0) and a single hole with the point (0, 2), so the
  // outline and the nested hole are checked separately.
  t.pocket_manual_toggles.push_back({{{1.0f, 0.0f}}, {{{0.0f, 2.0f}}}, true});

  // The flag names the new unit: false for millimetres, with 25.4 millimetres to the inch. The
  // diameter 0.25 becomes 6.35.
  t.scale_project_units(false, 25.4f);

  EXPECT_EQ(t.tool.diameter, 6.35f);
  // The display copy keeps both its number and its unit flag, so 0.25 still reads as inches after
  // the project turned metric.
  EXPECT_EQ(t.tool.display_diameter, 0.25f);
  EXPECT_EQ(t.tool.spindle_speed, 18000.0f);
  EXPECT_EQ(t.tool.included_angle_deg, 90.0f);
  EXPECT_FALSE(t.tool.is_imperial);
  EXPECT_TRUE(t.tool.display_is_imperial);
  EXPECT_FALSE(t.clearance_prior_tools[0].is_imperial);
  EXPECT_EQ(t.clearance_prior_tools[0].diameter, 0.125f * 25.4f);
  EXPECT_TRUE(t.gcode.empty());
  EXPECT_EQ(t.finish_depth, 0.2f * 25.4f);
  // Lengths kept beside the params are scaled as the project's own
  // conversion scales them.
  EXPECT_EQ(t.pocket_rest_from_tool_diameter, 0.5f * 25.4f);
  EXPECT_EQ(t.pocket_full_depth_overcut, 0.125f * 25.4f);
  EXPECT_EQ(t.fluting.ramp_length, 25.4f);
  // Angles and fractions are not lengths.
  EXPECT_EQ(t.pocket_zigzag_angle, 30.0f);
  EXPECT_EQ(t.cnc_tab_auto_offset, 0.25f);
  EXPECT_EQ(t.inlay->settings.glue_gap, 0.01f * 25.4f);
  // Both coordinates are scaled: 1 becomes 25.4 and 2 becomes 50.8.
  EXPECT_EQ(t.cnc_tabs_manual[0], (TabPoint{25.4f, 50.8f}));
  EXPECT_EQ(t.pocket_manual_toggles[0].exterior[0].first, 25.4f);
  EXPECT_EQ(t.pocket_manual_toggles[0].holes[0][0].second, 50.8f);
}

// The first comparison proves that a plain copy is equal, so the later inequality can come only
// from the not-a-number field.
TEST(ToolpathRecord, ANotANumberIsNeverEqualToItsCopy) {
  Toolpath t = Toolpath::new_for_unit("P", Unit::Millimeter);
  const Toolpath copy = t;
  EXPECT_EQ(t, copy);
  t.lead_length = std::numeric_limits<float>::quiet_NaN();
  const Toolpath nan_copy = t;
  EXPECT_NE(t, nan_copy);
  Toolpath tool_nan = copy;
  // The same holds one level down, since comparing records also compares the fields of their
  // tools.
  tool_nan.tool.step_down = std::nanf("");
  EXPECT_NE(tool_nan, Toolpath(tool_nan));
}

}  // namespace toolpath_record_tests
}  // namespace app::toolpath_model

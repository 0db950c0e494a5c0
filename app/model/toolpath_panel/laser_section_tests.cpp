/*
 * Checks the laser settings functions with plain values and the fill setters with a toolpath map
 * built in the test. Independent inputs sit in case tables or single expectations. The overscan
 * and fill tests are sequences instead: each step starts from the percent, frame or map the
 * previous one left, so their lines can't be reordered freely.
 */
#include "app/model/toolpath_panel/laser_section.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/model/toolpath_model/toolpath_record.hpp"

namespace laser_section_tests {

using namespace app::toolpath_panel;
using core_types::units::Unit;

// Compares false with every number, so it slips past plain range checks. A function that returned
// it would fail EXPECT_FLOAT_EQ, which never accepts NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(LaserSection, SpeedIsShownInMillimetresAndHeldAboveATenthOfAUnit) {
  EXPECT_FLOAT_EQ(laser_speed_shown_mm(10.0f, Unit::Inch), 254.0f);
  EXPECT_FLOAT_EQ(laser_speed_shown_mm(600.0f, Unit::Millimeter), 600.0f);
  EXPECT_FLOAT_EQ(laser_speed_minimum_mm(Unit::Inch), 2.54f);
  struct Case {
    Unit unit;
    float typed_mm;
    float stored;
  };
  // The stored column is in the project unit: 254 mm/min typed in an inch project is 10 in/min,
  // and a typed 0 becomes 0.1 in/min, not 2.54.
  const Case cases[] = {{Unit::Inch, 0.0f, 0.1f},     {Unit::Inch, 254.0f, 10.0f},
                        {Unit::Millimeter, 0.0f, 0.1f}, {Unit::Millimeter, -5.0f, 0.1f},
                        {Unit::Millimeter, kNaN, 0.1f},  {Unit::Millimeter, 1200.0f, 1200.0f}};
  for (const Case& c : cases) {
    // The typed value is printed on failure, as the loop gives every case the same source line.
    EXPECT_FLOAT_EQ(laser_speed_entered_mm(c.typed_mm, c.unit), c.stored) << c.typed_mm;
  }
}

TEST(LaserSection, PassesAndPowerAreHeldToTheirRanges) {
  struct Case {
    std::int32_t typed, stored;
  };
  // Covers both sides of the range, the lower bound itself and a value inside that must pass
  // unchanged.
  for (const Case c : {Case{0, 1}, Case{-4, 1}, Case{1, 1}, Case{7, 7}, Case{400, 100}}) {
    EXPECT_EQ(entered_passes(c.typed), c.stored) << c.typed;
  }
  EXPECT_FLOAT_EQ(entered_laser_power(-3.0f), 0.0f);
  EXPECT_FLOAT_EQ(entered_laser_power(130.0f), 100.0f);
  EXPECT_FLOAT_EQ(entered_laser_power(kNaN), 0.0f);
}

TEST(LaserSection, OnlyALineShowsKerfAndTabsAndOnlyALaserProjectTheImageGroup) {
  EXPECT_TRUE(shows_kerf_and_tabs("Line"));
  EXPECT_FALSE(shows_kerf_and_tabs("Fill"));
  EXPECT_FALSE(shows_kerf_and_tabs("Image"));
  struct Case {
    const char* operation;
    bool laser_project;
    bool fill, image;
  };
  // Fill and Image each appear with both project kinds: the flag must make no difference to Fill
  // and must decide Image.
  const Case cases[] = {{"Fill", true, true, false},
                        {"Fill", false, true, false},
                        {"Image", true, false, true},
                        {"Image", false, false, false},
                        {"Line", true, false, false}};
  for (const Case& c : cases) {
    const RasterGroups g = raster_groups(c.operation, c.laser_project);
    EXPECT_EQ(g.fill, c.fill) << c.operation << c.laser_project;
    EXPECT_EQ(g.image, c.image) << c.operation << c.laser_project;
  }
}

TEST(LaserSection, RasterLengthsAreMillimetresWithAHundredthOfAUnitAtLeast) {
  // 0.004 in lies below the entry minimum, yet it is shown as it is: only typed values are raised.
  EXPECT_NEAR(raster_length_shown_mm(0.004f, Unit::Inch), 0.1016f, 1e-6f);
  EXPECT_FLOAT_EQ(raster_length_minimum_mm(Unit::Inch), 0.254f);
  EXPECT_FLOAT_EQ(raster_length_minimum_mm(Unit::Millimeter), 0.01f);
  EXPECT_FLOAT_EQ(raster_length_drag_mm(Unit::Inch), 0.127f);
  EXPECT_FLOAT_EQ(raster_length_drag_mm(Unit::Millimeter), 0.05f);
  EXPECT_FLOAT_EQ(raster_length_entered_mm(0.001f, Unit::Millimeter), 0.01f);
  // 0.3 mm is 0.011811 in, just above the 0.01 in minimum, so it is converted and not raised.
  EXPECT_NEAR(raster_length_entered_mm(0.3f, Unit::Inch), 0.0118110f, 1e-7f);
  // 0.1 mm is about 0.0039 in. The same entry would be kept in a millimetre project.
  EXPECT_FLOAT_EQ(raster_length_entered_mm(0.1f, Unit::Inch), 0.01f) << "below 0.01 in";
  EXPECT_FLOAT_EQ(raster_length_entered_mm(kNaN, Unit::Inch), 0.01f);
}

TEST(LaserSection, TheDpiHintFollowsTheInterval) {
  // The whole text is compared, so a stray decimal such as 253.99999 would fail here.
  EXPECT_EQ(dpi_text(0.1f, Unit::Millimeter), "\u2248 254 DPI");
  EXPECT_EQ(dpi_text(0.05f, Unit::Millimeter), "\u2248 508 DPI");
  // 0.01 in is 0.254 mm, and 25.4 / 0.254 is 100.
  EXPECT_EQ(dpi_text(0.01f, Unit::Inch), "\u2248 100 DPI");
  EXPECT_FALSE(dpi_text(0.0f, Unit::Millimeter).has_value());
  EXPECT_FALSE(dpi_text(-0.1f, Unit::Millimeter).has_value());
}

TEST(LaserSection, OverscanModesAndTheirDistance) {
  // This one variable carries the mode through the test: 0 is Auto, then 2.5, then 0 again.
  float percent = 0.0f;
  EXPECT_TRUE(overscan_is_auto(percent));
  EXPECT_TRUE(choose_overscan_mode(percent, false));
  EXPECT_FLOAT_EQ(percent, 2.5f);
  EXPECT_FALSE(choose_overscan_mode(percent, false)) << "Manual again keeps the percent";
  // 6000 mm/min is 100 mm/s, and the 2.5 percent set above makes 2.5 mm.
  EXPECT_EQ(overscan_distance_text(overscan_distance_mm(percent, 6000.0f, 0.0f, Unit::Millimeter), 3),
            "\u2248 2.500 mm each end");
  // The same 6000 mm/min held in inches per minute.
  EXPECT_NEAR(overscan_distance_mm(percent, 6000.0f / 25.4f, 0.0f, Unit::Inch), 2.5f, 1e-4f);
  EXPECT_TRUE(choose_overscan_mode(percent, true));
  EXPECT_FLOAT_EQ(percent, 0.0f);
  // The percent is 0 again, so this takes the Auto branch, where a standstill needs no run-up.
  EXPECT_EQ(overscan_distance_text(overscan_distance_mm(percent, 0.0f, 0.0f, Unit::Millimeter), 3),
            "\u2248 0.000 mm each end");
  EXPECT_FLOAT_EQ(overscan_distance_mm(kNaN, 6000.0f, 0.0f, Unit::Millimeter), 0.0f);
  EXPECT_FLOAT_EQ(overscan_distance_mm(2.5f, -6000.0f, 0.0f, Unit::Millimeter), 0.0f);
  // Only the sign is checked, since the length itself comes from core::laser::overscan.
  EXPECT_GT(overscan_distance_mm(0.0f, 6000.0f, 0.0f, Unit::Millimeter), 0.0f) << "Auto brakes from the speed";
  // A typed 0 must not reach the value that means Auto.
  EXPECT_FLOAT_EQ(entered_overscan_percent(0.0f), 0.1f);
  EXPECT_FLOAT_EQ(entered_overscan_percent(40.0f), 25.0f);
}

TEST(LaserSection, WhiteThresholdIsAPercentStoppedAtAQuarter) {
  EXPECT_FLOAT_EQ(white_threshold_entered_pct(12.0f), 0.12f);
  // Held to 25 percent first, then divided by 100.
  EXPECT_FLOAT_EQ(white_threshold_entered_pct(40.0f), 0.25f);
  EXPECT_FLOAT_EQ(white_threshold_entered_pct(-2.0f), 0.0f);
  EXPECT_FLOAT_EQ(white_threshold_entered_pct(kNaN), 0.0f);
  EXPECT_FLOAT_EQ(white_threshold_shown_pct(0.12f), 12.0f);
}

TEST(LaserSection, ResetIsOfferedWhileAnAdjustmentIsNotZero) {
  core::image_adjust::ImageAdjust a;
  EXPECT_FALSE(adjustments_resettable(a));
  a.sharpen = 5.0f;
  EXPECT_TRUE(adjustments_resettable(a));
  // Clears sharpen so that brightness alone decides the next check, with a negative value to show
  // that the sign doesn't matter.
  a = {};
  a.brightness = -1.0f;
  EXPECT_TRUE(adjustments_resettable(a));
}

TEST(LaserSection, FillSwitchesReachTheStoredToolpathUnderTheKey) {
  PanelFrameState s;
  ToolpathMap store;
  store.insert({"Fill 1", Toolpath::new_laser("Fill 1", "Fill")});
  // Read from the new toolpath instead of assumed, so the test holds whichever default new_laser
  // gives.
  const bool before = store.at("Fill 1").pocket_subtract_nested_shapes;
  set_fill_subtract_nested(s, store, !before);
  EXPECT_EQ(s.values.pocket_subtract_nested_shapes, !before);
  EXPECT_EQ(store.at("Fill 1").pocket_subtract_nested_shapes, before) << "no key: the store is left alone";

  s.toolpath_key = "Fill 1";
  // The frame already holds this value from the call without a key. The store must still be
  // written, so the setter can't return early on an unchanged frame.
  set_fill_subtract_nested(s, store, !before);
  set_fill_manual_selection(s, store, true);
  EXPECT_EQ(store.at("Fill 1").pocket_subtract_nested_shapes, !before);
  EXPECT_TRUE(store.at("Fill 1").pocket_manual_tune);

  // A key that is set but absent from the map: the frame follows, while "Fill 1" keeps the true
  // stored a few lines above.
  s.toolpath_key = "Missing";
  set_fill_manual_selection(s, store, false);
  EXPECT_FALSE(s.values.pocket_manual_tune);
  EXPECT_TRUE(store.at("Fill 1").pocket_manual_tune);
}

}  // namespace laser_section_tests

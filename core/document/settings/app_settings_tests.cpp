/*
 * Feeds settings JSON through the reader and writer and checks which record or text comes out,
 * along with the theme parser, the number setters and the recent tools list. Most cases start in
 * read_ok, which turns literal text into a record; the fuller ones then write that record with
 * settings_text and read it again, so the two directions are checked against each other. Malformed
 * input goes to read_settings_text directly, because there only the refusal counts. Each test
 * builds its own record and shares no state with the others.
 */
#include "core/document/settings/app_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core_types/json/record.hpp"

namespace core::settings {
namespace app_settings_tests {

namespace json = core_types::json;

// A failed read is recorded with the text and the reader's message, but does not stop the test:
// the caller carries on with a default-made record, so later mismatches in the same test may only
// be follow-ups of this one.
AppSettings read_ok(const std::string& text) {
  auto read = read_settings_text(text);
  EXPECT_TRUE(read.ok()) << text << "\n" << (read.ok() ? "" : read.message());
  return read.ok() ? read.value() : AppSettings{};
}

// Keys of the top-level object in the order written.
std::vector<std::string> top_keys(const std::string& text) {
  // The parse result is used unchecked, so callers pass only text that the writer has just
  // produced successfully.
  auto parsed = json::parse(text);
  std::vector<std::string> keys;
  for (const auto& m : parsed.value().as_object()) keys.push_back(m.key);
  return keys;
}

TEST(AppSettingsFile, EmptyObjectReadsAsAbsentColumnAndWritesEveryKeyInOrder) {
  AppSettings s = read_ok("{}");
  EXPECT_FALSE(s.left_toolbar_vertical_icons);
  EXPECT_FALSE(s.smoothieware_max_s_upgraded);
  // No key was present, so these numbers come from the member initialisers. Changing an
  // initialiser in the header changes what older files without the key read as.
  EXPECT_EQ(s.cnc_motion, (CncMotionSettings{3000.0f, 1000.0f, 200.0f, 50.0f}));
  EXPECT_TRUE(s.laser_cut_defaults.air_assist);
  EXPECT_FALSE(s.laser_fill_defaults.air_assist);
  EXPECT_EQ(s.simulate_layout.split, 0.5f);

  auto text = settings_text(s);
  ASSERT_TRUE(text.ok());
  // Comparing the whole list pins both the order and the presence of the keys. The default machine
  // id and last_update_check_at are empty here and still appear, since their fields are not marked
  // skip_if_none().
  EXPECT_EQ(top_keys(text.value()),
            (std::vector<std::string>{"theme", "follow_system_theme", "left_toolbar_vertical_icons",
                                      "left_toolbar_vertical_two_column", "laser_cut_defaults", "laser_fill_defaults",
                                      "material_preset_library", "installed_laser_machines",
                                      "default_laser_machine_id_for_new_projects", "machine_control", "cnc_motion",
                                      "camera", "last_update_check_at", "recent_tools",
                                      "smoothieware_max_s_upgraded", "simulate_layout"}));
  EXPECT_NE(text.value().find("\"camera\": {}"), std::string::npos);
  // A whole-numbered float keeps its fraction in the text, which sets it apart from integer fields
  // such as max_s_value.
  EXPECT_NE(text.value().find("\"cut_speed_mm_min\": 6000.0"), std::string::npos);
  EXPECT_NE(text.value().back(), '\n');
  EXPECT_EQ(s, read_ok(text.value()));
}

TEST(AppSettingsFile, DefaultSettingsDifferFromAbsentKeysInTwoFlags) {
  AppSettings d = AppSettings::defaults();
  EXPECT_TRUE(d.left_toolbar_vertical_icons);
  EXPECT_TRUE(d.smoothieware_max_s_upgraded);
  // With the two flags set back, the full comparison fails as soon as defaults() departs from a
  // default-made record in any third member.
  d.left_toolbar_vertical_icons = false;
  d.smoothieware_max_s_upgraded = false;
  EXPECT_EQ(d, AppSettings{});
}

TEST(AppSettingsFile, FullRecordRoundTripsAndDropsUnknownKeysAndCameraContent) {
  // The input mixes the accepted spellings. Records may be objects or arrays filled by position:
  // ["b", "B", "", "", 1000] gives id, name, brand, model and max_s_value, and the remaining
  // members keep their defaults. The inner array of the 4 mm preset holds just the ten laser
  // parameters without a default. An empty array serves as a material group because all of its
  // fields have defaults.
  AppSettings s = read_ok(R"({
    "extra": [1, 2],
    "camera": {"url": "rtsp://x"},
    "theme": "light",
    "installed_laser_machines": [
      {"id": "a", "name": "A", "max_s_value": 255, "work_area_width_mm": 400, "motion": [500, 500, 0.02],
       "scan_offset": {"points": [{"speed_mm_min": 1000, "offset_mm": 0.1}]}, "auto_home_on_connect": false,
       "controller_family": {"fluid_nc": null}, "reference_point": "TopLeft", "unknown": {"x": null}},
      ["b", "B", "", "", 1000]
    ],
    "material_preset_library": [
      {"name": "Wood", "materials": [{"name": "Ply", "thicknesses": [{"thickness_mm": 3, "cut": null},
        [4, "four", [30, 1000, 600, 3000, 2, 0.1, true, false, 0.1, 45]]]}]},
      []
    ],
    "machine_control": {"bindings": [["a", "usb:1"]], "laser_job_start_anchor": "bottom_right",
                        "laser_job_start_x": null},
    "recent_tools": [{"name": "1/4 end mill", "manufacturer": "", "diameter": 6.35, "feed_rate": 1000,
                      "step_over": 0.4, "step_down": 1, "plunge_rate": 300, "spindle_speed": 18000,
                      "is_group": false, "is_imperial": true}],
    "simulate_layout": ["Stacked"],
    "theme": "dark"
  })");
  EXPECT_EQ(s.theme, Theme::Dark);  // the last of a repeated key
  ASSERT_EQ(s.installed_laser_machines.size(), 2u);
  const LaserMachineProfile& a = s.installed_laser_machines[0];
  // Read from {"fluid_nc": null}; the writer turns it into the plain string, as checked further
  // down.
  EXPECT_EQ(a.controller_family, LaserControllerFamily::FluidNc);
  EXPECT_EQ(a.work_area_width_mm, 400.0f);
  EXPECT_EQ(a.motion, (SavedMachineMotion{500.0f, 500.0f, 0.02f}));
  EXPECT_EQ(a.reference_point, core_types::units::ReferencePoint::TopLeft);
  EXPECT_EQ(s.installed_laser_machines[1].max_s_value, 1000u);
  EXPECT_EQ(s.installed_laser_machines[1].reference_point, core_types::units::ReferencePoint::Center);
  ASSERT_EQ(s.material_preset_library.size(), 2u);
  const auto& ply = s.material_preset_library[0].materials[0];
  EXPECT_FALSE(ply.thicknesses[0].cut.has_value());
  // The positional metric stops after raster_angle_deg, so the tab fields keep their initialisers.
  EXPECT_EQ(ply.thicknesses[1].cut->tab_count, 4u);
  EXPECT_EQ(s.machine_control.laser_job_start_anchor, JobBBoxAnchor::BottomRight);
  EXPECT_EQ(s.simulate_layout, (SimulateLayout{SimulateArrangement::Stacked, 0.5f}));
  ASSERT_EQ(s.recent_tools.size(), 1u);
  EXPECT_TRUE(s.recent_tools[0].is_imperial);
  EXPECT_EQ(s.recent_tools[0].tool.spindle_speed, 18000.0f);

  std::string text = settings_text(s).value();
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_EQ(text.find("unknown"), std::string::npos);
  EXPECT_EQ(text.find("rtsp"), std::string::npos);
  // Explicit nulls for skip_if_none() fields read as empty and vanish on writing, whereas an empty
  // max_cut_feed_mm_min, which lacks that mark, is written as null.
  EXPECT_EQ(text.find("laser_job_start_x"), std::string::npos);
  EXPECT_EQ(text.find("\"cut\": null"), std::string::npos);
  EXPECT_NE(text.find("\"controller_family\": \"fluid_nc\""), std::string::npos);
  EXPECT_NE(text.find("\"max_cut_feed_mm_min\": null"), std::string::npos);
  EXPECT_NE(text.find("\"work_area_width_mm\": 400.0"), std::string::npos);
  // Unknown keys and camera content are lost on the first save; everything the record itself holds
  // must survive it.
  EXPECT_EQ(read_ok(text), s);
}

TEST(AppSettingsFile, ValuesOfTheWrongKindMakeTheWholeFileUnreadable) {
  const std::string profile = R"({"installed_laser_machines": [{"id": "a", "name": "A", "max_s_value": %}]})";
  // The template is taken by value, so each call fills a fresh copy and the % is there again for
  // the next value.
  auto with = [](std::string text, const std::string& value) { return text.replace(text.find('%'), 1, value); };
  // An integer field takes no fraction or exponent, even for a whole value such as 1e3. 4294967296
  // is 2^32, one more than a 32-bit unsigned field can hold, and the largest accepted value
  // follows the loop.
  for (const char* bad : {"1000.0", "1e3", "-1", "4294967296", "null"}) {
    EXPECT_FALSE(read_settings_text(with(profile, bad)).ok()) << bad;
  }
  EXPECT_TRUE(read_settings_text(with(profile, "4294967295")).ok());

  const std::string metric = R"({"laser_cut_defaults": %})";
  EXPECT_TRUE(read_settings_text(with(metric, "[20, 1000, 6000, 3000, 1, 0, true, true, 0.1, 0]")).ok());
  // The metric has 19 fields, the first ten of them required. The first array has nine values, one
  // too few, and the second has twenty, one too many.
  for (const char* bad : {"[20, 1000, 6000, 3000, 1, 0, true, true, 0.1]",
                          "[20, 1000, 6000, 3000, 1, 0, true, true, 0.1, 0, false, 0.5, 0, 4, 10, false, false, "
                          "50, false, 1]",
                          R"({"power_percent": null})"}) {
    EXPECT_FALSE(read_settings_text(with(metric, bad)).ok()) << bad;
  }

  // Names must match exactly in case and spacing, and or_default() covers an absent key but not a
  // null one. Others lack a required value: the four-element machine array ends before
  // max_s_value, and the cnc_motion object has no accel_z_mm_s2. One bad value deep inside is
  // enough to refuse the whole file.
  for (const char* bad : {R"({"theme": "Dark"})", R"({"theme": " dark"})", R"({"theme": {"dark": 1}})",
                          R"({"theme": {"dark": null, "light": null}})", R"({"theme": 0})", R"({"follow_system_theme": null})",
                          R"({"installed_laser_machines": [{"id": "a", "name": "A", "max_s_value": 1,
                               "controller_family": "GRBL_HAL"}]})",
                          R"({"installed_laser_machines": [{"id": "a", "name": "A", "max_s_value": 1,
                               "brand": null}]})",
                          R"({"installed_laser_machines": [["a", "A", "", ""]]})",
                          R"({"machine_control": {"bindings": null}})", R"({"machine_control": {"bindings": [{"profile_id": "a"}]}})",
                          R"({"machine_control": {"laser_job_start_anchor": "Center"}})",
                          R"({"cnc_motion": {"max_rate_xy_mm_min": 1, "max_rate_z_mm_min": 1, "accel_xy_mm_s2": 1}})",
                          R"({"material_preset_library": [{"materials": [{"name": "Ply"}]}]})",
                          R"({"simulate_layout": ["Stacked", 0.5, 1]})", R"({"camera": [1]})", "[]", "{"}) {
    EXPECT_FALSE(read_settings_text(bad).ok()) << bad;
  }
}

TEST(AppSettingsFile, ThemeReadsAsTextOrAsOneKeyObjectHoldingNull) {
  const struct {
    const char* text;
    Theme theme;
  } cases[] = {{R"({"theme": "dark"})", Theme::Dark},
               {R"({"theme": "light"})", Theme::Light},
               {R"({"theme": {"light": null}})", Theme::Light},
               {R"({"theme": {"dark": null}})", Theme::Dark}};
  for (const auto& c : cases) EXPECT_EQ(read_ok(c.text).theme, c.theme) << c.text;
}

// Stricter than the theme key inside the file: the {"light": null} form is refused here. The
// column is that of the last character consumed, so "Dark" with its quotes ends at 6 and the
// object at 15.
TEST(ThemeTextForm, OnlyTheTwoNamesAsStrings) {
  const struct {
    const char* text;
    const char* error;  // nullptr: reads as `theme`
    Theme theme;
  } cases[] = {
      {R"("dark")", nullptr, Theme::Dark},
      {" \t\r\n\"light\"", nullptr, Theme::Light},
      {R"("Dark")", "unknown variant `Dark`, expected `dark` or `light` at line 1 column 6", Theme::Dark},
      {R"(" light")", "unknown variant ` light`, expected `dark` or `light` at line 1 column 8", Theme::Dark},
      {"3", "invalid type: integer `3`, expected `dark` or `light` at line 1 column 1", Theme::Dark},
      {R"({"light": null})", "invalid type: map, expected `dark` or `light` at line 1 column 15", Theme::Dark},
      {"  ", "EOF while parsing a value at line 1 column 2", Theme::Dark},
  };
  for (const auto& c : cases) {
    const auto read = theme_from_json_text(c.text);
    // In rows with an error text the theme is only filler and is not compared.
    if (!c.error) {
      ASSERT_TRUE(read.ok()) << c.text << ": " << read.message();
      EXPECT_EQ(read.value(), c.theme) << c.text;
    } else {
      EXPECT_EQ(read.message(), c.error) << c.text;
    }
  }
  // A parsed value has no place in a text, so these messages end without a position.
  EXPECT_EQ(theme_from_json_value(json::Value::string("light")).value(), Theme::Light);
  EXPECT_EQ(theme_from_json_value(json::Value::string("Light")).message(), "unknown variant `Light`, expected `dark` or `light`");
  EXPECT_EQ(theme_from_json_value(json::Value::null()).message(), "invalid type: null, expected `dark` or `light`");
}

TEST(AppSettingsFile, RepeatedKeyCountsWithItsLastValue) {
  // The other required keys are spelled out because a metric object missing one of them would be
  // refused, hiding the effect of the repeated key.
  AppSettings s = read_ok(R"({"laser_cut_defaults": {"power_percent": 30, "power_percent": 40, "max_power_value": 1,
    "cut_speed_mm_min": 1, "travel_speed_mm_min": 1, "passes": 1, "kerf_mm": 0, "air_assist": true,
    "dynamic_power": true, "raster_line_spacing_mm": 0.1, "raster_angle_deg": 0, "x": [1]}})");
  EXPECT_EQ(s.laser_cut_defaults.power_percent, 40.0f);
}

TEST(AppSettingsFile, MachineControlWrittenWithoutItsEmptyOptionalKeys) {
  AppSettings s = read_ok(R"({"machine_control": [true, false]})");
  EXPECT_TRUE(s.machine_control.auto_connect);
  EXPECT_FALSE(s.machine_control.auto_apply_detected_machine);
  // Only the sub-record is written, so top_keys lists its keys. Six of its thirteen fields are
  // empty optionals and drop out; the empty bindings list is still written.
  auto text = json::to_text(s.machine_control).value();
  EXPECT_EQ(top_keys(text), (std::vector<std::string>{"auto_connect", "auto_apply_detected_machine",
                                                      "auto_home_on_connect", "bindings", "laser_work_origin_mode",
                                                      "laser_job_start_anchor", "laser_fire_power_percent"}));
}

TEST(AppSettingsFile, NonFiniteValuesAreRefusedWhereEntered) {
  AppSettings s;
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float v : bad) {
    EXPECT_FALSE(s.set_cnc_motion({3000.0f, v, 200.0f, 50.0f}).ok());
    EXPECT_FALSE(s.set_simulate_split(v).ok());
  }
  // This also catches a stored NaN, since NaN compares unequal to everything.
  EXPECT_EQ(s, AppSettings{});
  EXPECT_TRUE(s.set_cnc_motion({2400.0f, 600.0f, 150.0f, 40.0f}).ok());
  EXPECT_EQ(s.cnc_motion.max_rate_xy_mm_min, 2400.0f);
  // Written anyway, a value that is not finite fails the save naming its key.
  s.cnc_motion.accel_z_mm_s2 = std::numeric_limits<float>::infinity();
  // The infinity was assigned to the member directly, past the setter, which leaves settings_text
  // as the last check.
  auto text = settings_text(s);
  ASSERT_FALSE(text.ok());
  EXPECT_NE(text.message().find("accel_z_mm_s2"), std::string::npos) << text.message();
}

// Name and unit system identify an entry; the diameter is there to make two entries with the same
// identity differ in content.
RecentTool tool(std::string name, bool imperial, float diameter = 3.0f) {
  RecentTool t;
  t.tool.name = std::move(name);
  t.is_imperial = imperial;
  t.tool.diameter = diameter;
  return t;
}

TEST(AppSettingsRecentTools, NewestFirstSameNameAndUnitsReplacedAtMostFive) {
  AppSettings s;
  EXPECT_TRUE(s.record_recent_tool(tool("A", false)));
  EXPECT_FALSE(s.record_recent_tool(tool("A", false)));
  EXPECT_TRUE(s.record_recent_tool(tool("A", true)));
  ASSERT_EQ(s.recent_tools.size(), 2u);
  // Same name and units but a new diameter: the older metric A is replaced and the new one moves
  // ahead of the imperial A.
  EXPECT_TRUE(s.record_recent_tool(tool("A", false, 6.0f)));
  ASSERT_EQ(s.recent_tools.size(), 2u);
  EXPECT_EQ(s.recent_tools[0].tool.diameter, 6.0f);
  EXPECT_TRUE(s.recent_tools[1].is_imperial);
  // After B, C and D the list is D, C, B, metric A, imperial A. E makes six, so the imperial A at
  // the end is dropped and the metric A becomes last.
  for (const char* name : {"B", "C", "D", "E"}) EXPECT_TRUE(s.record_recent_tool(tool(name, false)));
  ASSERT_EQ(s.recent_tools.size(), 5u);
  EXPECT_EQ(s.recent_tools[0].tool.name, "E");
  EXPECT_EQ(s.recent_tools[4].tool.name, "A");
  EXPECT_FALSE(s.recent_tools[4].is_imperial);
}

}  // namespace app_settings_tests
}  // namespace core::settings

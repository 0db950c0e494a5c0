/*
 * Runs loading and saving against a real directory and checks both the returned settings and the
 * files left behind. Many inputs set "smoothieware_max_s_upgraded" to true: without it the fix-ups
 * report a change, and loading rewrites the file. With it, a test can show that another step does
 * or does not cause a save by itself. File names in the directory are compared to catch unwanted
 * backups.
 */
#include "core/document/settings/settings_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/document/settings/settings_test_dir.hpp"
#include "core_types/json/value.hpp"

namespace core::settings {
namespace settings_file_tests {

using testing::ConfigDir;
namespace json = core_types::json;

TEST(SettingsLoading, NoDirectoryOrNoFileGivesTheDefaultsAndWritesNothing) {
  EXPECT_EQ(load_settings(std::nullopt), AppSettings::defaults());
  EXPECT_TRUE(save_settings(AppSettings{}, std::nullopt).ok());
  ConfigDir dir;
  EXPECT_EQ(load_settings(dir.path()), AppSettings::defaults());
  // An empty directory also shows that the defaults need no fix-up; otherwise loading would have
  // saved them.
  EXPECT_TRUE(dir.names().empty());
}

TEST(SettingsLoading, EmptyObjectIsRewrittenOnceWithEveryKey) {
  ConfigDir dir;
  // The object reads as valid settings with the upgrade flag unset, and setting that flag is what
  // triggers the save.
  dir.write("settings.json", "{}");
  AppSettings s = load_settings(dir.path());
  EXPECT_FALSE(s.left_toolbar_vertical_icons);
  EXPECT_TRUE(s.smoothieware_max_s_upgraded);
  std::string written = dir.read("settings.json");
  EXPECT_EQ(written, settings_text(s).value());
  EXPECT_EQ(dir.names(), std::vector<std::string>{"settings.json"});
  // Nothing is left to change: the next load reads the same and saves nothing.
  std::filesystem::remove(dir.path() / "settings.json");
  dir.write("settings.json", written);
  EXPECT_EQ(load_settings(dir.path()), s);
  EXPECT_EQ(dir.read("settings.json"), written);
}

TEST(SettingsLoading, OlderFeedRateDisplayAppliesToEveryProfileUntilTheNextSave) {
  ConfigDir dir;
  // Profile "a" states a display of its own and "b" states none; the old file-wide value has to
  // win in both.
  const std::string text = R"({"smoothieware_max_s_upgraded": true, "laser_feed_rate_display": "inch_per_min",
    "installed_laser_machines": [{"id": "a", "name": "A", "max_s_value": 1, "feed_rate_display": "mm_per_sec"},
                                 {"id": "b", "name": "B", "max_s_value": 1}]})";
  dir.write("settings.json", text);
  AppSettings s = load_settings(dir.path());
  ASSERT_EQ(s.installed_laser_machines.size(), 2u);
  for (const auto& p : s.installed_laser_machines) EXPECT_EQ(p.feed_rate_display, LaserFeedRateDisplay::InchPerMin);
  EXPECT_EQ(dir.read("settings.json"), text);  // not a change of its own
  ASSERT_TRUE(save_settings(s, dir.path()).ok());
  // The old key is gone after a save because the display is now stored with each profile.
  EXPECT_EQ(dir.read("settings.json").find("laser_feed_rate_display"), std::string::npos);

  // An unknown display name must neither fail the load nor change the profile, which keeps
  // mm_per_sec.
  dir.write("settings.json", R"({"laser_feed_rate_display": "furlongs",
    "installed_laser_machines": [{"id": "a", "name": "A", "max_s_value": 1, "feed_rate_display": "mm_per_sec"}]})");
  EXPECT_EQ(load_settings(dir.path()).installed_laser_machines.at(0).feed_rate_display,
            LaserFeedRateDisplay::MmPerSec);
}

TEST(SettingsLoading, OlderLibraryIsBackedUpOnceAndEmptied) {
  ConfigDir dir;
  // The first element has "thicknesses" and no "materials", which makes the whole list the flat
  // form, even though the second element looks like a group.
  const std::string flat = R"({"smoothieware_max_s_upgraded": true, "material_preset_library": [
    {"name": "Ply", "thicknesses": [{"thickness_mm": 3}]}, {"name": "G", "materials": []}]})";
  dir.write("settings.json", flat);
  EXPECT_TRUE(load_settings(dir.path()).material_preset_library.empty());
  std::string backup = dir.read("material_preset_library_legacy_backup.json");
  auto held = json::parse_document(backup);
  ASSERT_TRUE(held.ok());
  // Both elements are in the backup, including the one shaped like a group.
  ASSERT_EQ(held.value().as_array().size(), 2u);
  EXPECT_NE(backup.find("\"thickness_mm\": 3"), std::string::npos);
  // Loading the same file again meets the same library: no second backup.
  EXPECT_TRUE(load_settings(dir.path()).material_preset_library.empty());
  // The settings file was not rewritten, so the second load met the old library again and found an
  // equal backup under the plain name.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"material_preset_library_legacy_backup.json", "settings.json"}));

  // A different older library is kept under a name of its own, not lost.
  dir.write("settings.json", R"({"smoothieware_max_s_upgraded": true, "material_preset_library": [
    {"name": "  LiBrary ", "materials": [{"name": "Acrylic", "thicknesses": []}]}]})");
  // A single group whose name is "library" once trimmed and compared without case is the other
  // older form.
  EXPECT_TRUE(load_settings(dir.path()).material_preset_library.empty());
  EXPECT_EQ(dir.read("material_preset_library_legacy_backup.json"), backup);
  // The plain name holds a different library, so this one goes under number 2.
  EXPECT_NE(dir.read("material_preset_library_legacy_backup-2.json").find("Acrylic"), std::string::npos);

  // Neither form: read as it stands.
  for (const char* kept : {R"([{"name": "Library words", "materials": []}])",
                           R"([{"name": "Library", "materials": []}, {"name": "Other"}])"}) {
    // The first list fails on the name, which only begins with "Library". The second fails because
    // it has two groups.
    dir.write("settings.json", std::string(R"({"material_preset_library": )") + kept + "}");
    EXPECT_FALSE(load_settings(dir.path()).material_preset_library.empty()) << kept;
  }
}

TEST(SettingsLoading, FixUpsOfEarlierVersions) {
  ConfigDir dir;
  // The laser records are given as arrays of values in field order: the first number is the power
  // and the third is the speed. The upgrade flag is left out, so the Smoothieware step runs too.
  dir.write("settings.json", R"({
    "laser_cut_defaults": [100, 1000, 300.0005, 3000, 1, 0, true, true, 0.1, 0],
    "laser_fill_defaults": [80, 1000, 300.01, 3000, 1, 0, false, true, 0.1, 0],
    "material_preset_library": [{"name": "G", "materials": [{"name": "M", "thicknesses": [
      {"thickness_mm": 3, "cut": [20, 1000, 3000, 3000, 1, 0, true, true, 0.1, 0],
       "fill": [20, 1000, 300, 3000, 1, 0, true, true, 0.1, 0]}]}]}],
    "installed_laser_machines": [
      {"id": "x", "name": "Generic GRBL laser", "brand": "Acme", "max_s_value": 1000},
      {"id": "y", "name": "Generic GRBL laser", "max_s_value": 1000},
      {"id": "default-grbl-1000", "name": "Mine", "max_s_value": 5},
      {"id": "s", "name": "S", "max_s_value": 1000, "controller_family": "smoothieware"},
      {"id": "g", "name": "G", "max_s_value": 1000}],
    "machine_control": {"bindings": [{"profile_id": "g", "fingerprint": "f"}]},
    "default_laser_machine_id_for_new_projects": "gone"})");
  AppSettings s = load_settings(dir.path());
  // 300.0005 lies within 0.001 of the old default of 300.
  EXPECT_EQ(s.laser_cut_defaults.cut_speed_mm_min, 6000.0f);
  EXPECT_EQ(s.laser_cut_defaults.power_percent, 20.0f);
  // Fill defaults are compared with 400 and 3000 only, so a speed near 300 stays.
  EXPECT_FLOAT_EQ(s.laser_fill_defaults.cut_speed_mm_min, 300.01f);
  EXPECT_EQ(s.laser_fill_defaults.power_percent, 20.0f);
  const auto& preset = s.material_preset_library[0].materials[0].thicknesses[0];
  EXPECT_EQ(preset.cut->cut_speed_mm_min, 6000.0f);
  EXPECT_EQ(preset.fill->cut_speed_mm_min, 300.0f);  // 300 becomes 6000 only in cut records
  std::vector<std::string> ids;
  for (const auto& p : s.installed_laser_machines) ids.push_back(p.id);
  // "y" goes for its generic name with no brand or model, and "default-grbl-1000" for its id
  // despite its own name. "x" has the same generic name but is kept for its brand.
  EXPECT_EQ(ids, (std::vector<std::string>{"x", "s", "g"}));
  // The maximum of 1000 drops to 1 for the Smoothieware profile "s", while "g", which is of
  // another controller family, keeps it.
  EXPECT_EQ(s.installed_laser_machines[1].max_s_value, 1u);
  EXPECT_EQ(s.installed_laser_machines[2].max_s_value, 1000u);
  // "g" is the profile named in the bindings.
  EXPECT_EQ(s.installed_laser_machines[2].connection_kind, LaserMachineConnectionKind::UsbSerial);
  // "gone" matches no profile, so the first one left after the removals becomes the default.
  EXPECT_EQ(s.default_laser_machine_id_for_new_projects, "x");
  // Saved at once, with the repaired default id as the other fixes are saved.
  std::string saved = dir.read("settings.json");
  EXPECT_NE(saved.find("\"smoothieware_max_s_upgraded\": true"), std::string::npos);
  EXPECT_NE(saved.find("\"default_laser_machine_id_for_new_projects\": \"x\""), std::string::npos);
  EXPECT_EQ(saved.find("default-grbl-1000"), std::string::npos);
  // The flag has run: a Smoothieware profile set back to 1000 keeps it.
  s.installed_laser_machines[1].max_s_value = 1000;
  ASSERT_TRUE(save_settings(s, dir.path()).ok());
  // The saved flag stops the upgrade from running a second time.
  EXPECT_EQ(load_settings(dir.path()).installed_laser_machines[1].max_s_value, 1000u);
}

TEST(SettingsLoading, UnreadableFileIsKeptBesideTheFirstSave) {
  ConfigDir dir;
  // The value "yes" makes the whole file unreadable, although the profile after it is well formed.
  const std::string bad = R"({"follow_system_theme": "yes", "installed_laser_machines": [
    {"id": "mine", "name": "My laser", "max_s_value": 255}]})";
  dir.write("settings.json", bad);
  AppSettings s = load_settings(dir.path());
  // Nothing is taken over from a file that fails to read, not even its valid profile.
  EXPECT_EQ(s, AppSettings::defaults());
  EXPECT_EQ(dir.read("settings.json"), bad);  // loading does not write

  // A value that differs from the defaults shows below that the new file is the one being loaded.
  s.last_update_check_at = "2026-12-14T17:00:00Z";
  ASSERT_TRUE(save_settings(s, dir.path()).ok());
  auto names = dir.names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "settings.json");
  EXPECT_EQ(names[1], "settings.json.bad");
  // The set-aside file holds the old text unchanged, so the profile in it can still be recovered
  // by hand.
  EXPECT_EQ(dir.read(names[1]), bad);
  EXPECT_EQ(load_settings(dir.path()).last_update_check_at, "2026-12-14T17:00:00Z");

  // A readable file is simply replaced.
  ASSERT_TRUE(save_settings(s, dir.path()).ok());
  // The file on disk now reads well, so the second save adds no "settings.json.bad-2".
  EXPECT_EQ(dir.names().size(), 2u);
}

TEST(SettingsLoading, RepairedDefaultMachineAloneIsNotSaved) {
  ConfigDir dir;
  // No other fix-up applies to this input, so the unknown default id is the only thing loading has
  // to repair.
  const std::string text = R"({"smoothieware_max_s_upgraded": true, "default_laser_machine_id_for_new_projects":
    "gone", "installed_laser_machines": [{"id": "a", "name": "A", "max_s_value": 1},
    {"id": "b", "name": "B", "max_s_value": 1}]})";
  dir.write("settings.json", text);
  EXPECT_EQ(load_settings(dir.path()).default_laser_machine_id_for_new_projects, "a");
  // The repair shows in the returned settings while the file keeps "gone" until some later save.
  EXPECT_EQ(dir.read("settings.json"), text);
}

TEST(SettingsLoading, RepeatedKeyReadsOnTheDocumentRoute) {
  ConfigDir dir;
  dir.write("settings.json", R"({"smoothieware_max_s_upgraded": true, "theme": "light", "theme": "dark"})");
  // When a key is repeated, the last value counts.
  EXPECT_EQ(load_settings(dir.path()).theme, Theme::Dark);
}

}  // namespace settings_file_tests
}  // namespace core::settings

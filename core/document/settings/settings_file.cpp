/*
 * Turns the settings text into a record, brings old values up to date and writes the record back.
 * Loading starts from the defaults, replaces them with what the parser returns, backs up an older
 * material library, and then runs the fix-ups, whose result decides whether to save at once. The
 * backup has to come before that save, because the record already holds an emptied library. Saving
 * uses the same parser to judge the file on disk, so a file in an older form counts as readable
 * and is replaced without being set aside.
 */
#include "core/document/settings/settings_file.hpp"

#include <cmath>
#include <string>
#include <system_error>

#include "core/document/project/project_file.hpp"
#include "core/document/settings/settings_folder.hpp"
#include "core_types/ascii_case.hpp"
#include "core_types/json/record.hpp"

namespace core::settings {

namespace fs = std::filesystem;
namespace json = core_types::json;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Ignores blanks at both ends and ASCII case, so "  LiBrary " matches but "Library words" does
// not.
bool names_the_library(std::string_view name) {
  while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
  return core_types::ascii_case::equal(name, "library");
}

// The flat form (materials instead of groups) or the single group named
// "library" of earlier versions.
bool is_legacy_library(const json::Value& library) {
  if (!library.is_array() || library.as_array().empty()) return false;
  const json::Value& first = library.as_array().front();
  if (!first.is_object()) return false;
  // The first element alone decides for the flat form: it has "thicknesses" but no "materials".
  // Later elements are not looked at.
  if (first.find("materials") == nullptr && first.find("thicknesses") != nullptr) return true;
  if (library.as_array().size() != 1 || first.find("materials") == nullptr) return false;
  const json::Value* name = first.find("name");
  return name != nullptr && name->is_string() && names_the_library(name->as_string());
}

// Within 0.001 of an old value.
bool holds_old(float value, float old) { return std::fabs(value - old) < 0.001f; }

// Returns whether the value was replaced, so callers can collect it into their change flag. With
// old at 300, a value of 300.0005 is replaced and 300.01 is kept.
bool replace_old(float& value, float old, float now) {
  if (!holds_old(value, old)) return false;
  value = now;
  return true;
}

// Matches by id alone, or by a generic name with all the other values untouched. A profile with a
// brand or model filled in is taken as the user's own and stays.
bool is_legacy_default_profile(const LaserMachineProfile& p) {
  if (p.id == "default-grbl-1000") return true;
  return (p.name == "Generic GRBL laser" || p.name == "Generic GRBL (LaserGRBL-style)") && p.brand.empty() &&
         p.model.empty() && p.max_s_value == 1000 && p.controller_family == LaserControllerFamily::Grbl;
}

// The names a backup of the older library may have: the plain name first,
// then numbered ones for libraries that differ from every earlier backup.
fs::path backup_path(const fs::path& dir, int n) {
  if (n == 1) return dir / kLegacyLibraryBackupName;
  fs::path name(kLegacyLibraryBackupName);
  // For n = 2 this gives "material_preset_library_legacy_backup-2.json".
  return dir / (name.stem().string() + "-" + std::to_string(n) + name.extension().string());
}

void back_up_legacy_library(const fs::path& dir, const json::Value& library) {
  for (int n = 1; n < 1000; ++n) {
    fs::path path = backup_path(dir, n);
    std::error_code ec;
    // The first free name is used and existing backups are never overwritten. A dangling link
    // counts as taken, since the link itself is looked up.
    if (!fs::exists(fs::symlink_status(path, ec))) {
      (void)core::project_store::write_file_atomically(path, json::to_pretty_string(library));
      return;
    }
    // A backup that holds this library already: every load until the next
    // save meets the same library again.
    auto text = read_settings_folder_file(path, "a material library backup");
    // A name held by something that cannot be read is passed over, and the next number is tried.
    if (!text) continue;
    auto held = json::parse_document(*text);
    // Parsed values are compared, not text, so a difference in layout alone does not lead to
    // another backup.
    if (held && held.value() == library) return;
  }
}

}  // namespace

ParsedSettings parse_settings_file(std::string_view text) {
  ParsedSettings out;
  auto document = json::parse_document(text);
  if (!document) return out;
  json::Value doc = std::move(document.value());
  std::optional<LaserFeedRateDisplay> display;
  if (doc.is_object()) {
    if (json::Value* library = doc.find("material_preset_library"); library && is_legacy_library(*library)) {
      // Copied before the next line empties it in the document. The copy stays in the result even
      // when reading the record fails below, so the library can still be backed up.
      out.legacy_library = *library;
      *library = json::Value::array();
    }
    if (const json::Value* old = doc.find("laser_feed_rate_display")) {
      auto read = json::from_value<LaserFeedRateDisplay>(*old);
      // A display name that is not recognised leaves this empty, and the profiles then keep their
      // own values.
      if (read) display = read.value();
      doc.erase("laser_feed_rate_display");
    }
    auto read = json::from_value<AppSettings>(doc);
    if (read) {
      if (display) {
        // Applied after the read because the old file-wide value overrides what a profile states
        // for itself.
        for (auto& profile : read.value().installed_laser_machines) profile.feed_rate_display = *display;
      }
      out.settings = std::move(read.value());
      return out;
    }
  }
  // The second attempt starts from the original text, without the changes made to the document
  // above.
  auto parsed = json::parse(text);
  if (!parsed || !parsed.value().is_object()) return out;
  try {
    // This reader reports failure by throwing. The handlers leave the settings empty, which
    // callers take as text that does not read.
    out.settings = json::Codec<AppSettings>::read(parsed.value(), json::ReadContext{json::ReadPath::Text});
  } catch (const json::DecodeError&) {
  } catch (const std::exception&) {
  }
  return out;
}

bool finalize_after_load(AppSettings& s) {
  bool changed = false;
  auto& profiles = s.installed_laser_machines;
  if (std::erase_if(profiles, is_legacy_default_profile) > 0) changed = true;
  // Cleared here and not left to the repair at the end, which would pick the first remaining
  // profile instead of leaving no default.
  if (s.default_laser_machine_id_for_new_projects == "default-grbl-1000") {
    s.default_laser_machine_id_for_new_projects.reset();
    changed = true;
  }

  auto each_preset = [&](auto&& step) {
    for (auto& group : s.material_preset_library) {
      for (auto& material : group.materials) {
        for (auto& preset : material.thicknesses) step(preset);
      }
    }
  };
  // The new speed of 6000 is not among the old values, so no later step replaces it again. Of the
  // presets, only the cut records have 300 replaced; the old fill default was 400.
  changed |= replace_old(s.laser_cut_defaults.cut_speed_mm_min, 300.0f, 6000.0f);
  each_preset([&](MaterialThicknessPreset& p) {
    if (p.cut) changed |= replace_old(p.cut->cut_speed_mm_min, 300.0f, 6000.0f);
  });
  changed |= replace_old(s.laser_fill_defaults.cut_speed_mm_min, 400.0f, 6000.0f);
  changed |= replace_old(s.laser_cut_defaults.cut_speed_mm_min, 3000.0f, 6000.0f);
  changed |= replace_old(s.laser_fill_defaults.cut_speed_mm_min, 3000.0f, 6000.0f);
  each_preset([&](MaterialThicknessPreset& p) {
    if (p.cut) changed |= replace_old(p.cut->cut_speed_mm_min, 3000.0f, 6000.0f);
    if (p.fill) changed |= replace_old(p.fill->cut_speed_mm_min, 3000.0f, 6000.0f);
  });
  changed |= replace_old(s.laser_cut_defaults.power_percent, 100.0f, 20.0f);
  changed |= replace_old(s.laser_fill_defaults.power_percent, 80.0f, 20.0f);

  for (auto& profile : profiles) {
    bool bound = std::any_of(s.machine_control.bindings.begin(), s.machine_control.bindings.end(),
                             [&](const LaserMachineBinding& b) { return b.profile_id == profile.id; });
    if (!bound) continue;
    // A profile with a machine bound to it is set to USB serial. Only a switch away from Manual
    // asks for a save.
    if (profile.connection_kind == LaserMachineConnectionKind::Manual) changed = true;
    profile.connection_kind = LaserMachineConnectionKind::UsbSerial;
  }

  // Runs once per settings record. The flag is set and saved even when no Smoothieware profile
  // exists, so a maximum of 1000 entered later is not lowered again.
  if (!s.smoothieware_max_s_upgraded) {
    s.smoothieware_max_s_upgraded = true;
    changed = true;
    for (auto& profile : profiles) {
      if (profile.controller_family == LaserControllerFamily::Smoothieware && profile.max_s_value == 1000) {
        profile.max_s_value = 1;
      }
    }
  }

  // Not a change to save on its own: the repaired id reaches the file with
  // the next save.
  if (auto& id = s.default_laser_machine_id_for_new_projects) {
    // Has to follow the removal of old profiles, since the default may name one of them. Without
    // profiles there is no default; otherwise an unknown id becomes that of the first profile.
    if (profiles.empty()) {
      id.reset();
    } else if (std::none_of(profiles.begin(), profiles.end(),
                            [&](const LaserMachineProfile& p) { return p.id == *id; })) {
      id = profiles.front().id;
    }
  }
  return changed;
}

AppSettings load_settings(const std::optional<fs::path>& config_dir) {
  AppSettings settings = AppSettings::defaults();
  if (config_dir) {
    if (auto text = read_settings_folder_file(*config_dir / kSettingsFileName, "the settings")) {
      ParsedSettings parsed = parse_settings_file(*text);
      if (parsed.legacy_library) back_up_legacy_library(*config_dir, *parsed.legacy_library);
      if (parsed.settings) settings = std::move(*parsed.settings);
    }
  }
  // The fix-ups also run on plain defaults. A failed save is ignored, because the settings in
  // memory are usable and loading must not fail.
  if (finalize_after_load(settings)) (void)save_settings(settings, config_dir);
  return settings;
}

core_types::Status save_settings(const AppSettings& settings, const std::optional<fs::path>& config_dir) {
  if (!config_dir) return core_types::Status::success();
  auto text = settings_text(settings);
  // The text is made before the existing file is touched, so a record that cannot be written
  // leaves that file in place.
  if (!text) return text.error();
  fs::path file = *config_dir / kSettingsFileName;
  auto reads_well = [](std::string_view held) { return parse_settings_file(held).settings.has_value(); };
  if (auto kept = keep_bad_file_aside(file, "the settings", reads_well); !kept) return kept;
  return core::project_store::write_file_atomically(file, text.value());
}

}  // namespace core::settings

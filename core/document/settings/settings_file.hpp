#pragma once
// Reading and writing "settings.json" in the configuration directory, with
// the migrations of files that earlier versions wrote. Every function takes
// the configuration directory; none means the program has nowhere to keep
// its files and nothing is read or written.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/document/settings/app_settings.hpp"
#include "core_types/json/value.hpp"

namespace core::settings {

inline constexpr std::string_view kSettingsFileName = "settings.json";
inline constexpr std::string_view kLegacyLibraryBackupName = "material_preset_library_legacy_backup.json";

// What file text reads as, before the fix-ups after loading.
struct ParsedSettings {
  // None when the text does not read as settings at all.
  std::optional<AppSettings> settings;
  // The material library in one of the two older forms, as parsed; it was
  // emptied in the record.
  std::optional<core_types::json::Value> legacy_library;
};

// Reads file text: the document is read with the older library emptied and
// the older feed-rate display applied to every profile; failing that, the
// text is read as it stands. Writes nothing.
ParsedSettings parse_settings_file(std::string_view text);

// Brings values of earlier versions up to date. Returns whether something
// changed that has to be saved.
bool finalize_after_load(AppSettings& settings);

// Loads the settings; never fails. Missing, unreadable or invalid files give
// the default settings, and so does anything that is no regular file or is
// larger than the files of the configuration directory may be. May write
// the backup of an older material library and, when a fix-up changed
// something, "settings.json".
AppSettings load_settings(const std::optional<std::filesystem::path>& config_dir);

// Writes the whole record to "settings.json" through a temporary file. A
// settings file already there that does not read is kept beside it as
// "settings.json.bad" (or "settings.json.bad-2" and so on) first, one line
// on standard error saying so; when it cannot be kept, nothing is written.
// Without a configuration directory nothing is written and the save
// succeeds.
core_types::Status save_settings(const AppSettings& settings,
                                 const std::optional<std::filesystem::path>& config_dir);

}  // namespace core::settings

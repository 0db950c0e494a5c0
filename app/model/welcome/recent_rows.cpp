/*
 * Prepares what the welcome screen shows for recent projects and carries out the actions on them.
 * describe_recent_file looks at the disk and hands plain values to recent_subtitle and age_text,
 * which touch no files. Removing or clearing entries changes the list in the state manager and
 * saves it at once, while open_project loads a project and resets the interface around it. The
 * remaining functions work out colours, tabs and a label from their arguments alone.
 */
#include "app/model/welcome/recent_rows.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/screen_state/open_documents.hpp"
#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

namespace app::welcome_screen {

namespace fs = std::filesystem;
using theme::Color32;

// Divisions round down, and the bounds make days, weeks and months start at 2, so no singular is
// needed: 172'800 s is 2 days, 1'209'600 s is 2 weeks and 5'184'000 s is 2 months of 30 days.
std::string age_text(std::uint64_t s) {
  if (s < 60) return "just now";
  if (s < 3'600) return std::to_string(s / 60) + " min ago";
  if (s < 86'400) return std::to_string(s / 3'600) + " h ago";
  if (s < 172'800) return "yesterday";
  if (s < 1'209'600) return std::to_string(s / 86'400) + " days ago";
  if (s < 5'184'000) return std::to_string(s / 604'800) + " weeks ago";
  return std::to_string(s / 2'592'000) + " months ago";
}

std::string recent_subtitle(bool exists, const std::string& folder, std::optional<std::int64_t> seconds_ago) {
  if (!exists) return "Not found";
  // Without a usable age the folder stands alone, and it may be empty.
  if (!seconds_ago || *seconds_ago < 0) return folder;
  const std::string age = age_text(static_cast<std::uint64_t>(*seconds_ago));
  if (folder.empty()) return age;
  return folder + " \u00b7 " + age;
}

RecentFile describe_recent_file(const fs::path& path, fs::file_time_type now) {
  RecentFile file;
  std::error_code error;
  // The error code overload reports a failed lookup instead of throwing, and the file then counts
  // as not found.
  const fs::file_status status = fs::status(path, error);
  file.exists = !error && fs::exists(status);
  std::optional<std::int64_t> seconds_ago;
  if (file.exists) {
    const fs::file_time_type modified = fs::last_write_time(path, error);
    // A time that cannot be read or lies in the future leaves the age out, but the file still
    // counts as existing.
    if (!error && modified <= now) {
      seconds_ago = std::chrono::duration_cast<std::chrono::seconds>(now - modified).count();
    }
  }
  // Only the innermost folder is shown: /work/signs/a gives "signs".
  const std::string folder = core::settings::path_text(path.parent_path().filename());
  file.subtitle = recent_subtitle(file.exists, folder, seconds_ago);
  return file;
}

void remove_recent_project(state::StateManager& state, const fs::path& path) {
  // Compares the paths as written, without the disk, so entries for deleted files can be removed
  // too.
  const auto same = [&](const core::settings::RecentProjectEntry& entry) { return fs::path(entry.path) == path; };
  const auto removed = std::remove_if(state.recent_projects.begin(), state.recent_projects.end(), same);
  // Nothing matched, so the list is not saved again.
  if (removed == state.recent_projects.end()) return;
  state.recent_projects.erase(removed, state.recent_projects.end());
  state.save_recent_projects_to_disk();
}

bool clear_recent_projects(state::StateManager& state, native_dialogs::NativeDialogs& dialogs) {
  if (!dialogs.ask_yes_no("Clear recent projects", "Remove every project from the recent list? The files are kept.")) {
    return false;
  }
  state.recent_projects.clear();
  state.save_recent_projects_to_disk();
  return true;
}

std::uint8_t open_project(ui_memory::UiMemory& memory, state::StateManager& state,
                          native_dialogs::NativeDialogs& dialogs, const fs::path& path) {
  auto loaded = state.load_project(path);
  if (!loaded) {
    // A failed load returns before the resets below, so they run only for a project that was
    // loaded.
    dialogs.message(native_dialogs::Level::error, "Error", "Failed to load project: " + loaded.message());
    return 3;
  }
  // The old sync state is reset before the loaded project's toolpaths are synced, so the two do
  // not mix.
  toolpath_sync::reset_toolpaths_sync_state(memory, state.toolpaths);
  toolpath_sync::sync_project_toolpaths(state.store, state.toolpaths);
  shell_slots::reset_for_opened_project(memory);
  open_documents::defer_open_report(memory, loaded.value());
  return 2;
}

Color32 moved_toward(Color32 c, std::uint8_t target, float fraction) {
  const auto move = [&](std::uint8_t v) {
    // Moving 27 toward 255 by 0.06 gives 27 + 228 * 0.06 = 40.68, rounded to 41. Alpha is passed
    // through unchanged below.
    const float moved = static_cast<float>(v) + (static_cast<float>(target) - static_cast<float>(v)) * fraction;
    return static_cast<std::uint8_t>(std::clamp(std::round(moved), 0.0f, 255.0f));
  };
  return {move(c.r), move(c.g), move(c.b), c.a};
}

RowLook row_look(bool dark, bool highlighted, Color32 inactive_fill, theme::Stroke inactive_outline, Color32 text) {
  const auto scaled_text = [&] {
    // Alpha is scaled along with the colours, so 255 becomes 89 in each channel.
    const auto scale = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::round(v * 0.35f)); };
    return theme::Stroke{1.0f, Color32{scale(text.r), scale(text.g), scale(text.b), scale(text.a)}};
  };
  RowLook look;
  if (dark) {
    if (highlighted) {
      look.fill = moved_toward(inactive_fill, 255, 0.06f);
      look.fill.a = 255;
      look.outline = scaled_text();
    } else {
      look.fill = inactive_fill;
      look.outline = theme::Stroke{1.0f, inactive_outline.color};
    }
  } else {
    // The light look has fixed fills and ignores the inactive colours passed in; a row that is not
    // highlighted keeps the default outline of RowLook.
    look.fill = highlighted ? Color32{224, 227, 232, 255} : Color32{238, 241, 247, 255};
    if (highlighted) look.outline = scaled_text();
  }
  return look;
}

ThemeTabs theme_tabs(bool os_theme_known, bool follow_system_theme, core::settings::Theme theme) {
  ThemeTabs tabs;
  tabs.labels = {"Dark", "Light"};
  if (os_theme_known) tabs.labels.emplace_back("System");
  // Index 2 exists only when "System" was added above, so following the system without a known
  // theme falls back to the stored one.
  if (os_theme_known && follow_system_theme) {
    tabs.selected = 2;
  } else {
    tabs.selected = theme == core::settings::Theme::Light ? 1 : 0;
  }
  return tabs;
}

std::string update_button_label(bool checking) {
  return checking ? "Checking for updates\u2026" : "Check for updates";
}

}  // namespace app::welcome_screen

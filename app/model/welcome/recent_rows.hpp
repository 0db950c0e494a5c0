#pragma once
// The welcome sidebar's recent projects: what each row says about its file,
// and the list changes the row menu and the "Clear" link make.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/theme/theme_style.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/settings/recent_projects.hpp"

namespace app::state {
class StateManager;
}

namespace app::welcome_screen {

// "just now", "5 min ago", "3 h ago", "yesterday", "4 days ago",
// "2 weeks ago", "3 months ago" for a file changed `seconds` ago.
std::string age_text(std::uint64_t seconds);

// The second line of a row. A missing file reads "Not found". Otherwise
// "{folder} · {age}"; without a folder name (a file in the root folder) the
// age alone; without an age (unreadable time, or a time in the future) the
// folder alone.
std::string recent_subtitle(bool exists, const std::string& folder, std::optional<std::int64_t> seconds_ago);

// What a row shows of its file.
struct RecentFile {
  bool exists = false;
  std::string subtitle;
};

// Reads the file's metadata (`now` on the file system's clock).
RecentFile describe_recent_file(const std::filesystem::path& path, std::filesystem::file_time_type now);

// Removes every entry whose path names the same file as `path`, compared
// component by component, and saves the list when anything went.
void remove_recent_project(state::StateManager& state, const std::filesystem::path& path);

// Asks under "Clear recent projects" whether to empty the list; on Yes the
// list is emptied and saved (the project files are kept). True when cleared.
bool clear_recent_projects(state::StateManager& state, native_dialogs::NativeDialogs& dialogs);

// Opens the project at `path` for the sidebar: on failure the "Error"
// message "Failed to load project: {}" and 3; on success the toolpaths are
// taken from the opened project, the interface memory of the previous one
// is reset, and 2. A note about what a newer version wrote is shown too.
std::uint8_t open_project(ui_memory::UiMemory& memory, state::StateManager& state,
                          native_dialogs::NativeDialogs& dialogs, const std::filesystem::path& path);

// --- look -------------------------------------------------------------------

// Each colour channel moved `fraction` of the way toward `target`, rounded;
// alpha kept.
theme::Color32 moved_toward(theme::Color32 c, std::uint8_t target, float fraction);

// A row's (or the "Open project" button's) background.
struct RowLook {
  theme::Color32 fill;
  std::optional<theme::Stroke> outline;
};
// `inactive_fill`, `inactive_outline` and `text` come from the style.
RowLook row_look(bool dark, bool highlighted, theme::Color32 inactive_fill, theme::Stroke inactive_outline,
                 theme::Color32 text);

// The appearance tabs: "Dark", "Light" and, once the system has reported
// its theme, "System"; the selected one follows the settings.
struct ThemeTabs {
  std::vector<std::string> labels;
  std::size_t selected = 0;
};
ThemeTabs theme_tabs(bool os_theme_known, bool follow_system_theme, core::settings::Theme theme);

// The update button's text.
std::string update_button_label(bool checking);

// The welcome sidebar's social links: name shown as tooltip, web address.
struct SocialLink {
  const char* name;
  const char* address;
};
inline constexpr SocialLink kSocialLinks[4] = {
    {"Facebook", "https://www.facebook.com/quarncnc"},
    {"Instagram", "https://www.instagram.com/quarncnc"},
    {"X", "https://x.com/quarncnc"},
    {"YouTube", "https://www.youtube.com/@quarncnc"},
};

}  // namespace app::welcome_screen

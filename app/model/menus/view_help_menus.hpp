#pragma once
// The View, Material, "App theme" and Help menus without the toolkit: their
// entries, what a click changes, and the fixed content of the About and
// keyboard shortcuts windows. The window layer draws them and calls these.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/menus/menu_entries.hpp"
#include "app/model/settings/state_manager.hpp"
#include "core/document/project/project.hpp"

namespace app::menus {

// --- View -------------------------------------------------------------------------

// A check box bound to a switch of the project (saved with it).
struct ViewSwitch {
  std::string_view label;
  bool core::project_store::ProjectSettings::*field;
};
// Above the toolbar layout, in menu order; "Show Toolpath Start Positions"
// only in router projects.
std::vector<ViewSwitch> view_switches(core_types::machine::MachineType machine);
// Below the toolbar layout.
ViewSwitch guidelines_switch();

// Flips the field and marks the project changed.
void flip_view_switch(core::project_store::Project& project, ui_memory::UiMemory& memory, const ViewSwitch& entry);

enum class ToolbarLayout : std::uint8_t { horizontal, vertical, two_columns };
struct ToolbarLayoutEntry {
  ToolbarLayout layout;
  std::string_view label;
};
std::vector<ToolbarLayoutEntry> toolbar_layout_entries();
// "Horizontal" whenever the toolbar is not vertical.
ToolbarLayout current_toolbar_layout(const state::UiState& ui);
// Both flags into the interface state and the settings, with the theme in
// use, and the settings written at once (also when nothing changed).
void choose_toolbar_layout(state::StateManager& state, ToolbarLayout layout);

// --- Material -----------------------------------------------------------------------

enum class MaterialPopup : std::uint8_t { size, reference_point, home_position };
struct MaterialMenuEntry {
  MaterialPopup popup;
  std::string_view label;
};
// Router: size, reference point, home and safe position. Laser: the unit
// and the home position.
std::vector<MaterialMenuEntry> material_menu_entries(core_types::machine::MachineType machine);

// Sets the popup's flag and stores a fresh state of it made from the project
// (and the settings), so that an opened popup starts from current values.
void open_material_popup(MaterialPopup popup, PopupFlags& flags, ui_memory::UiMemory& memory,
                         const core::project_store::Project& project, const core::settings::AppSettings& settings);

// --- App theme --------------------------------------------------------------------

struct ThemeChoice {
  int choice;  // 0 dark, 1 light, 2 follow the system
  std::string_view label;
};
struct ThemeMenu {
  std::vector<ThemeChoice> choices;
  int current = 0;
};
// "System" is offered, and shown as chosen while following, only when the
// system reports its appearance.
ThemeMenu theme_menu(bool os_theme_known, bool follow_system_theme, core::settings::Theme theme);
ThemeMenu theme_menu(const state::StateManager& state, const ui_memory::UiMemory& memory);

// --- Help -------------------------------------------------------------------------

inline constexpr std::string_view kDocumentationAddress = "https://quarn-cnc.github.io/docs/";
inline constexpr std::string_view kCheckingForUpdates = "Checking for updates\u2026";

struct AboutRow {
  std::string_view label;
  std::string value;
};
// Edition, version, and the machine's architecture as `uname` names it.
std::vector<AboutRow> about_rows(std::string architecture);
// The architecture of the running system ("x86_64"); "unknown" when the
// system does not say.
std::string system_architecture();

struct Hotkey {
  std::vector<std::string> keys;  // alternatives, each one key cap
  std::string action;
  std::string note;
};
struct HotkeySection {
  std::string_view title;
  std::vector<Hotkey> rows;
};
// The drawing screen's keys and gestures as this system names them
// ("Ctrl+N", "Right-click").
std::vector<HotkeySection> hotkey_sections();

// One row's second column left to right: key caps with "or" between two
// alternatives, then the note when there is one.
struct KeyRowItem {
  enum class Kind : std::uint8_t { cap, or_word, note };
  Kind kind;
  std::string text;
};
std::vector<KeyRowItem> key_row_items(const Hotkey& hotkey);

// The shortcut list's scroll area: the content area less 230, at least 160.
float hotkeys_scroll_height(float content_height);

// A key cap for text `text_width` wide: 22 high, the text plus 12, at
// least 24.
struct CapSize {
  float width = 0.0f;
  float height = 0.0f;
};
CapSize keycap_size(float text_width);

// The raster import's progress: the fraction clamped to 0..1, and it as a
// whole percentage ("100%", "0%").
float clamped_progress(float fraction);
std::string progress_percent(float fraction);

}  // namespace app::menus

/*
 * Builds the entries of the view, material, theme and help menus as plain data and carries out the
 * choices that change something. View switches are edits of the project, the toolbar layout goes
 * to the interface state and the saved settings, and a material entry raises a flag and stores a
 * freshly made popup state in the interface memory. The remaining functions work out texts and
 * sizes for the about, hotkey and progress displays.
 */
#include "app/model/menus/view_help_menus.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/menus/home_position_popup.hpp"
#include "app/model/menus/material_popup.hpp"
#include "app/model/menus/reference_point_popup.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/platform/release_transport.hpp"
#include "core/document/settings/version_note.hpp"
#include "core_types/number_text.hpp"

namespace app::menus {

using core::project_store::Project;
using core_types::machine::MachineType;

// --- View -------------------------------------------------------------------------

std::vector<ViewSwitch> view_switches(MachineType machine) {
  // Each entry points to a bool member of Project, so flip_view_switch can serve them all without
  // knowing which one it has.
  std::vector<ViewSwitch> entries = {{"Show Center Grid", &Project::show_center_grid},
                                     {"Show Reference Point", &Project::show_reference_point},
                                     {"Show Rulers", &Project::show_ruler},
                                     {"Show Cursor Cross", &Project::show_cursor_cross},
                                     {"Show Grid", &Project::show_grid}};
  if (machine == MachineType::CNCRouter) {
    entries.push_back({"Show Toolpath Start Positions", &Project::show_toolpath_start_positions});
  }
  return entries;
}

// Handed out on its own: the list from view_switches doesn't contain it.
ViewSwitch guidelines_switch() { return {"Show Guidelines", &Project::show_guidelines}; }

void flip_view_switch(Project& project, ui_memory::UiMemory& memory, const ViewSwitch& entry) {
  // The flip runs inside edit_project, which ties it to the project's change handling. It always
  // alters the value, so the lambda returns true without a check.
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    bool& field = project.*entry.field;
    field = !field;
    return true;
  });
}

std::vector<ToolbarLayoutEntry> toolbar_layout_entries() {
  return {{ToolbarLayout::horizontal, "Horizontal"},
          {ToolbarLayout::vertical, "Vertical"},
          {ToolbarLayout::two_columns, "Vertical (2 columns)"}};
}

ToolbarLayout current_toolbar_layout(const state::UiState& ui) {
  // The two-column flag counts only for a vertical toolbar; with a horizontal one it is ignored.
  if (!ui.left_toolbar_vertical) return ToolbarLayout::horizontal;
  return ui.left_toolbar_two_columns ? ToolbarLayout::two_columns : ToolbarLayout::vertical;
}

// Both flags come from the one choice, so two columns are never set without vertical: two_columns
// sets both, vertical only the first, horizontal clears both. current_toolbar_layout reads the
// same choice back from them.
void choose_toolbar_layout(state::StateManager& state, ToolbarLayout layout) {
  state.ui.left_toolbar_vertical = layout != ToolbarLayout::horizontal;
  state.ui.left_toolbar_two_columns = layout == ToolbarLayout::two_columns;
  state.settings.left_toolbar_vertical_icons = state.ui.left_toolbar_vertical;
  state.settings.left_toolbar_vertical_two_column = state.ui.left_toolbar_two_columns;
  // The theme in use is copied into the settings before the save, so that what is saved matches
  // what is shown.
  state.settings.theme = state.theme;
  state.save_settings();
}

// --- Material -----------------------------------------------------------------------

std::vector<MaterialMenuEntry> material_menu_entries(MachineType machine) {
  // A laser project gets no reference point entry, and its size entry is about the drawing unit.
  if (machine == MachineType::LaserCutter) {
    return {{MaterialPopup::size, "Drawing Unit\u2026"}, {MaterialPopup::home_position, "Edit Home Position"}};
  }
  return {{MaterialPopup::size, "Edit Material Size"},
          {MaterialPopup::reference_point, "Edit Reference Point"},
          {MaterialPopup::home_position, "Edit Home & Safe Position"}};
}

// Each case raises the popup's flag and replaces its stored state with one made from the project,
// so values left from an earlier opening don't come back. The state's key is derived from the
// popup's own slot id, which keeps the popups apart.
void open_material_popup(MaterialPopup popup, PopupFlags& flags, ui_memory::UiMemory& memory, const Project& project,
                         const core::settings::AppSettings& settings) {
  switch (popup) {
    case MaterialPopup::size:
      flags.edit_material = true;
      memory.set(slots::popup_state<material_popup::EditMaterialPopup>.below(slots::edit_material_popup.id()),
                 material_popup::make_material_popup(project));
      break;
    case MaterialPopup::reference_point:
      flags.edit_reference = true;
      memory.set(slots::popup_state<reference_point_popup::EditReferencePointPopup>.below(slots::edit_reference_popup.id()),
                 reference_point_popup::make_reference_point_popup(project));
      break;
    case MaterialPopup::home_position:
      flags.edit_home_position = true;
      memory.set(slots::popup_state<home_position_popup::EditHomePositionPopup>.below(slots::edit_home_position_popup.id()),
                 home_position_popup::make_home_position_popup(project, settings));
      break;
  }
}

// --- App theme --------------------------------------------------------------------

ThemeMenu theme_menu(bool os_theme_known, bool follow_system_theme, core::settings::Theme theme) {
  ThemeMenu menu;
  menu.choices = {{0, "Dark"}, {1, "Light"}};
  if (os_theme_known) menu.choices.push_back({2, "System"});
  // "System" is current only when it was also added to the choices. With the system's theme
  // unknown, the follow setting is passed over and the program's own theme is marked, so the
  // current number always has an entry.
  if (os_theme_known && follow_system_theme) {
    menu.current = 2;
  } else {
    menu.current = theme == core::settings::Theme::Light ? 1 : 0;
  }
  return menu;
}

ThemeMenu theme_menu(const state::StateManager& state, const ui_memory::UiMemory& memory) {
  // A slot that was never set counts as the system theme being unknown.
  return theme_menu(memory.get_or(slots::os_theme_known, false), state.settings.follow_system_theme, state.theme);
}

// --- Help -------------------------------------------------------------------------

std::vector<AboutRow> about_rows(std::string architecture) {
  return {{"Edition:", "Quarn CNC"},
          {"Version:", std::string(core::settings::kProgramVersion)},
          {"Architecture:", std::move(architecture)}};
}

std::string system_architecture() {
  std::string platform = release_transport::platform_text();
  constexpr std::string_view kPrefix = "linux-";
  // Only a leading "linux-" is cut: "linux-x86_64" becomes "x86_64", while a text with another
  // beginning stays whole. If nothing is left, "unknown" is returned.
  if (platform.starts_with(kPrefix)) platform.erase(0, kPrefix.size());
  return platform.empty() ? std::string("unknown") : platform;
}

std::vector<HotkeySection> hotkey_sections() {
  // cmd puts the command sign before a key and lets shortcut_label make the text to show. Notes go
  // through the same call because one of them holds that sign too; plain keys such as "Esc" are
  // left as written.
  const auto cmd = [](std::string_view key) { return input::shortcut_label("\u2318" + std::string(key)); };
  const auto row = [](std::vector<std::string> keys, std::string action, std::string note = {}) {
    return Hotkey{std::move(keys), std::move(action), input::shortcut_label(note)};
  };
  return {
      {"Project",
       {row({cmd("N")}, "New project"), row({cmd("O")}, "Open project"), row({cmd("S")}, "Save project"),
        row({cmd("Page Up"), cmd("Page Down")}, "Previous / next sheet")}},
      {"Edit",
       {row({cmd("Z")}, "Undo"), row({cmd("Y")}, "Redo"), row({cmd("C")}, "Copy"), row({cmd("V")}, "Paste"),
        row({"Delete", "Backspace"}, "Delete selected shapes"),
        row({"Arrow keys"}, "Move selected shapes", "Shift for a larger step"),
        row({"Esc"}, "Close a menu or dialog; cancel a tool or deselect")}},
      {"Select",
       {row({cmd("A")}, "Select all shapes / toolpath vectors"), row({"Drag empty canvas"}, "Box-select shapes"),
        row({"Shift+click"}, "Add to the selection"),
        row({cmd("-click")}, "Transform a vector", "click empty canvas to leave"),
        // The Control-click remap of the Mac is off here: the context menu
        // is on the right button.
        row({"Right-click"}, "Context menu on canvas, vectors or toolpaths")}},
      {"Draw",
       {row({cmd("K")}, "Trim", "\u2318-click a span to skip joining"),
        row({"Shift"}, "Snap drawings", "hold while dragging"),
        row({"Shift"}, "Guideline rotate direction", "hold while placing"),
        row({"Shift"}, "Resize without keeping the aspect ratio", "hold while corner-dragging"),
        row({"Shift"}, "Snap rotation at 45\u00b0 steps", "hold while dragging the rotate handle"),
        row({"F"}, "Show the whole material", "Reset View fits the drawing")}},
      {"Simulate",
       {row({"Space"}, "Start or stop playback"), row({"Home"}, "Reset View"),
        row({"F"}, "Show the whole stock", "keeps the angle; toolpath and material removal views"),
        row({"1", "2", "3", "4"}, "Top, Isometric, Front or Side view"),
        row({"Double-click"}, "Remove a cut-free piece", "material removal view")}},
  };
}

// Puts "or" between keys but not before the first, and the note last if there is one. Four keys
// give seven items: four caps and three words.
std::vector<KeyRowItem> key_row_items(const Hotkey& hotkey) {
  std::vector<KeyRowItem> items;
  for (std::size_t i = 0; i < hotkey.keys.size(); ++i) {
    if (i > 0) items.push_back({KeyRowItem::Kind::or_word, "or"});
    items.push_back({KeyRowItem::Kind::cap, hotkey.keys[i]});
  }
  if (!hotkey.note.empty()) items.push_back({KeyRowItem::Kind::note, hotkey.note});
  return items;
}

// Leaves 230 of the height to the rest of the dialog but never goes under 160: 600 gives 370,
// while 300 would give 70 and is raised to 160.
float hotkeys_scroll_height(float content_height) { return std::max(content_height - 230.0f, 160.0f); }

// Six units of room on either side of the text, with a minimum width so that single letters get
// equal caps: a text 10 wide gets 24, one 30 wide gets 42.
CapSize keycap_size(float text_width) { return {std::max(text_width + 12.0f, 24.0f), 22.0f}; }

float clamped_progress(float fraction) {
  // Written as a negated comparison because every comparison with NaN is false; a plain "less than
  // zero" test would let it through.
  if (!(fraction >= 0.0f)) return 0.0f;  // NaN too
  return std::min(fraction, 1.0f);
}

// Clamped before scaling, so the text stays between "0%" and "100%": 0.5 gives "50%", 1.7 gives
// "100%" and NaN gives "0%".
std::string progress_percent(float fraction) {
  std::string text;
  (void)core_types::number_text::append_fixed(text, static_cast<double>(clamped_progress(fraction)) * 100.0, 0);
  return text + "%";
}

}  // namespace app::menus

/*
 * Holds the interface's state beside the project store and the settings, and carries values
 * between them. Layers are copied from the project into the interface on loading and back on
 * saving, with missing colours filled in both times. The toolbar flags and the theme start from
 * the settings file and are copied back into the settings before a theme change is saved. Settings
 * and the recent list are written on a best-effort basis: a failed write is not reported.
 */
#include "app/model/settings/state_manager.hpp"

#include <algorithm>

#include "app/platform/app_paths.hpp"
#include "core/document/settings/settings_file.hpp"
#include "core/document/settings/version_note.hpp"

namespace app::state {

namespace fs = std::filesystem;

LayerColor default_layer_color(Theme theme) {
  return theme == Theme::Light ? kLightThemeLayerColor : kDarkThemeLayerColor;
}

void UiState::reset(Theme theme, const std::optional<fs::path>& config_dir) {
  AppSettings fresh = core::settings::load_settings(config_dir);
  // The layers are moved out before the whole state is overwritten below, since they are the part
  // of the old state that may survive a reset.
  std::vector<std::string> names = std::move(layer_names);
  std::vector<LayerColor> colors = std::move(layer_colors);
  std::size_t active = active_layer;
  *this = UiState{};
  // A lone layer with the default name counts as untouched, so it is built anew and takes the
  // colour of the given theme. Any other list is kept with its colours.
  if (names.empty() || (names.size() == 1 && names.front() == kDefaultLayerName)) {
    layer_names = {std::string(kDefaultLayerName)};
    layer_colors = {default_layer_color(theme)};
    active_layer = 0;
  } else {
    layer_names = std::move(names);
    layer_colors = std::move(colors);
    // The list is not empty in this branch, so size() - 1 cannot wrap around.
    active_layer = std::min(active, layer_names.size() - 1);
  }
  left_toolbar_vertical = fresh.left_toolbar_vertical_icons;
  left_toolbar_two_columns = fresh.left_toolbar_vertical_two_column;
}

// Drops half-drawn shapes, node and trim edits and picked shapes. For mirror, boolean, offset and
// join only the picks go; their other fields stay, as do the layers and toolbar flags.
void UiState::reset_draft_state() {
  square_draft.reset();
  circle_draft.reset();
  ellipse_draft.reset();
  polygon_draft.reset();
  star_draft.reset();
  arc_draft.reset();
  text_draft.reset();
  qr_code_draft.reset();
  polyline_points.reset();
  node_edit.reset();
  trim.reset();
  drafting = false;
  guideline_placing = false;
  repeat_picks.reset();
  circular_repeat_picks.reset();
  mirror.picks.reset();
  boolean_op.picks.reset();
  offset.picks.reset();
  join.picks.reset();
}

void UiState::pad_layer_colors(Theme theme) {
  // Only ever grows the list: three names with one colour gain two default colours, and existing
  // or surplus colours are left alone.
  if (layer_colors.size() < layer_names.size()) layer_colors.resize(layer_names.size(), default_layer_color(theme));
}

core_types::Result<std::string> resolved_text_payload(const core::qr_code::StoredQrCode& draft) {
  // An empty payload counts as blank too, because all_of is true for an empty range. Otherwise the
  // text is returned untrimmed, so spaces around it become part of the code.
  bool blank = std::all_of(draft.payload.begin(), draft.payload.end(),
                           [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
  if (blank) return core_types::Error("Enter text or a URL for the QR code.");
  return draft.payload;
}

core::gcode::time_estimate::MachineLimits cnc_limits(const core::settings::CncMotionSettings& motion) {
  // Starts from the defaults so that limits the settings do not cover keep a value. X and Y share
  // one rate and one acceleration, and Z has its own.
  core::gcode::time_estimate::MachineLimits limits = core::gcode::time_estimate::default_cnc_limits();
  limits.max_rate = {motion.max_rate_xy_mm_min, motion.max_rate_xy_mm_min, motion.max_rate_z_mm_min};
  limits.acceleration = {motion.accel_xy_mm_s2, motion.accel_xy_mm_s2, motion.accel_z_mm_s2};
  return limits;
}

StateManager::StateManager(std::optional<fs::path> config_dir) : config_dir_(std::move(config_dir)) {
  // Reads the member, not the parameter, which has already been moved from.
  settings = core::settings::load_settings(config_dir_);
  ui.left_toolbar_vertical = settings.left_toolbar_vertical_icons;
  ui.left_toolbar_two_columns = settings.left_toolbar_vertical_two_column;
  theme = settings.theme;
  ui.layer_colors = {default_layer_color(theme)};
  recent_projects = core::settings::read_recent_projects(config_dir_);
}

StateManager StateManager::with_app_paths() { return StateManager(app::app_paths::AppPaths::config_dir()); }

core_types::Result<std::optional<std::string>> StateManager::load_project(const fs::path& path) {
  // A failed load returns before the interface's layers or the recent list are touched.
  if (auto loaded = store.load_for_machine_type(path, core_types::machine::MachineType::CNCRouter); !loaded) {
    return loaded.error();
  }
  std::optional<std::string> note = core::settings::version_note(store.load_report);
  const auto& project = store.project;
  ui.layer_names = project.layers;
  ui.layer_colors = project.layer_colors;
  // Must follow the two copies above, as it compares the lengths of the new lists.
  ui.pad_layer_colors(theme);
  // A file may hold no layers, or an active layer past its list.
  ui.active_layer = ui.layer_names.empty()
                        ? 0
                        : static_cast<std::size_t>(std::min<std::uint64_t>(project.current_layer, ui.layer_names.size() - 1));
  add_to_recent_projects(path);
  return note;
}

core_types::Status StateManager::save_project(std::optional<fs::path> path) {
  ui.pad_layer_colors(theme);
  // The interface holds the current layers, so they are written into the project before it is
  // saved. They stay there even if the save fails.
  store.project.layers = ui.layer_names;
  store.project.layer_colors = ui.layer_colors;
  store.project.current_layer = ui.active_layer;
  if (auto saved = store.save(std::move(path)); !saved) return saved;
  // Uses the store's path because the argument may have been empty and has been moved from by now.
  if (store.path) add_to_recent_projects(*store.path);
  return core_types::Status::success();
}

void StateManager::add_to_recent_projects(const fs::path& path) {
  // The entry takes its name from the project in the store, so this is called only after a load or
  // save has succeeded.
  core::settings::put_recent_project_first(
      recent_projects, {core::settings::path_text(path), core::settings::recent_project_name(store.project.name, path)});
  save_recent_projects_to_disk();
}

void StateManager::save_recent_projects_to_disk() {
  (void)core::settings::write_recent_projects(recent_projects, config_dir_);
}

StateManager::ThemeEffect StateManager::set_theme_choice(int choice) {
  // Choice 2 follows the system, 1 is light and any other value is dark.
  const bool follow = choice == 2;
  // The follow flag is saved here by itself because the returns below may skip the second save.
  // Going from following to light while light is already showing, for example, returns None, yet
  // the flag has changed.
  if (follow != settings.follow_system_theme) {
    settings.follow_system_theme = follow;
    settings.theme = theme;
    settings.left_toolbar_vertical_icons = ui.left_toolbar_vertical;
    settings.left_toolbar_vertical_two_column = ui.left_toolbar_two_columns;
    save_settings();
  }
  if (follow) return ThemeEffect::Repaint;
  Theme chosen = choice == 1 ? Theme::Light : Theme::Dark;
  if (chosen == theme) return ThemeEffect::None;
  theme = chosen;
  settings.theme = chosen;
  // The settings are saved as a whole, so the toolbar flags are refreshed from the interface
  // first; otherwise older values would be written back.
  settings.left_toolbar_vertical_icons = ui.left_toolbar_vertical;
  settings.left_toolbar_vertical_two_column = ui.left_toolbar_two_columns;
  save_settings();
  return ThemeEffect::ApplyStyle;
}

void StateManager::save_settings() { (void)core::settings::save_settings(settings, config_dir_); }

}  // namespace app::state

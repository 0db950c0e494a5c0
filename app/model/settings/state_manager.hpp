#pragma once
// The state the screens share: the settings record of the run, the open
// project's store, the recent-projects list, the current theme and the
// interface's memory of the open project.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/settings/ui_drafts.hpp"
#include "app/model/toolpath_model/toolpath_store.hpp"
#include "core/document/project/project.hpp"
#include "core/document/settings/app_settings.hpp"
#include "core/document/settings/recent_projects.hpp"
#include "core/gcode/text/time_estimate.hpp"
#include "core/shapes/stored_qr_code.hpp"
#include "core_types/result.hpp"

namespace app::state {

using core::project_store::LayerColor;
using core::settings::AppSettings;
using core::settings::RecentProjectEntry;
using core::settings::Theme;

// Colour of a layer that has none yet.
inline constexpr LayerColor kDarkThemeLayerColor{100, 213, 240, 255};
inline constexpr LayerColor kLightThemeLayerColor{12, 16, 28, 255};
LayerColor default_layer_color(Theme theme);

inline constexpr std::string_view kDefaultLayerName = "Layer 1";

// The interface's memory of one open project. Rebuilt by `reset` for a new
// or newly opened project; never stored in a file.
struct UiState {
  // Selection: the shape the design tab edits, the shape most recently
  // picked on the canvas, the picked guideline and the picked 3D model.
  std::optional<std::size_t> selected_shape;
  std::optional<std::size_t> primary_shape;
  std::optional<std::size_t> selected_guideline;
  std::optional<std::size_t> selected_model;

  // Layers as the interface shows them: one colour a layer.
  std::vector<std::string> layer_names{std::string(kDefaultLayerName)};
  std::vector<LayerColor> layer_colors{kDarkThemeLayerColor};
  std::size_t active_layer = 0;

  // Copies of the settings' left-toolbar layout.
  bool left_toolbar_vertical = true;
  bool left_toolbar_two_columns = false;

  // Drafts of the drawing tools; each present while its tool drafts.
  std::optional<SquareDraft> square_draft;
  std::optional<CircleDraft> circle_draft;
  std::optional<EllipseDraft> ellipse_draft;
  std::optional<PolygonDraft> polygon_draft;
  std::optional<StarDraft> star_draft;
  std::optional<ArcDraftState> arc_draft;
  // The way the last arc was drawn; the Arc button starts the next one so.
  ArcDraftState::Mode arc_creation_mode = ArcDraftState::Mode::StartEndBulge;
  std::optional<TextDraftState> text_draft;
  std::optional<QrCodeDraftState> qr_code_draft;
  std::optional<std::vector<PointF32>> polyline_points;
  std::optional<NodeEditDraftState> node_edit;
  std::optional<TrimDraftState> trim;
  bool drafting = false;
  bool guideline_placing = false;
  MeasureState measure;

  // The operation panels, each open while its pick set is present.
  std::optional<ShapeIndexSet> repeat_picks;
  std::optional<ShapeIndexSet> circular_repeat_picks;
  MirrorPanel mirror;
  BooleanPanel boolean_op;
  OffsetPanel offset;
  JoinPanel join;
  FilletPanel fillet;

  ShapeEditForm shape_form;
  // The texts as the shape editor last loaded them from its shape: an
  // unsaved edit is what the user typed since. The editor keeps its texts
  // while the shape moves on the canvas, so the shape as it is now is no
  // measure of that.
  ShapeEditForm shape_form_loaded;

  // Starts over for a new or newly opened project: every field takes its
  // initial value, except that the layers stay unless they are none or just
  // the default layer (which gets the theme's colour), and the toolbar flags
  // come from the settings on disk.
  void reset(Theme theme, const std::optional<std::filesystem::path>& config_dir);
  // Ends every drawing draft and closes the repeat, circular repeat, mirror,
  // boolean, offset and join panels, the trim tool and guideline placing.
  // The selection, the fillet panel, the measure tool, the form texts, the
  // layers and the toolbar flags stay.
  void reset_draft_state();
  // Pads the colours with the theme's default up to one per layer.
  void pad_layer_colors(Theme theme);
};

// The text a QR-code draft encodes, or why there is none.
core_types::Result<std::string> resolved_text_payload(const core::qr_code::StoredQrCode& draft);

// The limits the job time estimate uses for CNC work, from the settings.
core::gcode::time_estimate::MachineLimits cnc_limits(const core::settings::CncMotionSettings& motion);

class StateManager {
 public:
  // Loads the settings and the recent projects from `config_dir` (none:
  // nowhere to keep files, nothing read or written).
  explicit StateManager(std::optional<std::filesystem::path> config_dir);
  // The same with the program's configuration directory.
  static StateManager with_app_paths();

  UiState ui;
  core::project_store::ProjectStore store;
  // The interface's toolpaths of the open project.
  toolpath_sync::ToolpathStore toolpaths;
  std::vector<RecentProjectEntry> recent_projects;
  AppSettings settings;
  Theme theme = Theme::Dark;
  // Requests from the Laser operations menu for the laser defaults and the
  // laser machine setup dialogs.
  bool laser_defaults_requested = false;
  bool laser_machine_setup_requested = false;

  const std::optional<std::filesystem::path>& config_dir() const { return config_dir_; }

  // Opens a router project. On success the layers go into `ui`, the project
  // is put first in the recent list, and the note about what a newer version
  // wrote is returned for the caller to show (none when there is nothing to
  // say). On failure nothing changes.
  core_types::Result<std::optional<std::string>> load_project(const std::filesystem::path& path);

  // Writes the interface's layers into the project and saves it; a saved
  // project with a file goes first in the recent list.
  core_types::Status save_project(std::optional<std::filesystem::path> path = std::nullopt);

  void add_to_recent_projects(const std::filesystem::path& path);
  void save_recent_projects_to_disk();

  // What the caller does after a theme choice.
  enum class ThemeEffect : std::uint8_t { None, Repaint, ApplyStyle };
  // 0 dark, 1 light, 2 follow the system. Saves the settings when they change.
  ThemeEffect set_theme_choice(int choice);

  // Saves the whole settings record; failures are dropped, as every save of
  // the shell's own files.
  void save_settings();

 private:
  std::optional<std::filesystem::path> config_dir_;
};

}  // namespace app::state

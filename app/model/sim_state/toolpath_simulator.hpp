#pragma once
// The simulator's state between frames, kept in interface memory under
// "toolpath_simulator": the loaded moves and their summary, the playhead and
// the view switches. A copy shares the moves and starts with an empty raster
// image slot of its own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/sim_state/raster_slot.hpp"
#include "app/model/sim_state/sim_records.hpp"

namespace app::sim {

struct ToolpathSimulator {
  SegmentList segments = make_segment_list();
  std::optional<std::string> loaded_label;
  std::vector<std::string> keep_out_warnings;
  std::vector<Vec3> drill_points;
  std::optional<float> job_estimate;
  Vec3 bounds_min{-50.0f, -50.0f, 0.0f};
  Vec3 bounds_max{50.0f, 50.0f, 10.0f};
  float total_length = 0.0f;  // 0: recompute
  std::uint64_t playhead_index = 0;
  float playhead_fraction = 0.0f;
  float playback_speed = 1.0f;
  bool playing = false;
  bool played = false;
  RasterImageSlot raster_slot;
  std::optional<std::array<float, 4>> raster_backdrop_bounds;
  std::optional<std::array<float, 2>> raster_y_range;
  std::optional<std::vector<float>> raster_running_max_y;
  float raster_progress = 0.0f;
  float raster_sweep_y = 0.0f;
  float top_view_zoom = 1.0f;
  std::array<float, 2> top_view_pan{0.0f, 0.0f};
  float top_view_pan_factor = 0.5f;
  float stock_top_z = 0.0f;
  std::uint32_t max_spindle = 0;
  float laser_power_reference = 0.0f;
  bool show_grid = true;
  bool show_rapids = true;
  bool show_hidden_paths = false;
  bool show_models = true;
  bool show_deviation = false;
  bool show_gizmo = true;
  std::uint8_t view_preset = 0;  // 0 top, 1 isometric, 2 front, 3 side
  bool project_is_laser = false;
  bool project_is_inch = false;
  bool raster_preview = false;
  bool spindle_varies = false;
  bool refit_requested = false;
  bool fit_material_only = false;
  bool seeked_this_frame = false;

  std::size_t segment_count() const { return segments ? segments->size() : 0; }
  // Nothing loaded: no label and no moves.
  bool empty() const { return !loaded_label && segment_count() == 0; }

  // Empties the loaded job and the playback; the display switches, the speed
  // and the value itself stay.
  void clear();

  // Moves a load's result in and shows the whole path at once.
  void apply_simulator_load_success(SimulatorLoadSuccess success);

  // `total_length` when above 1e-6, else the sum of the move lengths.
  float path_length() const;

  // The playhead moved to the fraction p of the path (the progress bar).
  void seek_to_progress(float p);
  // Where the playhead is, 0 to 1.
  float playback_progress() const;

  // The raster sweep applies: a raster preview with per-move running maxima.
  bool raster_sweep() const { return raster_preview && raster_running_max_y.has_value(); }
  // The (low, high) y of the sweep: the stored range, else the bounds'.
  std::array<float, 2> sweep_range() const;
};

// The number of entries of the non-decreasing list at or below y.
std::uint64_t count_at_or_below(const std::vector<float>& running_max_y, float y);

}  // namespace app::sim

namespace app {
using sim::ToolpathSimulator;
}  // namespace app

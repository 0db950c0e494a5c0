#pragma once
// One frame of the material-removal pane without its drawing: taking new
// segments and material changes, following and advancing the shared
// playhead, cutting the grid up to it, the pieces, the deviation target and
// statistics, the record handed to the GPU stock renderer, and the lines
// drawn flat over the stock when there is no GPU for them.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim/material_removal/deviation.hpp"
#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim/material_removal/material_pane.hpp"
#include "app/model/sim/material_removal/stock_upload_plan.hpp"
#include "app/model/sim/playback.hpp"
#include "app/model/sim/simulator_pane.hpp"
#include "app/model/sim3d/orbit_camera.hpp"
#include "core_types/units.hpp"

namespace core::project_store {
class Project;
}
namespace app::toolpath_sync {
struct ToolpathStore;
}

namespace app::sim::material_removal {

inline constexpr std::string_view kNothingLoadedText = "Load toolpaths to simulate material removal.";

// The pane's state, shared under "material_removal_simulator" and locked for
// the whole of a frame.
struct MaterialPaneState {
  std::mutex mutex;
  MaterialRemovalSimulator sim;
  std::optional<std::string> loaded_label;
  std::uint64_t segment_count = 0;
  std::uint64_t load_generation = 0;
  float total_length = 0.0f;
  bool playing = false;
  float speed = 1.0f;
  sim3d::SimCamera camera;
  BallRadiusCache ball;
  std::optional<SimulatorLineCache> line_cache;
  TargetCache targets;
  std::shared_ptr<const TargetSurface> target;
  std::uint64_t tolerance_index = 0;
  struct StatsCache {
    std::uint64_t height_serial = 0;
    std::uint64_t target_serial = 0;
    std::uint64_t tolerance_index = 0;
    DeviationStats stats;
  };
  std::optional<StatsCache> stats_cache;
};

// The state kept in interface memory, made on first use.
std::shared_ptr<MaterialPaneState> material_pane_state(ui_memory::UiMemory& memory);

// The project's material as the grid is sized from it.
struct MaterialSize {
  float width = 0.0f;
  float height = 0.0f;
  float thickness = 0.0f;
  core_types::units::ReferencePoint reference = core_types::units::ReferencePoint::TopLeft;
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;
};
MaterialSize material_size_of(const core::project_store::Project& project);

// What the start of the frame found.
struct FrameStart {
  std::optional<std::string> reload;  // the label to load again
  bool loaded = false;                // segments are loaded
  SharedPlayhead record;              // the playhead as read before advancing
  bool repaint = false;               // playback runs
};

// The frame up to the input: reload request, new segments, material change,
// camera, playhead (advanced unless the other pane did so this frame) and
// its write-back. `toolpaths_updated` is the value taken from memory.
FrameStart begin_material_frame(ui_memory::UiMemory& memory, MaterialPaneState& pane, const MaterialSize& material,
                                bool toolpaths_updated, std::uint64_t frame_number, double frame_interval);

// The largest tab thickness over the router toolpaths with tabs on; 0 when
// none has them.
float tab_allowance_of(const toolpath_sync::ToolpathStore& store);

// The grid brought up to the playhead (allocated first when it is not),
// then the pieces: a double-click at `double_click` (screen points) and the
// re-application of removed pieces. Returns whether a repaint is wanted.
struct CutInput {
  bool primary_down = false;
  std::optional<sim3d::Vec2f> double_click;
  bool gizmo_in_pane = false;
  double now = 0.0;
  float tab_allowance = 0.0f;
  sim3d::PaneRect rect;
};
bool cut_to_playhead(MaterialPaneState& pane, const MaterialSize& material, const CutInput& input);

// The deviation target for this frame: computed or kept for the visible
// models while the view is on and the grid has cells; otherwise the job is
// cancelled and the target dropped.
void update_deviation_target(MaterialPaneState& pane, std::vector<core::mesh::model::Model3d> models, bool show);

// The models the deviation is measured against: visible models on visible
// layers.
std::vector<core::mesh::model::Model3d> visible_models(const core::project_store::Project& project);

// The statistics of the current target, cached per grid serial, target and
// tolerance; none without a target.
std::optional<DeviationStats> deviation_statistics(MaterialPaneState& pane, bool inches);

// The deviation under the pointer, when it meets the stock over a cell that
// has a target.
std::optional<float> deviation_under(const MaterialPaneState& pane, const sim3d::StockFrame& frame,
                                     const sim3d::Vec2f& pointer);

// Sets the tolerance from a picked value; true when it changed.
bool pick_tolerance(MaterialPaneState& pane, float picked, bool inches);

// The record the GPU stock renderer gets this frame (steps after the
// target: stock frame, depth range, hand-over, ball radius, tolerance,
// cutter). `extra` is the box of lines drawn over the stock.
struct StockCallInput {
  sim3d::PaneRect rect;
  float pixels_per_point = 1.0f;
  bool dark = true;
  bool inches = false;
  std::optional<sim3d::Box3> extra;
};
MaterialRemovalStockCallback stock_call(MaterialPaneState& pane, const StockCallInput& input);

// A line drawn flat over the stock in world points.
struct PanePolyline {
  std::vector<Vec3> points;
  std::array<std::uint8_t, 4> colour{};
};
// The moves up to the playhead (all of them before playback has run), the
// last one cut at the target fraction; runs of one colour that join within
// 0.0001 make one polyline; rapids only when shown.
std::vector<PanePolyline> flat_path_lines(const SegmentStore& segments, std::uint64_t target_index,
                                          float target_fraction, bool played, bool show_rapids);

}  // namespace app::sim::material_removal

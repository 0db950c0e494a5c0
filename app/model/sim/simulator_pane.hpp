#pragma once
// The toolpath simulator pane's work that needs no window: keeping the
// record in step with the project and the other pane, the GPU line set of
// the loaded moves, the laser top view's projection and zoom, and the texts
// and tests of the model hover.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/rulers.hpp"
#include "app/model/sim/sim_grid.hpp"
#include "app/model/sim3d/gpu_blocks.hpp"
#include "app/model/sim3d/line_sets.hpp"
#include "app/model/sim3d/orbit_camera.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core_types/units.hpp"

namespace core::project_store {
class Project;
}

namespace app::sim {

struct ToolpathSimulator;

// Full: the laser pane on its own; Toolbar: the Simulate tab's toolbar
// call; View: the Simulate tab's pane call (no reload, no toolbar).
enum class SimulatorPaneMode : std::uint8_t { Full = 0, Toolbar = 1, View = 2 };

// The GPU lines of one moves list. The cache holds the list itself, so a
// later list can never be mistaken for it.
struct SimulatorLineCache {
  SegmentList list;
  sim3d::LineSet set;
};

// One line per move, coloured by kind and pocket pass.
std::vector<sim3d::LineInstance> simulator_line_instances(const SegmentStore& segments);

// Builds the set when there are 1 to 2,000,000 moves, the GPU is ready and
// the cache is empty or of another list. True when it built one.
bool refresh_line_cache(std::optional<SimulatorLineCache>& cache, const SegmentList& segments, bool gfx_ready);

// The current move and the partial move, drawn over the set.
std::vector<sim3d::LineInstance> highlight_instances(const ToolpathSimulator& simulator);

// What the start of a frame asks of the caller.
struct PaneUpkeep {
  std::optional<std::string> reload;  // a load of this label to start
  sim3d::SimCamera camera;            // the router camera of this frame
};

// Steps before the toolbar: the unit, the refit and reload requests (not in
// the View mode), clearing a single loaded toolpath that lost its shapes,
// the laser top preset, or the shared router camera and playhead.
PaneUpkeep pane_upkeep(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                       ToolpathSimulator& simulator, const toolpath_sync::ToolpathStore& store,
                       SimulatorPaneMode mode);

// The toolbar's switches published for the material pane and the tab.
void publish_pane_switches(ui_memory::UiMemory& memory, const ToolpathSimulator& simulator, bool has_models);

// --- the laser top view -----------------------------------------------------------

struct FlatView {
  canvas::Rect displayed;  // the sheet on screen before the pan
  canvas::Rect sheet;      // the sheet on screen, pan included
  float scale = 1.0f;      // points per project unit
  canvas::Point anchor;    // the screen point of the world origin, pan included

  canvas::Point project(float x, float y) const { return {anchor.x + x * scale, anchor.y - y * scale}; }
};

// The sheet fitted to 95 % of `rect`, scaled by the zoom about its centre
// and placed by the reference point, moved by the pan.
FlatView flat_view(const canvas::Rect& rect, float sheet_w, float sheet_h, core_types::units::ReferencePoint reference,
                   float zoom, std::array<float, 2> pan);

// The laser view's parts: with rulers shown, a 25-point band at the left
// and the top holds them and the view starts inside it (at least 1 point
// wide and high); else the view is the whole rectangle.
struct FlatViewArea {
  canvas::Rect content;
  FlatView view;
  std::optional<canvas::RulerInputs> rulers;  // for the whole rectangle
};
FlatViewArea flat_view_area(const canvas::Rect& rect, bool show_rulers, float sheet_w, float sheet_h,
                            core_types::units::Unit unit, core_types::units::ReferencePoint reference, float zoom,
                            std::array<float, 2> pan);

// The laser view's grid numbers when no rulers are shown: the unit at the
// origin (its left-top corner 5 points right of and below it), each major x
// line's value centred 14 points below the line's upper end, and each
// major y line's value right-aligned 5 points left of its left end.
enum class LabelAnchor : std::uint8_t { left_top, centre, right_centre };
struct FlatGridLabel {
  canvas::Point at;
  std::string text;
  LabelAnchor anchor = LabelAnchor::centre;
};
std::vector<FlatGridLabel> flat_grid_labels(const SimGrid& grid, const FlatView& view, core_types::units::Unit unit);

// The top view fitted to the sheet and, unless `fit_material_only`, every
// move, with a margin of 5 mm (0.2 in): zoom and pan so that the box's
// centre lands on the displayed sheet's centre.
void refit_top_view(ToolpathSimulator& simulator, const canvas::Rect& rect, float sheet_w, float sheet_h,
                    core_types::units::ReferencePoint reference, bool fit_material_only);

inline constexpr float kMinTopZoom = 0.005f;
inline constexpr float kMaxTopZoom = 10.0f;

// One frame's vertical wheel movement in the top view: a factor of 1.1 up
// or 0.9 down whatever its size, about the pointer when it is inside `rect`.
void laser_wheel_zoom(ToolpathSimulator& simulator, float wheel_dy, std::optional<canvas::Point> pointer,
                      const canvas::Rect& rect);

// --- model hover --------------------------------------------------------------------

// Within 38 points of the axis gizmo's centre at the rectangle's top right.
bool pointer_over_gizmo(const canvas::Rect& content, canvas::Point pointer);

// "{name}   X {x}  Y {y}  Z {z} {unit}", 2 decimals in millimetres, 3 in inches.
std::string model_hover_text(const std::string& name, const sim3d::Vec3f& hit, bool inch);

}  // namespace app::sim

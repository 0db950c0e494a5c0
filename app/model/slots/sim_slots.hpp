#pragma once
// Interface-memory slots of the simulator: the loaded program and its
// load, the shared playhead of the Simulate tab's panes, and the layout
// the tab's toolbar chooses.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/model/base/ui_memory.hpp"

namespace app::sim {
struct ToolpathSimulator;
struct SimulatorLoadJob;
struct SimulatorLoadedSegments;
struct SharedPlayhead;
struct SimulatorLineCache;
namespace material_removal {
struct MaterialPaneState;
}  // namespace material_removal
}  // namespace app::sim

namespace app::slots {

// The toolpath simulator: what is loaded, where the playhead is, and the
// display switches of its toolbar.
inline constexpr ui_memory::Slot<sim::ToolpathSimulator> toolpath_simulator{"toolpath_simulator"};

// A load of the program in flight, and the modal that shows its progress.
inline constexpr ui_memory::Slot<std::shared_ptr<sim::SimulatorLoadJob>> simulator_load_job{"simulator_load_job"};
inline constexpr ui_memory::Slot<bool> simulator_load_modal_open{"simulator_load_modal_open"};

// The moves of the last finished load, as the material-removal pane reads them.
inline constexpr ui_memory::Slot<sim::SimulatorLoadedSegments> simulator_loaded_segments{"simulator_loaded_segments"};

// Counts finished loads; a playhead of an older load starts again.
inline constexpr ui_memory::Slot<std::uint64_t> simulator_load_generation{"simulator_load_generation"};

// The playhead both panes of the Simulate tab follow.
inline constexpr ui_memory::Slot<sim::SharedPlayhead> simulator_shared_playhead{"simulator_shared_playhead"};

// The material-removal pane's state, made on first use.
inline constexpr ui_memory::Slot<std::shared_ptr<sim::material_removal::MaterialPaneState>> material_removal_simulator{
    "material_removal_simulator"};

// The material-removal renderer was made: its pane may draw in 3D.
inline constexpr ui_memory::Slot<bool> material_removal_gfx_ready{"material_removal_gfx_ready"};

// The GPU lines of the loaded moves, kept until another list is loaded.
inline constexpr ui_memory::Slot<sim::SimulatorLineCache> simulator_line_cache{"simulator_line_cache"};

// The load menu of the simulator's toolbar is open.
inline constexpr ui_memory::Slot<bool> simulator_load_gcode_popup{"simulator_load_gcode_popup"};

// The Simulate tab's layout: the arrangement tab the toolbar shows, a click
// on another one waiting to be taken, whether the toolpath pane is shown,
// which pane draws the axis gizmo (0 toolpath, 1 material, 2 none), whether
// the material pane draws the paths on its stock, and the toolbar's display
// switches as the material pane reads them.
inline constexpr ui_memory::Slot<std::uint32_t> simulate_arrangement_picker{"simulate_arrangement_picker"};
inline constexpr ui_memory::Slot<std::uint32_t> simulate_arrangement_pick{"simulate_arrangement_pick"};
inline constexpr ui_memory::Slot<bool> simulate_toolpath_visible{"simulate_toolpath_visible"};
inline constexpr ui_memory::Slot<std::uint8_t> simulate_gizmo_pane{"simulate_gizmo_pane"};
inline constexpr ui_memory::Slot<bool> simulate_paths_on_stock{"simulate_paths_on_stock"};
inline constexpr ui_memory::Slot<bool> simulate_show_gizmo{"simulate_show_gizmo"};
inline constexpr ui_memory::Slot<bool> simulate_show_rapids{"simulate_show_rapids"};
inline constexpr ui_memory::Slot<bool> simulate_show_hidden_paths{"simulate_show_hidden_paths"};
inline constexpr ui_memory::Slot<bool> simulate_show_deviation{"simulate_show_deviation"};

// The panes' divider was being dragged last frame; the first frame without
// the drag saves the split.
inline constexpr ui_memory::Slot<bool> simulate_tab_divider_dragging{"simulate_tab_divider_dragging"};

// The toolbar's widths measured in one frame for the next: a bar's width,
// named by its labels; a part's width, named by the part ("playback",
// "status"), infinite while the part wraps.
inline constexpr ui_memory::Slot<float> simulator_toolbar_bar_width{"simulator_toolbar_bar_width"};
inline constexpr ui_memory::Slot<float> simulator_toolbar_part_width{"simulator_toolbar_left_width"};

}  // namespace app::slots

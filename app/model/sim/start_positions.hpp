#pragma once
// Start positions of profile cuts from the simulator: the two switches'
// upkeep ("Select start positions", "Optimize start positions") and the
// choice of the start points that give the shortest rapid travel from the
// machine's home through the shapes in cut order.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/geometry/polygon.hpp"

namespace core::project_store {
class ProjectStore;
}

namespace app::sim {

struct ToolpathSimulator;

inline constexpr std::string_view kSelectStartLabel = "Select start positions";
inline constexpr std::string_view kOptimizeStartLabel = "Optimize start positions";
inline constexpr std::string_view kSelectStartHover =
    "Enable to click highlighted corners / edge midpoints on vector cut paths in the simulator.";
inline constexpr std::string_view kSelectStartDisabledHover = "Show the Toolpath view to pick start positions.";
inline constexpr std::string_view kOptimizeStartHover =
    "Set start points to the shortest rapid travel between multiple shapes (and from home).";

// The one setter of the selection switch: switching it off also switches
// optimisation off and forgets the hovered anchor.
void set_start_point_select_active(ui_memory::UiMemory& memory, bool active);

// "simulate_toolpath_visible", absent counting as shown.
bool toolpath_pane_visible(const ui_memory::UiMemory& memory);

// Before the switches are drawn: selection goes off when the toolpath pane
// is hidden or the view is not the top.
void settle_start_switches(ui_memory::UiMemory& memory, bool toolpath_visible, std::uint8_t view_preset);

// Selection was just switched on: placing on the canvas ends and the view
// snaps to the top, fitted (the shared camera too).
void on_start_selection_switched_on(ui_memory::UiMemory& memory, ToolpathSimulator& simulator);

// A closed outline: at least three points, the last equal to the first
// within 1e-6 in x and y.
bool closed_outline(const std::vector<core::geometry::PointF32>& world_points);

// For each shape in cut order the index of its chosen candidate, minimising
// home -> first -> ... -> last in the plane; the earlier candidate wins a
// tie. Empty when any shape has no candidate.
std::vector<std::size_t> shortest_start_route(core::geometry::PointF32 home,
                                              const std::vector<std::vector<core::geometry::PointF32>>& candidates);

// Chooses and applies the start points of every loaded profile toolpath's
// closed shapes; nothing with fewer than two such shapes.
void apply_optimized_start_positions(ui_memory::UiMemory& memory, core::project_store::ProjectStore& project,
                                     const std::optional<std::string>& loaded_label,
                                     toolpath_sync::ToolpathStore& store);

}  // namespace app::sim

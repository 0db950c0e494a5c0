#pragma once
// Interface-memory slots of the canvas.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/model/ui_memory.hpp"

namespace app::slots {

// The shapes the canvas shows selected: indices into the active sheet's
// drawing, written by the canvas and by the panels alike.
inline constexpr ui_memory::Slot<std::vector<std::size_t>> canvas_selected_indices{"canvas_selected_indices"};

// Picking toolpath start points on the canvas is on, and the choice of
// start points is left to the optimiser.
inline constexpr ui_memory::Slot<bool> start_point_select_active{"profile_start_point_select_active"};
inline constexpr ui_memory::Slot<bool> start_point_optimize_active{"profile_start_point_optimize_active"};

// Per shape (`.at(shape index)`): the picked start anchor and whether it is
// the middle of an edge rather than a corner.
inline constexpr ui_memory::Slot<std::uint64_t> start_point_index_of_shape{"toolpath_start_point_index_shape"};
inline constexpr ui_memory::Slot<bool> start_point_mid_edge_of_shape{"toolpath_start_point_mid_edge_shape"};

// Manual fill tuning of the open pocket panel is on: canvas clicks tune.
inline constexpr ui_memory::Slot<bool> pocket_manual_tune_canvas_active{"pocket_manual_tune_canvas_active"};

}  // namespace app::slots

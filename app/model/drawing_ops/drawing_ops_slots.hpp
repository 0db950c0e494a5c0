#pragma once
// Interface-memory slots of the drawing panels of the left toolbar.

#include <cstddef>
#include <vector>

#include "app/model/ui_memory.hpp"

namespace app::slots {

// The outline-lines panel is open.
inline constexpr ui_memory::Slot<bool> outline_lines_panel_open{"outline_lines_panel_open"};

// The shapes each panel works on, ascending without duplicates (indices into
// the active sheet's drawing).
inline constexpr ui_memory::Slot<std::vector<std::size_t>> offset_selected_indices{"offset_selected_indices"};
inline constexpr ui_memory::Slot<std::vector<std::size_t>> mirror_selected_indices{"mirror_selected_indices"};

}  // namespace app::slots

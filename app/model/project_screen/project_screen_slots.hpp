#pragma once
// Interface-memory slots of the project screen that every part of it may
// raise or read.

#include <cstddef>
#include <string>
#include <vector>

#include "app/model/ui_memory.hpp"

namespace app::slots {

// An edit changed what the toolpaths are made from (shapes, their
// selection, a toolpath's settings); the simulator takes the flag and
// loads the program again.
inline constexpr ui_memory::Slot<bool> toolpaths_updated{"toolpaths_updated"};

// The toolpath settings panel is open in the right column.
inline constexpr ui_memory::Slot<bool> show_toolpath_panel{"show_toolpath_panel"};

// The name of the toolpath the open panel edits; absent for a new one.
inline constexpr ui_memory::Slot<std::string> edit_toolpath_name{"edit_toolpath_name"};

// The shapes the open toolpath panel works on (indices into the active
// sheet's drawing).
inline constexpr ui_memory::Slot<std::vector<std::size_t>> selected_indices{"selected_indices"};

// The star editor is open: the canvas previews the star its texts describe.
inline constexpr ui_memory::Slot<bool> star_edit_overlay{"star_edit_overlay"};

// The material size dialog is open.
inline constexpr ui_memory::Slot<bool> show_material_size_dialog{"show_material_size_dialog"};

}  // namespace app::slots

#pragma once
// Interface-memory slots of the right column.

#include <cstddef>
#include <optional>
#include <string>

#include "app/model/base/ui_memory.hpp"

namespace app::slots {

// The tab the column shows: 0 Design, 1 Toolpaths (Laser operations).
inline constexpr ui_memory::Slot<std::size_t> sidebar_tabs{"sidebar_tabs"};

// The column's own id; the slots below are kept under it.
inline constexpr ui_memory::Id right_sidebar{"right_sidebar"};

// Below the column's id: the edit view is shown instead of the tab bar; the
// selected shape seen in the last frame; the open project's fingerprint
// (shapes and layers counted) and the unit's name as last seen.
inline constexpr ui_memory::Slot<bool> right_sidebar_edit_mode{"edit_mode"};
inline constexpr ui_memory::Slot<std::optional<std::size_t>> right_sidebar_last_selection{"last_selection"};
inline constexpr ui_memory::Slot<std::string> right_sidebar_project_id{"project_id"};
inline constexpr ui_memory::Slot<std::string> right_sidebar_project_unit{"project_unit"};

// The guideline list shows even with no guideline picked or being placed.
inline constexpr ui_memory::Slot<bool> guideline_panel_open{"guideline_panel_open"};

}  // namespace app::slots

#pragma once
// The guidelines panel's rules: the lock-all row, locking one guideline,
// deleting one with its undo step and the selection that follows, and
// leaving the panel.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/state_manager.hpp"
#include "core/document/project/project.hpp"

namespace app::right_column {

inline constexpr std::string_view kNoGuidelinesText = "No guidelines. Use the guideline tool to add one.";

// Whether every guideline is locked (true for none).
bool all_guidelines_locked(const std::vector<core::project_store::Guideline>& guidelines);
// "Unlock All" when every guideline is locked, else "Lock All".
std::string_view lock_all_label(const std::vector<core::project_store::Guideline>& guidelines);
// Every guideline gets the opposite of the all-locked state.
void toggle_all_guideline_locks(core::project_store::Project& project, ui_memory::UiMemory& memory);
void toggle_guideline_lock(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index);
// Removes guideline `index` with one undo step; the selected guideline
// follows (none when it was this one, one less when it came after). False
// for an index out of range.
bool delete_guideline(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index);
// "← Back": the guideline tool ends, the panel closes, nothing is selected.
void close_guideline_panel(ui_memory::UiMemory& memory, state::UiState& ui);

}  // namespace app::right_column

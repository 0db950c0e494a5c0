#pragma once
// The sheet controls outside the canvas: the "Sheets" block of the design
// tab, the compact sheet picker of the simulator's toolbar and the "Move to
// sheet" / "Copy to sheet" submenus of the canvas menu. They only queue
// sheet requests; the project screen carries them out in the next frame.

#include <optional>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"

namespace app::sheets_view {

void show_sheets_panel(widgets::Region& ui, core::project_store::ProjectStore& store, ui_memory::UiMemory& memory,
                       float width);

// Nothing drawn (none) with fewer than two sheets.
std::optional<widgets::Response> sheet_picker(widgets::Region& ui, core::project_store::ProjectStore& store,
                                              ui_memory::UiMemory& memory, bool load_simulator, float width);

// Inside an open ImGui menu or popup: the two submenus.
void transfer_menu_buttons(core::project_store::ProjectStore& store, ui_memory::UiMemory& memory,
                           const std::vector<std::size_t>& selection,
                           std::optional<std::string_view> disabled_reason);

}  // namespace app::sheets_view

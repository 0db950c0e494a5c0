#pragma once
// What the sheet controls show: the picker's label, a row's size text and
// hover text, the rename state, and which row menu entries are enabled.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "core/document/project/project.hpp"

namespace app::sheets {

inline constexpr std::string_view kRowHint = "Double-click to rename. Right-click for more.";
inline constexpr std::string_view kAddSheetHint = "Add a sheet";
inline constexpr std::string_view kAllSheetsHint =
    "Show every sheet beside this one. Double-click a sheet to edit it; F fits them all.";
inline constexpr std::string_view kPickerHint = "The sheet shown and run. Pick another to switch to it.";

// "Sheet {active + 1} of {count} · {name}".
std::string sheet_position_label(const core::project_store::Project& project);
// "{w:.1} × {h:.1} {mm|in}" of sheet `index`; empty for laser projects.
std::string sheet_size_text(const core::project_store::Project& project, std::size_t index);
// The row's hover text: the reason on other rows while one is set.
std::string_view row_hover_text(bool active_row, std::optional<std::string_view> reason);

// The inline rename: which row, and the text as typed.
struct RenameState {
  std::size_t sheet = 0;
  std::string text;
};
std::optional<RenameState> rename_state(const ui_memory::UiMemory& memory);
void store_rename_state(ui_memory::UiMemory& memory, const std::optional<RenameState>& state);
// The rename field lost focus: unless Escape was pressed, a Rename request;
// either way Escape counts as spent this frame and the state is cleared.
void finish_rename(ui_memory::UiMemory& memory, const RenameState& state, bool escape_pressed);

struct RowMenuState {
  bool duplicate = false;
  bool move_up = false;
  bool move_down = false;
  bool remove = false;
};
RowMenuState row_menu_state(std::size_t index, std::size_t sheet_count, std::size_t active,
                            std::optional<std::string_view> reason);

}  // namespace app::sheets

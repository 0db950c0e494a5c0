#pragma once
// The toolpaths tab without the toolkit: the kind of each row, the two
// request slots rows post into while the list is drawn, and what the tab
// does with the requests once the list is finished (reorder, duplicate,
// delete, save as preset), the switches of the header row, the laser
// sub-tab and the height of the laser list box.
//
// Rows never change the store while it is listed: a drop posts a reorder, a
// row menu posts an action, and the tab applies both after the list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_model/toolpath_list.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"

namespace app::toolpaths_tab {

// --- request slots -------------------------------------------------------------

// A drop of the dragged toolpath on another row; a newer drop replaces an
// older one.
void queue_toolpath_dnd_reorder(std::string dragged, std::string target);
// Takes the pending reorder, leaving none.
std::optional<std::pair<std::string, std::string>> take_toolpath_dnd_reorder();

enum class RowActionKind : std::uint8_t { Duplicate, SaveAsPreset, Delete };
struct RowAction {
  RowActionKind kind = RowActionKind::Duplicate;
  std::string name;
  bool operator==(const RowAction&) const = default;
};
// A row menu's choice; replaces any pending one.
void post_row_action(RowAction action);
std::optional<RowAction> take_row_action();

// --- applying the requests -------------------------------------------------------

// Moves `dragged` to the place of `target`: dragged downwards it lands
// right after the target, upwards right before it. False, and nothing
// moved, when the names are equal or either is missing.
bool move_toolpath(toolpath_model::ToolpathMap& store, std::string_view dragged, std::string_view target);

// The pending reorder applied to the store (a move marks the project
// changed); "toolpaths_updated" is set whether or not anything moved. The
// project's stored order follows when the store is next written back.
void apply_pending_reorder(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                           ui_memory::UiMemory& memory);

// "{name} copy", or "{name} copy N" with the first N from 2 up that is free.
std::string duplicate_name(const toolpath_model::ToolpathMap& store, std::string_view name);

// Copies the named toolpath under a free name right after it, one above
// the largest creation number; the copy is shown, written into the project
// and recorded for undo. Returns the new name; none when the name is gone.
std::optional<std::string> duplicate_toolpath(core::project_store::ProjectStore& project,
                                              toolpath_sync::ToolpathStore& store, ui_memory::UiMemory& memory,
                                              const std::string& name);

// Removes the named toolpath with an undo step (when it is there), forgets
// its visibility and tool unit, writes the store back, and closes the
// settings panel whatever it showed.
void delete_toolpath(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                     ui_memory::UiMemory& memory, const std::string& name, bool& panel_open);

// The pending row action carried out.
void apply_pending_row_action(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                              ui_memory::UiMemory& memory, bool& panel_open);

// --- the list ---------------------------------------------------------------------

// A primary click on a row's label opens it in the settings panel.
void open_row(ui_memory::UiMemory& memory, const std::string& name, bool& panel_open);

// The entries of a row's menu: "Duplicate", for laser rows "Save as
// preset…", "Delete".
std::vector<std::pair<std::string_view, RowActionKind>> row_menu_entries(bool is_laser);

// An open row menu closes on Escape or on the routed request to close
// context menus; then "escape_consumed" is set and true returned.
bool row_menu_closes_on_escape(ui_memory::UiMemory& memory, bool escape_pressed);

// The all-toolpaths switch toggled to `on`: every listed name takes the
// same visibility, and the project is marked changed.
void set_all_toolpaths_shown(core::project_store::Project& project, ui_memory::UiMemory& memory,
                             const std::vector<toolpath_model::ToolpathListEntry>& rows, bool on);
// A row's switch; what it reads is Project::toolpath_shown.
void set_toolpath_shown(core::project_store::Project& project, ui_memory::UiMemory& memory, const std::string& name,
                        bool on);

// The empty list's two lines.
std::pair<std::string, std::string> empty_list_lines(bool is_laser);

// Whether the start-positions part fits in the header row beside the
// all-toolpaths switch and label.
bool start_positions_fit(float row_width, float all_label_width, float start_label_width, float item_spacing);

// Laser projects: 0 "Operations", 1 "Preset library"; anything else reads
// as "Operations".
std::size_t laser_sub_tab(const ui_memory::UiMemory& memory);

// The laser list box's height for a layout top `y`: the space down to
// `bottom` less 300, kept within 184 to 344 points.
float laser_list_height(float bottom, float y);
// The bottom edge the laser box measures against: the right panel's
// recorded scroll bottom when present and finite, else the lower of the
// two given edges.
float laser_list_bottom(const ui_memory::UiMemory& memory, float tab_bottom, float window_bottom);

// The scroll areas' heights: at most `available` (at least 1; framed: at
// most 260), scrolled at least half of that within 32 points and the whole.
struct ScrollHeights {
  float max_height = 1.0f;
  float min_scrolled = 1.0f;
};
ScrollHeights list_scroll_heights(float available, bool framed);

}  // namespace app::toolpaths_tab

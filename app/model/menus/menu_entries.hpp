#pragma once
// The top bar's menus other than File, without the toolkit: the order of the
// bar, the Edit menu, the Toolpaths (or Laser operations) menu, the Vector
// Library and Tools menus, File's Generate submenu, and the flags of the
// popups the menus open. The window layer draws the entries and calls these.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/menus/file_menu.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core_types/machine.hpp"

namespace app::menus {

// --- the bar --------------------------------------------------------------------

enum class Menu : std::uint8_t { file, edit, view, material, vector_library, tools, toolpaths, help };

struct BarEntry {
  Menu menu;
  std::string_view label;
};

// Left to right; laser projects have no "Tools" and call the toolpath menu
// "Laser operations".
std::vector<BarEntry> bar_entries(core_types::machine::MachineType machine);

// The flags of the popups and windows the menus open. The bar works on a
// copy for the whole frame, so a popup opened by a menu shows in the same
// frame.
struct PopupFlags {
  bool edit_material = false;
  bool edit_reference = false;
  bool edit_home_position = false;
  bool show_hotkeys = false;
  bool show_about = false;
};
PopupFlags read_popup_flags(const ui_memory::UiMemory& memory);
void write_popup_flags(ui_memory::UiMemory& memory, const PopupFlags& flags);

// A reference point popup that closed: saving drops the selected shape.
void reference_popup_closed(PopupFlags& flags, bool saved, std::optional<std::size_t>& selected_shape);

// --- Edit -------------------------------------------------------------------------

struct EditMenuState {
  bool can_undo = false;
  bool can_redo = false;
  bool can_copy = false;
  bool can_paste = false;
};
// Read once when the menu starts drawing.
EditMenuState edit_menu_state(project_screen::FrameState& frame);

// The active sheet's newest step undone (redone) as the shortcut does it;
// then the project is marked changed and the selected shape cleared.
void edit_undo(project_screen::FrameState& frame);
void edit_redo(project_screen::FrameState& frame);
// Requests the project screen carries out after the menu.
void request_copy(ui_memory::UiMemory& memory);
void request_paste(ui_memory::UiMemory& memory);

// --- Toolpaths / Laser operations ------------------------------------------------

struct NewToolpathEntry {
  std::string_view label;
  std::optional<std::string_view> mode;  // none: profile, the panel's default
};
// Router: profile, pocket, drill, fluting. Laser: "Line" and "Fill".
std::vector<NewToolpathEntry> new_toolpath_entries(core_types::machine::MachineType machine);

// Opens the toolpath settings panel on a new toolpath of the entry's kind,
// made from the shapes selected on the canvas.
void start_new_toolpath(project_screen::FrameState& frame, const NewToolpathEntry& entry);

// "Save toolpaths" and "Toolpath summary" (in laser projects "Save laser
// operations" and "Laser operation summary"), enabled when the store holds
// a toolpath; the hover text tells why they are not.
struct ToolpathCommonEntries {
  std::string_view save_label;
  std::string_view summary_label;
  bool enabled = false;
  std::string disabled_hover;
};
ToolpathCommonEntries toolpath_common_entries(core_types::machine::MachineType machine,
                                              const toolpath_sync::ToolpathStore& store);
void request_save_toolpaths(ui_memory::UiMemory& memory);
void request_toolpath_summary(ui_memory::UiMemory& memory);

// The laser project's extra entries.
inline constexpr std::string_view kMaterialTestHover =
    "Generate a grid of squares with power stepped by row and speed by column.";
inline constexpr std::string_view kLaserDefaultsHover = "Global Line/Fill parameters for new laser operations.";
inline constexpr std::string_view kLaserMachineSetupHover =
    "Saved laser machines with max S; pick one per project from the Toolpaths sidebar.";
void request_material_test(ui_memory::UiMemory& memory);

// --- Vector Library, Tools, Generate --------------------------------------------

void open_vector_library(ui_memory::UiMemory& memory);
// The application shows the tool library dialog while the flag is set.
void open_tool_library(MenuContext& context);
void open_qr_code_dialog(ui_memory::UiMemory& memory);

}  // namespace app::menus

#pragma once
// The canvas context menu's rules: the selection it acts on, which entries
// it shows for that selection, and the entries whose work lives here
// (centring on the material, grouping, Escape).

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas_menu {

enum class Entry {
  cut,
  copy,
  paste,
  duplicate,
  remove,
  move_to_layer,
  move_to_sheet,
  copy_to_sheet,
  separator,
  center_on_canvas,
  center_on_parent,
  align,
  distribute,
  trace_image,
  new_toolpath,
  add_to_vector_library,
  export_selection,
  export_all,
  convert_to_letters,
  outline_lines,
  ungroup,
  group,
};

std::string_view entry_label(Entry entry);

// The shape indices under "canvas_selected_indices", ascending, without
// repeats or indices past the shapes; when none is left, the selected shape
// alone when it names a shape; else nothing.
std::vector<std::size_t> effective_selection(const ui_memory::UiMemory& memory,
                                             std::optional<std::size_t> selected_shape, std::size_t shape_count);

// What the menu knows besides the project.
struct MenuFacts {
  std::vector<std::size_t> selection;  // effective, as above
  bool clipboard_filled = false;
  bool toolpath_panel_open = false;
  // Whether the one selected shape can be split into letters.
  bool can_split_into_letters = false;
};

// The facts of this frame from interface memory: the panel counts as open
// while "show_toolpath_panel" is set and the project has layers.
MenuFacts menu_facts(const ui_memory::UiMemory& memory, const core::project_store::Project& project,
                     std::optional<std::size_t> selected_shape);

// The entries in order, separators included.
std::vector<Entry> menu_entries(const core::project_store::ProjectStore& store, const MenuFacts& facts);

// Shapes sharing a vector group count once.
std::size_t selection_units(const core::project_store::Project& project, const std::vector<std::size_t>& selection);

// The reason the sheet submenus are disabled, or none.
std::optional<std::string_view> transfer_disabled_reason(const ui_memory::UiMemory& memory, bool toolpath_panel_open);

// The material's centre in world coordinates for its reference point.
std::pair<float, float> material_centre(float width, float height, core_types::units::ReferencePoint reference);

// Moves the selection so that the centre of its shapes' common box (texts
// by their laid-out glyphs) lies on the material's centre, as one undo
// step; true when something moved (the project is then
// marked changed and "toolpaths_updated" set).
bool center_on_canvas(core::project_store::Project& project, ui_memory::UiMemory& memory,
                      const std::vector<std::size_t>& selection);

// "Group Vectors" and "Ungroup Vectors"; the canvas selection follows.
bool group_selection(core::project_store::Project& project, ui_memory::UiMemory& memory,
                     const std::vector<std::size_t>& selection);
bool ungroup_selection(core::project_store::Project& project, ui_memory::UiMemory& memory,
                       const std::vector<std::size_t>& selection);

// "Outline lines…": the selection becomes the canvas selection and the
// outline panel opens.
void open_outline_panel(ui_memory::UiMemory& memory, const std::vector<std::size_t>& selection);

// Escape pressed while the menu is open: it closes and the key is spent.
bool close_on_escape(ui_memory::UiMemory& memory, bool escape_pressed);

}  // namespace app::canvas_menu

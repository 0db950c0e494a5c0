/*
 * Turns the stored canvas selection into a list of menu entries and carries out some of them.
 * menu_facts reads interface memory and cleans the selection through effective_selection;
 * menu_entries then derives the list from those facts and the project, changing neither. Centring,
 * grouping and ungrouping make or record their change through edit_project, and the latter two
 * write the selection back to interface memory. Selections are used to subscript the shape list
 * without a range check, so indices have to be cleaned against the current shape count first.
 */
#include "app/model/canvas_menu/canvas_menu.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <variant>

#include "app/model/drawing_ops/align_selection.hpp"
#include "app/model/drawings_list/layers_rules.hpp"
#include "app/model/menus/file_menu.hpp"
#include "app/model/menus/menu_entries.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/sheets/sheet_requests.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/shape_geometry/line_outline.hpp"

namespace app::canvas_menu {

using core::drawing::Shape;
using core::project_store::Project;
using ui_memory::Id;
using ui_memory::UiMemory;

namespace {


bool is_raster(const Shape& shape) { return std::holds_alternative<core::drawing::RasterImage>(shape.geometry); }

// The one group every selected shape belongs to, if there is one.
std::optional<std::uint32_t> common_group(const Project& project, const std::vector<std::size_t>& selection) {
  // front() on an empty vector is undefined, so this has to come before the first lookup.
  if (selection.empty()) return std::nullopt;
  const auto& shapes = project.drawing().shapes();
  const std::optional<std::uint32_t> first = shapes[selection.front()].vector_group_id;
  if (!first) return std::nullopt;
  for (std::size_t index : selection) {
    // An ungrouped shape holds no id and so differs from the first one's: a mix of grouped and
    // loose shapes has no common group.
    if (shapes[index].vector_group_id != first) return std::nullopt;
  }
  return first;
}

void write_selection(UiMemory& memory, std::vector<std::size_t> indices) {
  memory.set(slots::canvas_selected_indices, std::move(indices));
}

}  // namespace

// The switch has no default, so a compiler can warn when a new entry lacks a label. The views
// point at string literals and stay valid for the whole run.
std::string_view entry_label(Entry entry) {
  switch (entry) {
    case Entry::cut: return "Cut";
    case Entry::copy: return "Copy";
    case Entry::paste: return "Paste";
    case Entry::duplicate: return "Duplicate";
    case Entry::remove: return "Delete";
    case Entry::move_to_layer: return "Move to layer";
    case Entry::move_to_sheet: return "Move to sheet";
    case Entry::copy_to_sheet: return "Copy to sheet";
    case Entry::separator: return "";
    case Entry::center_on_canvas: return "Center on canvas";
    case Entry::center_on_parent: return "Center on parent selection";
    case Entry::align: return "Align";
    case Entry::distribute: return "Distribute";
    case Entry::trace_image: return "Trace image…";
    case Entry::new_toolpath: return "New toolpath";
    case Entry::add_to_vector_library: return "Add to Vector Library";
    case Entry::export_selection: return "Export selection";
    case Entry::export_all: return "Export all vectors";
    case Entry::convert_to_letters: return "Convert to letters";
    case Entry::outline_lines: return "Outline lines…";
    case Entry::ungroup: return "Ungroup Vectors";
    case Entry::group: return "Group Vectors";
  }
  return "";
}

std::vector<std::size_t> effective_selection(const UiMemory& memory, std::optional<std::size_t> selected_shape,
                                             std::size_t shape_count) {
  std::vector<std::size_t> indices =
      memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
  // unique drops only neighbouring repeats, so the sort must come first. With five shapes, {4, 1,
  // 9, 1} becomes {1, 1, 4, 9}, then {1, 4, 9}, and the range check leaves {1, 4}.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  indices.erase(std::remove_if(indices.begin(), indices.end(), [&](std::size_t i) { return i >= shape_count; }),
                indices.end());
  // The selected shape counts only when no canvas index survived, and it has to pass the same
  // range check.
  if (indices.empty() && selected_shape && *selected_shape < shape_count) indices.push_back(*selected_shape);
  return indices;
}

MenuFacts menu_facts(const UiMemory& memory, const Project& project, std::optional<std::size_t> selected_shape) {
  // can_split_into_letters keeps its default of false here; a caller that wants the letters entry
  // has to fill it in afterwards.
  MenuFacts facts;
  facts.selection = effective_selection(memory, selected_shape, project.drawing().shapes().size());
  facts.clipboard_filled =
      !memory.get_or<std::vector<Shape>>(slots::copied_shapes, {}).empty();
  facts.toolpath_panel_open =
      memory.get_or(slots::show_toolpath_panel, false) && !project.layers.empty();
  return facts;
}

// Collects group ids in a set and counts loose shapes apart: two shapes of one group plus one
// loose shape give 1 + 1 = 2 units. The indices must be in range.
std::size_t selection_units(const Project& project, const std::vector<std::size_t>& selection) {
  std::set<std::uint32_t> groups;
  std::size_t loose = 0;
  for (std::size_t index : selection) {
    const std::optional<std::uint32_t> group = project.drawing().shapes()[index].vector_group_id;
    if (group) {
      groups.insert(*group);
    } else {
      ++loose;
    }
  }
  return loose + groups.size();
}

std::vector<Entry> menu_entries(const core::project_store::ProjectStore& store, const MenuFacts& facts) {
  const Project& project = store.project;
  const auto& shapes = project.drawing().shapes();
  const std::vector<std::size_t>& sel = facts.selection;
  const bool any = !sel.empty();
  const bool any_raster = std::any_of(sel.begin(), sel.end(), [&](std::size_t i) { return is_raster(shapes[i]); });
  const bool panel_closed = !facts.toolpath_panel_open;
  const std::optional<std::uint32_t> group = common_group(project, sel);
  const bool ungroup = panel_closed && group.has_value();
  // Excludes the ungroup case, so the two entries do not appear together. Shapes from different
  // groups, or grouped and loose ones mixed, have no common group and can be grouped anew.
  const bool group_entry = panel_closed && sel.size() >= 2 && !group;
  const std::vector<std::size_t> exportable = menus::export_shape_indices(store, sel);

  std::vector<Entry> out;
  if (any) out.insert(out.end(), {Entry::cut, Entry::copy});
  // Paste depends on the clipboard alone but belongs between copy and duplicate, which is why the
  // selection's entries are added in two blocks.
  if (facts.clipboard_filled) out.push_back(Entry::paste);
  if (any) {
    out.insert(out.end(), {Entry::duplicate, Entry::remove});
    if (drawings_list::move_to_layer_offered(project, sel.size())) out.push_back(Entry::move_to_layer);
    out.insert(out.end(), {Entry::move_to_sheet, Entry::copy_to_sheet, Entry::separator, Entry::center_on_canvas});
    // Counts shapes, not units: the two members of one group get this entry although they are a
    // single unit and get no align.
    if (sel.size() == 2) out.push_back(Entry::center_on_parent);
    const std::size_t units = selection_units(project, sel);
    if (units >= 2) out.push_back(Entry::align);
    // Distributing evens out the gaps between units, and two units have just one gap.
    if (units >= 3) out.push_back(Entry::distribute);
  }
  if (sel.size() == 1 && is_raster(shapes[sel.front()])) out.insert(out.end(), {Entry::separator, Entry::trace_image});
  // True only when the toolpath, ungroup or group entries will follow. An ungrouped image selected
  // alone has none of them, so no separator is added for it here.
  const bool second_separator = any && (!any_raster || ungroup || group_entry);
  if (second_separator) out.push_back(Entry::separator);
  if (any && !any_raster) out.insert(out.end(), {Entry::new_toolpath, Entry::add_to_vector_library});
  if (!exportable.empty()) {
    // The export entry brings its own separator when the one above was left out, but not when it
    // opens the menu: with no selection and an empty clipboard nothing stands before it.
    if (!second_separator && (any || facts.clipboard_filled)) out.push_back(Entry::separator);
    out.push_back(any ? Entry::export_selection : Entry::export_all);
  }
  if (panel_closed && sel.size() == 1 && facts.can_split_into_letters) out.push_back(Entry::convert_to_letters);
  // One open line among the selected shapes is enough; the others need not be lines.
  if (panel_closed && !core::geometry::line_outline::open_line_indices(shapes, sel).empty()) {
    out.push_back(Entry::outline_lines);
  }
  if (ungroup) out.push_back(Entry::ungroup);
  if (group_entry) out.push_back(Entry::group);
  return out;
}

// Asks the rule for switching sheets, so moving shapes to another sheet is blocked under the same
// conditions and with the same wording.
std::optional<std::string_view> transfer_disabled_reason(const UiMemory& memory, bool toolpath_panel_open) {
  return sheets::sheet_switch_blocked_reason(memory, toolpath_panel_open);
}

// The reference point is the origin, with x growing to the right and y upwards. Material of 100 by
// 50 measured from its top left corner has its centre at (50, -25).
std::pair<float, float> material_centre(float w, float h, core_types::units::ReferencePoint reference) {
  using core_types::units::ReferencePoint;
  switch (reference) {
    case ReferencePoint::TopLeft: return {w / 2.0f, -h / 2.0f};
    case ReferencePoint::TopRight: return {-w / 2.0f, -h / 2.0f};
    case ReferencePoint::Center: return {0.0f, 0.0f};
    case ReferencePoint::BottomLeft: return {w / 2.0f, h / 2.0f};
    case ReferencePoint::BottomRight: return {-w / 2.0f, h / 2.0f};
  }
  return {0.0f, 0.0f};
}

bool center_on_canvas(Project& project, UiMemory& memory, const std::vector<std::size_t>& selection) {
  const auto [cx, cy] = material_centre(project.width(), project.height(), project.reference_point);
  // Collected without a history limit, so that a long selection stays one
  // whole step.
  core::undo_manager::UndoManager steps = core::undo_manager::UndoManager::collecting();
  if (!drawing_ops::center_shapes_on_point(project.drawing(), selection, cx, cy, steps)) return false;
  // Without recorded steps there is nothing to take back, so no empty batch enters the history and
  // the project is not marked.
  if (steps.undo_stack.empty()) return false;
  // The shapes have already moved by now; the callback only files the collected steps as one
  // batch, and edit_project does the marking.
  return project_screen::edit_project(project, memory, project_screen::Changed::toolpaths, [&] {
    project.undo_manager().add_batch_action(std::move(steps.undo_stack));
    return true;
  });
}

bool group_selection(Project& project, UiMemory& memory, const std::vector<std::size_t>& selection) {
  const bool grouped = project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    return project.drawing().assign_vector_group_to_indices(selection, project.undo_manager());
  });
  if (!grouped) return false;
  std::set<std::size_t> members;
  // Members are looked up after the grouping, since it changes the group ids. The set removes
  // repeats and yields ascending indices.
  for (std::size_t index : selection) {
    for (std::size_t member : project.drawing().indices_sharing_vector_group(index)) members.insert(member);
    // Keeps the selected shape itself, whatever the lookup returns for it.
    members.insert(index);
  }
  write_selection(memory, {members.begin(), members.end()});
  return true;
}

bool ungroup_selection(Project& project, UiMemory& memory, const std::vector<std::size_t>& selection) {
  const std::optional<std::uint32_t> group = common_group(project, selection);
  if (!group) return false;
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    // The call gets the group id, not the selection, so which members were selected makes no
    // difference to what is cleared.
    project.drawing().clear_vector_group_by_gid(*group, project.undo_manager());
    return true;
  });
  write_selection(memory, selection);
  return true;
}

void open_outline_panel(UiMemory& memory, const std::vector<std::size_t>& selection) {
  // The selection passed in may come from the selected-shape fallback, in which case the stored
  // one is empty or stale; it is written before the panel opens.
  write_selection(memory, selection);
  memory.set(slots::outline_lines_panel_open, true);
}

bool close_on_escape(UiMemory& memory, bool escape_pressed) {
  if (!escape_pressed) return false;
  memory.set(slots::escape_consumed, true);
  return true;
}

}  // namespace app::canvas_menu

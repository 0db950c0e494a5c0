/*
 * Copies, pastes, duplicates, cuts and deletes canvas shapes, and decides whether the context menu
 * may open. Copied shapes live in interface memory together with the sheet they came from, while
 * the system clipboard receives just a line of text. Paste and duplicate both offset the shapes,
 * give them unused names and fresh group ids, add them inside one project edit and then select the
 * new range. Cut is a copy followed by a delete. Shapes are addressed by index throughout, so
 * stored indices are checked against the drawing before use, and a deletion clears the selection.
 */
#include "app/model/canvas/clipboard.hpp"
#include "app/model/slots/canvas_slots.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <utility>
#include <variant>

#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "core_types/units.hpp"

namespace app::canvas::clipboard {

namespace {

using core::drawing::Shape;
using ui_memory::Id;
using Indices = std::vector<std::size_t>;

std::string decimal(std::size_t n) {
  // A 64-bit value has at most 20 digits, so the buffer is large enough and the error code can go
  // unchecked. to_chars writes no terminator, hence the string is built from the two ends.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  return std::string(buffer, end);
}

std::size_t current_sheet(const core::project_store::Project& project) {
  return project.sheets().empty() ? 0 : static_cast<std::size_t>(project.active_sheet());
}

std::vector<std::string> names_of(const std::vector<Shape>& shapes) {
  std::vector<std::string> names;
  names.reserve(shapes.size());
  for (const Shape& shape : shapes) names.push_back(shape.name);
  return names;
}

// Copies never join their source's vector group: each distinct source
// group gets one fresh id from the drawing's counter, shared by every copy
// from it, and a QR code's record follows the copies to the new id, recorded
// in `undo` so that undoing the copies takes it away again.
class GroupRenumbering {
 public:
  using QrGroups = decltype(core::drawing::Drawing::qr_code_groups);
  // `source_qr` is a copy: the target's own map may grow while renumbering.
  GroupRenumbering(core::drawing::Drawing& target, QrGroups source_qr)
      : target_(target), source_qr_(std::move(source_qr)) {}

  // The first shape of a group draws the new id and later ones reuse it: if two shapes of group 4
  // are applied and the counter yields 9, both end up in group 9. Ungrouped shapes pass through
  // unchanged. The map lasts as long as this object, so each paste or duplicate builds its own and
  // gets separate groups.
  void apply(Shape& shape, core::undo_manager::UndoManager& undo) {
    if (!shape.vector_group_id) return;
    const std::uint32_t old_id = *shape.vector_group_id;
    auto [it, fresh] = ids_.try_emplace(old_id, 0u);
    if (fresh) {
      it->second = target_.take_vector_group_id();
      if (const auto qr = source_qr_.find(old_id); qr != source_qr_.end()) {
        drawing_ops::give_qr_code_group_metadata(target_, undo, it->second, qr->second);
      }
    }
    shape.vector_group_id = it->second;
  }

 private:
  core::drawing::Drawing& target_;
  QrGroups source_qr_;
  std::map<std::uint32_t, std::uint32_t> ids_;
};

// Selects the half-open range [first, end) and makes its first shape the primary one. It expects
// the new shapes to stand at the end of the drawing.
void select_range(ui_memory::UiMemory& memory, std::optional<std::size_t>& primary, std::size_t first,
                  std::size_t end) {
  primary = first;
  Indices selection;
  for (std::size_t i = first; i < end; ++i) selection.push_back(i);
  memory.set<Indices>(slots::canvas_selected_indices, std::move(selection));
}

}  // namespace

// The multiple selection wins over the primary shape. Indices are returned unchecked and may lie
// beyond the drawing, so copy and duplicate filter them afterwards.
std::vector<std::size_t> effective_selection(const ui_memory::UiMemory& memory, std::optional<std::size_t> primary) {
  Indices selection = memory.get_or<Indices>(slots::canvas_selected_indices, {});
  if (!selection.empty()) return selection;
  if (primary) return {*primary};
  return {};
}

// The shift is 5 mm, expressed in the project's unit: 5 in millimetres, or about 0.197 in inches.
float paste_offset(const core::project_store::Project& project) {
  return project.unit == core_types::units::Unit::Millimeter ? 5.0f
                                                             : 5.0f / core_types::units::kMillimetresPerInch<float>;
}

std::string clipboard_summary(const std::vector<Shape>& shapes) {
  if (shapes.size() == 1) return "Quarn shape: " + shapes.front().name;
  return "Quarn shapes: " + decimal(shapes.size());
}

std::string unused_name(const std::string& base, const std::vector<std::string>& taken) {
  const auto is_taken = [&](const std::string& name) {
    return std::find(taken.begin(), taken.end(), name) != taken.end();
  };
  if (!is_taken(base)) return base;
  // Counting starts at 2 because the bare base stands for the first: with "box copy" taken the
  // result is "box copy (2)". The loop ends because the list of taken names is finite.
  for (std::size_t k = 2;; ++k) {
    std::string candidate = base + " (" + decimal(k) + ")";
    if (!is_taken(candidate)) return candidate;
  }
}

void copy_shapes(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                 const std::vector<std::size_t>& indices, const SystemClipboard& system_clipboard) {
  const std::vector<Shape>& shapes = project.drawing().shapes();
  std::vector<Shape> copies;
  for (const std::size_t i : indices)
    if (i < shapes.size()) copies.push_back(shapes[i]);
  // With no valid index the earlier copy stays in place, in memory and on the system clipboard.
  if (copies.empty()) return;
  // The summary has to be made before the copies are moved into memory on the next line.
  if (system_clipboard) system_clipboard(clipboard_summary(copies));
  memory.set<std::vector<Shape>>(slots::copied_shapes, std::move(copies));
  memory.set<std::size_t>(slots::copied_shapes_sheet, current_sheet(project));
}

void perform_copy(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                  std::optional<std::size_t> primary, const SystemClipboard& system_clipboard) {
  // The primary shape is copied when there is no multiple selection.
  copy_shapes(memory, project, effective_selection(memory, primary), system_clipboard);
}

void perform_paste(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                   std::optional<std::size_t>& primary, toolpath_sync::ToolpathStore& toolpaths,
                   native_dialogs::NativeDialogs& dialogs) {
  core::project_store::Project& project = store.project;
  // Held by value, because the slot is overwritten at the end of the paste.
  const std::vector<Shape> copied = memory.get_or<std::vector<Shape>>(slots::copied_shapes, {});
  if (copied.empty()) return;
  const std::size_t sheet = current_sheet(project);
  const std::optional<std::size_t> copied_sheet = memory.get<std::size_t>(slots::copied_shapes_sheet);
  // A copy without a recorded sheet is treated as coming from the current one. On another sheet
  // the offset is zero, so the shapes land at their original coordinates.
  const bool same_sheet = !copied_sheet || *copied_sheet == sheet;
  const float d = same_sheet ? paste_offset(project) : 0.0f;

  std::vector<Shape> next_copy;
  next_copy.reserve(copied.size());
  // The stored copy moves along with each paste, so repeated pastes form a staircase: on the same
  // sheet in millimetres the first lands at +5 and the second at +10. It is built from the full
  // list, so raster images skipped below remain available for a later paste.
  for (const Shape& shape : copied) next_copy.push_back(shape.offset(d, d));

  const bool laser = project.machine_type == core_types::machine::MachineType::LaserCutter;
  std::vector<Shape> to_paste;
  bool skipped = false;
  for (const Shape& shape : copied) {
    if (!laser && std::holds_alternative<core::drawing::RasterImage>(shape.geometry)) {
      skipped = true;
      continue;
    }
    to_paste.push_back(shape);
  }
  // Nothing is left to paste, so the function returns before touching the drawing, the selection
  // or the stored copy.
  if (to_paste.empty()) {
    if (skipped)
      dialogs.message(native_dialogs::Level::info, "Paste", "Raster image shapes can only be pasted into laser projects.");
    return;
  }
  if (skipped)
    dialogs.message(native_dialogs::Level::info, "Paste", "Some raster image shapes were skipped (laser projects only).");

  // The QR records of the sheet the copy came from.
  GroupRenumbering::QrGroups source_qr;
  if (same_sheet) {
    source_qr = project.drawing().qr_code_groups;
  } else if (copied_sheet && *copied_sheet < project.sheets().size()) {
    source_qr = project.sheets()[*copied_sheet].drawing.qr_code_groups;
  }
  GroupRenumbering groups(project.drawing(), std::move(source_qr));

  std::vector<std::string> taken = names_of(project.drawing().shapes());
  // Read before the edit, as this count becomes the index of the first pasted shape.
  const std::size_t first = project.drawing().shapes().size();
  // The pasted shapes are one undo step.
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    for (Shape& shape : to_paste) {
      const std::string source_name = shape.name;
      std::string name = shape.name;
      const bool free_name = std::find(taken.begin(), taken.end(), name) == taken.end();
      // On another sheet a shape keeps its name if it is free there. On the same sheet "box"
      // becomes "box copy", and the next paste of it gives "box copy (2)".
      if (same_sheet || !free_name) name = unused_name(shape.name + " copy", taken);
      // Recorded at once, so that two shapes in the same paste cannot receive the same name.
      taken.push_back(name);
      Shape pasted = shape.offset(d, d);
      pasted.set_name(std::move(name));
      pasted.geometry_revision = 0;
      groups.apply(pasted, project.undo_manager());
      toolpath_sync::add_shape_maybe_duplicating_raster_toolpath(store, source_name, std::move(pasted), toolpaths);
    }
    return true;
  });
  select_range(memory, primary, first, project.drawing().shapes().size());
  memory.set<std::vector<Shape>>(slots::copied_shapes, std::move(next_copy));
  // From now on this sheet counts as the source, so a further paste here is offset instead of
  // covering the shapes just pasted.
  memory.set<std::size_t>(slots::copied_shapes_sheet, sheet);
}

// Works straight from the drawing and leaves the copied shapes in memory untouched, so a later
// paste still gives what was copied before.
void perform_duplicate(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                       std::optional<std::size_t>& primary, toolpath_sync::ToolpathStore& toolpaths) {
  core::project_store::Project& project = store.project;
  const std::size_t count = project.drawing().shapes().size();
  Indices indices = effective_selection(memory, primary);
  std::erase_if(indices, [&](std::size_t i) { return i >= count; });
  // Sorting keeps the copies in drawing order, and dropping repeats prevents a shape from being
  // duplicated twice.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  if (indices.empty()) return;

  const float d = paste_offset(project);
  std::vector<std::string> taken = names_of(project.drawing().shapes());
  GroupRenumbering groups(project.drawing(), project.drawing().qr_code_groups);
  // The copies are one undo step.
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    for (const std::size_t i : indices) {
      // Taken by value, since the drawing gains shapes within this loop and a reference into its
      // list could dangle.
      Shape copy = project.drawing().shapes()[i];
      // Saved before the rename below, because the call that adds the shape needs the source's
      // name as well as the copy.
      const std::string source_name = copy.name;
      std::string name = unused_name(copy.name + " copy", taken);
      taken.push_back(name);
      copy = copy.offset(d, d);
      copy.set_name(std::move(name));
      copy.geometry_revision = 0;
      groups.apply(copy, project.undo_manager());
      toolpath_sync::add_shape_maybe_duplicating_raster_toolpath(store, source_name, std::move(copy), toolpaths);
    }
    return true;
  });
  // The count from before the edit is the index of the first copy.
  select_range(memory, primary, count, project.drawing().shapes().size());
}

// Unlike the selection used for copying, this one drops stale indices before falling back, so the
// single shapes are tried when no stored index is valid. With 3 shapes, a stored selection of {7},
// primary 5 and selected 1, the result is {1}.
std::vector<std::size_t> chosen_shapes(const ui_memory::UiMemory& memory, const state::UiState& ui,
                                       std::size_t shape_count) {
  Indices chosen = memory.get_or<Indices>(slots::canvas_selected_indices, {});
  std::erase_if(chosen, [&](std::size_t i) { return i >= shape_count; });
  for (const std::optional<std::size_t>& alone : {ui.primary_shape, ui.selected_shape}) {
    // The first valid single shape is enough; the primary one is tried before the selected one.
    if (!chosen.empty()) break;
    if (alone && *alone < shape_count) chosen.push_back(*alone);
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

bool delete_shapes(ui_memory::UiMemory& memory, core::project_store::Project& project, state::UiState& ui,
                   std::vector<std::size_t> indices, const ShapeRemover& remove) {
  const std::size_t count = project.drawing().shapes().size();
  std::erase_if(indices, [&](std::size_t i) { return i >= count; });
  std::sort(indices.begin(), indices.end());
  // A repeated index would call the remover again after the shape is gone and hit whichever shape
  // moved into its place.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  if (indices.empty()) return false;

  project_screen::edit_project(project, memory, project_screen::Changed::toolpaths, [&] {
    // Highest index first, so that a removal does not shift those still waiting: for {1, 3},
    // removing 1 first would move shape 3 to index 2.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) remove(*it);
    return true;
  });

  // The remaining shapes may have new indices, so any kept selection could point at the wrong
  // shape.
  ui.primary_shape.reset();
  ui.selected_shape.reset();
  memory.remove(slots::canvas_selected_indices);
  return true;
}

bool cut_shapes(ui_memory::UiMemory& memory, core::project_store::Project& project, state::UiState& ui,
                const std::vector<std::size_t>& indices, const SystemClipboard& system_clipboard,
                const ShapeRemover& remove) {
  // The copy must come first, while the indices still refer to the shapes being cut. The result
  // tells whether anything was deleted.
  copy_shapes(memory, project, indices, system_clipboard);
  return delete_shapes(memory, project, ui, indices, remove);
}

ShapeRemover shape_remover(core::project_store::ProjectStore& store, toolpath_sync::ToolpathStore& toolpaths) {
  // Both stores are captured by reference and must outlive the returned remover.
  return [&store, &toolpaths](std::size_t index) {
    toolpath_sync::delete_drawing_shape_at_index(store, index, toolpaths);
  };
}

bool delete_effective_canvas_selection(ui_memory::UiMemory& memory, core::project_store::Project& project,
                                       state::UiState& ui, const ShapeRemover& remove) {
  // The choice is made into its own list before the deletion resets the selection it was read
  // from.
  return delete_shapes(memory, project, ui, chosen_shapes(memory, ui, project.drawing().shapes().size()), remove);
}

// The checks run in order of precedence. A blocked canvas always refuses; copied shapes, a valid
// selection or a valid primary shape allow the menu even during a polyline draft; otherwise a
// draft refuses, and the menu needs at least one eligible shape in the drawing.
bool context_menu_allowed(const ui_memory::UiMemory& memory, const core::project_store::Project& project,
                          std::optional<std::size_t> primary, bool polyline_draft, bool canvas_blocked) {
  if (canvas_blocked) return false;
  const std::vector<Shape>& shapes = project.drawing().shapes();
  if (!memory.get_or<std::vector<Shape>>(slots::copied_shapes, {}).empty()) return true;
  const Indices selection = memory.get_or<Indices>(slots::canvas_selected_indices, {});
  if (std::any_of(selection.begin(), selection.end(), [&](std::size_t i) { return i < shapes.size(); })) return true;
  if (primary && *primary < shapes.size()) return true;
  if (polyline_draft) return false;
  const std::optional<std::size_t> keep_out = project.keep_out_layer();
  return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& shape) {
    const std::size_t layer = static_cast<std::size_t>(shape.layer_index);
    // A layer beyond the end of the visibility list counts as visible.
    const bool visible = layer >= project.layer_visibility.size() || project.layer_visibility[layer];
    // Without a keep-out layer the optional is empty and differs from any layer number, so no
    // shape is excluded on that ground.
    return !std::holds_alternative<core::drawing::RasterImage>(shape.geometry) && visible && keep_out != layer;
  });
}

}  // namespace app::canvas::clipboard

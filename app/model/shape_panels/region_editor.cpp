/*
 * Keeps the name typed for a merged region in UI memory, one slot per shape index, and writes it
 * to the drawing on request. Typing touches only the slot; the shape itself changes in
 * update_region_name, which also ends the editing.
 */
#include "app/model/shape_panels/region_editor.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/shape_panels_slots.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::shape_panels {

std::string region_name_text(ui_memory::UiMemory& memory, std::size_t index, const core::drawing::Shape& shape,
                             bool reload) {
  // The reload also overwrites the slot, so text typed earlier does not come back on the next
  // call.
  if (reload) {
    memory.set(slots::region_name.at(index), shape.name);
    return shape.name;
  }
  return memory.get_or(slots::region_name.at(index), shape.name);
}

void store_region_name_text(ui_memory::UiMemory& memory, std::size_t index, std::string text) {
  memory.set(slots::region_name.at(index), std::move(text));
}

bool region_name_offered(std::string_view text, const core::drawing::Shape& shape) { return text != shape.name; }

bool update_region_name(project_screen::FrameState& frame, std::size_t index, std::string_view text,
                        ui_memory::TypedId<bool> edit_mode_key) {
  core::project_store::Project& project = frame.store.project;
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  // Both refusals come before edit_project, so a wrong index changes neither the project nor the
  // selection.
  if (index >= shapes.size()) return false;
  const auto* region = std::get_if<core::drawing::Region>(&shapes[index].geometry);
  if (region == nullptr) return false;
  // Built anew from name, layer and a copy of the region, so the group id and the geometry
  // revision must be carried over by hand.
  core::drawing::Shape renamed(std::string(text), shapes[index].layer_index, *region);
  renamed.vector_group_id = shapes[index].vector_group_id;
  renamed.geometry_revision = shapes[index].geometry_revision;
  project_screen::edit_project(frame, project_screen::Changed::project, [&] {
    project.drawing().modify_shape(index, std::move(renamed), project.undo_manager());
    return true;
  });
  drawing_ops::selection_records::select_one(frame.memory, index);
  frame.ui.selected_shape.reset();
  frame.memory.set<bool>(edit_mode_key, false);
  return true;
}

}  // namespace app::shape_panels

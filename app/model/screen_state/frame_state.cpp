/*
 * Holds the default bodies of the project services and the helpers that move state between the
 * frame's parts. Most services hand toolpath_sync both the project store and the interface's
 * toolpath store, because a change to a shape or its toolpath concerns the two together. The
 * helpers work on the interface memory: one fills the selection from a toolpath, another turns
 * one-shot flags into changes of the interface state.
 */
#include "app/model/screen_state/frame_state.hpp"

namespace app::project_screen {

using core::project_store::Project;

// The plain services: the toolpath store follows the drawing.
void ProjectServices::delete_drawing_shape_at_index(FrameState& frame, std::size_t index) {
  toolpath_sync::delete_drawing_shape_at_index(frame.store, index, frame.toolpaths);
}

void ProjectServices::apply_indices_to_toolpath_vector_selection(FrameState& frame,
                                                                 std::vector<std::size_t> indices) {
  toolpath_sync::apply_indices_to_toolpath_vector_selection(frame.memory, frame.project().drawing(), indices);
}

void ProjectServices::remove_laser_image_toolpath(FrameState& frame, const std::string& name) {
  toolpath_sync::remove_laser_image_toolpath_from_project_and_global_store(frame.store, name, frame.toolpaths);
}

void ProjectServices::update_toolpaths_after_shape_restored(
    FrameState& frame, std::size_t index, const core::drawing::Shape& shape,
    const std::optional<core::project_store::Toolpath>& companion) {
  toolpath_sync::update_toolpaths_after_shape_restored(frame.store, index, shape, companion, frame.toolpaths);
}

void ProjectServices::insert_laser_image_toolpath_for_appended_shape(FrameState& frame,
                                                                   const core::project_store::Toolpath& toolpath,
                                                                   std::size_t index) {
  const std::vector<core::drawing::Shape>& shapes = frame.project().drawing().shapes();
  // Without a shape at this index there is no name to file the toolpath under, so nothing is
  // inserted.
  if (index >= shapes.size()) return;
  // The caller's toolpath is const, so a copy is renamed. It takes the name the shape carries now,
  // whatever name was recorded with the toolpath.
  core::project_store::Toolpath companion = toolpath;
  companion.name = shapes[index].name;
  toolpath_sync::insert_laser_image_toolpath_for_appended_shape(frame.store, std::move(companion), index,
                                                               frame.toolpaths);
}

void ProjectServices::apply_toolpath_store_updates_before_shape_remove_redo(FrameState& frame) {
  toolpath_sync::apply_toolpath_store_updates_before_shape_remove_redo(frame.store, frame.toolpaths);
}

std::string project_identity(const Project& project) {
  // A project "Part" with 2 toolpaths and 1 layer gives "Part-2-1". Only the counts enter, so
  // editing a toolpath in place keeps the identity.
  return project.name + "-" + std::to_string(project.toolpaths().size()) + "-" + std::to_string(project.layers.size());
}

void select_shapes_from_toolpath(ui_memory::UiMemory& memory, std::string_view name,
                                 std::optional<std::size_t>& selected_shape,
                                 const toolpath_sync::ToolpathStore& store) {
  const auto it = store.toolpaths.find(std::string(name));
  if (it == store.toolpaths.end() || it->second.shape_indices.empty()) return;
  const std::vector<std::uint64_t>& shapes = it->second.shape_indices;
  // The empty check above is what allows front() here.
  selected_shape = static_cast<std::size_t>(shapes.front());
  memory.set<std::vector<std::size_t>>(slots::selected_indices,
                                       std::vector<std::size_t>(shapes.begin(), shapes.end()));
}

void take_tool_state_requests(FrameState& frame) {
  ui_memory::UiMemory& memory = frame.memory;
  state::UiState& ui = frame.ui;
  // take removes the flag as it reads it, so one request acts once. A missing flag and a stored
  // false both do nothing.
  if (memory.take(slots::clear_guideline_state).value_or(false)) {
    ui.guideline_placing = false;
    ui.selected_guideline.reset();
  }
  if (memory.take(slots::clear_join_state).value_or(false)) {
    // The join tool's state is split between memory slots and ui.join, so both are cleared
    // together; otherwise old picks or an old status message would outlive the request.
    memory.remove(slots::join_selected_indices);
    memory.remove(slots::join_status_message);
    ui.join.picks.reset();
  }
  if (memory.take(slots::clear_trim_state).value_or(false)) ui.trim.reset();
}

}  // namespace app::project_screen

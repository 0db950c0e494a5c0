#include "app/model/screen_state/frame_state.hpp"

namespace app::project_screen {

using core::project_store::Project;

std::string project_identity(const Project& project) {
  return project.name + "-" + std::to_string(project.toolpaths().size()) + "-" + std::to_string(project.layers.size());
}

void select_shapes_from_toolpath(ui_memory::UiMemory& memory, std::string_view name,
                                 std::optional<std::size_t>& selected_shape,
                                 const toolpath_sync::ToolpathStore& store) {
  const auto it = store.toolpaths.find(std::string(name));
  if (it == store.toolpaths.end() || it->second.shape_indices.empty()) return;
  const std::vector<std::uint64_t>& shapes = it->second.shape_indices;
  selected_shape = static_cast<std::size_t>(shapes.front());
  memory.set<std::vector<std::size_t>>(slots::selected_indices,
                                       std::vector<std::size_t>(shapes.begin(), shapes.end()));
}

}  // namespace app::project_screen

/*
 * Carries a toolpath's choice of shapes into the interface memory and answers from that memory
 * whether a V-carve panel is open. restore_toolpath_vector_selection writes the mode, layers and
 * cut order together; apply_vector_layer_cut_order later reads the order back to arrange a
 * selection.
 */
#include "app/model/toolpath_panel/selection_memory.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"

namespace app::toolpath_panel {

std::vector<std::size_t> apply_vector_layer_cut_order(const ui_memory::UiMemory& memory,
                                                      std::vector<std::size_t> selection) {
  const auto remembered = memory.get_or(slots::vector_layer_cut_order, std::vector<std::uint64_t>{});
  if (remembered.empty()) return selection;
  std::vector<std::size_t> ordered;
  ordered.reserve(selection.size());
  for (const std::uint64_t index : remembered) {
    const auto at = std::find(selection.begin(), selection.end(), index);
    if (at == selection.end()) continue;
    ordered.push_back(*at);
    // Erasing uses up one entry per match, so what remains is exactly the tail. With {5, 2, 9}
    // remembered, {1, 2, 5} becomes 5, 2 and then 1.
    selection.erase(at);
  }
  ordered.insert(ordered.end(), selection.begin(), selection.end());
  return ordered;
}

void restore_toolpath_vector_selection(ui_memory::UiMemory& memory, const toolpath_model::Toolpath& toolpath) {
  if (toolpath.vector_selection_mode == "layers") {
    memory.set(slots::vector_selection_mode, "layers");
    memory.set(slots::vector_selected_layers, toolpath.vector_selected_layers);
    memory.set(slots::vector_layer_cut_order, toolpath.shape_indices);
    return;
  }
  // All three slots are written, or the cut order of the last toolpath picked by layers would
  // rearrange this one.
  memory.set(slots::vector_selection_mode, "manual");
  memory.set(slots::vector_selected_layers, {});
  memory.set(slots::vector_layer_cut_order, {});
}

bool vcarve_toolpath_panel_active(const ui_memory::UiMemory& memory, const toolpath_model::ToolpathMap& store) {
  if (!memory.get_or(slots::show_toolpath_panel, false)) return false;
  if (memory.get_or(slots::toolpath_panel_is_vcarve, false)) return true;
  if (const auto edited = memory.get(slots::edit_toolpath_name)) {
    // A stored toolpath settles the answer either way; only a name the store lacks falls through
    // to the mode.
    if (const auto it = store.find(*edited); it != store.end()) return it->second.is_vcarve();
  }
  const std::string mode = memory.get_or(slots::toolpath_panel_mode, std::string());
  return mode == "Inlay" || mode == "VCarve";
}

}  // namespace app::toolpath_panel

#pragma once
// The toolpath panel's selection as the interface memory holds it: the
// remembered layer cut order, the selection a toolpath restores into the
// panel, and whether the open panel edits a V-carve.

#include <cstddef>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::toolpath_panel {

// The selection with the remembered layer cut order applied: the
// remembered indices that are selected, in the remembered order, then the
// rest of the selection in its own order. Unchanged when nothing is
// remembered.
std::vector<std::size_t> apply_vector_layer_cut_order(const ui_memory::UiMemory& memory,
                                                      std::vector<std::size_t> selection);

// Writes the toolpath's selection into the panel's memory: its layers and
// cut order when it was picked by layers, else the manual mode with nothing
// remembered.
void restore_toolpath_vector_selection(ui_memory::UiMemory& memory, const toolpath_model::Toolpath& toolpath);

// Whether the open settings panel edits a V-carve: by the panel's own flag,
// by the V-carve flag of the toolpath it edits, or by its kind.
bool vcarve_toolpath_panel_active(const ui_memory::UiMemory& memory, const toolpath_model::ToolpathMap& store);

}  // namespace app::toolpath_panel

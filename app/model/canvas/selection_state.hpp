#pragma once
// The canvas selection and the picks of the open panels: the rule by which
// a click adds or removes a whole vector group, which operation panel has
// the canvas, and what a click does to that panel's list or to the open
// toolpath's vector selection.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/drawing/drawing.hpp"

namespace app::toolpath_sync {

// Removes every member of `group` from `selection` when any member is in it
// (the others keep their order), else appends the group in its order; then
// sorts and drops repeats. An empty group changes nothing.
void toggle_canvas_selection_group(std::vector<std::size_t>& selection, const std::vector<std::size_t>& group);

}  // namespace app::toolpath_sync

namespace app::canvas::selection {

// The panels that take their picks from the canvas, in the order a click
// tries them.
enum class OperationPanel { repeat, boolean, mirror, offset, join };

// Whether any shape draft of a creation panel (rectangle, circle, ellipse,
// polygon, star) is present.
bool creation_draft_present(const state::UiState& ui);

// The first open operation panel in click order; none while a creation
// draft is present.
std::optional<OperationPanel> open_operation_panel(const state::UiState& ui);

// Writes the five panel flags: each set when its pick set is present and no
// creation draft is.
void write_panel_flags(ui_memory::UiMemory& memory, const state::UiState& ui);

// A click on shape `hit` while `panel` has the canvas. Only the shape itself
// is picked, never its group.
void apply_operation_pick(OperationPanel panel, ui_memory::UiMemory& memory, state::UiState& ui, std::size_t hit);

// A click on shape `hit` while the toolpath panel has the canvas: its
// vector group is toggled in the toolpath's selection, which the canvas
// selection then mirrors. A V-carve panel leaves out what it cannot carve
// (and notes it); a laser image panel keeps one image.
void apply_toolpath_pick(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                         const toolpath_model::ToolpathMap& toolpaths, std::size_t hit);

}  // namespace app::canvas::selection

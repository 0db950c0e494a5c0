#pragma once
// The Offset panel's work without its drawing: its list of shapes, the
// preview values the canvas reads every frame, and Apply, which adds the
// offset outlines of the listed shapes as new region shapes "Offset {n}"
// and keeps the originals.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "core/document/project/project.hpp"
#include "core_types/result.hpp"

namespace app::drawing_ops {

// The panel's list: "offset_selected_indices" ascending without duplicates,
// written back; the pick set is refilled from it.
std::vector<std::size_t> sync_offset_list(ui_memory::UiMemory& memory, state::OffsetPanel& panel);

// Writes the preview the canvas draws: the amount (0 when it does not read
// as a number above 0 or lies past the machine reach in millimetres), the
// direction and the corners.
void publish_offset_preview(ui_memory::UiMemory& memory, const state::OffsetPanel& panel);

// Offsets the listed shapes of the active sheet (direction 0 outward, 1
// inward, 2 both; `sharp` for mitred corners) and adds the regions, each
// named "Offset {n}" with n one above the highest in use, on `layer`, all as
// one undo step. The project counts as changed. The indices of the new shapes, or
// the sentence that says why nothing was added: among others, that the
// amount or an outline reaches past any machine (core_types/work_limits).
core_types::Result<std::vector<std::size_t>> offset_apply(core::project_store::ProjectStore& store,
                                                          std::span<const std::size_t> listed,
                                                          std::string_view amount_text, std::uint8_t direction,
                                                          bool sharp, std::uint64_t layer);

// The panel's Apply: the message goes first; on success the panel closes,
// the canvas selection becomes the new shapes and the toolpaths are marked
// updated; on failure the message is kept and the panel stays open. True
// when shapes were added.
bool apply_offset_panel(ui_memory::UiMemory& memory, state::OffsetPanel& panel,
                        core::project_store::ProjectStore& store, std::uint64_t layer);

// Cancel: the panel closes, its list and message go; the drawing stays.
void cancel_offset_panel(ui_memory::UiMemory& memory, state::OffsetPanel& panel);

}  // namespace app::drawing_ops

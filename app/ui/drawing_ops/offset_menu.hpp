#pragma once
// The right sidebar's "Offset" panel: the shapes to offset, the amount,
// direction and corners, and Apply, which adds the outlines as new shapes.
// Every frame it publishes the preview values the canvas draws.

#include <cstdint>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"

namespace app::drawing_ops {

// Draws the panel while its pick set is present (nothing, and false,
// otherwise). New shapes go to `layer`. True in the frame in which shapes
// were added.
bool show_offset_menu(widgets::Region& ui, state::OffsetPanel& panel, core::project_store::ProjectStore& store,
                      ui_memory::UiMemory& memory, std::uint64_t layer);

}  // namespace app::drawing_ops

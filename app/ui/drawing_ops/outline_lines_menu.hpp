#pragma once
// Outlining open lines on screen: the "Outline lines" panel of the right
// sidebar, the width row it shares with the V-carve toolpath's offer, and
// the offer itself, which leaves a request that the project screen carries
// out right after the toolpath panel (`apply_pending_outline`).

#include <span>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/outline_lines.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

// "Line width", the width field and the unit label; the text is written
// back under "outline_lines_width".
void outline_width_row(widgets::Region& ui, ui_memory::UiMemory& memory, core_types::units::Unit unit,
                       std::string_view unit_label);

// Draws the panel while "outline_lines_panel_open" is set (nothing, and
// false, otherwise). True in the frame in which the lines were outlined.
bool show_outline_lines_menu(widgets::Region& ui, core::project_store::ProjectStore& store,
                             toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory);

// The offer under the V-carve panel's warning about shapes it cannot carve:
// drawn only while open lines are noted as blocked. Its button leaves the
// request under "pending_outline_lines".
void show_vcarve_outline_offer(widgets::Region& ui, ui_memory::UiMemory& memory,
                               std::span<const core::drawing::Shape> shapes, core_types::units::Unit unit,
                               std::string_view unit_label, const VcarveToolCheck& tool);

}  // namespace app::drawing_ops

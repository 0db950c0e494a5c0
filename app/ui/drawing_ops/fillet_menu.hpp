#pragma once
// The right sidebar's "Fillet Corners" panel, shown while fillet mode is
// on: the radius, the corner type, "Clear all", "Apply Fillet" and
// "Cancel", and the glyphs of the three corner types.

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

// Draws the panel while the mode's set is present; without it the mode's
// records go and nothing is drawn. True in the frame in which "Clear all"
// or "Apply Fillet" changed the drawing.
bool show_fillet_menu(widgets::Region& ui, state::FilletPanel& panel, core::drawing::Drawing& drawing,
                      core::undo_manager::UndoManager& undo, core_types::units::Unit unit,
                      ui_memory::UiMemory& memory);

// The glyph of one corner type in `rect`, stroked in `color`.
void draw_fillet_icon(widgets::Painter& painter, const widgets::Rect& rect, core::drawing::FilletType type,
                      widgets::Color32 color);

}  // namespace app::drawing_ops

#pragma once
// The right sidebar's "Mirror Vectors" panel, shown while mirror mode is
// on: the shapes to mirror, the direction picker, the copy switch, "Apply
// Mirror" and "Cancel".

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/mirror_shapes.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::drawing_ops {

// Draws the panel while the mode's set is present (nothing, and false,
// otherwise). Raster-image copies go to `add_raster_copy`. True in the
// frame in which Apply changed the drawing.
bool show_mirror_menu(widgets::Region& ui, state::MirrorPanel& panel, core::drawing::Drawing& drawing,
                      core::undo_manager::UndoManager& undo, ui_memory::UiMemory& memory,
                      const RasterCopyAdder& add_raster_copy);

// Paints the picker about `centre`: the triangle and the four arrows, the
// current direction's in red.
void paint_mirror_picker(widgets::Painter& painter, widgets::Vec2 centre, MirrorDirection current);

}  // namespace app::drawing_ops

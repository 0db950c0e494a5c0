#pragma once
// Hands 3D drawings to the interface's draw lists: each call is kept until
// the frame is rendered, painted by a draw-list callback over its
// rectangle, and followed by a reset of the interface's render state.

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim/material_removal/stock_upload_plan.hpp"
#include "app/model/sim3d/line_sets.hpp"
#include "app/model/sim3d/model_draws.hpp"

struct ImDrawList;

namespace app::sim3d_ui {

void add_models_paint(ImDrawList* list, sim3d::ModelsCall call);
void add_lines_paint(ImDrawList* list, sim3d::LinesCall call);
void add_stock_paint(ImDrawList* list, sim::material_removal::MaterialRemovalStockCallback call);

// The 3D renderers (lines and placed models) and the stock renderer are
// made the first time a view is about to draw with them, not at start:
// their shader builds would hold up the first frame of every run, most of
// which never show a 3D view. Called before the view reads the renderer's
// ready flag, so the frame that first shows it already has the renderer.
// Each is tried once; one that cannot be made is reported on standard error
// and its flag stays unset, so the views draw without it.
void make_3d_renderers_on_first_use(ui_memory::UiMemory& memory);
void make_stock_renderer_on_first_use(ui_memory::UiMemory& memory);

}  // namespace app::sim3d_ui

#pragma once
// Hands 3D drawings to the interface's draw lists: each call is kept until
// the frame is rendered, painted by a draw-list callback over its
// rectangle, and followed by a reset of the interface's render state.

#include "app/model/sim/material_removal/stock_upload_plan.hpp"
#include "app/model/sim3d/line_sets.hpp"
#include "app/model/sim3d/model_draws.hpp"

struct ImDrawList;

namespace app::sim3d_ui {

void add_models_paint(ImDrawList* list, sim3d::ModelsCall call);
void add_lines_paint(ImDrawList* list, sim3d::LinesCall call);
void add_stock_paint(ImDrawList* list, sim::material_removal::MaterialRemovalStockCallback call);

}  // namespace app::sim3d_ui

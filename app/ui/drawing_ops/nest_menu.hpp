#pragma once
// The Nest Parts panel of the right sidebar: the parts to nest, method,
// spacing, rotation and start corner, a live preview planned in the
// background, and "Nest", which applies the plan.

#include <cstddef>
#include <optional>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/nest_panel.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"

namespace app::drawing_ops {

// Draws the panel while its record exists; true in the frame "Nest" changed
// the drawing. `now` is the frame's instant.
bool show_nest_menu(widgets::Region& ui, core::project_store::ProjectStore& store,
                    toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory,
                    std::optional<std::size_t> selected_shape, NestClock::time_point now = NestClock::now());

}  // namespace app::drawing_ops

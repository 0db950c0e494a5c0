#pragma once
// What a toolpath is applied to: the name group at the top of the scroll
// body with its selection summary, and the vector selection group at the
// bottom with the "Applied to" list (rows dragged into cut order) and the
// manual or by-layer selection.

#include <cstddef>

#include "app/model/toolpath_panel/vector_selection.hpp"
#include "app/ui/toolpath_panel/cnc_section_view.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::toolpath_panel_view {

// The name field with its heading, then the summary.
void show_name_group(widgets::Region& ui, CncSectionContext& cx);

// "{} vector{} selected · View", or the warning when there are none.
void show_selection_summary(widgets::Region& ui, ui_memory::UiMemory& memory, std::size_t count);

// The two tabs "Applied to" and "Vector Selection".
void show_vector_selection_section(widgets::Region& ui, CncSectionContext& cx);

}  // namespace app::toolpath_panel_view

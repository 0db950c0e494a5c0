#pragma once
// The project kind badge of the project screen's bottom bar: a cut-out of
// the machine drawing, "CNC" or "Laser", and the material size, cut short
// with an ellipsis where the bar is narrow (the whole line as tooltip).

#include "app/ui/widgets/layout.hpp"

namespace core::project_store {
class Project;
}

namespace app::welcome_screen {

// Left to right in the bar's row; only paints.
void show_project_kind_badge(widgets::Region& row, const core::project_store::Project& project);

}  // namespace app::welcome_screen

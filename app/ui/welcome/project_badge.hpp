#pragma once
// The project kind badge of the project screen's bottom bar: a cut-out of
// the machine drawing, "CNC" or "Laser", and the material size, cut short
// with an ellipsis where the bar is narrow (the whole line as tooltip).

#include "core/document/project/project.hpp"

namespace app::welcome_screen {

// Draws at the cursor, left to right, within the available width.
void show_project_kind_badge(const core::project_store::Project& project);

}  // namespace app::welcome_screen

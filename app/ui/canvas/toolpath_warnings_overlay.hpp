#pragma once
// The warnings of the visible toolpaths over the canvas: what their
// generators left out (the shapes a tool cannot cut, open shapes a pocket
// cannot fill), worded as the save report words them, so that the user
// sees them while drawing and not only once the program is saved.

#include <cstddef>
#include <string>
#include <vector>

#include "app/model/slots/canvas_view.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::canvas_ui {

// At most this many warnings are listed; a last line counts the others.
inline constexpr std::size_t kMostToolpathWarningLines = 6;

// The line that counts the warnings not listed.
std::string more_toolpath_warnings_line(std::size_t count);

// The warnings in a box at the bottom left of `canvas` (screen points), one
// line each, cut with "…" where the canvas is too narrow; hovering the box
// shows them all. Nothing without warnings. The box is noted for tests as
// "project_toolpath_warnings" and its lines as "project_toolpath_warning_{i}".
void show_toolpath_warnings(widgets::Painter& painter, const std::vector<std::string>& warnings,
                            const canvas::Rect& canvas, bool dark);

}  // namespace app::canvas_ui

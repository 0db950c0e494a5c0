#pragma once
// Undo and redo of the active sheet's newest history step, whatever it
// holds: toolpath and batch steps through the toolpath undo, guideline
// steps on the project's guidelines, shape steps by the drawing, with the
// laser image toolpaths that shape steps take along put back through the
// frame's services. The keyboard shortcuts and the Edit menu share these.

#include "app/model/screen_state/frame_state.hpp"

namespace app::project_screen {

// Undoes (redoes) the newest step of the active sheet's history, then marks
// the project changed and has the toolpaths made again, also when the list
// is empty.
void undo_dispatch(FrameState& frame);
void redo_dispatch(FrameState& frame);

}  // namespace app::project_screen

#pragma once
// The project screen's keyboard shortcuts; undo and redo go through the
// dispatch they share with the Edit menu. "Command" is Control here.
//
//   Ctrl+Z (with or without Shift)  undo, also while a text field is focused
//   Ctrl+Y                          redo, also while a text field is focused
//   Delete / Backspace              delete the chosen shapes, select nothing
//   arrows (Shift: larger step)     move the selection
//   Ctrl+A                          select every shape
//   Escape                          finish a polyline, end every tool,
//                                   select nothing
//   Ctrl+K                          trim tool on / off

#include <cstddef>
#include <optional>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/screen_state/frame_state.hpp"

namespace app::project_screen {

// The shapes that nudge and the edit form act on: the canvas selection when
// it holds any index, else the selected shape; indices past the last shape
// dropped, ascending, without repeats.
std::vector<std::size_t> effective_selection(const ui_memory::UiMemory& memory,
                                             std::optional<std::size_t> selected_shape, std::size_t shape_count);

// One frame's shortcuts, in the order listed above.
void run_shortcuts(FrameState& frame, const input::InputSnapshot& input, bool text_field_focused);

}  // namespace app::project_screen

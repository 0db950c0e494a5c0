#pragma once
// The project screen's dialog-open flags and the routing of Escape.
//
// Every modal dialog or popup of the project screen keeps a flag in the
// interface memory while it is shown; while any flag is set the canvas, the
// sheet changes and the screen's shortcuts stand still. The flag list and
// the list of dialog state removed on a project or sheet change live here
// only; the frame loop and the screen both read them.
//
// Escape closes one thing per press. At the start of every frame the
// routing decides which: an open popup, a menu of the top bar, the dialog
// on top, or the toolpath settings panel. Whatever none of them takes is
// left to the canvas and the screen's Escape shortcut.

#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/shell_slots.hpp"

namespace app::project_screen {

// True when any dialog-open flag of the project screen is set; canvas
// input, copy and paste wait while one is.
bool any_modal_dialog_open(const ui_memory::UiMemory& memory);

// Removes every dialog-open flag and the dialogs' other state, whatever
// type each holds; the bitmap trace dialog keeps its flag.
void clear_modal_dialog_flags(ui_memory::UiMemory& memory);

// What the window knows about this frame's Escape.
struct EscapeFacts {
  bool escape_pressed = false;
  // A popup (menu, context menu, combo list) is open.
  bool popup_open = false;
};

// First in every frame: resets the four Escape keys, notes whether a popup
// was open, and gives this frame's Escape to the first taker. Returns true
// when the caller is to close every open popup.
bool prepare_escape_dismiss(ui_memory::UiMemory& memory, const EscapeFacts& facts);

}  // namespace app::project_screen

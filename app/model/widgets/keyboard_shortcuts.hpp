#pragma once
// Two keyboard rules every dialog shares. Escape closes the dialog on top,
// one dialog per press: the first dialog that acts on the press marks it
// consumed, and later dialogs in the same frame then stay open. A text field
// reached with Tab (or Shift+Tab) gets its whole text selected, so typing
// replaces the value.

#include <cstdint>
#include <optional>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"

namespace app::keyboard_shortcuts {

// First thing in every frame: forgets the last frame's Escape routing
// ("escape_consumed", "escape_dismiss_dialog", "escape_close_context_menus",
// "escape_close_toolpath_panel"). The project screen then routes this
// frame's Escape to its context menus, its toolpath panel or the dialog on
// top by setting those flags.
void begin_escape_frame(ui_memory::UiMemory& memory);

// Whether the dialog asking is to close because of Escape in this frame:
// when the routing gave the press to the dialog on top, or when Escape was
// pressed and nobody has acted on it yet. Changes nothing.
bool escape_dismisses_dialog(const ui_memory::UiMemory& memory, const input::InputSnapshot& input);

// Called by whoever acts on this frame's Escape (a dialog that closes, a
// context menu): the press is used, and the routing's hand-over to the
// dialog on top is spent with it, so no second dialog closes on the same
// press.
void mark_escape_consumed(ui_memory::UiMemory& memory);

// A dialog's footer rule when none of its buttons was clicked: true (close
// the dialog) when Escape dismisses it, and the press is then marked used.
bool dismiss_on_escape(ui_memory::UiMemory& memory, const input::InputSnapshot& input);

// Once per frame, at its end. `frame` counts completed frames; `focused` is
// the widget holding the keyboard focus now. True when that widget gained
// the focus in the frame of a Tab press or the frame after: if it is a text
// field, the caller selects its whole text.
bool tab_focus_selects_text(ui_memory::UiMemory& memory, std::uint64_t frame, const input::InputSnapshot& input,
                            std::optional<std::uint64_t> focused);

}  // namespace app::keyboard_shortcuts

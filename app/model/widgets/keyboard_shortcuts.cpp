/*
 * Gives one Escape press to at most one dialog and detects focus gained through Tab, keeping its
 * state between calls in UiMemory slots. dismiss_on_escape joins the read-only test to the
 * marking, so a second call in the same frame finds the press used. The Tab rule has two slots of
 * its own, which must survive from frame to frame and so are not cleared by begin_escape_frame.
 */
#include "app/model/widgets/keyboard_shortcuts.hpp"

#include <string_view>

#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"

namespace app::keyboard_shortcuts {

void begin_escape_frame(ui_memory::UiMemory& memory) {
  for (const ui_memory::TypedId<bool>& key : {slots::escape_consumed, slots::escape_dismiss_dialog,
                                                slots::escape_close_context_menus, slots::escape_close_toolpath_panel}) {
    memory.remove(key);
  }
}

bool escape_dismisses_dialog(const ui_memory::UiMemory& memory, const input::InputSnapshot& input) {
  // Tested first, so a hand-over counts even while escape_consumed is set.
  if (memory.get_or(slots::escape_dismiss_dialog, false)) return true;
  return input.escape_pressed() && !memory.get_or(slots::escape_consumed, false);
}

void mark_escape_consumed(ui_memory::UiMemory& memory) {
  memory.set(slots::escape_consumed, true);
  memory.remove(slots::escape_dismiss_dialog);
}

bool dismiss_on_escape(ui_memory::UiMemory& memory, const input::InputSnapshot& input) {
  if (!escape_dismisses_dialog(memory, input)) return false;
  mark_escape_consumed(memory);
  return true;
}

bool tab_focus_selects_text(ui_memory::UiMemory& memory, std::uint64_t frame, const input::InputSnapshot& input,
                            std::optional<std::uint64_t> focused) {
  for (const input::KeyEvent& event : input.keys) {
    if (event.key == input::Key::tab && event.pressed) {
      memory.set(slots::tab_focus_last_tab_frame, frame);
      break;
    }
  }
  const std::optional<std::uint64_t> previous = memory.get(slots::tab_focus_last_focus);
  // Stored before the returns below, so the next frame compares with this focus whatever the
  // answer is now.
  if (focused) memory.set(slots::tab_focus_last_focus, *focused);
  else memory.remove(slots::tab_focus_last_focus);

  const std::optional<std::uint64_t> tab_frame = memory.get(slots::tab_focus_last_tab_frame);
  if (!focused || focused == previous || !tab_frame) return false;
  // A Tab in frame 101 still counts in 102 but not in 103; a frame number below the stored one
  // gives 0 instead of wrapping.
  const std::uint64_t since = frame > *tab_frame ? frame - *tab_frame : 0;
  return since <= 1;
}

}  // namespace app::keyboard_shortcuts

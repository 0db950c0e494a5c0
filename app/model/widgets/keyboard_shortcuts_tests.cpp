#include "app/model/widgets/keyboard_shortcuts.hpp"

#include <gtest/gtest.h>

#include "app/model/slots/project_screen_slots.hpp"

namespace app::keyboard_shortcuts {
namespace keyboard_shortcuts_tests {

using input::InputSnapshot;
using input::Key;
using input::KeyEvent;

InputSnapshot pressed(Key key, bool shift = false) {
  InputSnapshot input;
  KeyEvent event;
  event.key = key;
  event.modifiers.shift = shift;
  input.keys.push_back(event);
  return input;
}

// Two dialogs drawn in one frame, in order; true for each that closed.
std::pair<bool, bool> two_dialogs(ui_memory::UiMemory& memory, const InputSnapshot& input) {
  const bool first = dismiss_on_escape(memory, input);
  const bool second = dismiss_on_escape(memory, input);
  return {first, second};
}

TEST(EscapeRule, OnePressClosesOneDialog) {
  ui_memory::UiMemory memory;
  begin_escape_frame(memory);
  EXPECT_EQ(two_dialogs(memory, pressed(Key::escape)), std::make_pair(true, false));

  // The routing handed the press to the dialog on top: still only one closes.
  begin_escape_frame(memory);
  memory.set(slots::escape_dismiss_dialog, true);
  EXPECT_EQ(two_dialogs(memory, pressed(Key::escape)), std::make_pair(true, false));

  // The next frame without Escape closes nothing, although the last frame
  // left its flags behind.
  begin_escape_frame(memory);
  EXPECT_EQ(two_dialogs(memory, InputSnapshot{}), std::make_pair(false, false));
}

TEST(EscapeRule, APressAlreadyUsedByAMenuClosesNoDialog) {
  ui_memory::UiMemory memory;
  begin_escape_frame(memory);
  memory.set(slots::escape_consumed, true);
  EXPECT_FALSE(escape_dismisses_dialog(memory, pressed(Key::escape)));

  // Escape held down repeats, but a repeat is not a new press.
  begin_escape_frame(memory);
  InputSnapshot repeat = pressed(Key::escape);
  repeat.keys.front().repeat = true;
  EXPECT_FALSE(escape_dismisses_dialog(memory, repeat));
}

TEST(TabFocus, TextIsSelectedOnlyWhenTabMovedTheFocus) {
  const InputSnapshot none;
  const InputSnapshot tab = pressed(Key::tab);
  const InputSnapshot shift_tab = pressed(Key::tab, true);
  const struct Step {
    const InputSnapshot* input;
    std::optional<std::uint64_t> focused;
    bool selects;
    const char* what;
  } steps[] = {
      {&none, 7, false, "a click focuses a field: no Tab, nothing selected"},
      {&tab, 7, false, "Tab pressed, the focus has not moved yet"},
      {&none, 8, true, "the frame after Tab the next field has the focus"},
      {&none, 8, false, "the same field in the following frame"},
      {&shift_tab, 7, true, "Shift+Tab back in the same frame"},
      {&tab, std::nullopt, false, "Tab away to no field"},
      {&none, std::nullopt, false, "still none"},
      {&none, 9, false, "focus two frames after the Tab press"},
  };
  ui_memory::UiMemory memory;
  std::uint64_t frame = 100;
  for (const Step& step : steps) {
    EXPECT_EQ(tab_focus_selects_text(memory, frame++, *step.input, step.focused), step.selects) << step.what;
  }
}

}  // namespace keyboard_shortcuts_tests
}  // namespace app::keyboard_shortcuts

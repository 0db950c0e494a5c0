/*
 * Translates GLFW's keys, modifiers and mouse buttons into the app's input types, without keeping
 * any state. Letters and digits first go through the keyboard layout and then share one code table
 * with the other keys; codes without a counterpart become unknown or other.
 */
#include "app/ui/shell/glfw_input.hpp"

#include <GLFW/glfw3.h>

#include "core_types/ascii_case.hpp"

namespace app::glfw_input {
namespace {

input::Key key_of_code(int key) {
  using input::Key;
  // Relies on Key listing its letters in order without gaps, as GLFW does: GLFW_KEY_C becomes
  // Key::a + 2. The digits below work the same way.
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) {
    return static_cast<Key>(static_cast<int>(Key::a) + (key - GLFW_KEY_A));
  }
  if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) {
    return static_cast<Key>(static_cast<int>(Key::digit0) + (key - GLFW_KEY_0));
  }
  switch (key) {
    case GLFW_KEY_ESCAPE: return Key::escape;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: return Key::enter;
    case GLFW_KEY_TAB: return Key::tab;
    case GLFW_KEY_BACKSPACE: return Key::backspace;
    case GLFW_KEY_DELETE: return Key::delete_key;
    case GLFW_KEY_SPACE: return Key::space;
    case GLFW_KEY_LEFT: return Key::left;
    case GLFW_KEY_RIGHT: return Key::right;
    case GLFW_KEY_UP: return Key::up;
    case GLFW_KEY_DOWN: return Key::down;
    case GLFW_KEY_HOME: return Key::home;
    case GLFW_KEY_END: return Key::end;
    case GLFW_KEY_PAGE_UP: return Key::page_up;
    case GLFW_KEY_PAGE_DOWN: return Key::page_down;
    default: return Key::unknown;
  }
}

}  // namespace

// GLFW codes name positions on a US keyboard. On a French layout the key at GLFW_KEY_Q types "a"
// and so gives Key::a, while the one at GLFW_KEY_1 types "&" and falls back to its position,
// digit1.
input::Key key_from_glfw(int key, int scancode) {
  const bool printable = (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) || (key >= GLFW_KEY_0 && key <= GLFW_KEY_9);
  if (printable) {
    // Accepts names of exactly one byte; an accented letter takes several in UTF-8 and falls back
    // to the position code.
    if (const char* name = glfwGetKeyName(key, scancode); name && name[0] != '\0' && name[1] == '\0') {
      const char c = core_types::ascii_case::to_lower(name[0]);
      if (c >= 'a' && c <= 'z') return key_of_code(GLFW_KEY_A + (c - 'a'));
      if (c >= '0' && c <= '9') return key_of_code(GLFW_KEY_0 + (c - '0'));
    }
  }
  return key_of_code(key);
}

input::Modifiers modifiers_from_glfw(int mods) {
  return input::Modifiers{.ctrl = (mods & GLFW_MOD_CONTROL) != 0,
                          .shift = (mods & GLFW_MOD_SHIFT) != 0,
                          .alt = (mods & GLFW_MOD_ALT) != 0,
                          .super = (mods & GLFW_MOD_SUPER) != 0};
}

input::Modifiers modifiers_held(GLFWwindow* window) {
  // A modifier counts as held when its left or its right key is down.
  const auto down = [window](int a, int b) {
    return glfwGetKey(window, a) == GLFW_PRESS || glfwGetKey(window, b) == GLFW_PRESS;
  };
  return input::Modifiers{.ctrl = down(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL),
                          .shift = down(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT),
                          .alt = down(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT),
                          .super = down(GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER)};
}

input::Button button_from_glfw(int button) {
  switch (button) {
    case GLFW_MOUSE_BUTTON_LEFT: return input::Button::primary;
    case GLFW_MOUSE_BUTTON_RIGHT: return input::Button::secondary;
    case GLFW_MOUSE_BUTTON_MIDDLE: return input::Button::middle;
    default: return input::Button::other;
  }
}

}  // namespace app::glfw_input

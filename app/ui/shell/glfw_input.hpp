#pragma once
// GLFW's key codes, buttons and modifier bits in the terms of InputSnapshot.

#include "app/model/base/input_snapshot.hpp"

struct GLFWwindow;

namespace app::glfw_input {

// A letter or digit key is named by what it types on the user's layout
// (glfwGetKeyName) when GLFW knows that; other keys by their GLFW code.
input::Key key_from_glfw(int key, int scancode);

input::Modifiers modifiers_from_glfw(int mods);

// The modifier keys down now, as the window last reported them. Events
// that carry no modifiers of their own (wheel steps) are stamped with this.
input::Modifiers modifiers_held(GLFWwindow* window);

input::Button button_from_glfw(int button);

}  // namespace app::glfw_input

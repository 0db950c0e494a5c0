#pragma once
// The text of a drop on the window as its source sent it. GLFW decodes a
// dropped "text/uri-list" itself and hands over paths only: the host of a
// "file://" address is gone by then, and an escaped NUL has ended the path
// early. The text stays on the window's selection property after GLFW has
// read it, so the drop callback can read it again.

#include <optional>
#include <string>

struct GLFWwindow;

namespace app::x11_drop {

// The "text/uri-list" of the drop being delivered, read from the window's
// XdndSelection property; nothing when the window is not an X11 window or
// the property holds no such text.
std::optional<std::string> dropped_uri_list(GLFWwindow* window);

}  // namespace app::x11_drop

#include "app/ui/shell/x11_drop.hpp"

#include <GLFW/glfw3.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <climits>

// GLFW's native access for X11, declared here as glfw3native.h declares it:
// that header also wants the headers of X extensions we do not use.
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}

namespace app::x11_drop {

std::optional<std::string> dropped_uri_list(GLFWwindow* window) {
  Display* display = glfwGetX11Display();
  const Window handle = window != nullptr && display != nullptr ? glfwGetX11Window(window) : 0;
  if (handle == 0) return std::nullopt;
  const Atom property = XInternAtom(display, "XdndSelection", True);
  const Atom uri_list = XInternAtom(display, "text/uri-list", True);
  if (property == None || uri_list == None) return std::nullopt;

  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, handle, property, 0, LONG_MAX, False, uri_list, &type, &format,
                                        &count, &after, &data);
  std::optional<std::string> text;
  if (status == Success && type == uri_list && format == 8 && data != nullptr) {
    text.emplace(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return text;
}

}  // namespace app::x11_drop

#include "app/ui/widgets/cursor.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace {

bool g_grab_requested = false;
bool g_crosshair_requested = false;

}  // namespace

void begin_widget_frame() { frame_context().reset(); }

void end_widget_frame() {
  const CursorShape shape = frame_context().cursor_request();
  g_grab_requested = shape == CursorShape::grab;
  g_crosshair_requested = shape == CursorShape::crosshair;
  switch (shape) {
    case CursorShape::arrow: ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow); break;
    case CursorShape::pointing_hand: ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); break;
    case CursorShape::text: ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput); break;
    case CursorShape::resize_horizontal: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW); break;
    case CursorShape::resize_vertical: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS); break;
    // ImGui shows the arrow meanwhile; apply_custom_cursor replaces it.
    case CursorShape::grab:
    case CursorShape::crosshair: ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow); break;
    case CursorShape::none: break;
  }
}

bool grab_cursor_requested() { return g_grab_requested; }
bool crosshair_cursor_requested() { return g_crosshair_requested; }

std::vector<std::uint8_t> grab_cursor_pixels() {
  // A closed hand: four knuckles over a rounded palm, black outline, white
  // inside.
  static const char* const kRows[16] = {
      "                ",
      "                ",
      "                ",
      "    XX XX XX    ",
      "   X..X..X..XX  ",
      "   X..X..X..X.X ",
      "  XX.........X.X",
      " X.X...........X",
      " X.............X",
      " X.............X",
      "  X...........X ",
      "  X...........X ",
      "   X.........X  ",
      "    X........X  ",
      "    X........X  ",
      "    XXXXXXXXXX  ",
  };
  std::vector<std::uint8_t> pixels(16 * 16 * 4, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = &pixels[static_cast<std::size_t>((y * 16 + x) * 4)];
      const char c = kRows[y][x];
      if (c == 'X') {
        p[0] = p[1] = p[2] = 0;
        p[3] = 255;
      } else if (c == '.') {
        p[0] = p[1] = p[2] = 255;
        p[3] = 255;
      }
    }
  }
  return pixels;
}

void apply_custom_cursor(GLFWwindow* window) {
  if (window == nullptr) return;
  if (g_grab_requested) {
    static GLFWcursor* grab = [] {
      std::vector<std::uint8_t> pixels = grab_cursor_pixels();
      GLFWimage image{16, 16, pixels.data()};
      return glfwCreateCursor(&image, 8, 8);
    }();
    if (grab != nullptr) glfwSetCursor(window, grab);
  } else if (g_crosshair_requested) {
    static GLFWcursor* crosshair = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
    if (crosshair != nullptr) glfwSetCursor(window, crosshair);
  }
}

}  // namespace app::widgets

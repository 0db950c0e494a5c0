#pragma once
// The frame's one cursor request, applied by the frame loop. Arrow,
// pointing hand, text beam and the resize arrows are ImGui's own cursors;
// the grab cursor (a closed hand) and the crosshair, which ImGui does not
// have, are GLFW cursors: the hand of our own, the crosshair the system's.

#include <cstdint>
#include <vector>

#include "app/ui/widgets/layout.hpp"

struct GLFWwindow;

namespace app::widgets {

// At the start of a frame, after ImGui::NewFrame: forgets the last frame's
// widget state (cursor request, tooltips).
void begin_widget_frame();

// After the frame's interface was built: hands the request to ImGui (and
// remembers a grab request for apply_custom_cursor).
void end_widget_frame();

// After the platform backend's NewFrame, which sets ImGui's cursor on the
// window: puts the grab cursor or the crosshair there instead when the last
// frame asked for it.
void apply_custom_cursor(GLFWwindow* window);

// Whether the last frame ended with a grab request, or a crosshair request.
bool grab_cursor_requested();
bool crosshair_cursor_requested();

// The grab cursor's image: 16 × 16 RGBA pixels, row by row, its hot spot
// at the centre (8, 8).
std::vector<std::uint8_t> grab_cursor_pixels();

}  // namespace app::widgets

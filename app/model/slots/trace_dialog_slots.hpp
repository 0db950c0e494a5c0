#pragma once
// Interface-memory slots of the picture trace window.

#include <cstddef>

#include "app/model/base/ui_memory.hpp"

namespace app::slots {

// The shape the canvas context menu asked to trace; the window opens on it
// in the next frame.
inline constexpr ui_memory::Slot<std::size_t> bitmap_trace_canvas_request{"bitmap_trace_canvas_request"};

// The window is open; the project screen blocks the canvas meanwhile.
inline constexpr ui_memory::Slot<bool> bitmap_trace_dialog_open{"bitmap_trace_dialog_open"};

}  // namespace app::slots

#pragma once
// Interface-memory slots of the shape panels.

#include <cstddef>
#include <optional>
#include <string>

#include "app/model/base/ui_memory.hpp"

namespace app::native_dialogs {
enum class Answer;
}  // namespace app::native_dialogs

namespace app::slots {

// The shape form's own id; the slot below is kept under it.
inline constexpr ui_memory::Id shape_form{"shape_form"};

// Below the shape form's id: the shape picked on the canvas in the last
// frame; a new pick opens its editor.
inline constexpr ui_memory::Slot<std::optional<std::size_t>> shape_form_last_canvas_pick{"last_canvas_pick"};

// The region editor's name field as typed, per region (`.at(shape index)`).
inline constexpr ui_memory::Slot<std::string> region_name{"region_name_"};

// Escape while the shape editor holds unsaved changes: the question waits
// for the frame's blocking step, and the user's answer for the next frame.
inline constexpr ui_memory::Slot<bool> shape_form_leave_question{"shape_form_leave_question"};
inline constexpr ui_memory::Slot<native_dialogs::Answer> shape_form_leave_answer{"shape_form_leave_answer"};

}  // namespace app::slots

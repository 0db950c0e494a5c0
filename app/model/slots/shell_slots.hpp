#pragma once
// Interface-memory keys the shell itself owns. All of them are temporary:
// never saved.

#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"

namespace app::shell_slots {

namespace keys {
// A popup's stored state lives under the popup's id combined with this.
inline constexpr std::string_view popup_state = "popup_struct";
}  // namespace keys

}  // namespace app::shell_slots

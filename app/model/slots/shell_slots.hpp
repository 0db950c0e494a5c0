#pragma once
// Interface-memory keys the shell itself owns. All of them are temporary:
// never saved.

#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/menu_slots.hpp"

namespace app::shell_slots {

namespace keys {
// The key text of slots::popup_state, for code that drops a popup's state
// whatever type the popup keeps.
inline constexpr std::string_view popup_state = slots::popup_state<void>.key();
}  // namespace keys

}  // namespace app::shell_slots

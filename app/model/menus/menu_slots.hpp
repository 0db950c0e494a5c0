#pragma once
// Interface-memory slots the top bar's menus raise.

#include "app/model/ui_memory.hpp"

namespace app::slots {

// "Material test grid…" of a laser project's operations menu asks for the
// material test dialog. Laser projects are refused when opened, so nothing
// answers the request here.
inline constexpr ui_memory::Slot<bool> show_material_test_dialog{"show_material_test_dialog"};

}  // namespace app::slots

#pragma once
// Interface-memory slots of the Drawings tab's lists.

#include <string>

#include "app/model/base/ui_memory.hpp"

namespace app::slots {

// The keep-out zone height as typed, while its field has the focus.
inline constexpr ui_memory::Slot<std::string> keep_out_clearance_text{"keep_out_clearance_text"};

}  // namespace app::slots

#pragma once
// The welcome screen's "New CNC Project" card, centred in its row.

#include <cstdint>

#include "app/ui/widgets/layout.hpp"

namespace app::welcome_screen {

// 1 when the card was clicked in this frame (the new-project screen), else 3.
std::uint8_t project_type_cards(widgets::Region& region);

}  // namespace app::welcome_screen

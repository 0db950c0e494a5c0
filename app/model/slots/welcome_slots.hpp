#pragma once
// Interface-memory slots of the welcome screen.

#include "app/model/base/ui_memory.hpp"

namespace app::slots {

// The hero animation's drawing resources are ready this frame.
inline constexpr ui_memory::Slot<bool> welcome_hero_gfx_ready{"welcome_hero_gfx_ready"};

// When the hero animation started, in seconds of the frame clock.
inline constexpr ui_memory::Slot<double> welcome_hero_started_at{"welcome_hero_started_at"};

}  // namespace app::slots

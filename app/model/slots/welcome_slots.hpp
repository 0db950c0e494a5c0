#pragma once
// Interface-memory slots of the welcome screen.

#include "app/model/base/ui_memory.hpp"
#include <memory>
#include <string>

namespace app::image_texture {
class ImageTexture;
}  // namespace app::image_texture

namespace app::slots {

// The hero animation's drawing resources are ready this frame.
inline constexpr ui_memory::Slot<bool> welcome_hero_gfx_ready{"welcome_hero_gfx_ready"};

// When the hero animation started, in seconds of the frame clock.
inline constexpr ui_memory::Slot<double> welcome_hero_started_at{"welcome_hero_started_at"};

// The edition logo, rasterised on the first frame that shows it.
inline constexpr ui_memory::Slot<std::shared_ptr<image_texture::ImageTexture>> welcome_edition_logo{
    "welcome_edition_logo"};

// The new project form. Each value is kept below the form's id once it has
// been changed, for the rest of the run: the stock texts as typed, the unit
// (0 millimetres, 1 inches) and the reference point (0 to 4).
inline constexpr ui_memory::Id new_project_form = ui_memory::Id("new_project_screen").with("create_project");
inline constexpr ui_memory::Slot<std::string> new_project_width{"width"};
inline constexpr ui_memory::Slot<std::string> new_project_height{"height"};
inline constexpr ui_memory::Slot<std::string> new_project_thickness{"thickness"};
inline constexpr ui_memory::Slot<int> new_project_unit{"unit"};
inline constexpr ui_memory::Slot<int> new_project_reference{"reference"};

}  // namespace app::slots

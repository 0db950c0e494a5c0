#pragma once
// Sizes and colours of the welcome screen's project card and of the
// machine drawings, and the text of the project kind badge.

#include <string>

#include "app/model/theme/theme_style.hpp"
#include "core/document/project/project.hpp"

namespace app::welcome_screen {

// The sidebar is 200 wide, with 8 of gap before the main area.
inline constexpr float kSidebarWidth = 200.0f;
inline constexpr float kHeroLeftInset = 208.0f;

// The sidebar's fill: (40, 41, 49) dark, white light.
theme::Color32 sidebar_fill(bool dark);

struct Box {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// The card row in a main area `available_width` wide: the card is at most
// 360 x 240 and centred (the pad rounded to 1/32); the illustration sits
// 12 in from the card's sides and top and ends at 0.66 of its height.
struct CardLayout {
  float pad = 0.0f;
  float width = 0.0f;
  float height = 240.0f;
  Box illustration;  // relative to the card's top-left corner
};
CardLayout card_layout(float available_width);

// The drawings' scale for the rectangle they get: the smaller side over
// 150, kept within 0.6 .. 1.3.
float illustration_scale(float width, float height);

// The card's fill (alpha 242) and outline: brighter (dark) or darker
// (light) by 5% and a 2-point accent outline while hovered, else the
// non-interactive outline.
struct CardLook {
  theme::Color32 fill;
  theme::Stroke outline;
  theme::Color32 title;
};
CardLook card_look(bool dark, bool hovered, theme::Stroke noninteractive_outline, theme::Color32 text);

// The card's accent: (59, 130, 246) dark, (0, 149, 255) light.
theme::Color32 card_accent(bool dark);

// --- project kind badge ---------------------------------------------------------

// "Laser" for a laser project, else "CNC".
const char* machine_kind_word(const core::project_store::Project& project);
// "Material: w: 100.0mm, h: 100.0mm, d: 10.0mm": one decimal, the unit
// right after each number.
std::string material_summary(const core::project_store::Project& project);

}  // namespace app::welcome_screen

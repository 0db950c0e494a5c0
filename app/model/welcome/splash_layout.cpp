/*
 * Computes the project card's geometry, the drawing scale, the hover colours and the badge texts
 * as plain values, without painting anything. A caller passes the main area's width to card_layout
 * and can feed the resulting illustration box to illustration_scale. Nothing is stored between
 * calls, so equal inputs give equal results.
 */
#include "app/model/welcome/splash_layout.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/model/welcome/recent_rows.hpp"

namespace app::welcome_screen {

using theme::Color32;

namespace {

float round_to_32nd(float v) { return std::round(v * 32.0f) / 32.0f; }

// to_chars ignores the locale, so the separator is a point everywhere. The longest finite float
// needs 39 digits, a sign and ".0", which fits in the 64 characters.
std::string one_decimal(float value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

Color32 sidebar_fill(bool dark) { return dark ? Color32{40, 41, 49, 255} : Color32{255, 255, 255, 255}; }

CardLayout card_layout(float available_width) {
  CardLayout card;
  card.width = std::max(std::min(available_width, 360.0f), 0.0f);
  // Below 360 the card takes the whole width and the pad is 0. For 361.1 the pad is 0.55, or 17.6
  // / 32, which rounds to 18 / 32 = 0.5625.
  card.pad = round_to_32nd(std::max((available_width - card.width) / 2.0f, 0.0f));
  card.illustration = {12.0f, 12.0f, card.width - 24.0f, card.height * 0.66f - 12.0f};
  return card;
}

float illustration_scale(float width, float height) { return std::clamp(std::min(width, height) / 150.0f, 0.6f, 1.3f); }

Color32 card_accent(bool dark) { return dark ? Color32{59, 130, 246, 255} : Color32{0, 149, 255, 255}; }

CardLook card_look(bool dark, bool hovered, theme::Stroke noninteractive_outline, Color32 text) {
  CardLook look;
  const Color32 base = dark ? Color32{40, 41, 49, 255} : Color32{255, 255, 255, 255};
  look.fill = hovered ? moved_toward(base, dark ? 255 : 0, 0.05f) : base;
  // Set after the hover shift, which keeps the alpha of its input and would otherwise leave 255.
  look.fill.a = 242;
  // At rest only the colour of the given outline is used; its width is replaced by 1.
  look.outline = hovered ? theme::Stroke{2.0f, card_accent(dark)} : theme::Stroke{1.0f, noninteractive_outline.color};
  look.title = hovered ? card_accent(dark) : text;
  return look;
}

const char* machine_kind_word(const core::project_store::Project& project) {
  return project.machine_type == core_types::machine::MachineType::LaserCutter ? "Laser" : "CNC";
}

std::string material_summary(const core::project_store::Project& project) {
  const std::string unit(core_types::units::short_name(project.unit));
  return "Material: w: " + one_decimal(project.width()) + unit + ", h: " + one_decimal(project.height()) + unit +
         ", d: " + one_decimal(project.thickness()) + unit;
}

}  // namespace app::welcome_screen

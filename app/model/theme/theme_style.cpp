/*
 * Builds the visuals of either theme from fixed tables and derives the other drawing values: named
 * colours, canvas colours, grid lines and the font's sizes and glyph ranges. A style is made by
 * filling a table and then running the accent pass over it, which writes the accent colours a
 * second time. The same pass can be run later on a changed style. Apart from the two lists of
 * glyph ranges, built on first use, the functions keep no state.
 */
#include "app/model/theme/theme_style.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace app::theme {
namespace {

constexpr Color32 hex(std::uint32_t rgb, std::uint8_t alpha = 255) { return Color32::hex(rgb, alpha); }

constexpr Color32 kDarkText = hex(0xE6E6EB);
constexpr Color32 kLightText = hex(0x1A1A1B);
constexpr Color32 kLightAccentStroke = hex(0x0078DC);

// The arguments go by position into WidgetVisuals: two fills, then the background stroke, then the
// text stroke. Swapping two of the same type still compiles.
WidgetVisuals widget(Color32 fill, Color32 weak_fill, Stroke bg, Stroke fg, float radius, float expansion) {
  return {fill, weak_fill, bg, fg, radius, expansion};
}

// Accent colours set in this table and the light one are overwritten by refresh_accent_visuals, so
// a new accent value has to be changed there as well.
Visuals dark_visuals() {
  Visuals v;
  v.dark_mode = true;
  v.text = kDarkText;
  v.weak_text_opacity = 0.6f;
  v.window_fill = hex(0x1B1B20);
  v.panel_fill = hex(0x222329);
  v.faint_bg = hex(0x2A2A30);
  v.extreme_bg = hex(0x282931);
  v.code_bg = hex(0x404040);
  v.hyperlink = hex(0x60A5FA);
  v.selection_fill = hex(0x1E3A8A);
  v.selection_stroke = {1.0f, hex(0xF0F0F5)};
  v.text_cursor = {2.0f, hex(0xC0DEFF)};
  v.warn_text = hex(0xFF8F00);
  v.error_text = hex(0xFF0000);
  v.window_radius = 6.0f;
  v.menu_radius = 6.0f;
  v.window_stroke = {1.0f, hex(0x3C3C3C)};
  v.window_shadow = {10.0f, 20.0f, 15.0f, 0.0f, hex(0x000000, 96)};
  v.popup_shadow = {6.0f, 10.0f, 8.0f, 0.0f, hex(0x000000, 96)};
  v.resize_corner = 12.0f;
  v.noninteractive = widget(hex(0x2D2D34), hex(0x2A2A30), {1.0f, hex(0x3C3C44)}, {1.0f, kDarkText}, 4.0f, 0.0f);
  v.inactive = widget(hex(0x3E404C), hex(0x323232), {0.0f, kTransparent}, {1.0f, kDarkText}, 6.0f, 0.0f);
  v.hovered = widget(hex(0x2A2A30), hex(0x404040), {1.0f, hex(0x969696)}, {1.5f, kDarkText}, 6.0f, 0.0f);
  v.active = widget(hex(0x233764), hex(0x282828), {1.0f, hex(0xFFFFFF)}, {2.0f, kDarkText}, 6.0f, 0.0f);
  v.open = widget(hex(0x1B1B1B), hex(0x2D2D2D), {1.0f, hex(0x3C3C3C)}, {1.0f, hex(0xD2D2D2)}, 6.0f, 0.0f);
  return v;
}

Visuals light_visuals() {
  // Shared by four of the light table's strokes: the noninteractive, hovered and open states use
  // it as it is, while the inactive state has the same colour at width 0.85.
  const Stroke outline{1.0f, hex(0xDCDFE6)};
  Visuals v;
  v.dark_mode = false;
  v.text = kLightText;
  v.weak_text_opacity = 0.6f;
  v.window_fill = hex(0xF2F4F7);
  v.panel_fill = hex(0xF2F4F7);
  v.faint_bg = hex(0xF8F9FB);
  v.extreme_bg = hex(0xFFFFFF);
  v.code_bg = hex(0xF8F9FB);
  v.hyperlink = hex(0x0095FF);
  v.selection_fill = hex(0xE6F4FF);
  v.selection_stroke = {1.15f, kLightAccentStroke};
  v.text_cursor = {1.5f, kLightAccentStroke};
  v.warn_text = hex(0xFF6400);
  v.error_text = hex(0xFF0000);
  v.window_radius = 6.0f;
  v.menu_radius = 4.0f;
  v.window_stroke = {1.0f, hex(0xBEBEBE)};
  v.window_shadow = {4.0f, 6.0f, 8.0f, 0.0f, hex(0x000000, 8)};
  v.popup_shadow = {2.0f, 4.0f, 6.0f, 0.0f, hex(0x000000, 10)};
  v.resize_corner = 12.0f;
  v.noninteractive = widget(hex(0xE8EAED), hex(0xF8F9FB), outline, {1.0f, kLightText}, 4.0f, 0.0f);
  v.inactive = widget(hex(0xDCDFE6), hex(0xE8EAED), {0.85f, hex(0xDCDFE6)}, {1.0f, kLightText}, 4.0f, 0.0f);
  v.hovered = widget(hex(0xF8F9FB), hex(0xE8EAED), outline, {1.0f, kLightText}, 4.0f, 0.5f);
  v.active = widget(kTransparent, kTransparent, {1.5f, kLightAccentStroke}, {2.0f, kLightText}, 4.0f, 0.5f);
  v.open = widget(hex(0xFFFFFF), hex(0xE8EAED), outline, {1.0f, kLightText}, 4.0f, 0.0f);
  return v;
}

// Each of r, g and b within `tolerance` of the reference.
bool near(Color32 c, std::uint32_t rgb, int tolerance) {
  // Alpha is not compared, so a half transparent colour can still match.
  const Color32 ref = hex(rgb);
  return std::abs(int(c.r) - int(ref.r)) <= tolerance && std::abs(int(c.g) - int(ref.g)) <= tolerance &&
         std::abs(int(c.b) - int(ref.b)) <= tolerance;
}

std::uint8_t darkened(std::uint8_t channel, float offset) {
  // The cap keeps the value within a byte before the conversion. The red of white gives 255 * 0.45
  // + 20.9 = 135.65, cut to 135 (0x87).
  const float value = std::min(255.0f, float(channel) * 0.45f + offset);
  return static_cast<std::uint8_t>(value);  // truncated
}

}  // namespace

Style style_for_theme(Theme theme) {
  Style style;
  // The themes differ in their visuals alone; spacing and text sizes keep the defaults of their
  // structs. A theme other than Light gets the dark table.
  style.visuals = theme == Theme::Light ? light_visuals() : dark_visuals();
  refresh_accent_visuals(style.visuals);
  return style;
}

void refresh_accent_visuals(Visuals& v) {
  // The dark branch leaves the selection stroke and the text cursor as they are; the light branch
  // rewrites both.
  if (v.dark_mode) {
    v.selection_fill = hex(0x1E3A8A);
    v.active.bg_fill = hex(0x233764);
    v.hyperlink = hex(0x60A5FA);
  } else {
    v.selection_stroke = {1.15f, kLightAccentStroke};
    v.active.bg_stroke = {1.5f, kLightAccentStroke};
    v.text_cursor = {1.5f, kLightAccentStroke};
    v.selection_fill = hex(0xE6F4FF);
    v.active.bg_fill = kTransparent;
    v.hyperlink = hex(0x0095FF);
  }
}

Color32 text_color(bool dark) { return dark ? kDarkText : kLightText; }

Color32 weak_text_color(bool dark) {
  Color32 c = text_color(dark);
  // Colours are straight, so the weaker look sits in alpha alone and r, g and b stay as they were.
  c.a = static_cast<std::uint8_t>(std::lround(255 * 0.6));
  return c;
}

Color32 accent_color(bool dark) { return dark ? hex(0x3B82F6) : hex(0x0095FF); }
Color32 pill_fill(bool dark) { return dark ? hex(0x3E404C) : hex(0xEEF1F7); }
Stroke pill_stroke(bool dark) { return dark ? Stroke{1.0f, kTransparent} : Stroke{}; }
Color32 secondary_label_color(bool dark) { return dark ? weak_text_color(true) : hex(0x5C6068); }

Stroke new_project_dialog_stroke(bool dark) {
  return dark ? Stroke{1.0f, hex(0x3B82F6, 100)} : Stroke{1.25f, hex(0x0078DC, 185)};
}

Color32 sidebar_tool_accent_muted_on_well(bool dark) { return dark ? hex(0x60A5FA) : hex(0x0095FF); }

Color32 gfx_shape_display_color(bool light, Color32 c) {
  constexpr Color32 kNavy = hex(0x0C101C);
  constexpr Color32 kCyan = hex(0x64D5F0);
  if (light) {
    // This has to come before the brightness test: the standard light blue sums to 173 + 216 + 230
    // = 619 and would otherwise be darkened instead of turned navy.
    if (near(c, 0xADD8E6, 14) || near(c, 0x0C101C, 3)) return kNavy;
    // 603 is an average of 201 per channel, so 0xC8C8C8 with a sum of 600 stays. The result is
    // opaque whatever alpha came in, and the rising offsets tint it slightly blue.
    if (int(c.r) + int(c.g) + int(c.b) >= 603) return {darkened(c.r, 20.9f), darkened(c.g, 23.1f), darkened(c.b, 28.6f), 255};
    return c;
  }
  // Cyan is matched too, so a shade close to it, or a translucent one, comes out as the same
  // opaque cyan.
  if (near(c, 0x0C101C, 3) || near(c, 0xADD8E6, 14) || near(c, 0x64D5F0, 14)) return kCyan;
  return c;
}

std::vector<GridLine> grid_background_lines(float min_x, float min_y, float max_x, float max_y) {
  constexpr float kStep = 40.0f;
  std::vector<GridLine> lines;
  // Written as a negated test so that a NaN bound gives no lines, as a reversed rectangle does.
  // Equal bounds pass.
  if (!(min_x <= max_x && min_y <= max_y)) return lines;
  // Counted in whole steps, so that far from the origin the lines neither
  // drift nor stop advancing.
  const double first_x = std::floor(double(min_x) / kStep);
  for (double i = first_x; i * kStep <= max_x; i += 1.0) {
    const float x = static_cast<float>(i * kStep);
    lines.push_back({x, min_y, x, max_y});
  }
  const double first_y = std::floor(double(min_y) / kStep);
  for (double i = first_y; i * kStep <= max_y; i += 1.0) {
    const float y = static_cast<float>(i * kStep);
    lines.push_back({min_x, y, max_x, y});
  }
  return lines;
}

Stroke grid_background_stroke(bool dark) {
  return dark ? Stroke{0.28f, hex(0x8A8A8D, 22)} : Stroke{0.35f, hex(0xDCDFE6, 90)};
}

std::size_t font_size_index(float size) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < kFontSizes.size(); ++i) {
    // Strictly nearer, so a tie keeps the smaller size: 15 gives 14, not 16. Sizes beyond either
    // end get the end entry, and NaN gets index 0 because its comparisons are false.
    if (std::fabs(kFontSizes[i] - size) < std::fabs(kFontSizes[best] - size)) best = i;
  }
  return best;
}

const std::vector<std::uint16_t>& font_glyph_ranges() {
  // Static, so the returned reference stays valid and the list is built once. A single symbol is a
  // pair with equal ends, and new pairs go before the closing 0, which ends the list for its
  // reader.
  static const std::vector<std::uint16_t> ranges{
      0x0020, 0x00FF,  // Basic Latin and Latin-1 (× ² ·)
      0x0100, 0x017F,  // Latin Extended-A
      0x2010, 0x205E,  // general punctuation (— … •)
      0x2190, 0x2193,  // arrows ← ↑ → ↓
      0x21E7, 0x21E7,  // ⇧
      0x2212, 0x2212,  // minus sign
      0x2318, 0x2318,  // ⌘
      0x2325, 0x2325,  // ⌥
      0x232B, 0x232B,  // ⌫
      0x25B6, 0x25B6,  // ▶
      0x25BC, 0x25BC,  // ▼
      0x25C0, 0x25C0,  // ◀
      0x25CB, 0x25CB,  // ○
      0x25CF, 0x25CF,  // ●
      0x2713, 0x2713,  // ✓
      0x2717, 0x2717,  // ✗
      0x26A0, 0x26A0,  // ⚠
      0};
  return ranges;
}

const std::vector<std::uint16_t>& symbol_font_glyph_ranges() {
  // A symbol added here must stay out of the interface font's list, since the two are merged into
  // one font.
  static const std::vector<std::uint16_t> ranges{
      0x23F1, 0x23F1,  // ⏱
      0};
  return ranges;
}

}  // namespace app::theme

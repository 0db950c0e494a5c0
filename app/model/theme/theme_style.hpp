#pragma once
// The two themes of the interface as plain values: the named colours that
// widgets paint with, and the complete style (general visuals, the visuals of
// the five widget states, spacing and text sizes). The window layer turns a
// style into the interface toolkit's own; the toolkit's style has no place
// for a weak fill, per-state strokes or an expansion, so widgets read those
// from here.
//
// Colours are straight (not premultiplied) RGBA bytes.

#include <array>
#include <cstdint>
#include <vector>

#include "core/document/settings/app_settings.hpp"

namespace app::theme {

using Theme = core::settings::Theme;

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  // 0xRRGGBB, opaque, or with the given alpha.
  static constexpr Color32 hex(std::uint32_t rgb, std::uint8_t alpha = 255) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb), alpha};
  }
  bool operator==(const Color32&) const = default;
};

inline constexpr Color32 kTransparent{0, 0, 0, 0};

struct Stroke {
  float width = 0.0f;
  Color32 color = kTransparent;
  bool operator==(const Stroke&) const = default;
};

struct Shadow {
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float blur = 0.0f;
  float spread = 0.0f;
  Color32 color = kTransparent;
  bool operator==(const Shadow&) const = default;
};

// How a widget in one state is painted.
struct WidgetVisuals {
  Color32 bg_fill;
  Color32 weak_bg_fill;  // buttons
  Stroke bg_stroke;
  Stroke fg_stroke;  // text and icons
  float corner_radius = 0.0f;
  float expansion = 0.0f;  // how far the painted background grows beyond the widget
  bool operator==(const WidgetVisuals&) const = default;
};

struct Visuals {
  bool dark_mode = true;
  Color32 text;  // every widget state's text
  float weak_text_opacity = 0.6f;
  Color32 window_fill;
  Color32 panel_fill;
  Color32 faint_bg;
  Color32 extreme_bg;  // text-edit background
  Color32 code_bg;
  Color32 hyperlink;
  Color32 selection_fill;
  Stroke selection_stroke;
  Stroke text_cursor;
  Color32 warn_text;
  Color32 error_text;
  float window_radius = 6.0f;
  float menu_radius = 6.0f;
  Stroke window_stroke;
  Shadow window_shadow;
  Shadow popup_shadow;
  float resize_corner = 12.0f;

  // The five widget states.
  WidgetVisuals noninteractive;  // labels, separators, frames
  WidgetVisuals inactive;        // an interactive widget at rest
  WidgetVisuals hovered;
  WidgetVisuals active;  // pressed or focused
  WidgetVisuals open;    // an open menu or combo box
  bool operator==(const Visuals&) const = default;
};

struct Spacing {
  float item_x = 8.0f;
  float item_y = 8.0f;
  float button_padding_x = 4.0f;
  float button_padding_y = 1.0f;
  float interact_width = 40.0f;
  float interact_height = 18.0f;  // the row height of small controls
  float window_margin = 12.0f;
  float tooltip_width = 600.0f;
  bool operator==(const Spacing&) const = default;
};

struct TextSizes {
  float small = 11.0f;
  float body = 13.0f;
  float button = 13.0f;
  float heading = 20.0f;
  bool operator==(const TextSizes&) const = default;
};

struct Style {
  Visuals visuals;
  Spacing spacing;
  TextSizes text;
  bool operator==(const Style&) const = default;
};

// The complete style of a theme, accent colours included.
Style style_for_theme(Theme theme);

// Rewrites the accent-bearing colours by the style's own dark flag. Run after
// anything that may have changed the style, so these colours always hold.
void refresh_accent_visuals(Visuals& visuals);

// --- named colours ----------------------------------------------------------

Color32 text_color(bool dark);
// The text colour with every channel, alpha included, times the weak-text
// opacity, as straight RGBA: the text colour at alpha 153.
Color32 weak_text_color(bool dark);
Color32 accent_color(bool dark);
Color32 pill_fill(bool dark);
// Dark: width 1 but transparent, so it takes layout room without showing;
// light: none (width 0).
Stroke pill_stroke(bool dark);
Color32 secondary_label_color(bool dark);
// The outline of the new-project screen's cards and dialog.
Stroke new_project_dialog_stroke(bool dark);
// Selected tool items on the sidebar's recessed wells.
Color32 sidebar_tool_accent_muted_on_well(bool dark);

// The colour a layer colour is drawn in on the 2D canvas: the two standard
// layer colours show as navy on the light canvas and as cyan on the dark
// one, and near-white colours are darkened on the light canvas. A colour no
// rule matches comes back unchanged.
Color32 gfx_shape_display_color(bool light, Color32 color);

// --- grid background ----------------------------------------------------------

struct GridLine {
  float x0, y0, x1, y1;
};

// Lines every 40 points across the rectangle, starting at the multiple of 40
// at or below its minimum: vertical lines first, then horizontal ones.
std::vector<GridLine> grid_background_lines(float min_x, float min_y, float max_x, float max_y);
Stroke grid_background_stroke(bool dark);

// --- interface font --------------------------------------------------------------

// The sizes the interface font is built in, smallest first; widgets ask for
// one of these (font_size_index finds the nearest).
inline constexpr std::array<float, 14> kFontSizes{8.0f, 9.0f,  10.0f, 11.0f, 11.5f, 12.0f, 12.5f,
                                                  13.0f, 14.0f, 16.0f, 18.0f, 20.0f, 24.0f, 28.0f};
std::size_t font_size_index(float size);

// The code point ranges the font is built with, as pairs closed by a 0: the
// Latin letters and the symbols the interface writes (⌘ ← ▶ ◀ ▼ ○ ● … — × ² ·).
// Symbols above U+FFFF are painted as vector icons instead.
const std::vector<std::uint16_t>& font_glyph_ranges();

// The same for the symbol font merged into every size of the interface font:
// the symbols the interface writes that the interface font has no glyph for
// (⏱). None of them is in font_glyph_ranges.
const std::vector<std::uint16_t>& symbol_font_glyph_ranges();

}  // namespace app::theme

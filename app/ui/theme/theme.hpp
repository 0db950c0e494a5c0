#pragma once
// The theme installed in the interface toolkit: the interface font in every
// size the widgets use, and the style of the dark or light theme. The style
// values themselves are plain records (app/model/theme/theme_style.hpp);
// what the toolkit's own style cannot hold (weak fills, per-state strokes,
// expansion) widgets read from `current_style`.

#include "app/model/theme/theme_style.hpp"

struct ImFont;
struct ImDrawList;
struct ImVec2;

namespace app::theme {

// Once, when the toolkit's context exists: the interface font (Inter, in
// every size of kFontSizes, body size as the default, with the symbols it
// lacks merged in from Symbola), then the style of the theme named by
// `light`.
void apply_to_context(bool light);

// The same with only the sizes the first screens draw with (FontSizes), for
// a quicker first frame. The rest is added by add_remaining_font_sizes, once
// font_rest_due says so; until then a frame that asks for a size not held
// is drawn with the nearest one held and must not be shown
// (font_frame_may_be_shown).
void apply_first_screens_font_to_context(bool light);
// Whether the rest of the sizes are to be added before the next frame.
bool font_rest_due();
// Adds every size the atlas does not hold and builds it again; the fonts
// already built keep their objects. The renderer's font texture is to be
// made again afterwards.
void add_remaining_font_sizes();
// False when the frame just built asked for a size the atlas does not hold.
bool font_frame_may_be_shown();
// A frame was put on the screen.
void font_frame_shown();

// Installs the complete style of the theme, replacing the current one.
void apply_style_for_theme(bool light);

// Puts the accent colours back into the installed style by its own dark flag.
// The frame loop runs it every frame.
void refresh_accent_visuals();

// The style record last installed (the dark theme before any).
const Style& current_style();
bool is_dark();

// The interface font in the built size nearest to `size` (see
// apply_first_screens_font_to_context); null before apply_to_context.
ImFont* interface_font(float size);

// Lines every 40 points across the rectangle, in the theme's grid colour,
// painted on `list` behind what follows.
void paint_grid_background(ImDrawList* list, const ImVec2& min, const ImVec2& max);

// Symbols the font cannot hold (they lie above U+FFFF), painted as vector
// icons filling the square of side `size` at `top_left`.
void paint_clipboard_icon(ImDrawList* list, const ImVec2& top_left, float size, Color32 color);
void paint_trash_icon(ImDrawList* list, const ImVec2& top_left, float size, Color32 color);

}  // namespace app::theme

#pragma once
// Small painted controls of the welcome and new-project screens: text in a
// given size, the segmented tab bar, the rounded button and the captions.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/model/theme/theme_style.hpp"

struct ImDrawList;
struct ImVec2;
struct ImFont;

namespace app::welcome_widgets {

unsigned int u32(theme::Color32 c);

// The interface font nearest to `size`, and the size it is drawn at.
struct SizedFont {
  ImFont* font;
  float size;
};
SizedFont font_of(float size);

ImVec2 text_size(float size, const std::string& text);
void paint_text(ImDrawList* list, float size, const ImVec2& pos, theme::Color32 color, const std::string& text);

// Text laid out as an item at the cursor.
void label(float size, theme::Color32 color, const std::string& text);
// The weak text colour, or (92, 96, 104) in the light theme: captions and
// the version line.
theme::Color32 caption_color(bool dark);

// A row of equal tabs `width` wide and 24 high, the selected one filled.
// `name` prefixes the tabs' names in the test state hook. The chosen tab,
// when one was clicked this frame.
std::optional<std::size_t> tab_bar(const char* name, std::size_t selected, const std::vector<std::string>& labels,
                                   float width, float height = 24.0f);

// A rounded button at least `width` wide and `height` high; a disabled one
// is drawn weak and never reports a click.
bool pill_button(const char* name, const std::string& text, float width, float height, bool enabled,
                 bool primary = false);

}  // namespace app::welcome_widgets

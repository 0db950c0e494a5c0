#pragma once
// Text of the welcome and new-project screens painted in a given size, and
// the caption colour.

#include <cstddef>
#include <functional>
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

// A box `width` wide at the cursor: `body` is laid out `margin` in from its
// edges and given the width inside them, then the box (radius 8, filled,
// with a 1-point border) is painted behind it and the cursor moves past it.
void framed_box(const char* id, float width, float margin, theme::Color32 fill, theme::Color32 border,
                const std::function<void(float)>& body);

}  // namespace app::welcome_widgets

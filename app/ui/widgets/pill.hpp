#pragma once
// Choice widgets in a rounded pill: ImGui's combo box drawn borderless in a
// pill frame with its selected text shortened to fit (the full text as
// tooltip when shortened), and the icon pill button of the tool picker.

#include <functional>
#include <string>
#include <string_view>

#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

inline constexpr float kPillHeight = 24.0f;
// Room beside the text for the combo box's arrow.
inline constexpr float kPillArrowRoom = 28.0f;

// What a pill laid out, for callers and tests.
struct PillLayout {
  Rect pill;      // the frame's rectangle
  Rect content;   // inside the frame
  float inner_width = 0.0f;
  float text_width = 0.0f;
  std::string shown;  // the selected text as shown
  bool shortened = false;
  Response combo;
};

// The pill's width from a requested one: at least 1, NaN gives 1.
float pill_width(float requested);

// `id` names the combo box (its popup opens and closes by that name);
// `contents` draws the choices inside the open popup.
PillLayout show_pill_combobox(Region& region, std::string_view id, std::string_view selected, float width,
                              const std::function<void()>& contents);

// A 24-high button of the given width (at least 1) with the end-mill
// pictogram and a one-line label centred together.
Response icon_pill_button(Region& region, std::string_view label, float width);
// Paints the end mill in the 14 × 14 square at `top_left`.
void paint_end_mill(Painter& painter, Vec2 top_left, Color32 color);

}  // namespace app::widgets

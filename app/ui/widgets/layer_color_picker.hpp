#pragma once
// The layer colour editor: a swatch button showing an opaque sRGB colour
// that opens a floating picker (byte fields with a copy button, a preview,
// a saturation-by-value area and a hue strip). The colour's hue, saturation
// and value are remembered per colour in the interface memory, so a hue
// survives greys and black and the rounding to bytes of every frame.

#include <array>
#include <cstdint>

#include "app/model/base/ui_memory.hpp"
#include "app/model/widgets/color_picker_model.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::widgets::layer_color_picker {

// The picker's width inside the button's floating area.
inline constexpr float kPickerWidth = 275.0f;

// The swatch at the style's interaction size with the caller's corner
// radii; `rgb` is read and rewritten every frame (with the working colour
// rounded to bytes, so an untouched colour keeps its bytes). The response
// is marked changed in frames where the picker changed the colour.
Response color_edit_button_srgb_with_rounding(Region& ui, ui_memory::UiMemory& memory, std::array<std::uint8_t, 3>& rgb,
                                              Rounding rounding);

// The picker on a linear-value colour; true when it changed.
bool color_picker_hsva_2d(Region& ui, HsvaColor& color, float width = kPickerWidth);
// The picker body, on a perceptual-value colour.
void color_picker_hsvag_2d(Region& ui, HsvagColor& color, float width = kPickerWidth);

void show_color_at(Painter& painter, Rgba8 color, const Rect& rect, Rounding rounding);
void background_checkers(Painter& painter, const Rect& rect);

// The popup's identity for the button with widget id `button_id`.
std::uint32_t popup_id(std::uint32_t button_id);
bool popup_open(const ui_memory::UiMemory& memory, std::uint32_t popup);

}  // namespace app::widgets::layer_color_picker

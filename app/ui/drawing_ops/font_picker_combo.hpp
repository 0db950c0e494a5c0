#pragma once
// The pill-shaped font picker of the New Text panel and the text panel:
// the landed pill combo box with every installed font listed in its popup.
// Resting the pointer on a name previews that font on the canvas (through
// the picker records of app/model/drawing_ops/font_picker.hpp); clicking a
// name chooses it. Until the font list is known the pill reads "Loading
// fonts…" and opens nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/font_picker.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

inline constexpr float kFontListMinWidth = 140.0f;
inline constexpr float kFontListMaxHeight = 240.0f;

// What one frame of the picker did.
struct FontPickerFrame {
  bool chosen = false;  // the user chose a font: `current` holds it
  bool open = false;    // the list is open after this frame
  widgets::Rect pill;
  std::string shown;  // the pill's text
  std::optional<FontType> hovered;  // the row under the pointer
  // The rows laid out this frame (only the visible ones), with their fonts.
  std::vector<std::pair<widgets::Rect, FontType>> rows;
};

// Each frame: the pill over `current`, its list from the cached font list,
// the hover debounce at the frame's input time and the preview records of
// `target`. Escape in `input` closes the list without a choice. The pill
// is noted as "<id_salt>_pill" and the visible rows as "<id_salt>_row_<n>"
// for tests under a virtual display.
FontPickerFrame show_pill_font_combobox(widgets::Region& ui, ui_memory::UiMemory& memory, float width,
                                        std::string_view id_salt, FontType& current, FontPickerTarget target,
                                        bool loading, const input::InputSnapshot& input);

}  // namespace app::drawing_ops

#pragma once
// The font picker's state: the cached list of fonts, the debounce that turns
// a hovered name into a published hover preview, and the records that carry
// the preview to the canvas. The New Text panel's picker targets the new
// text; the text panel's picker targets one text shape by index.
//
// Pipeline per target: pointer on a row → pending record → the same font
// hovered for 0.18 s → published hover and preview record → the canvas
// draws the text in that font. Closing the list or choosing a font ends the
// pending record. The pill and its popup are drawn by the interface layer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/shapes/font_type.hpp"

namespace app::drawing_ops {

using core::fonts::FontType;
using ui_memory::UiMemory;

// How long the pointer rests on one name before the canvas previews it.
inline constexpr double kFontHoverDebounceSeconds = 0.18;

// The text a picker chooses for: the new text, or one text shape.
struct FontPickerTarget {
  bool edit = false;
  std::size_t shape_index = 0;  // for `edit`

  static FontPickerTarget new_text() { return {}; }
  static FontPickerTarget edit_shape(std::size_t index) { return {true, index}; }
};

// A hovered font and the input time (seconds) the pointer came onto it.
struct PendingFontHover {
  FontType font;
  double time = 0.0;
};

// Stores every selectable font under "cached_system_font_list", once, when
// `fonts_discovered` is true and no list is stored yet.
void ensure_font_lists_cached(UiMemory& memory, bool fonts_discovered);
// The stored list; empty when none is stored.
std::vector<FontType> cached_font_list(const UiMemory& memory);

// What the pill shows: "Loading fonts…" while the list is empty and the
// fonts are still being found, else the font's name and an arrow.
std::string font_pill_label(bool list_empty, bool loading, const FontType& current);

// One frame of the hover: a font hovered for at least 0.18 s is published
// (once; a repaint is asked for); no hovered font drops the pending record.
void update_debounced_hover_preview(UiMemory& memory, const std::optional<FontType>& hovered,
                                    FontPickerTarget target, double now);

// Publishes a font as the target's hover and its canvas preview, or, with
// none, removes both.
void set_published_hover(UiMemory& memory, FontPickerTarget target, const std::optional<FontType>& font);
std::optional<FontType> published_hover(const UiMemory& memory, FontPickerTarget target);
std::optional<PendingFontHover> pending_hover(const UiMemory& memory, FontPickerTarget target);

// The list was open in the previous frame and is closed now without a
// choice: the text panel previews its current font again; the new text
// loses its preview (a repaint when there was one).
void font_popup_closed(UiMemory& memory, FontPickerTarget target, const FontType& current);
// While the list is closed no hover is pending.
void font_popup_not_open(UiMemory& memory, FontPickerTarget target);
// A font was chosen from the list: the text panel previews it until it is
// applied; the new text needs no preview any more. Asks for a repaint.
void font_chosen(UiMemory& memory, FontPickerTarget target, const FontType& chosen);

// The font the new text's draft is drawn in: the previewed one, else the
// chosen one.
FontType new_text_hover_font(const UiMemory& memory, const FontType& chosen);
// The New Text draft as the canvas draws it: in the previewed font, else in
// its own.
std::optional<state::TextDraftState> text_draft_as_drawn(const UiMemory& memory,
                                                         const std::optional<state::TextDraftState>& draft);

// Feeds both preview records, or their absence, into a scene key. The
// hasher takes `u8`, `u64` and `str`.
template <class Hasher>
void hash_font_hover_preview(const UiMemory& memory, Hasher& h) {
  auto font = [&](const FontType& f) {
    h.u8(static_cast<std::uint8_t>(f.index()));
    if (const auto* system = std::get_if<core::fonts::SystemFont>(&f)) {
      h.str(system->family);
      h.str(system->path ? system->path->generic_string() : std::string());
      h.u8(system->path ? 1 : 0);
      h.u8(static_cast<std::uint8_t>(system->face));
    }
  };
  using ui_memory::Id;
  if (auto f = memory.get<FontType>(slots::new_text_font_hover_preview)) {
    h.u8(1);
    font(*f);
  } else {
    h.u8(0);
  }
  if (auto e = memory.get<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview)) {
    h.u8(1);
    h.u64(e->shape_index);
    font(e->font);
  } else {
    h.u8(0);
  }
}

// Both preview records, or their absence, as one 64-bit key.
std::uint64_t font_hover_preview_key(const UiMemory& memory);

}  // namespace app::drawing_ops

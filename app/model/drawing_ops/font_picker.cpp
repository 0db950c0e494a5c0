/*
 * Turns a font name resting under the pointer into a preview on the canvas, keeping its state in
 * UiMemory slots between frames. Each frame update_debounced_hover_preview checks the hovered font
 * against the pending record and, after a long enough rest, hands it to set_published_hover, which
 * writes the published slot and the preview record together. Closing the list and choosing a font
 * go through that same function, so the two stay in step. text_draft_as_drawn then swaps the
 * previewed font into the draft, and font_hover_preview_key condenses both preview records into
 * one number.
 */
#include "app/model/drawing_ops/font_picker.hpp"

#include "app/model/base/repaint_signal.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/geometry/sip_hash.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"

namespace app::drawing_ops {

using ui_memory::Id;

namespace {

// Each edited shape has its own slot, found by shape index, and the new text has a single one, so
// a hover for one target does not restart the rest counted for another.
void set_pending(UiMemory& memory, FontPickerTarget target, const PendingFontHover& hover) {
  if (target.edit) {
    memory.set(slots::font_picker_pending_hover_edit.at(target.shape_index), hover);
  } else {
    memory.set(slots::font_picker_pending_hover_new, hover);
  }
}

void drop_pending(UiMemory& memory, FontPickerTarget target) {
  if (target.edit) {
    memory.remove(slots::font_picker_pending_hover_edit.at(target.shape_index));
  } else {
    memory.remove(slots::font_picker_pending_hover_new);
  }
}

void set_published(UiMemory& memory, FontPickerTarget target, const FontType& font) {
  if (target.edit) {
    memory.set(slots::font_picker_published_hover_edit.at(target.shape_index), font);
  } else {
    memory.set(slots::font_picker_published_hover_new, font);
  }
}

void drop_published(UiMemory& memory, FontPickerTarget target) {
  if (target.edit) {
    memory.remove(slots::font_picker_published_hover_edit.at(target.shape_index));
  } else {
    memory.remove(slots::font_picker_published_hover_new);
  }
}

// Input times are sums of frame steps, so a rest of exactly the debounce
// time can come out a hair short; it still counts.
constexpr double kTimeSlack = 1e-9;

// Drops the new text's pending, published and preview records; true when a
// preview was shown.
bool drop_new_text_preview(UiMemory& memory) {
  const FontPickerTarget target = FontPickerTarget::new_text();
  drop_pending(memory, target);
  // Read before the next call, which removes the record being asked about.
  const bool had_preview = memory.contains(slots::new_text_font_hover_preview);
  set_published_hover(memory, target, std::nullopt);
  return had_preview;
}

}  // namespace

void ensure_font_lists_cached(UiMemory& memory, bool fonts_discovered) {
  if (!fonts_discovered) return;
  // A stored list is never refreshed here, so the font manager is built just for the first call
  // after discovery.
  if (memory.contains(slots::cached_system_font_list)) return;
  core::fonts::FontManager fonts;
  memory.set<FontList>(slots::cached_system_font_list, std::make_shared<const std::vector<FontType>>(fonts.all_fonts()));
}

std::vector<FontType> cached_font_list(const UiMemory& memory) {
  const FontList list = memory.get_or<FontList>(slots::cached_system_font_list, nullptr);
  return list ? *list : std::vector<FontType>{};
}

std::string font_pill_label(bool list_empty, bool loading, const FontType& current) {
  if (list_empty && loading) return "Loading fonts\u2026";
  return core::fonts::display_name(current) + "  \u25BC";
}

void update_debounced_hover_preview(UiMemory& memory, const std::optional<FontType>& hovered,
                                    FontPickerTarget target, double now) {
  // Only the pending record goes: a font already published stays previewed while the pointer is
  // off the names.
  if (!hovered) {
    drop_pending(memory, target);
    return;
  }
  std::optional<FontType> debounced;
  const std::optional<PendingFontHover> held = pending_hover(memory, target);
  if (held && held->font == *hovered) {
    // The pending time is left alone while the same font stays hovered, so it measures the whole
    // rest: a font first seen at 0.20 has rested 0.17 s at 0.37 and is published at 0.38.
    if (now - held->time >= kFontHoverDebounceSeconds - kTimeSlack) debounced = *hovered;
  } else {
    set_pending(memory, target, {*hovered, now});
  }
  // A resting font passes the debounce on every later frame; the comparison limits the repaint to
  // the frame where the published font changes.
  if (debounced && published_hover(memory, target) != debounced) {
    set_published_hover(memory, target, debounced);
    repaint_signal::request_repaint();
  }
}

void set_published_hover(UiMemory& memory, FontPickerTarget target, const std::optional<FontType>& font) {
  if (!font) {
    drop_published(memory, target);
    if (!target.edit) {
      memory.remove(slots::new_text_font_hover_preview);
      return;
    }
    // The text panel's preview belongs to one shape: another shape's stays.
    const auto held = memory.get(slots::edit_text_font_hover_preview);
    if (held && held->shape_index != target.shape_index) return;
    memory.remove(slots::edit_text_font_hover_preview);
    return;
  }
  set_published(memory, target, *font);
  if (target.edit) {
    // One record serves all edited shapes, so publishing for shape 3 replaces a preview of shape
    // 2.
    memory.set(slots::edit_text_font_hover_preview, {target.shape_index, *font});
  } else {
    memory.set(slots::new_text_font_hover_preview, *font);
  }
}

std::optional<FontType> published_hover(const UiMemory& memory, FontPickerTarget target) {
  if (target.edit) return memory.get(slots::font_picker_published_hover_edit.at(target.shape_index));
  return memory.get(slots::font_picker_published_hover_new);
}

std::optional<PendingFontHover> pending_hover(const UiMemory& memory, FontPickerTarget target) {
  if (target.edit) return memory.get(slots::font_picker_pending_hover_edit.at(target.shape_index));
  return memory.get(slots::font_picker_pending_hover_new);
}

void font_popup_closed(UiMemory& memory, FontPickerTarget target, const FontType& current) {
  if (target.edit) {
    drop_pending(memory, target);
    set_published_hover(memory, target, current);
    return;
  }
  if (drop_new_text_preview(memory)) repaint_signal::request_repaint();
}

void font_popup_not_open(UiMemory& memory, FontPickerTarget target) { drop_pending(memory, target); }

void font_chosen(UiMemory& memory, FontPickerTarget target, const FontType& chosen) {
  if (target.edit) {
    set_published_hover(memory, target, chosen);
  } else {
    drop_new_text_preview(memory);
  }
  repaint_signal::request_repaint();
}

FontType new_text_hover_font(const UiMemory& memory, const FontType& chosen) {
  return memory.get_or<FontType>(slots::new_text_font_hover_preview, chosen);
}

std::optional<state::TextDraftState> text_draft_as_drawn(const UiMemory& memory,
                                                         const std::optional<state::TextDraftState>& draft) {
  if (!draft) return std::nullopt;
  // Works on a copy, so the draft keeps its chosen font and shows it again once the preview record
  // is gone.
  std::optional<state::TextDraftState> drawn = draft;
  drawn->font = new_text_hover_font(memory, draft->font);
  return drawn;
}

namespace {
// Numbers as little-endian bytes, strings closed by 0xFF.
struct ByteHasher {
  std::vector<std::byte> bytes;
  void u8(std::uint8_t v) { bytes.push_back(std::byte{v}); }
  void u64(std::uint64_t v) {
    // Shifting gives the same byte order on every machine: 258 becomes 02 01 and six zero bytes.
    for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void str(std::string_view s) {
    for (const char c : s) u8(static_cast<std::uint8_t>(c));
    // 0xFF does not occur in UTF-8 text, so the end mark keeps neighbouring strings apart: ab then
    // c gives other bytes than a then bc.
    u8(0xFF);
  }
};
}  // namespace

std::uint64_t font_hover_preview_key(const UiMemory& memory) {
  ByteHasher h;
  hash_font_hover_preview(memory, h);
  return core::geometry::sip_hash_1_3(h.bytes);
}

}  // namespace app::drawing_ops

/*
 * Draws the font pill and, while its popup is open, a clipped list of fonts. The popup's body runs
 * as a callback inside the pill widget and only records what happened: the hovered font, a pick,
 * whether the list stays open. After the widget returns, that result is compared with the open
 * state remembered from the previous frame, which is how a close without a choice is noticed and
 * the preview records are brought up to date.
 */
#include "app/ui/drawing_ops/font_picker_combo.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/widgets/pill.hpp"
#include "core/shapes/font_type.hpp"

namespace app::drawing_ops {

using widgets::Rect;

namespace {

// Must be called straight after the item is submitted, since ImGui answers for the latest item
// only.
Rect last_item_rect() {
  const ImVec2 mn = ImGui::GetItemRectMin();
  const ImVec2 mx = ImGui::GetItemRectMax();
  return {{mn.x, mn.y}, {mx.x, mx.y}};
}

void note(std::string_view name, const Rect& rect) {
  widgets::Response r;
  r.rect = rect;
  note_control(name, r);
}

// The visible rows of the open list in a scroll area at most 240 high.
void font_rows(widgets::Region& ui, const std::vector<FontType>& fonts, const FontType& current, float width,
               std::string_view id_salt, FontPickerFrame& out, std::optional<FontType>& picked) {
  const float row = ui.style().spacing.interact_height;
  const float step = row + ImGui::GetStyle().ItemSpacing.y;
  const float height = std::min(kFontListMaxHeight, step * static_cast<float>(fonts.size()));
  const std::string current_name = core::fonts::display_name(current);
  ImGui::BeginChild("##font_list", ImVec2(width, height), false);
  ImGuiListClipper clipper;
  // The clipper places rows by `step`, so it has to equal row height plus item spacing. With a
  // step of 24, three fonts make a list 72 high, while sixty stop at the 240 limit and scroll.
  clipper.Begin(static_cast<int>(fonts.size()), step);
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const FontType& font = fonts[static_cast<std::size_t>(i)];
      const std::string name = core::fonts::display_name(font);
      // The index keeps rows with equal display names apart as ImGui items.
      ImGui::PushID(i);
      if (ImGui::Selectable(name.c_str(), name == current_name, 0, ImVec2(0.0f, row))) picked = font;
      const Rect rect = last_item_rect();
      if (ImGui::IsItemHovered()) out.hovered = font;
      ImGui::PopID();
      out.rows.emplace_back(rect, font);
      note(std::string(id_salt) + "_row_" + std::to_string(i), rect);
    }
  }
  ImGui::EndChild();
}

}  // namespace

FontPickerFrame show_pill_font_combobox(widgets::Region& ui, ui_memory::UiMemory& memory, float width,
                                        std::string_view id_salt, FontType& current, FontPickerTarget target,
                                        bool loading, const input::InputSnapshot& input) {
  FontPickerFrame out;
  const std::vector<FontType> fonts = cached_font_list(memory);
  const std::string shown = fonts.empty() && loading ? font_pill_label(true, true, current)
                                                     : core::fonts::display_name(current);
  const float pill_width = widgets::pill_width(width);
  std::optional<FontType> picked;
  bool open = false;

  // An empty list opens nothing: the pill is shown but takes no click.
  const bool empty = fonts.empty();
  if (empty) {
    // Full alpha keeps the disabled pill from fading. It is pushed before BeginDisabled, which
    // applies it, and popped after EndDisabled.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginDisabled();
  }
  const widgets::PillLayout pill = widgets::show_pill_combobox(ui, id_salt, shown, pill_width, [&] {
    open = true;
    if (empty) {
      // Closes a popup still open from a time when the list had fonts.
      ImGui::CloseCurrentPopup();
      return;
    }
    font_rows(ui, fonts, current, std::max(pill_width, kFontListMinWidth), id_salt, out, picked);
    const double now = ImGui::GetTime();
    update_debounced_hover_preview(memory, out.hovered, target, now);
    if (picked || input.escape_pressed()) {
      ImGui::CloseCurrentPopup();
      // Marks the list closed in this same frame, so the bookkeeping below need not wait for the
      // next one.
      open = false;
    }
  });
  if (empty) {
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
  }
  out.pill = pill.pill;
  out.shown = pill.shown;
  note(std::string(id_salt) + "_pill", pill.pill);
  if (empty) return out;

  const bool was_open = memory.get_or(slots::font_picker_was_open.named(id_salt), false);
  // A close without a pick goes here; a pick is handled by font_chosen below, after `current` has
  // the new font.
  if (was_open && !open && !picked) font_popup_closed(memory, target, current);
  memory.set(slots::font_picker_was_open.named(id_salt), open);
  if (!open) font_popup_not_open(memory, target);
  out.open = open;

  if (picked) {
    current = *picked;
    font_chosen(memory, target, current);
    out.chosen = true;
  }
  return out;
}

}  // namespace app::drawing_ops

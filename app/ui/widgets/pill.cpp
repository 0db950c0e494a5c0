/*
 * Lays out and paints two pill-shaped controls. The combo box nests a fixed-width cell, a well
 * frame and an invisible ImGui combo, and the callbacks fill one PillLayout on the way, so sizes,
 * shown text and response come from the same pass. The icon button goes through the Painter alone:
 * it allocates its space, picks a fill from the response, then centres pictogram and label as one
 * group. Both shorten their text to the room left before drawing it.
 */
#include "app/ui/widgets/pill.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::widgets {

// NaN fails the comparison and so takes the fallback, as do zero and negative widths.
float pill_width(float requested) { return requested >= 1.0f ? requested : 1.0f; }

PillLayout show_pill_combobox(Region& region, std::string_view id, std::string_view selected, float width,
                              const std::function<void()>& contents) {
  PillLayout out;
  const float w = pill_width(width);
  region.cell({w, kPillHeight}, Direction::left_to_right, [&](Region& cell) {
    cell.set_max_width(w);
    const Frame frame = well_frame(cell, 8.0f, Margin{8, 8, 4, 4});
    out.pill = frame.show(cell, [&](Region& inner) {
      inner.set_min_height(kPillHeight);
      inner.set_row_height(kPillHeight);
      out.inner_width = std::max(inner.available_width(), 1.0f);
      inner.set_max_width(out.inner_width);
      // A requested width of 180 loses 8 on each side to the frame's margin, giving 164 inside and
      // 136 for the text. The floor of 8 can exceed the inner width in very narrow pills.
      out.text_width = std::max(out.inner_width - kPillArrowRoom, 8.0f);
      out.shown = elide_text_to_width(inner, selected, out.text_width);
      out.shortened = out.shown != selected;
      out.content = {inner.cursor(), {inner.cursor().x + out.inner_width, inner.cursor().y + kPillHeight}};
      // Without an ImGui context the layout still runs, with 15 standing in for the frame height
      // and no combo drawn.
      const float height = ImGui::GetCurrentContext() != nullptr ? ImGui::GetFrameHeight() : 15.0f;
      const Rect place = inner.allocate_space({out.inner_width, height});
      Response r;
      r.rect = place;
      if (ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentWindow() != nullptr) {
        // The combo box draws no box of its own: the pill is its background.
        for (ImGuiCol c : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_Button,
                           ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive}) {
          ImGui::PushStyleColor(c, 0);
        }
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
        ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
        ImGui::SetNextItemWidth(out.inner_width);
        const std::string label = "##" + std::string(id);
        const std::string preview = out.shown;
        const bool open = ImGui::BeginCombo(label.c_str(), preview.c_str());
        ImGui::PopStyleVar();
        // Must match the six colours pushed above. Both pops come before the contents run, so the
        // choices in the popup are drawn in the normal style.
        ImGui::PopStyleColor(6);
        r.hovered = ImGui::IsItemHovered();
        r.clicked = ImGui::IsItemClicked();
        r.id = ImGui::GetID(label.c_str());
        if (open) {
          if (contents) contents();
          // ImGui allows EndCombo only after BeginCombo returned true.
          ImGui::EndCombo();
        }
      }
      if (out.shortened) inner.show_hover_text(r, std::string(selected));
      out.combo = r;
    });
  });
  return out;
}

// Shank outline above, open-topped flute body below, three slanted cuts across it. With r = 7 the
// shank runs from 0.35 to 5.95 below the top and the body on to 13.3, which keeps the drawing
// inside its 14-point square.
void paint_end_mill(Painter& p, Vec2 top_left, Color32 col) {
  const float r = 7.0f;
  const float cx = top_left.x + r;
  const float cy = top_left.y + r;
  p.rect_stroke({{cx - 0.32f * r, cy - 0.95f * r}, {cx + 0.32f * r, cy - 0.15f * r}}, col, Rounding::same(1.0f), 1.5f);
  const float top = cy - 0.15f * r;
  const float bottom = cy + 0.9f * r;
  p.line({cx - 0.32f * r, top}, {cx - 0.32f * r, bottom}, col, 1.5f);
  p.line({cx + 0.32f * r, top}, {cx + 0.32f * r, bottom}, col, 1.5f);
  p.line({cx - 0.32f * r, bottom}, {cx + 0.32f * r, bottom}, col, 1.5f);
  // Equals bottom minus top (0.9 + 0.15 radii), so the fractions below place the cuts along the
  // body.
  const float h = 1.05f * r;
  for (float f : {0.2f, 0.5f, 0.8f}) {
    const float y = top + f * h;
    p.line({cx - 0.32f * r, y + 0.18f * r}, {cx + 0.32f * r, y - 0.18f * r}, col, 1.2f);
  }
}

Response icon_pill_button(Region& region, std::string_view text, float width) {
  const float w = width >= 1.0f ? width : 1.0f;
  Response r = region.allocate({w, kPillHeight}, Sense::click);
  region.request_cursor(r, CursorShape::pointing_hand);
  // Space and cursor request are settled first; an unseen button skips only the painting and keeps
  // its place in the layout.
  if (!region.is_visible(r.rect)) return r;
  const theme::Visuals& v = region.style().visuals;
  Color32 fill = v.dark_mode ? v.inactive.bg_fill : Color32::hex(0xEEF1F7);
  if (r.hovered) fill = v.hovered.bg_fill;
  if (r.pressed) fill = scale_color(fill, 0.94f);
  Painter& p = region.painter();
  p.rect_filled(r.rect, fill, Rounding::same(8.0f));
  if (v.dark_mode) p.rect_stroke(r.rect, v.inactive.bg_stroke.color, Rounding::same(8.0f), 1.0f);
  const Color32 col = v.text;
  // Of the 36 held back, 20 go to the pictogram and its gap, leaving 16 spare. A 120 wide button
  // gives its label 84.
  const std::string shown = elide_text_to_width(text, std::max(w - 36.0f, 1.0f), 13.0f);
  const Vec2 ts = shown.empty() ? Vec2{0.0f, 0.0f} : text_size(shown, 13.0f);
  const Vec2 c = r.rect.center();
  // A label 60 wide makes a group of 80, starting 40 left of the centre, with the text 20 further
  // in.
  const float left = c.x - (ts.x + 20.0f) * 0.5f;
  paint_end_mill(p, {left, c.y - 7.0f}, col);
  if (!shown.empty()) p.text({left + 20.0f, c.y - ts.y * 0.5f}, 13.0f, col, shown);
  return r;
}

}  // namespace app::widgets

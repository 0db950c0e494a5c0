/*
 * Draws the stock as a small block with a size caption, as a fixed-size glyph, and as a face with
 * five points to choose from. The preview and the picker reserve their area in the ImGui layout
 * and paint at offsets from its corner, while the glyph paints straight into the given list and
 * leaves the layout alone. The picker alone takes input; it changes the caller's selection in
 * place and keeps no state of its own.
 */
#include "app/ui/welcome/stock_drawings.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/model/base/stock_preview.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/welcome/new_project_form.hpp"
#include "app/ui/theme/theme.hpp"

namespace app::stock_drawings {
namespace {

using theme::Color32;

ImU32 u32(Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// The light fill of stock faces: (238, 241, 247) light; a panel colour dark.
Color32 face_fill(const theme::Visuals& v) { return v.dark_mode ? v.faint_bg : Color32{238, 241, 247, 255}; }

}  // namespace

// The Dummy comes before the early returns, so the preview takes the same room when it is scrolled
// out of view or has no face to show. Otherwise the layout would jump while a size is being typed.
void paint_stock_preview(bool width_valid, float w, float h) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(stock_preview::kPreviewWidth, stock_preview::kPreviewHeight));
  if (!ImGui::IsItemVisible()) return;
  const std::optional<stock_preview::FaceBox> face = stock_preview::preview_face(width_valid, w, h, origin.x, origin.y);
  if (!face) return;
  const theme::Visuals& v = theme::current_style().visuals;
  // Applied to alpha as well as to the colours: an opaque 255 becomes 153 and 200 becomes 120.
  const auto times = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(255.0f, std::round(c * 0.6f))); };
  const Color32 edge{times(v.text.r), times(v.text.g), times(v.text.b), times(v.text.a)};
  const ImU32 weak = u32(theme::weak_text_color(v.dark_mode));
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float l = face->left, t = face->top, r = face->right, b = face->bottom;
  // The sides are shifted 5 right and 5 down from the front face. The closing edge runs from
  // bottom left to top right across that face, which is why the face is filled after this outline.
  const ImVec2 depth[5] = {ImVec2(r, t), ImVec2(r + 5, t + 5), ImVec2(r + 5, b + 5), ImVec2(l + 5, b + 5), ImVec2(l, b)};
  list->AddPolyline(depth, 5, weak, ImDrawFlags_Closed, 1.0f);
  // The outline lacks the edge from the front's bottom right corner to the back one, so it is
  // added here.
  list->AddLine(ImVec2(r, b), ImVec2(r + 5, b + 5), weak, 1.0f);
  list->AddRectFilled(ImVec2(l, t), ImVec2(r, b), u32(face_fill(v)), 2.0f);
  list->AddRect(ImVec2(l, t), ImVec2(r, b), u32(edge), 2.0f, 0, 1.2f);

  const std::string caption = stock_preview::preview_caption(w, h);
  ImFont* font = theme::interface_font(11.0f);
  // Without a loaded font the current ImGui font is measured, and AddText falls back to that same
  // font when given null, so the centring still fits.
  const float size = font ? font->FontSize : ImGui::GetFontSize();
  const ImVec2 text = font ? font->CalcTextSizeA(size, 1e9f, 0.0f, caption.c_str()) : ImGui::CalcTextSize(caption.c_str());
  const float cx = origin.x + stock_preview::kPreviewWidth / 2.0f;
  // Centred in the preview's width, with the bottom of the text 4 above the end of the area.
  list->AddText(font, size, ImVec2(cx - text.x / 2.0f, origin.y + stock_preview::kPreviewHeight - 4.0f - text.y), weak,
                caption.c_str());
}

// The size is fixed and the rectangle gives just the centre. For (0, 0) to (24, 24) the centre is
// (12, 12), the front face runs from (2, 7) to (18, 20), and the back edges reach up to y = 2 and
// right to x = 23.
void paint_material_glyph(ImDrawList* list, const ImVec2& min, const ImVec2& max, Color32 color) {
  const ImU32 col = u32(color);
  const float cx = (min.x + max.x) / 2.0f, cy = (min.y + max.y) / 2.0f;
  const float l = cx - 10.0f, t = cy - 5.0f, r = l + 16.0f, b = t + 13.0f;
  list->AddRect(ImVec2(l, t), ImVec2(r, b), col, 1.0f, 0, 1.4f);
  const ImVec2 back[4] = {ImVec2(l, t), ImVec2(l + 5, t - 5), ImVec2(r + 5, t - 5), ImVec2(r + 5, b - 5)};
  list->AddPolyline(back, 4, col, ImDrawFlags_None, 1.4f);
  list->AddLine(ImVec2(r + 5, b - 5), ImVec2(r, b), col, 1.4f);
  list->AddLine(ImVec2(r, t), ImVec2(r + 5, t - 5), col, 1.4f);
}

// Returns true in the frame the choice changes. selected is an index that picker_points,
// kReferenceNames and the value kept by the caller share, so their order has to stay the same.
bool reference_point_picker(int& selected) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const theme::Visuals& v = theme::current_style().visuals;
  const Color32 accent = theme::accent_color(v.dark_mode);
  const ImU32 weak = u32(theme::weak_text_color(v.dark_mode));
  const ImU32 background = u32(v.window_fill);
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImGui::PushID("reference_point_picker");
  ImGui::Dummy(ImVec2(stock_preview::kPickerWidth, stock_preview::kPickerHeight));
  // Read right after the Dummy, since the buttons below become the last item in turn.
  const bool visible = ImGui::IsItemVisible();
  if (visible) {
    const ImVec2 a(origin.x + 12.0f, origin.y + 12.0f);
    const ImVec2 b(origin.x + stock_preview::kPickerWidth - 12.0f, origin.y + stock_preview::kPickerHeight - 12.0f);
    list->AddRectFilled(a, b, u32(face_fill(v)), 3.0f);
    list->AddRect(a, b, weak, 3.0f, 0, 1.0f);
  }
  bool changed = false;
  const std::array<stock_preview::Point, 5> points = stock_preview::picker_points(origin.x, origin.y);
  for (int i = 0; i < 5; ++i) {
    const ImVec2 c(points[i].x, points[i].y);
    // The click area is 22 by 22 around the point, larger than the biggest mark of radius 8, so a
    // point is easier to hit than it looks.
    ImGui::SetCursorScreenPos(ImVec2(c.x - 11.0f, c.y - 11.0f));
    // The buttons share one label, so the index is pushed to give them different ids.
    ImGui::PushID(i);
    const bool clicked = ImGui::InvisibleButton("reference_point", ImVec2(22.0f, 22.0f));
    ImGui::PopID();
    test_state::note_control(std::string("reference_point_") + new_project_screen::kReferenceNames[i],
                             {c.x - 11.0f, c.y - 11.0f, 22.0f, 22.0f});
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      ImGui::SetTooltip("%s", new_project_screen::kReferenceNames[i]);
    }
    // A click on the point already chosen reports no change, so the caller has nothing to store.
    if (clicked && selected != i) {
      selected = i;
      changed = true;
    }
    // Drawn after the click is handled, so a newly clicked point already gets the filled mark in
    // this frame.
    if (selected == i) {
      list->AddCircleFilled(c, 8.0f, u32(accent));
      list->AddCircleFilled(c, 3.0f, background);
    } else if (hovered) {
      list->AddCircleFilled(c, 6.5f, background);
      list->AddCircle(c, 6.5f, u32(accent), 0, 1.5f);
    } else {
      // Filled with the window colour so that the stock's outline does not run through the ring.
      list->AddCircleFilled(c, 6.5f, background);
      list->AddCircle(c, 6.5f, weak, 0, 1.0f);
    }
  }
  // The whole area is the last item, for what the caller lays out beside it.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(stock_preview::kPickerWidth, stock_preview::kPickerHeight));
  ImGui::PopID();
  return changed;
}

}  // namespace app::stock_drawings

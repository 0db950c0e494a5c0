/*
 * Measures and paints text at a given size with ImGui, and frames content in a box. text_size and
 * paint_text both take their font from font_of, so measured and painted text agree. paint_text
 * leaves the cursor alone, while label and framed_box take up layout space.
 */
#include "app/ui/welcome/welcome_widgets.hpp"

#include <imgui.h>

#include <algorithm>

#include "app/ui/theme/theme.hpp"

namespace app::welcome_widgets {

using theme::Color32;

unsigned int u32(Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

SizedFont font_of(float size) {
  ImFont* font = theme::interface_font(size);
  // Without a font the current ImGui size is used, and AddText falls back to the current font in
  // the same way.
  return {font, font ? font->FontSize : ImGui::GetFontSize()};
}

ImVec2 text_size(float size, const std::string& text) {
  const SizedFont f = font_of(size);
  if (!f.font) return ImGui::CalcTextSize(text.c_str());
  // The huge width and the wrap width of 0 switch wrapping off, so just a line break in the text
  // starts a new line.
  return f.font->CalcTextSizeA(f.size, 1e9f, 0.0f, text.c_str(), text.c_str() + text.size());
}

void paint_text(ImDrawList* list, float size, const ImVec2& pos, Color32 color, const std::string& text) {
  const SizedFont f = font_of(size);
  list->AddText(f.font, f.size, pos, u32(color), text.c_str(), text.c_str() + text.size());
}

void label(float size, Color32 color, const std::string& text) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 extent = text_size(size, text);
  ImGui::Dummy(extent);
  paint_text(ImGui::GetWindowDrawList(), size, pos, color, text);
}

Color32 caption_color(bool dark) { return dark ? theme::weak_text_color(true) : Color32{92, 96, 104, 255}; }

void framed_box(const char* id, float width, float margin, theme::Color32 fill, theme::Color32 border,
                const std::function<void(float)>& body) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImDrawListSplitter splitter;
  // The box's height is known only after the body is laid out. The body therefore goes into the
  // upper channel first, and the fill painted later into channel 0 still ends up behind it.
  splitter.Split(list, 2);
  splitter.SetCurrentChannel(list, 1);
  ImGui::SetCursorScreenPos(ImVec2(min.x + margin, min.y + margin));
  ImGui::BeginGroup();
  ImGui::PushID(id);
  body(width - 2.0f * margin);
  ImGui::PopID();
  ImGui::EndGroup();
  // A body 50 high with a margin of 10 gives a box 70 high.
  const ImVec2 max(min.x + width, ImGui::GetItemRectMax().y + margin);
  splitter.SetCurrentChannel(list, 0);
  list->AddRectFilled(min, max, u32(fill), 8.0f);
  list->AddRect(min, max, u32(border), 8.0f, 0, 1.0f);
  splitter.Merge(list);
  // Back to the corner, so that one item covers the whole box and the cursor ends below it.
  ImGui::SetCursorScreenPos(min);
  ImGui::Dummy(ImVec2(width, max.y - min.y));
}

}  // namespace app::welcome_widgets

#include "app/ui/welcome/welcome_widgets.hpp"

#include <imgui.h>

#include <algorithm>

#include "app/ui/app_screens.hpp"
#include "app/ui/theme/theme.hpp"

namespace app::welcome_widgets {

using theme::Color32;

unsigned int u32(Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

SizedFont font_of(float size) {
  ImFont* font = theme::interface_font(size);
  return {font, font ? font->FontSize : ImGui::GetFontSize()};
}

ImVec2 text_size(float size, const std::string& text) {
  const SizedFont f = font_of(size);
  if (!f.font) return ImGui::CalcTextSize(text.c_str());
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

std::optional<std::size_t> tab_bar(const char* name, std::size_t selected, const std::vector<std::string>& labels,
                                   float width, float height) {
  const theme::Visuals& v = theme::current_style().visuals;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float gap = 2.0f;
  const std::size_t n = std::max<std::size_t>(labels.size(), 1);
  // The well behind the tabs.
  list->AddRectFilled(origin, ImVec2(origin.x + width, origin.y + height), u32(v.inactive.bg_fill), 6.0f);
  const float tab_width = (width - gap * static_cast<float>(n + 1)) / static_cast<float>(n);
  std::optional<std::size_t> chosen;
  ImGui::PushID(name);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const ImVec2 min(origin.x + gap + static_cast<float>(i) * (tab_width + gap), origin.y + gap);
    const ImVec2 max(min.x + tab_width, origin.y + height - gap);
    ImGui::SetCursorScreenPos(min);
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::InvisibleButton("tab", ImVec2(max.x - min.x, max.y - min.y)) && i != selected) chosen = i;
    ImGui::PopID();
    app_screens::note_last_item((std::string(name) + "_" + labels[i]).c_str());
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const bool on = chosen ? *chosen == i : i == selected;
    if (on) {
      list->AddRectFilled(min, max, u32(v.dark_mode ? v.window_fill : Color32{255, 255, 255, 255}), 5.0f);
    } else if (hovered) {
      list->AddRectFilled(min, max, u32(v.hovered.bg_fill), 5.0f);
    }
    const ImVec2 extent = text_size(12.0f, labels[i]);
    paint_text(list, 12.0f, ImVec2((min.x + max.x - extent.x) / 2.0f, (min.y + max.y - extent.y) / 2.0f),
               on ? v.text : theme::weak_text_color(v.dark_mode), labels[i]);
  }
  ImGui::PopID();
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(width, height));
  return chosen;
}

bool pill_button(const char* name, const std::string& text, float width, float height, bool enabled, bool primary) {
  const theme::Visuals& v = theme::current_style().visuals;
  const ImVec2 extent = text_size(13.0f, text);
  const ImVec2 size(std::max(width, extent.x + 24.0f), height);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  ImGui::PushID(name);
  const bool clicked = ImGui::InvisibleButton("button", size) && enabled;
  ImGui::PopID();
  app_screens::note_last_item(name);
  const bool hovered = enabled && ImGui::IsItemHovered();
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const Color32 accent = theme::accent_color(v.dark_mode);
  Color32 fill = primary ? accent : theme::pill_fill(v.dark_mode);
  if (hovered) fill = primary ? Color32{static_cast<std::uint8_t>(accent.r * 0.9f), static_cast<std::uint8_t>(accent.g * 0.9f),
                                        static_cast<std::uint8_t>(accent.b * 0.9f), 255}
                              : v.hovered.weak_bg_fill;
  if (!enabled) fill.a = static_cast<std::uint8_t>(fill.a / 2);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, u32(fill), height / 2.0f);
  if (!primary) list->AddRect(min, max, u32(v.inactive.bg_stroke.color), height / 2.0f, 0, 1.0f);
  Color32 ink = primary ? Color32{255, 255, 255, 255} : v.text;
  if (!enabled) ink = theme::weak_text_color(v.dark_mode);
  paint_text(list, 13.0f, ImVec2((min.x + max.x - extent.x) / 2.0f, (min.y + max.y - extent.y) / 2.0f), ink, text);
  return clicked;
}

}  // namespace app::welcome_widgets

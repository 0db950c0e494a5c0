/*
 * Breaks text into lines with ImGui's word wrapping and draws them as a single item of a region.
 * The label splits the text, measures the widest line, allocates one rectangle for the whole block
 * and then paints line by line inside it. The lines are views into the caller's text, which must
 * outlive them.
 */
#include "app/ui/widgets/label.hpp"

#include <imgui.h>

#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {

std::vector<std::string_view> wrap_lines(std::string_view text, float points, float width) {
  std::vector<std::string_view> lines;
  ImFont* font = ImGui::GetCurrentContext() != nullptr ? theme::interface_font(points) : nullptr;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end) {
    const char* line_end = end;
    if (font != nullptr) {
      line_end = font->CalcWordWrapPositionA(points / font->FontSize, p, end, std::max(width, 0.0f));
      // With too little room for even one character the wrap position can come back as p, and the
      // loop would then never advance.
      if (line_end == p) ++line_end;  // at least one byte, then whole characters below
      while (line_end < end && (static_cast<unsigned char>(*line_end) & 0xC0) == 0x80) ++line_end;
    }
    // The wrap position can lie beyond a newline, so the line is cut at the first one: "a\n\nb"
    // gives "a", "" and "b".
    const char* nl = std::find(p, line_end, '\n');
    if (nl != line_end) line_end = nl;
    lines.emplace_back(p, static_cast<std::size_t>(line_end - p));
    p = line_end;
    // The break's spaces and one newline are not carried to the next line.
    if (p < end && *p == '\n') ++p;
    while (p < end && *p == ' ') ++p;
  }
  return lines;
}

Response label(Region& region, std::string_view text, const LabelStyle& style) {
  Color32 color = style.color;
  if (color.a == 0) color = region.enabled() ? region.style().visuals.text : theme::weak_text_color(region.dark());
  std::vector<std::string_view> lines;
  const float wrap_width = region.available_width();
  // A wrapped label without room shows nothing rather than spill over its
  // neighbours.
  if (style.wrap && !(wrap_width > 0.0f)) return region.allocate({0.0f, 0.0f}, style.sense);
  if (style.wrap) lines = wrap_lines(text, style.points, wrap_width);
  else lines.push_back(text);
  float width = 0.0f;
  for (std::string_view l : lines) width = std::max(width, text_width(l, style.points));
  // A single character wider than the region still gets a line, so the measured width can exceed
  // the room.
  if (style.wrap) width = std::min(width, wrap_width);
  const float line_height = text_size("", style.points).y;
  Response r = region.allocate({width, line_height * float(lines.size())}, style.sense);
  if (region.is_visible(r.rect)) {
    Vec2 pos = r.rect.min;
    for (std::string_view l : lines) {
      region.painter().text(pos, style.points, color, l);
      pos.y += line_height;
    }
  }
  return r;
}

}  // namespace app::widgets

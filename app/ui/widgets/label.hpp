#pragma once
// Plain text items: one line or wrapped to the region's width.

#include <string>
#include <string_view>
#include <vector>

#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

struct LabelStyle {
  float points = 13.0f;
  // Transparent: the region's text colour (weak text when disabled).
  Color32 color = theme::kTransparent;
  // Wrap at the available width; else one line.
  bool wrap = false;
  Sense sense = Sense::hover;
};

// The text broken into lines no wider than `width` at `points` (words kept
// whole where they fit, long words broken), as ImGui wraps.
std::vector<std::string_view> wrap_lines(std::string_view text, float points, float width);

// Adds a text item and paints it.
Response label(Region& region, std::string_view text, const LabelStyle& style = {});

}  // namespace app::widgets

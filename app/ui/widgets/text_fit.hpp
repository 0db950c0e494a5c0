#pragma once
// Fitting texts into widths, measured in the interface font.

#include <string>
#include <string_view>

#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

inline constexpr std::string_view kEllipsis = "\u2026";
// Button and label text size.
inline constexpr float kButtonTextPoints = 13.0f;

// The text unchanged when it fits `max_width` at 13 points on one line; else
// its longest prefix (whole characters, trailing spaces kept) that fits
// with "…" appended; "…" alone when no prefix does; "" when the text is
// empty or the width is not above 0 (NaN included).
std::string elide_text_to_width(const Region& region, std::string_view text, float max_width);
std::string elide_text_to_width(std::string_view text, float max_width, float points = kButtonTextPoints);

}  // namespace app::widgets

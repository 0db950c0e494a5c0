#pragma once
// Pill-shaped list rows and the simulator's seekable progress bar.

#include <optional>
#include <string_view>
#include <utility>

#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

// A pill-shaped row max(width, 1) × 24, sensing clicks: the pill fill (the
// hovered widget fill while hovered), the label 8 in from the left,
// vertically centred, cut with "…" when too long (the full text is then the
// tooltip). Pointing hand while hovered.
Response pill_list_row_at(Region& ui, std::string_view label, float width);

// The playback bar, as wide as the region and the interact height high. A
// click or drag seeks: (true, the pointer's fraction); otherwise (false,
// the fraction clamped to 0..1). The label is the playback text of the
// fraction and the job's estimated seconds.
std::pair<bool, float> playback_progress_bar_labeled(Region& ui, std::optional<float> estimate_seconds, float fraction);

}  // namespace app::widgets

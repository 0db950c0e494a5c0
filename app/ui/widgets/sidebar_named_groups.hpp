#pragma once
// The contents of five particular sidebar cards, for the panels that show
// them: the mirror's direction choices, the merged-vectors note, the
// measuring options, the fillet type choices and the entered points of a
// polyline. Each draws its card with its heading; the panel supplies what
// varies.

#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/panel_scroll.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::widgets {

// The recessed box the mirror's choices sit in: no stroke, the weak
// non-interactive fill, margin 4, radius 4.
Frame mirror_direction_well(const theme::Style& style);

void sidebar_group_heading(Region& card, std::string_view text);

// "Direction": the panel's direction choices in the recessed box.
template <class F>
void mirror_direction_group(Region& ui, F&& choices) {
  sidebar_group(ui, [&](Region& card) {
    sidebar_group_heading(card, "Direction");
    mirror_direction_well(card.style()).show(card, choices);
  });
}

// "Merged vectors" with its note.
void merged_vectors_group(Region& ui);

// "Options" with the "Snap to points" switch; true when it was toggled.
bool measure_options_group(Region& ui, bool& snap_to_points);

// "Fillet type": the panel's choices in one row of the interaction height.
template <class F>
void fillet_type_group(Region& ui, F&& choices) {
  sidebar_group(ui, [&](Region& card) {
    sidebar_group_heading(card, "Fillet type");
    card.horizontal(choices);
  });
}

// The list of "Current Points" scrolls once taller than this.
inline constexpr float kCurrentPointsMaxHeight = 150.0f;

// "Current Points": the entered points, in an area that scrolls once they
// are taller than 150 points. Returns the area's rectangle.
template <class F>
Rect current_points_group(Region& ui, ui_memory::UiMemory& memory, F&& points) {
  Rect area;
  sidebar_group(ui, [&](Region& card) {
    sidebar_group_heading(card, "Current Points");
    ScrollAreaOptions options;
    options.salt = "current_points";
    options.max_height = kCurrentPointsMaxHeight;
    area = scroll_area(card, memory, options, points);
  });
  return area;
}

}  // namespace app::widgets

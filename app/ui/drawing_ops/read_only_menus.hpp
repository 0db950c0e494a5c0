#pragma once
// The read-only sidebars of the right column: the measure tool's points and
// measurements, the node edit help and the joined path summary.

#include <cstddef>
#include <string_view>

#include "app/model/settings/ui_drafts.hpp"
#include "core/shapes/shape.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

// "Points": the cursor, point 1 and, once point 1 is set, point 2.
void measure_points_section(widgets::Region& ui, const state::MeasureState& measure, std::string_view unit,
                            int decimals, widgets::Color32 weak);
// "Measurements": distance, angle and offsets from point 1 to point 2.
void measurements_section(widgets::Region& ui, state::PointF32 first, state::PointF32 second, std::string_view unit,
                          int decimals);
// "How to use" with its three lines.
void measure_how_to_section(widgets::Region& ui, widgets::Color32 weak);
// "Node Edit" with its help lines.
void node_edit_section(widgets::Region& ui);
// "Joined Path": the segment count and whether the path is closed.
void joined_path_section(widgets::Region& ui, std::size_t segments, bool closed);

// The measure tool's sidebar: heading, options, Points, then How to use
// while a point is missing or Measurements and the clear button.
void show_measure_sidebar(widgets::Region& ui, state::MeasureState& measure, std::string_view unit, int decimals);
void show_node_edit_sidebar(widgets::Region& ui);
// The joined path editor for the shape at `index` of `shapes`; nothing for
// another kind.
void show_edit_joined_path(widgets::Region& ui, const core::drawing::Shape& shape);

}  // namespace app::drawing_ops

#pragma once
// Painting the direct editing tools over the canvas: node-edit handles, the
// trim span, holding-tab spans and markers, and the text-on-curve handle.
// What to paint is decided in app/model/canvas; this only draws it.

#include <optional>
#include <vector>

#include "app/model/canvas/node_edit.hpp"
#include "app/model/canvas/tab_placement.hpp"
#include "app/model/canvas/text_curve_handle.hpp"
#include "app/model/canvas/transform_tool.hpp"
#include "app/model/canvas/trim_tool.hpp"
#include "app/model/theme/theme_style.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::canvas_ui {

// Accent (59, 130, 246) and handle fill (173, 216, 230) in the dark theme,
// (0, 149, 255) and (50, 52, 56) in the light one.
void paint_node_edit_overlay(widgets::Painter& painter, const std::vector<canvas::node_edit::NodeHandleMark>& marks,
                             bool dark);

void paint_trim_overlay(widgets::Painter& painter, const std::optional<canvas::trim_tool::TrimStroke>& stroke);

void paint_tab_marks(widgets::Painter& painter, const canvas::tab_placement::TabMarks& marks);

// In the selection stroke's colour and width; lit: one pixel wider and each
// channel 70 lighter.
void paint_text_curve_handle(widgets::Painter& painter, const canvas::text_curve_handle::HandleDrawing& handle,
                             theme::Stroke stroke);

// The transform tool's box: the outline (one square, circle, image or
// model), the rotate marks, the eight resize handles and the centre, in the
// accent (59, 130, 246) of the dark theme or (0, 149, 255) of the light one.
void paint_transform_overlay(widgets::Painter& painter, const canvas::transform_tool::TransformOverlay& overlay,
                             bool dark);

}  // namespace app::canvas_ui

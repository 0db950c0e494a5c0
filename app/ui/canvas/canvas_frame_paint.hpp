#pragma once
// The painting half of the canvas frame: the rulers, the overlays over the
// scene and the keep-out zones, each drawn through a Painter from the
// lists that app/model/canvas works out (rulers.hpp, frame_overlays.hpp,
// keep_out_overlay.hpp). Colours follow the theme.

#include <optional>
#include <vector>

#include "app/model/canvas/frame_overlays.hpp"
#include "app/model/canvas/rulers.hpp"
#include "app/model/canvas_draw/keep_out_overlay.hpp"
#include "app/model/theme/theme_style.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas_ui {

using theme::Color32;

// Dashes along a segment (see dashed_line_pieces), `width` wide.
void draw_dashed_line_gfx(widgets::Painter& painter, Color32 color, canvas::Point start, canvas::Point end, float dash,
                          float gap, float width);

// Both ruler strips. Each is a hover-only item of the current window,
// painted with a clip to itself. Returns the top and the left strip.
std::pair<canvas::Rect, canvas::Rect> draw_rulers(widgets::Painter& painter, const canvas::RulerInputs& in, bool dark);

// Everything the frame paints over the scene, in painting order.
struct FrameOverlayPlan {
  std::optional<canvas::Point> reference_marker;  // the origin, when shown
  std::optional<canvas::Rect> selection_bounds;   // screen box of the mirror or repeat shapes
  std::vector<canvas::Segment> alignment_guides;
  std::vector<canvas::Point> drill_markers;
  std::vector<canvas::Point> start_markers;
  std::vector<canvas::Segment> guidelines;
  std::optional<canvas::Segment> placing_guideline;
  // Guidelines show only where the canvas and the material on screen meet.
  canvas::Rect guideline_clip;
};

// The plan of one frame from the project, the interface memory and the
// pointer; removes a drag's alignment guides when the button is up. Start
// markers need `start_point`; without one there are none.
FrameOverlayPlan plan_frame_overlays(const core::project_store::Project& project, ui_memory::UiMemory& memory,
                                     const toolpath_model::ToolpathMap& toolpaths,
                                     const canvas::CoordinateTransformer& transformer,
                                     std::optional<canvas::Point> pointer, bool primary_down, bool shift,
                                     const canvas::StartPointOf& start_point = {});

void paint_frame_overlays(widgets::Painter& painter, const FrameOverlayPlan& plan, bool dark);

// The keep-out zones: one mesh in the fill colour and the hatch lines per
// polygon, from the paint given or made from the project.
void draw_keep_out_zones(widgets::Painter& painter, const canvas::KeepOutPaint& paint);
void draw_keep_out_zones(widgets::Painter& painter, const core::project_store::Project& project,
                         const canvas::CoordinateTransformer& transformer, const canvas::Rect& clip,
                         const canvas::KeepOutOutlines& outlines = canvas::fill_outlines);

}  // namespace app::canvas_ui

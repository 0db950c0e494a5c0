#pragma once
// The shape edit form of the right column, as plain frames around the
// shape sections until the shape panels' own frames take over: the
// "New Square", "New Circle", "New Ellipse", "New Polygon" and "New Star"
// panels while a draft is active, else the editor of the selected
// rectangle, circle, ellipse, polygon, star or polyline; and the polyline
// draft panel.

#include "app/model/project_screen/project_frame.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

// Draws the form for this frame. `selection_changed` refills the editor's
// texts from the shape. Returns whether the drawing changed.
bool show_shape_edit_form(widgets::Region& ui, project_screen::FrameState& frame, bool selection_changed);

// After the form drew: unless a diameter switch was just toggled, and only
// when a text changed (or `viewport` is set), a changed "Internal Corners"
// choice goes to the selected rectangle and the texts go into the active
// drafts. Returns whether the drawing changed.
bool apply_shape_form_footer(project_screen::FrameState& frame, bool viewport, bool changed,
                             bool checkbox_interaction);

// The polyline draft panel: starting point, then input mode, next point and
// the points so far; "Finish Polyline" adds it. Returns whether the
// drawing changed.
bool show_polyline_inputs(widgets::Region& ui, project_screen::FrameState& frame);

}  // namespace app::drawing_ops

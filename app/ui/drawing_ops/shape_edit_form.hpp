#pragma once
// The shape edit form of the right column, built from the shape sections:
// the "New Square", "New Circle", "New Ellipse", "New Polygon" and "New Star"
// panels while a draft is active, else the editor of the selected
// rectangle, circle, ellipse, polygon, star or polyline; and the polyline
// draft panel.

#include "app/model/screen_state/frame_state.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

// Draws the form for this frame: the first present draft's panel, else the
// editor of the selected shape, then the footer. `selection_changed`
// refills the editor's texts from the shape. Returns whether the drawing
// changed.
bool show_shape_edit_form(widgets::Region& ui, project_screen::FrameState& frame, bool selection_changed);

// After the form drew: unless a diameter switch holds it back, and only
// with window focus or an edited text, a changed "Internal Corners" choice
// goes to the open rectangle and the texts go into the present drafts.
// Returns whether the drawing changed.
bool apply_shape_form_footer(project_screen::FrameState& frame, bool window_focused, bool changed,
                             bool checkbox_interaction);

// The polyline draft panel: starting point, then input mode, next point and
// the points so far; "Finish Polyline" adds it. Returns whether the
// drawing changed.
bool show_polyline_inputs(widgets::Region& ui, project_screen::FrameState& frame);

}  // namespace app::drawing_ops

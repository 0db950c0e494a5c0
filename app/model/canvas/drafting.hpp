#pragma once
// Drafting new shapes on the canvas.
//
// Drag to size: an empty rectangle, circle, ellipse, polygon or star draft
// (size below 0.05) waits with a crosshair; a press anchors it and the drag
// sizes it — corner to corner for a rectangle or an ellipse, centre to rim
// for the others. A text draft is placed by one click, after which its
// content field takes the keyboard.
//
// Clicks: the polyline tool appends one vertex a click (Shift keeps the new
// segment horizontal or vertical); the arc tool takes start, end and bulge
// points, or centre, start and end, and adds the arc.
//
// Each step reads the frame, the interface memory and the input snapshot,
// changes the drafts (and, for the arc, the drawing) and returns what it
// found for the later steps.

#include <optional>
#include <string>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "core_types/units.hpp"

namespace core::project_store {
class Project;
}
namespace app::state {
struct UiState;
}

namespace app::canvas::drafting {

// Below this a parametric draft's size counts as empty.
inline constexpr float kMinimumDraftSize = 0.05f;

// A form field's text: the value's shortest text with exactly `decimals`
// decimals.
std::string fixed_field_text(float value, std::size_t decimals);

// ---- drag to size ------------------------------------------------------------

// The circle, else the polygon, else the star draft takes the anchor as its
// centre and the distance to `current` (at least 0.05) as its radius; the
// form's centre and radius texts follow with `decimals` decimals.
void apply_center_radius(state::UiState& ui, std::size_t decimals, Point anchor, Point current);
// The rectangle spans the two corners (Shift: a square of the larger side,
// centred on the middle of the diagonal); each side at least 0.05.
void apply_square_from_corners(state::UiState& ui, bool shift, std::size_t decimals, Point anchor, Point current);
// The ellipse spans the two corners; each extent at least 0.05.
void apply_ellipse_from_corners(state::UiState& ui, std::size_t decimals, Point anchor, Point current);

// What the draft step found, for the selection steps.
struct DraftFrameResult {
  bool placement_pending = false;  // an empty draft waits, or a placement runs
  bool took_pointer = false;
  bool over_draft_ghost = false;   // the pointer is within a placed draft's size
  bool parametric_draft_present = false;  // and no primary shape
  std::optional<Point> pointer_world;    // without grid snapping
};

// One frame of drag-to-size placement and text placement. Arrow keys for
// the text caret are the window layer's (they need the content field).
DraftFrameResult handle_parametric_and_text_draft(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                                                  const input::InputSnapshot& input,
                                                  const core::project_store::Project& project, state::UiState& ui);

// ---- clicks ---------------------------------------------------------------------

// The arc through S and E that bulges towards B, its sagitta limited to
// half the chord; none when S and E coincide (within 1e-6) or B lies within
// 0.1 of the chord. Angles in radians; `clockwise` when B lies to the right
// of S→E.
struct ArcGeometry {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  float start_angle = 0.0f;
  float end_angle = 0.0f;
  bool clockwise = false;
};
std::optional<ArcGeometry> calculate_arc_from_fixed_endpoints(Point start, Point end, Point bulge);

// A click of the polyline tool: a vertex appended to the draft.
void handle_early_polyline_click(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                                 const input::InputSnapshot& input, const core::project_store::Project& project,
                                 state::UiState& ui);

// A click of the arc tool, then a third point typed in the arc form; a
// finished arc is added to the drawing as "Arc N" and the drafts end.
void handle_arc_draft_clicks(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                             core::project_store::Project& project, state::UiState& ui);

}  // namespace app::canvas::drafting

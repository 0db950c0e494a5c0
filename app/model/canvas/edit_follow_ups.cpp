/*
 * Brings the edit form, drafts, QR groups and raster toolpaths back in step after shapes are
 * transformed or dragged. The two functions for installed shapes work in two stages: texts and
 * drafts follow on each call, while the costlier syncs and finish_edit wait until the pointer lets
 * go. They reach the QR and raster work through the services object, which here forwards to the
 * drawing and toolpath modules. Dragging a draft's ghost is a separate path: it moves shapes not
 * yet in the drawing and keeps its state between frames in two memory slots.
 */
#include "app/model/canvas/edit_follow_ups.hpp"

#include <cmath>
#include <string>
#include <variant>

#include "app/model/canvas/rulers.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/screen_state/field_text.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/toolpath_model/laser_raster_body.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas::follow_ups {

namespace {

using core::drawing::Shape;
using drafting::fixed_field_text;
using ui_memory::Id;

// Sizes and angles use two decimals in either unit, while positions follow the project's unit.
constexpr std::size_t kSizeDecimals = 2;
// Used for the positions passed in during a shape drag, whatever the project's unit.
constexpr std::size_t kDragDecimals = 3;
// A finished transform or shape drag is recorded as one undo step.
constexpr std::size_t kOneStep = 1;

// The stored index can be out of range for the current list, so it is checked and gives null
// instead. The pointer leads into the project's shape list and must not be kept across a change to
// that list.
const Shape* primary(const core::project_store::Project& project, const state::UiState& ui) {
  const auto& shapes = project.drawing().shapes();
  if (!ui.primary_shape || *ui.primary_shape >= shapes.size()) return nullptr;
  return &shapes[*ui.primary_shape];
}

float sized(float radius, bool use_diameter) { return use_diameter ? 2.0f * radius : radius; }

// The inner ratio is shown as a percentage, so 0.5 becomes 50. The point count is a whole number
// and takes no decimals.
void write_star(state::ShapeEditForm& form, const drawing_ops::StarParams& star, std::size_t d) {
  form.x_text = fixed_field_text(star.center_x, d);
  form.y_text = fixed_field_text(star.center_y, d);
  form.radius_text = fixed_field_text(star.outer_radius, d);
  form.inner_percent_text = fixed_field_text(star.inner_ratio * 100.0f, d);
  form.rotation_text = fixed_field_text(star.rotation, d);
  form.count_text = std::to_string(star.points);
}

// The centre of the first present draft, in the order the drafts are tried.
std::optional<Point> first_draft_centre(const state::UiState& ui) {
  // When several drafts are present, this order decides whose centre the grab offset is measured
  // from.
  if (ui.square_draft) return Point{ui.square_draft->center_x, ui.square_draft->center_y};
  if (ui.circle_draft) return Point{ui.circle_draft->center_x, ui.circle_draft->center_y};
  if (ui.ellipse_draft) return Point{ui.ellipse_draft->center_x, ui.ellipse_draft->center_y};
  if (ui.polygon_draft) return Point{ui.polygon_draft->center_x, ui.polygon_draft->center_y};
  if (ui.star_draft) return Point{ui.star_draft->center_x, ui.star_draft->center_y};
  return std::nullopt;
}

// Every present draft has its size; at least one is present.
bool every_draft_sized(const state::UiState& ui) {
  constexpr float m = drafting::kMinimumDraftSize;
  if (!(ui.square_draft || ui.circle_draft || ui.ellipse_draft || ui.polygon_draft || ui.star_draft)) return false;
  // One side at the minimum is enough for a rectangle or an ellipse. Writing the test as a negated
  // >= also turns away NaN, which a plain < would let through.
  if (ui.square_draft && !(ui.square_draft->width >= m || ui.square_draft->height >= m)) return false;
  if (ui.circle_draft && !(ui.circle_draft->radius >= m)) return false;
  if (ui.ellipse_draft && !(ui.ellipse_draft->radius_x >= m || ui.ellipse_draft->radius_y >= m)) return false;
  if (ui.polygon_draft && !(ui.polygon_draft->radius >= m)) return false;
  if (ui.star_draft && !(ui.star_draft->outer_radius >= m)) return false;
  return true;
}

// Both slots are cleared together, so an old offset cannot be taken up by the next drag.
void end_ghost_drag(ui_memory::UiMemory& memory) {
  memory.set<bool>(slots::draft_drag_active, false);
  memory.remove(slots::draft_drag_offset);
}

}  // namespace

void ProjectFollowUpServices::sync_qr_edit_draft_from_installed(core::project_store::Project& project,
                                                                state::QrCodeDraftState& draft, std::size_t decimals) {
  drawing_ops::sync_qr_edit_draft_from_installed(project, draft, memory_, static_cast<int>(decimals));
}

void ProjectFollowUpServices::sync_qr_edit_draft_after_shape_drag(core::project_store::Project& project,
                                                                  state::QrCodeDraftState& draft,
                                                                  std::span<const std::size_t> moved,
                                                                  std::size_t decimals) {
  // The span is copied into a container of its own, because the called function takes the indices
  // in that form.
  drawing_ops::sync_qr_edit_draft_after_shape_drag(project, draft, {moved.begin(), moved.end()}, memory_,
                                                   static_cast<int>(decimals));
}

void ProjectFollowUpServices::sync_raster_image_toolpaths_after_drag(core::project_store::Project& project) {
  // The toolpaths come from the member held by this service, not from the project passed in.
  toolpath_model::sync_raster_image_toolpaths_after_drag(project.drawing().shapes(), toolpaths_);
}

void ProjectFollowUpServices::sync_qr_code_groups_after_shape_drag(core::project_store::Project& project,
                                                                   std::span<const std::size_t> moved,
                                                                   std::size_t move_steps) {
  drawing_ops::sync_qr_code_groups_after_recorded_move(project, {moved.begin(), moved.end()}, move_steps);
}

// Rewrites only the texts that fit the primary shape's type; the others keep what they held.
// Without a valid primary shape the form is left alone.
void refresh_editor_fields(const core::project_store::Project& project, state::UiState& ui) {
  const Shape* shape = primary(project, ui);
  if (shape == nullptr) return;
  const std::size_t d = project_screen::length_decimals(project.unit);
  state::ShapeEditForm& form = ui.shape_form;
  const auto [cx, cy] = shape->center();
  form.x_text = fixed_field_text(cx, d);
  form.y_text = fixed_field_text(cy, d);
  const auto two = [](float v) { return fixed_field_text(v, kSizeDecimals); };
  std::visit(
      [&](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, core::drawing::Square>) {
          form.width_text = two(g.width);
          form.height_text = two(g.height);
          form.rotation_text = two(g.rotation);
        } else if constexpr (std::is_same_v<G, core::drawing::Circle>) {
          // With use_diameter set, a radius of 5 is shown as 10.00.
          form.radius_text = two(sized(g.radius, g.use_diameter));
        } else if constexpr (std::is_same_v<G, core::drawing::Ellipse>) {
          form.width_text = two(sized(g.radius_x, g.use_diameter));
          form.height_text = two(sized(g.radius_y, g.use_diameter));
          form.rotation_text = two(g.rotation);
        } else if constexpr (std::is_same_v<G, core::drawing::Polygon>) {
          form.radius_text = two(sized(g.radius, g.use_diameter));
          form.rotation_text = two(g.rotation);
        } else if constexpr (std::is_same_v<G, core::drawing::Polyline>) {
          // A polyline that can be read as a star gets the full set of star fields, and the star's
          // own centre replaces the x and y written above. Any other polyline only gets its
          // rotation.
          if (const auto star = drawing_ops::sync_star_draft_from_shape(ui.star_draft, *shape))
            write_star(form, *star, d);
          else
            form.rotation_text = fixed_field_text(g.rotation, d);
        } else if constexpr (std::is_same_v<G, core::drawing::Arc>) {
          // An arc's radius is shown as it is, with no diameter option.
          form.radius_text = two(g.radius);
          form.rotation_text = two(g.rotation);
        } else if constexpr (std::is_same_v<G, core::drawing::Text>) {
          form.rotation_text = two(g.rotation);
        } else if constexpr (std::is_same_v<G, core::drawing::RasterImage>) {
          form.width_text = two(g.width);
          form.height_text = two(g.height);
        }
      },
      shape->geometry);
}

// Meant to be called during a handle drag and once more with handle_dragging false. The form is
// refreshed first in both cases; the last call also does the work that should happen once for the
// whole change.
void after_transform_change(core::project_store::Project& project, state::UiState& ui, ui_memory::UiMemory& memory,
                            bool handle_dragging, EditFollowUpServices& services) {
  refresh_editor_fields(project, ui);
  const std::size_t d = project_screen::length_decimals(project.unit);
  if (ui.qr_code_draft) services.sync_qr_edit_draft_from_installed(project, *ui.qr_code_draft, d);
  // Nothing below may run in mid-drag: the QR group sync is told that the change is one undo step,
  // and that holds only when the drag has ended.
  if (handle_dragging) return;
  services.sync_raster_image_toolpaths_after_drag(project);
  if (ui.primary_shape) {
    // Only the primary shape is passed on as moved.
    const std::size_t only[] = {*ui.primary_shape};
    services.sync_qr_code_groups_after_shape_drag(project, only, kOneStep);
  }
  project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
}

// Adds the turn read from the points to the shape's own rotation and folds it below a full turn:
// 350 + 20 gives 10. The sign is kept, so -370 gives -10.
float star_draft_rotation(float parsed, float shape_rotation) {
  float r = std::fabs(shape_rotation) > 1e-6f ? parsed + shape_rotation : parsed;
  r = std::fmod(r, 360.0f);
  // Values within about 0.0001 of zero or of a full turn become exactly 0, so rounding noise does
  // not show up as 359.99997. A result that is not finite also becomes 0.
  if (!std::isfinite(r) || std::fabs(r) >= 359.9999f || std::fabs(r) < 0.0001f) return 0.0f;
  return r;
}

void after_shape_drag(core::project_store::Project& project, state::UiState& ui, ui_memory::UiMemory& memory,
                      std::optional<float> x, std::optional<float> y, std::span<const std::size_t> moved,
                      bool released, EditFollowUpServices& services) {
  // A missing coordinate leaves its text as it was.
  if (x) ui.shape_form.x_text = fixed_field_text(*x, kDragDecimals);
  if (y) ui.shape_form.y_text = fixed_field_text(*y, kDragDecimals);
  if (const Shape* shape = primary(project, ui); shape != nullptr && ui.star_draft) {
    if (const auto* line = std::get_if<core::drawing::Polyline>(&shape->geometry)) {
      // The star draft is read back from the moved points. If they no longer parse as a star, the
      // old draft stays.
      if (const auto star = drawing_ops::parse_star_polyline(line->points)) {
        // Filled by position, so the values must follow the order of StarDraft's members.
        ui.star_draft = state::StarDraft{star->points,       star->center_x,
                                         star->center_y,     star->outer_radius,
                                         star->inner_ratio,  star_draft_rotation(star->rotation, line->rotation)};
      }
    }
  }
  const std::size_t d = project_screen::length_decimals(project.unit);
  if (ui.qr_code_draft) services.sync_qr_edit_draft_after_shape_drag(project, *ui.qr_code_draft, moved, d);
  // Up to here the work repeats while the drag goes on; the rest runs once, on release.
  if (!released) return;
  services.sync_raster_image_toolpaths_after_drag(project);
  services.sync_qr_code_groups_after_shape_drag(project, moved, kOneStep);
  project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
}

// Lets the user grab a sized draft and move it. A press over the ghost stores the offset from the
// draft's centre, later frames with the button down place the centre from it, and the release ends
// the drag.
void handle_draft_ghost_drag(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                             const core::project_store::Project& project, state::UiState& ui,
                             const drafting::DraftFrameResult& drafts) {
  // Dragging is open only while no shape is selected and no other tool, dialog, placement or pan
  // wants the pointer, so one press cannot serve two of them.
  const bool open = !ui.primary_shape && every_draft_sized(ui) &&
                    !memory.get_or<bool>(slots::draft_canvas_place_active, false) &&
                    !ctx.dialog_open && !ctx.zoom.is_panning && !ui.text_draft && !ui.polyline_points &&
                    !ui.arc_draft && !drawing_ops::qr_draft_waits_for_position(ui.qr_code_draft) &&
                    !ctx.fillet_mode_active && !ctx.node_edit_holds_pointer && !ctx.transform_holds_pointer &&
                    !ctx.trim_present;
  bool active = memory.get_or<bool>(slots::draft_drag_active, false);
  if (open) {
    if (!ctx.primary_pressed && !(active && ctx.primary_down)) {
      if (drafts.over_draft_ghost && !ctx.primary_down) ctx.cursor = CanvasCursor::grab;
    }
    if (ctx.primary_pressed && drafts.over_draft_ghost && ctx.pointer_inside && drafts.pointer_world && !active) {
      // Reading the optional without a check is valid because open already requires at least one
      // draft.
      const Point c = *first_draft_centre(ui);
      memory.set<bool>(slots::draft_drag_active, true);
      // Keeps the grabbed spot under the pointer. Grabbing at (12, 5) a draft centred on (10, 4)
      // stores (2, 1), so a pointer at (20, 9) puts the centre at (18, 8) without a jump.
      memory.set<Point>(slots::draft_drag_offset,
                        Point{drafts.pointer_world->x - c.x, drafts.pointer_world->y - c.y});
      active = true;
      // The press can arrive with the button already up again. The cursor then stays a grab hand,
      // and the last line of this function ends the drag in the same frame.
      if (!ctx.primary_down) ctx.cursor = CanvasCursor::grab;
    }
    if (active && ctx.primary_down && drafts.pointer_world) {
      const Point offset = memory.get_or<Point>(slots::draft_drag_offset, Point{});
      Point c{drafts.pointer_world->x - offset.x, drafts.pointer_world->y - offset.y};
      // The centre is snapped, not the pointer, so the draft itself lands on the grid whichever
      // spot was grabbed.
      c = snap_point_to_grid(project.snap_to_grid, project.unit, c, ctx.pixels_per_unit);
      // Each present draft receives the same centre, so drafts that had different centres are
      // brought together.
      const auto place = [&c](auto& draft) {
        if (!draft) return;
        draft->center_x = c.x;
        draft->center_y = c.y;
      };
      place(ui.square_draft);
      place(ui.circle_draft);
      place(ui.ellipse_draft);
      place(ui.polygon_draft);
      place(ui.star_draft);
      const std::size_t d = project_screen::length_decimals(project.unit);
      ui.shape_form.x_text = fixed_field_text(c.x, d);
      ui.shape_form.y_text = fixed_field_text(c.y, d);
      ctx.cursor = CanvasCursor::grabbing;
      ctx.repaint = true;
    }
  }
  // Stands outside the open check so that a drag also ends when a dialog or another tool has taken
  // over before the release. Otherwise the active flag would survive into the next press.
  if (active && (ctx.primary_released || !ctx.primary_down)) end_ghost_drag(memory);
}

}  // namespace app::canvas::follow_ups

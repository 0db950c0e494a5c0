/*
 * Does a frame's work that comes before the side panels, as a fixed series of steps on the
 * FrameState. Project changes and selection changes are found by comparing the current value with
 * one remembered in interface memory, so the expensive or overwriting steps run only when
 * something differs. Requests from other parts arrive as memory slots that are taken, which makes
 * each run once. The shape fields come last because earlier steps can change the selection.
 */
#include "app/model/project_screen/project_frame.hpp"

#include <algorithm>
#include <variant>

#include "app/model/project_screen/shortcuts.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/shape_panels/shape_form.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core_types/number_text.hpp"

namespace app::project_screen {

using core::project_store::Project;

namespace {

// "{:.2}": two decimals.
std::string two_decimals(float value) {
  std::string out;
  // A value that cannot be written gives an empty text, so the field is blank and holds no partial
  // number.
  if (!core_types::number_text::append_fixed(out, value, 2)) return {};
  return out;
}

// Called on each frame and not only on a project change, so a draft or dialog flag raised since
// the last frame is dropped as well.
void drop_qr_state_of_router_project(FrameState& frame) {
  if (frame.project().machine_type != core_types::machine::MachineType::CNCRouter) return;
  frame.ui.qr_code_draft.reset();
  frame.memory.remove(slots::qr_code_preview_rects);
  frame.memory.remove(slots::show_qr_code_dialog);
  frame.memory.remove(slots::qr_code_dialog_open);
  frame.memory.remove(slots::qr_code_dialog_draft);
}

// Replaces the toolpath store with what the project holds, so toolpaths present only in the store
// are lost. That is why before_panels calls it on a change and not on each frame.
void resync_toolpaths(FrameState& frame) {
  ui_memory::UiMemory& memory = frame.memory;
  toolpath_sync::sync_project_toolpaths(frame.store, frame.toolpaths);
  toolpath_sync::reset_toolpath_panel_selection(memory);
  memory.set<bool>(slots::toolpaths_synced, true);

  const Project& project = frame.project();
  state::UiState& ui = frame.ui;
  ui.layer_names = project.layers;
  ui.layer_colors = project.layer_colors;
  // Must follow the copy of the stored colours, which can be fewer than the layers. Three layers
  // with one stored colour get two default colours of the theme.
  ui.pad_layer_colors(frame.theme);
  // An empty list is handled apart because size() − 1 would wrap to a huge value. With three
  // layers and a current_layer of 5 the active layer becomes 2. The minimum is taken in 64 bits,
  // before the value is narrowed.
  const std::size_t last = project.layers.empty() ? 0 : project.layers.size() - 1;
  ui.active_layer = static_cast<std::size_t>(std::min<std::uint64_t>(project.current_layer, last));
}

// rotation_text is left alone, so it still shows the rotation of the shape selected before.
void shape_field_defaults(state::ShapeEditForm& form) {
  form.x_text = "0.0";
  form.y_text = "0.0";
  form.width_text = "100.0";
  form.height_text = "100.0";
  form.corner_radius_texts.fill("0.0");
  form.internal_corners.fill(false);
  form.radius_text = "50.0";
  form.use_diameter = false;
  form.count_text = "6";
}

// Writes only the fields that the kind of shape has. The others keep their earlier texts, and a
// kind without a branch changes nothing.
void fill_shape_fields(state::ShapeEditForm& form, const core::drawing::ShapeGeometry& geometry) {
  namespace d = core::drawing;
  // Radii are stored as radii and doubled only for display: 12.5 shows as "25.00" with
  // use_diameter set and as "12.50" without.
  const auto size = [](float value, bool diameter) { return two_decimals(diameter ? value * 2.0f : value); };
  if (const auto* square = std::get_if<d::Square>(&geometry)) {
    form.x_text = two_decimals(square->center_x);
    form.y_text = two_decimals(square->center_y);
    form.width_text = two_decimals(square->width);
    form.height_text = two_decimals(square->height);
    for (std::size_t i = 0; i < 4; ++i) form.corner_radius_texts[i] = two_decimals(square->corner_radius[i]);
    form.internal_corners = square->internal_corners;
    form.rotation_text = two_decimals(square->rotation);
  } else if (const auto* circle = std::get_if<d::Circle>(&geometry)) {
    form.x_text = two_decimals(circle->center_x);
    form.y_text = two_decimals(circle->center_y);
    form.radius_text = size(circle->radius, circle->use_diameter);
    form.use_diameter = circle->use_diameter;
  } else if (const auto* ellipse = std::get_if<d::Ellipse>(&geometry)) {
    form.x_text = two_decimals(ellipse->center_x);
    form.y_text = two_decimals(ellipse->center_y);
    // For an ellipse the width and height fields hold the radii, or the full axes when
    // use_diameter is set.
    form.width_text = size(ellipse->radius_x, ellipse->use_diameter);
    form.height_text = size(ellipse->radius_y, ellipse->use_diameter);
    form.use_diameter = ellipse->use_diameter;
    form.rotation_text = two_decimals(ellipse->rotation);
  } else if (const auto* polygon = std::get_if<d::Polygon>(&geometry)) {
    form.x_text = two_decimals(polygon->center_x);
    form.y_text = two_decimals(polygon->center_y);
    form.radius_text = size(polygon->radius, polygon->use_diameter);
    form.count_text = std::to_string(polygon->sides);
    form.use_diameter = polygon->use_diameter;
    form.rotation_text = two_decimals(polygon->rotation);
  } else if (const auto* polyline = std::get_if<d::Polyline>(&geometry)) {
    form.rotation_text = two_decimals(polyline->rotation);
  }
}

}  // namespace

// --- the frame ---------------------------------------------------------------------

void before_panels(FrameState& frame, const input::InputSnapshot& input, bool text_field_focused) {
  ui_memory::UiMemory& memory = frame.memory;

  // 1. A sheet change queued in the last frame, before anything reads the
  // active sheet.
  frame.services.apply_pending_sheet_request(frame);

  // 2. The project's identity.
  const std::string identity = project_identity(frame.project());
  // Compared before the new identity is stored; the other way round no change would ever be seen.
  const bool changed = memory.get_or<std::string>(slots::last_project_id, std::string()) != identity;
  memory.set<std::string>(slots::last_project_id, identity);
  // A missing or cleared flag forces a resync even when the identity is the same.
  const bool synced = memory.get_or<bool>(slots::toolpaths_synced, false);

  // 3. QR codes belong to laser projects only.
  drop_qr_state_of_router_project(frame);

  // 4. The toolpath store follows the project.
  if (changed || !synced) resync_toolpaths(frame);

  // 5. The toolpaths tab asked to select a toolpath's shapes.
  if (std::optional<std::string> name = memory.take<std::string>(slots::select_toolpath_shapes)) {
    // Runs after the resync, so the name is looked up in a store that already matches the project.
    select_shapes_from_toolpath(memory, *name, frame.ui.selected_shape, frame.toolpaths);
  }

  // 6. The Edit menu's copy and paste, also while a dialog is open.
  if (memory.take(slots::do_copy).value_or(false)) frame.services.perform_copy(frame);
  // When both requests are raised in one frame, the copy comes first.
  if (memory.take(slots::do_paste).value_or(false)) frame.services.perform_paste(frame);

  // 7. The shortcuts.
  if (!any_modal_dialog_open(memory)) run_shortcuts(frame, input, text_field_focused);

  // 8. The shape fields, after a shape picked on the canvas was opened in
  // the shape edit form.
  shape_panels::open_picked_shape(frame);
  refresh_shape_fields(frame);
}

void refresh_shape_fields(FrameState& frame) {
  ui_memory::UiMemory& memory = frame.memory;
  state::UiState& ui = frame.ui;
  // The slot's value is itself an optional. Flattening it makes "never stored" equal to "nothing
  // selected", so a first frame without a selection does not count as a change.
  const std::optional<std::size_t> seen =
      memory.get(slots::prev_selected_index).value_or(std::optional<std::size_t>());
  const bool selection_changed = seen != ui.selected_shape;
  // Recorded before the draft check, so a selection made during a draft counts as seen, and ending
  // the draft does not by itself refill the fields.
  if (selection_changed) memory.set(slots::prev_selected_index, ui.selected_shape);

  const bool drafting = ui.square_draft || ui.circle_draft || ui.ellipse_draft || ui.polygon_draft ||
                        ui.star_draft || ui.polyline_points;
  // Without a change the fields are left alone, which keeps what the user is typing.
  if (drafting || !selection_changed) return;

  if (!ui.selected_shape) {
    shape_field_defaults(ui.shape_form);
    return;
  }
  const std::vector<core::drawing::Shape>& shapes = frame.project().drawing().shapes();
  // A selection can point past the last shape; the form then keeps its texts.
  if (*ui.selected_shape >= shapes.size()) return;
  fill_shape_fields(ui.shape_form, shapes[*ui.selected_shape].geometry);
}

}  // namespace app::project_screen

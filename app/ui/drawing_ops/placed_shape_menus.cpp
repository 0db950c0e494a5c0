/*
 * Draws the sidebar editors for shapes that are already placed: 3D models, raster images, merged
 * regions and joined paths. show_own_shape_editor picks the editor by the geometry at the given
 * index, and the editor draws its sections in groups. Controls work on local copies of the current
 * values; when one moves, the new value goes to the model code, which changes the project. Most
 * fields are ImGui widgets set into rectangles reserved by the app's own layout, so they are
 * skipped when ImGui has no window. Editors return true when something was changed or deleted.
 */
#include "app/ui/drawing_ops/placed_shape_menus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <limits>
#include <string>
#include <variant>

#include "app/model/drawing_ops/model3d_editor.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/field_text.hpp"
#include "app/model/shape_panels/model_apply.hpp"
#include "app/model/shape_panels/region_editor.hpp"
#include "app/ui/drawing_ops/arc_menus.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/drawing_ops/read_only_menus.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/ascii_case.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

using namespace app::widgets;
namespace d = core::drawing;
namespace m = core::mesh::model;
using ui_memory::Id;

namespace {

// Orange marks a problem the user may still go ahead with, unlike the red of error_label.
constexpr Color32 kWarning{230, 149, 0, 255};

// Puts the same gap below each group, so the editors need no spacing calls between their groups.
template <class F>
void group(Region& ui, F&& body) {
  sidebar_group(ui, body);
  ui.add_space(kPanelGap);
}

// The context is tested first because GetCurrentWindow reads through it. Callers skip their ImGui
// widgets when this is false but still reserve the space.
bool imgui_ready() { return ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentWindow() != nullptr; }

// A value changed by dragging or typing into an ImGui drag field or slider.
struct Moved {
  bool changed = false;
  bool continuing = false;  // not the first change of this drag or edit
};

// Asks ImGui about the last item, so it has to run straight after the widget, before another item
// is submitted. A change counts as continuing while the item is still active and was not activated
// in this same frame; callers pass that on as `merge`.
Moved after_item(bool changed) {
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return {changed, changed && ImGui::IsItemActive() && !ImGui::IsItemActivated()};
}

// A row: the label on the left, a drag field filling the rest.
Moved drag_row(Region& ui, std::string_view text, std::string_view control, float& value, float speed,
               const char* format, float min = -std::numeric_limits<float>::max(),
               float max = std::numeric_limits<float>::max(), std::string_view tip = {}) {
  // Stays at "not changed" if the field cannot be drawn.
  Moved moved;
  ui.horizontal([&](Region& row) {
    const float label_width = 90.0f;
    const Rect name = row.allocate_space({label_width, row.style().spacing.interact_height});
    row.painter().text({name.min.x, name.min.y + 4.0f}, 13.0f, row.style().visuals.text, text);
    const float height = row.style().spacing.interact_height;
    // The field takes what the label leaves, but at least 40 points so that it can still be
    // grabbed in a narrow sidebar.
    const Rect place = row.allocate_space({std::max(row.available_width(), 40.0f), height});
    note_control(control, Response{place});
    // Leaves only the lambda. The rectangle has been noted by now, so tests can find the row even
    // without an ImGui window.
    if (!imgui_ready()) return;
    // ImGui keeps its own cursor and knows nothing of the Region layout, so the field has to be
    // moved onto the reserved place.
    ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
    ImGui::SetNextItemWidth(place.width());
    // ImGui hides what follows "##" but uses it as the id, so the label painted above is not drawn
    // twice and each row keeps its own drag state.
    const std::string id = "##" + std::string(control);
    // Writes into `value` directly. AlwaysClamp applies the limits to typed numbers too, not just
    // to dragging.
    moved = after_item(ImGui::DragFloat(id.c_str(), &value, speed, min, max, format, ImGuiSliderFlags_AlwaysClamp));
    // Passed through "%s" so that a percent sign in the tip is not read as a format.
    if (!tip.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(tip).c_str());
  });
  return moved;
}

void weak_note(Region& ui, std::string_view text, std::string_view tip = {}) {
  LabelStyle style;
  style.wrap = true;
  Response r = label(ui, text, style);
  if (!tip.empty()) ui.show_hover_text(r, std::string(tip));
}

// Returns null for an index past the end and for a shape of another kind; the sections then draw
// nothing. The pointer leads into the project's drawing, so callers copy the model before they
// make edits.
const m::Model3d* model_at(project_screen::FrameState& frame, std::size_t index) {
  const std::vector<d::Shape>& shapes = frame.store.project.drawing().shapes();
  if (index >= shapes.size()) return nullptr;
  const auto* placed = std::get_if<d::Model3d>(&shapes[index].geometry);
  return placed ? &*placed->model : nullptr;
}

// The one way from the model sections to the project. Buttons and choices keep the default and
// stand as edits of their own; drags pass `merge` while they continue.
bool change(const ModelSectionContext& c, const shape_panels::model::Edit& edit, bool merge = false) {
  return shape_panels::model::apply(c.frame.memory, c.frame.store.project, c.index, edit, merge);
}

// Builds a printf format for the drag fields: 2 decimals and "mm" give "%.2f mm". A unit text
// containing a percent sign would break it.
std::string format_for(int decimals, std::string_view unit) {
  return "%." + std::to_string(decimals) + "f " + std::string(unit);
}

// Dragging at 0.01 a point in inches, 0.1 in millimetres.
float drag_speed(const ModelSectionContext& c) {
  return c.frame.store.project.unit == core_types::units::Unit::Inch ? 0.01f : 0.1f;
}

template <class F>
void hover(Region& ui, Response& r, F&& tip) {
  ui.show_hover_text(r, std::string(tip));
}

}  // namespace

// Draws the three size rows, the sizing choice and the buttons that fit the model. All of them
// compare with and start from the size the frame began with, so an axis that follows another one
// shows its new value in the next frame.
bool model_size_section(Region& ui, const ModelSectionContext& c) {
  namespace mp = shape_panels::model;
  const m::Model3d* model = model_at(c.frame, c.index);
  if (model == nullptr) return false;
  // A copy, because change() edits the drawing that `model` points into.
  const m::Model3d shown = *model;
  bool changed = false;
  section_heading(ui, "Size");
  const std::string format = format_for(c.decimals, c.unit);
  const char* rows[] = {"Width (X)", "Length (Y)", "Depth (Z)"};
  const char* controls[] = {"model_size_width", "model_size_length", "model_size_depth"};
  // Width and length must stay above zero, while a depth of 0 is allowed.
  const float minimum[] = {0.001f, 0.001f, 0.0f};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    float value = shown.size[axis];
    const Moved moved = drag_row(ui, rows[axis], controls[axis], value, drag_speed(c), format.c_str(), minimum[axis]);
    if (!moved.changed) continue;
    // Sends only the axis that was moved. Whether the others follow is up to the sizing mode, not
    // to this panel.
    const mp::Edit edit = axis == 0 ? mp::Edit{mp::Width{value}}
                          : axis == 1 ? mp::Edit{mp::Length{value}}
                                      : mp::Edit{mp::Depth{value}};
    // The call stands before `|| changed` on purpose: the other way round, an earlier change in
    // the frame would short-circuit it and the edit would be lost.
    changed = change(c, edit, moved.continuing) || changed;
  }
  // Judged by the size at the start of the frame, so after a drag the warning appears or goes one
  // frame later.
  if (model_too_deep(shown, c.thickness)) {
    LabelStyle orange;
    orange.color = kWarning;
    orange.wrap = true;
    label(ui, kModelTooDeep, orange);
  }
  ui.add_space(4.0f);
  // Caps the index, so a sizing value beyond the table shows the last name instead of reading past
  // the end.
  const std::size_t current = std::min(static_cast<std::size_t>(shown.sizing), kModelSizingNames.size() - 1);
  const Rect place = ui.allocate_space({std::max(ui.available_width(), 40.0f), ui.style().spacing.interact_height});
  note_control("model_sizing", Response{place});
  if (imgui_ready()) {
    ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
    ImGui::SetNextItemWidth(place.width());
    const std::string face(kModelSizingNames[current]);
    if (ImGui::BeginCombo("##model_sizing", face.c_str())) {
      const std::pair<m::ModelSizing, const char*> offered[] = {
          {m::ModelSizing::KeepProportions, "Changing the width changes the length to match"},
          {m::ModelSizing::Free, "Stretch the width and length on their own"},
          {m::ModelSizing::FitToSheet, "Always the largest size that fits the sheet, even if it changes"}};
      for (const auto& [sizing, tip] : offered) {
        // The enum value is the index into the name table, so the table has to keep the order of
        // the enum.
        const std::string name(kModelSizingNames[static_cast<std::size_t>(sizing)]);
        const bool picked = ImGui::Selectable(name.c_str(), sizing == shown.sizing);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tip);
        if (picked) changed = change(c, mp::Sizing{sizing}) || changed;
      }
      ImGui::EndCombo();
    }
  }
  ui.horizontal_wrapped([&](Region& row) {
    Response real = pill_button(row, "Real size").add(row);
    hover(row, real, "Back to the size the file gives it (depth included)");
    note_control("model_real_size", real);
    if (real.clicked) changed = change(c, mp::RealSize{}) || changed;
    Response fit = pill_button(row, "Fit to sheet").add(row);
    hover(row, fit, "The largest width and length that fit the sheet, proportions kept");
    note_control("model_fit_to_sheet", fit);
    if (fit.clicked) changed = change(c, mp::FitToSheet{}) || changed;
    Response depth = pill_button(row, "Fit depth").add(row);
    hover(row, depth, "Squash or stretch the depth to fill the material. Width and length stay");
    note_control("model_fit_depth", depth);
    if (depth.clicked) changed = change(c, mp::FitDepth{}) || changed;
  });
  return changed;
}

// Draws one button per side and the two mirror boxes. The side is worked out from the stored
// orientation rather than stored by the panel, so a change made elsewhere shows up here by itself.
bool model_side_section(Region& ui, const ModelSectionContext& c) {
  namespace mp = shape_panels::model;
  const m::Model3d* model = model_at(c.frame, c.index);
  if (model == nullptr) return false;
  const m::Model3d shown = *model;
  bool changed = false;
  section_heading(ui, "Side facing up");
  // Empty when the orientation matches none of the six sides. The comparison below is then false
  // for each button and no tick is shown.
  const std::optional<m::ModelUp> side = m::model_up_of(shown.orientation);
  // Read by the same index as kAllModelUp, so the names must keep its order and length.
  const char* names[] = {"Top", "Bottom", "Front", "Back", "Left", "Right"};
  ui.horizontal_wrapped([&](Region& row) {
    for (std::size_t i = 0; i < m::kAllModelUp.size(); ++i) {
      const m::ModelUp up = m::kAllModelUp[i];
      const std::string text(names[i]);
      const bool current = side == up;
      Response r = sidebar_toggle_button(row, current ? text + " \u2713" : text);
      // Serves both the tip and the control name: "Top" gives "Carve the model's top side" and
      // "model_side_top".
      const std::string lower = core_types::ascii_case::lowered(text);
      hover(row, r, "Carve the model's " + lower + " side");
      note_control("model_side_" + lower, r);
      // side_click_commits can turn the click down, in which case no edit is made.
      if (r.clicked && mp::side_click_commits(shown, up)) changed = change(c, mp::SideUp{up}) || changed;
    }
  });
  ui.add_space(4.0f);
  // The check boxes flip these local flags, not the model. Comparing them with the copy afterwards
  // tells whether to commit, and one edit carries both flags.
  bool mirror_x = shown.mirror_x;
  bool mirror_y = shown.mirror_y;
  ui.horizontal_wrapped([&](Region& row) {
    checkbox(row, "Mirror left\u2013right", mirror_x, "", "model_mirror_x");
    checkbox(row, "Mirror front\u2013back", mirror_y, "", "model_mirror_y");
  });
  if (mirror_x != shown.mirror_x || mirror_y != shown.mirror_y) {
    changed = change(c, mp::Mirror{mirror_x, mirror_y}) || changed;
  }
  return changed;
}

// Draws the centre, the rotation and the button that centres the model on the sheet.
bool model_position_section(Region& ui, const ModelSectionContext& c) {
  namespace mp = shape_panels::model;
  const m::Model3d* model = model_at(c.frame, c.index);
  if (model == nullptr) return false;
  const m::Model3d shown = *model;
  bool changed = false;
  section_heading(ui, "Position");
  const std::string format = format_for(c.decimals, c.unit);
  float x = shown.center[0];
  float y = shown.center[1];
  float turn = shown.rotation;
  const Moved mx = drag_row(ui, "Centre X", "model_position_x", x, drag_speed(c), format.c_str());
  const Moved my = drag_row(ui, "Centre Y", "model_position_y", y, drag_speed(c), format.c_str());
  // X and Y go out as one edit. The coordinate that was not moved is sent with the value shown, so
  // it stays where it is.
  if (mx.changed || my.changed) {
    changed = change(c, mp::Centre{x, y}, mx.continuing || my.continuing) || changed;
  }
  // Half a degree per point of dragging, kept within -180 to 180.
  const Moved mr = drag_row(ui, "Rotation", "model_rotation", turn, 0.5f, "%.1f\u00b0", -180.0f, 180.0f,
                            "Turns the model about its centre (counter-clockwise positive)");
  if (mr.changed) changed = change(c, mp::Rotation{turn}, mr.continuing) || changed;
  Response centre = pill_button(ui, "Centre on sheet").add(ui);
  note_control("model_centre_on_sheet", centre);
  if (centre.clicked) changed = change(c, mp::CentreOnSheet{}) || changed;
  return changed;
}

// Lets the user choose whether the model hangs from the stock top or stands on the stock bottom,
// and describes the heights that result.
bool model_height_section(Region& ui, const ModelSectionContext& c) {
  namespace mp = shape_panels::model;
  const m::Model3d* model = model_at(c.frame, c.index);
  if (model == nullptr) return false;
  const m::Model3d shown = *model;
  bool changed = false;
  section_heading(ui, "Height in the material");
  const struct {
    m::ModelZero zero;
    const char* text;
    const char* control;
    const char* tip;
  } modes[] = {{m::ModelZero::StockTop, "Top of the model at the stock top", "model_zero_top",
                "The model's highest point is at Z0; it goes down by its depth"},
               {m::ModelZero::StockBottom, "Model stands on the stock bottom", "model_zero_bottom",
                "The model, on its base, rises from the bottom of the material"}};
  for (const auto& mode : modes) {
    const bool clicked = radio_option(ui, mode.text, shown.zero == mode.zero, mode.control);
    // radio_option also reports clicks on the selected option; the comparison keeps those from
    // becoming empty edits.
    if (clicked && shown.zero != mode.zero) changed = change(c, mp::Zero{mode.zero}) || changed;
  }
  // The base height matters only for a model standing on the bottom. The test uses the copy, so
  // the row appears in the frame after the mode was switched.
  if (shown.zero == m::ModelZero::StockBottom) {
    float base = shown.base_height;
    const std::string format = format_for(c.decimals, c.unit);
    const Moved moved = drag_row(ui, "Base", "model_base_height", base, drag_speed(c), format.c_str(), 0.0f,
                                 std::numeric_limits<float>::max(), "Material left under the model");
    // The field already has 0 as its lower limit; this repeats it at the commit, so a negative
    // base cannot be sent from here.
    if (moved.changed) changed = change(c, mp::Base{std::max(base, 0.0f)}, moved.continuing) || changed;
  }
  ui.add_space(4.0f);
  // The range line is shown each time; the other two notes are optional and appear only when the
  // helper fills them in.
  const ModelHeightLines lines = model_height_lines(shown, c.thickness, c.unit, c.decimals);
  weak_note(ui, lines.range, "Z0 is the top of the material");
  if (lines.under) weak_note(ui, *lines.under);
  if (lines.same) weak_note(ui, *lines.same);
  return changed;
}

// Deletes at once, without asking. After true the index may name another shape or none, so callers
// draw this button last and do not use the index again in that frame.
bool placed_shape_delete(Region& ui, project_screen::FrameState& frame, std::size_t index,
                         ui_memory::TypedId<bool> flag) {
  Response r = add_danger_button(ui, "Delete");
  note_control("placed_shape_delete", r);
  if (!r.clicked) return false;
  delete_edited_shape(frame, index, flag);
  return true;
}

// Each section looks the model up again by index, so it sees the edits made by the sections above
// it in the same frame. The delete button comes last because nothing may use the index after it.
bool show_edit_model(Region& ui, project_screen::FrameState& frame, std::size_t index) {
  const m::Model3d* model = model_at(frame, index);
  if (model == nullptr) return false;
  const core_types::units::Unit unit = frame.store.project.unit;
  const std::string unit_text(core_types::units::short_name(unit));
  const ModelSectionContext c{frame, index, frame.store.project.thickness(), unit_text,
                              shape_panels::model::precision(unit)};
  panel_heading(ui, frame.store.project.drawing().shapes()[index].name);
  // The only read through `model` itself; it has to stay ahead of the sections, which may change
  // the drawing.
  label(ui, "3D model \u00b7 " + std::to_string(model->mesh.mesh().triangles().size()) + " triangles");
  weak_note(ui, "Changes apply straight away; Undo takes them back.");
  ui.add_space(8.0f);
  bool changed = false;
  group(ui, [&](Region& g) { changed = model_size_section(g, c) || changed; });
  group(ui, [&](Region& g) { changed = model_side_section(g, c) || changed; });
  group(ui, [&](Region& g) { changed = model_position_section(g, c) || changed; });
  group(ui, [&](Region& g) { changed = model_height_section(g, c) || changed; });
  // The button is on the left of `||`, so it is drawn even in a frame in which a section made a
  // change.
  return placed_shape_delete(ui, frame, index, right_column::edit_mode_key()) || changed;
}

// Draws the hint and the rotation field. The caller passes in the angle to show, and a moved field
// hands the new one to apply_raster_rotation, whose result is returned.
bool raster_placement_section(Region& ui, project_screen::FrameState& frame, std::size_t index,
                              float shown_rotation) {
  section_heading(ui, "Placement");
  LabelStyle wrapped;
  wrapped.wrap = true;
  label(ui,
        "Drag to move. Use the transform tool to resize and rotate, or type an angle below. Mirror flips the "
        "image.",
        wrapped);
  ui.add_space(4.0f);
  float typed = shown_rotation;
  const Moved moved = drag_row(ui, "Rotation:", "raster_rotation", typed, 0.5f, "%.1f\u00b0");
  // Still refers to the drag field, as drag_row submits no ImGui item after it.
  if (imgui_ready() && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("Turns the image about its centre (counter-clockwise positive).");
  }
  if (!moved.changed) return false;
  return apply_raster_rotation(frame.store.project, frame.memory, index, typed);
}

// Draws a slider from 0 to 1. A continued drag is passed on as such, so that its steps can be told
// from separate edits.
bool raster_opacity_section(Region& ui, project_screen::FrameState& frame, std::size_t index, float shown_opacity) {
  section_heading(ui, "Opacity");
  const Rect place = ui.allocate_space({std::max(ui.available_width(), 40.0f), ui.style().spacing.interact_height});
  note_control("raster_opacity", Response{place});
  if (!imgui_ready()) return false;
  ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
  ImGui::SetNextItemWidth(place.width());
  float opacity = shown_opacity;
  const Moved moved = after_item(ImGui::SliderFloat("##raster_opacity", &opacity, 0.0f, 1.0f));
  if (!moved.changed) return false;
  return apply_raster_opacity(frame.store.project, frame.memory, index, opacity, moved.continuing);
}

bool show_edit_raster(Region& ui, project_screen::FrameState& frame, std::size_t index) {
  const std::vector<d::Shape>& shapes = frame.store.project.drawing().shapes();
  if (index >= shapes.size() || !std::holds_alternative<d::RasterImage>(shapes[index].geometry)) return false;
  // A copy, since the groups below can edit or delete the entry that `shapes` refers to. Both
  // groups therefore show the values from the start of the frame.
  const d::Shape shape = shapes[index];
  panel_heading(ui, shape.name);
  ui.add_space(8.0f);
  bool changed = false;
  group(ui, [&](Region& g) {
    changed = raster_placement_section(g, frame, index, shown_raster_rotation(shape)) || changed;
  });
  group(ui, [&](Region& g) {
    changed = raster_opacity_section(g, frame, index, shown_raster_opacity(shape)) || changed;
  });
  // Kept apart from `changed` because the button sits inside a group; either one makes the result
  // true.
  bool deleted = false;
  group(ui, [&](Region& g) {
    deleted = placed_shape_delete(g, frame, index, right_column::edit_mode_key());
  });
  return deleted || changed;
}

// Only the name can be edited here. Typing goes to the UI memory and leaves the project alone, so
// the result stays false until "Update name" is clicked and the update succeeds. `reload` is
// passed to region_name_text; the caller sets it when the selection has changed.
bool show_edit_region(Region& ui, project_screen::FrameState& frame, std::size_t index, bool reload) {
  const std::vector<d::Shape>& shapes = frame.store.project.drawing().shapes();
  if (index >= shapes.size() || !std::holds_alternative<d::Region>(shapes[index].geometry)) return false;
  const d::Shape shape = shapes[index];
  panel_heading(ui, "Edit merged vectors");
  ui.add_space(8.0f);
  std::string name = shape_panels::region_name_text(frame.memory, index, shape, reload);
  group(ui, [&](Region& g) {
    section_heading(g, "Name");
    const Response r = shape_menu_text_edit_singleline_inner(g, name, false, "region_name");
    note_control("region_name", r);
    // Stored on change, because `name` is a local that is fetched again from memory in the next
    // frame.
    if (r.changed) shape_panels::store_region_name_text(frame.memory, index, name);
  });
  group(ui, [&](Region& g) {
    section_heading(g, "Merged vectors");
    weak_note(g, "Move and resize with the transform tool.");
  });
  // Uses the text as just edited, so the button can come or go in the same frame as the keystroke.
  if (!shape_panels::region_name_offered(name, shape)) return false;
  Response update = primary_button(ui, "Update name").add(ui);
  note_control("region_update_name", update);
  if (!update.clicked) return false;
  return shape_panels::update_region_name(frame, index, name, right_column::edit_mode_key());
}

}  // namespace app::drawing_ops

namespace app::drawing_ops {

// Tells three outcomes apart: no value means that no editor here fits the shape or the index is
// out of range, and nothing was drawn; false means an editor was drawn without a change; true
// means that it changed or deleted the shape.
std::optional<bool> show_own_shape_editor(Region& ui, project_screen::FrameState& frame, std::size_t index,
                                          bool selection_changed) {
  const std::vector<d::Shape>& shapes = frame.store.project.drawing().shapes();
  if (index >= shapes.size()) return std::nullopt;
  // Refers into the drawing, which an editor may alter. That is why each branch returns right
  // after its editor.
  const d::ShapeGeometry& geometry = shapes[index].geometry;
  if (std::holds_alternative<d::Model3d>(geometry)) return show_edit_model(ui, frame, index);
  if (std::holds_alternative<d::RasterImage>(geometry)) return show_edit_raster(ui, frame, index);
  if (std::holds_alternative<d::Region>(geometry)) return show_edit_region(ui, frame, index, selection_changed);
  // Joined paths are only displayed, so this branch draws its text and reports no change.
  if (std::holds_alternative<d::JoinedPath>(geometry)) {
    panel_heading(ui, "Edit Joined Path");
    ui.add_space(8.0f);
    show_edit_joined_path(ui, shapes[index]);
    return false;
  }
  return std::nullopt;
}

}  // namespace app::drawing_ops

/*
 * Draws the two sidebar panels for arcs, one that builds a new arc point by point and one that
 * edits an existing arc. The creation panel keeps its progress in a draft and derives the current
 * step from it in each frame; its last button files a request that is looked at before the same
 * frame ends. The editor works on texts kept in the interface memory under the shape's index, so
 * half-typed numbers survive from frame to frame. The shape itself changes when Update or Delete
 * is clicked, and both then drop the texts.
 */
#include "app/ui/drawing_ops/arc_menus.hpp"

#include <string>
#include <variant>

#include "app/model/drawing_ops/model3d_editor.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/field_text.hpp"
#include "app/model/shape_panels/shape_form.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/drawing_ops/shape_sections.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

using namespace app::widgets;
using state::ArcDraftState;
using ui_memory::Id;
using ui_memory::UiMemory;
using Mode = ArcDraftState::Mode;

namespace {

constexpr Color32 kDone{0, 255, 0, 255};
constexpr Color32 kMinimumGrey{160, 160, 160, 255};

// Puts the same gap after each group, so the panels below needn't add their own spacing between
// sections.
template <class F>
void group(Region& ui, F&& body) {
  sidebar_group(ui, body);
  ui.add_space(kPanelGap);
}

void tick_line(Region& ui, std::string_view what, state::PointF32 point, int decimals) {
  LabelStyle green;
  green.color = kDone;
  label(ui, what, green);
  label(ui, arc_point_text(point, decimals));
}

// One pair of texts serves all steps: it is read from memory, edited by the row and written back
// in each frame. Both fields are signed, as points may lie left of or below the origin. The
// fields' places are recorded under fixed names, whichever step is shown.
void coordinate_row(Region& ui, UiMemory& memory) {
  ArcInputTexts texts = arc_input_texts(memory);
  PairedRowPlaces places;
  paired_field_row(ui, "", "X:", "Y:", texts.x, texts.y, DecimalField::signed_number, "", &places);
  note_control("arc_input_x", Response{places.left_field});
  note_control("arc_input_y", Response{places.right_field});
  store_arc_input_texts(memory, texts);
}

// True just in the frame of the click. The last step of either mode asks for the primary look, the
// steps that merely set a point for the plain one.
bool step_button(Region& ui, std::string_view text, std::string_view control, bool primary) {
  Response r = primary ? primary_button(ui, text).add(ui) : pill_button(ui, text).add(ui);
  ui.request_cursor(r, CursorShape::pointing_hand);
  note_control(control, r);
  return r.clicked;
}

void step_heading(Region& ui, std::string_view heading, std::string_view prompt) {
  section_heading(ui, heading);
  label(ui, prompt);
}

void create_hint(Region& ui) {
  LabelStyle weak;
  weak.color = theme::weak_text_color(ui.dark());
  weak.wrap = true;
  label(ui, "Click canvas to create arc, or use button below", weak);
}

constexpr std::string_view kClickPrompt = "Click on canvas or enter coordinates:";

}  // namespace

// Changes of mode go through choose_arc_mode, which gets the mode and the draft together, because
// points collected for one mode needn't fit the other.
void show_arc_mode_group(Region& ui, UiMemory& memory, Mode& shown_mode, std::optional<ArcDraftState>& draft) {
  section_heading(ui, "Arc Creation Mode");
  // Read once before the options, so both show the mode the frame began with, even if the first
  // one is clicked.
  const bool center = shown_mode == Mode::CenterStartEnd;
  if (radio_option(ui, "Start \u2192 End \u2192 Bulge", !center, "arc_mode_three_point")) {
    choose_arc_mode(memory, shown_mode, draft, Mode::StartEndBulge);
  }
  if (radio_option(ui, "Center \u2192 Start \u2192 End", center, "arc_mode_center")) {
    choose_arc_mode(memory, shown_mode, draft, Mode::CenterStartEnd);
  }
}

// Draws the one step that is due, below a line for each point already set. Center mode asks for
// center, start and end, the other mode for start, end and bulge.
void show_arc_steps_group(Region& ui, UiMemory& memory, bool center_mode, std::optional<ArcDraftState>& draft,
                          int decimals) {
  // Fixed for the whole call: a button may change the draft below, and the following step then
  // appears in the next frame. The step also vouches for the draft, as the cases read points
  // through `*draft->...` without testing them again.
  const ArcStep step = arc_step(center_mode, draft);
  switch (step) {
    case ArcStep::none:
      return;
    case ArcStep::center_point:
      step_heading(ui, "Step 1: Center Point", kClickPrompt);
      coordinate_row(ui, memory);
      if (step_button(ui, "Set Center Point", "arc_set_center", false)) {
        set_arc_point(memory, draft, ArcPointButton::center);
      }
      return;
    case ArcStep::center_start:
      tick_line(ui, "\u2713 Center point set", *draft->center, decimals);
      step_heading(ui, "Step 2: Start Point", kClickPrompt);
      coordinate_row(ui, memory);
      if (step_button(ui, "Set Start Point", "arc_set_start", false)) {
        set_arc_point(memory, draft, ArcPointButton::start);
      }
      return;
    case ArcStep::center_end:
      tick_line(ui, "\u2713 Center point set", *draft->center, decimals);
      tick_line(ui, "\u2713 Start point set", *draft->start, decimals);
      step_heading(ui, "Step 3: End Point", kClickPrompt);
      coordinate_row(ui, memory);
      create_hint(ui);
      // Files a request and leaves the draft as it is. The arc is made later in the frame, by the
      // call that ends show_arc_creation_menu.
      if (step_button(ui, "Create Arc", "arc_create", true)) request_arc_creation(memory);
      return;
    case ArcStep::start_point:
      step_heading(ui, "Step 1: Start Point", kClickPrompt);
      coordinate_row(ui, memory);
      if (step_button(ui, "Set Start Point", "arc_set_start", false)) {
        set_arc_point(memory, draft, ArcPointButton::start);
      }
      return;
    case ArcStep::end_point:
      tick_line(ui, "\u2713 Start point set", *draft->start, decimals);
      step_heading(ui, "Step 2: End Point", kClickPrompt);
      coordinate_row(ui, memory);
      if (step_button(ui, "Set End Point", "arc_set_end", false)) set_arc_point(memory, draft, ArcPointButton::end);
      return;
    case ArcStep::bulge_point:
      tick_line(ui, "\u2713 Start point set", *draft->start, decimals);
      tick_line(ui, "\u2713 End point set", *draft->end, decimals);
      step_heading(ui, "Step 3: Bulge Point", "Drag on canvas or enter coordinates:");
      coordinate_row(ui, memory);
      create_hint(ui);
      if (step_button(ui, "Create Arc", "arc_create", true)) request_arc_creation(memory);
      return;
  }
}

// The order matters: the steps come before the final call, so a click on Create Arc is picked up
// in the same frame. The result is that call's answer, or false after Cancel.
bool show_arc_creation_menu(Region& ui, project_screen::FrameState& frame) {
  const int decimals = static_cast<int>(project_screen::length_decimals(frame.store.project.unit));
  panel_heading(ui, "New Arc");
  ui.add_space(6.0f);
  group(ui, [&](Region& g) { show_arc_mode_group(g, frame.memory, frame.ui.arc_creation_mode, frame.ui.arc_draft); });
  // Read after the mode group, so a mode chosen in this frame already decides which steps are
  // drawn.
  const bool center_mode = frame.ui.arc_creation_mode == Mode::CenterStartEnd;
  // Without a step to show, the group is skipped as a whole, which avoids an empty box and its
  // gap.
  if (arc_step(center_mode, frame.ui.arc_draft) != ArcStep::none) {
    group(ui, [&](Region& g) { show_arc_steps_group(g, frame.memory, center_mode, frame.ui.arc_draft, decimals); });
  }
  Response cancel = add_cancel_button(ui, "Cancel");
  note_control("arc_cancel", cancel);
  // Draft and typed coordinates both go, so the next arc starts empty. Returning here also keeps a
  // cancelled draft from reaching the completion below.
  if (cancel.clicked) {
    frame.ui.arc_draft.reset();
    remove_arc_input_texts(frame.memory);
    shape_panels::close_form(frame);
    selection_records::close_with_cleared_selection(frame.memory,
                                                    right_column::edit_mode_key());
    return false;
  }
  // Stands in for the canvas arc tool, which takes the request once it
  // places arcs by clicks.
  return complete_arc_from_sidebar(frame.memory, frame.ui.arc_draft, frame.store.project);
}

// ---- Arc editor ----------------------------------------------------------------

void arc_point_section(Region& ui, UiMemory& memory, std::string_view heading, std::string& x, std::string& y,
                       ui_memory::TypedId<std::string> x_key, ui_memory::TypedId<std::string> y_key,
                       std::string_view unit) {
  const std::string old_x = x;
  const std::string old_y = y;
  paired_field_row(ui, heading, "X ({}):", "Y ({}):", x, y, DecimalField::signed_number, unit);
  if (x != old_x) memory.set(x_key, x);
  if (y != old_y) memory.set(y_key, y);
}

// The minimum is shown as a hint and not enforced while typing, so a smaller radius stays in the
// field. The field is unsigned, unlike the rotation's, which accepts a negative angle.
void arc_radius_section(Region& ui, UiMemory& memory, std::string_view unit, std::string& radius,
                        ui_memory::TypedId<std::string> key, float minimum, int decimals) {
  section_heading(ui, "Radius");
  label(ui, "Radius (" + std::string(unit) + "):");
  if (decimal_field(ui, radius, DecimalField::unsigned_number, ui.available_width(), "arc_radius")) {
    memory.set(key, radius);
  }
  LabelStyle grey;
  grey.color = kMinimumGrey;
  grey.wrap = true;
  label(ui, arc_minimum_radius_text(minimum, decimals), grey);
}

void arc_rotation_section(Region& ui, UiMemory& memory, std::string& rotation, ui_memory::TypedId<std::string> key) {
  section_heading(ui, "Rotation");
  label(ui, "Angle (degrees):");
  if (decimal_field(ui, rotation, DecimalField::signed_number, ui.available_width(), "arc_rotation")) {
    memory.set(key, rotation);
  }
}

// True when the drawing was changed, by a deletion or an applied update. False covers the rest: an
// index past the end, a shape that is no arc, a frame without a click and an update that couldn't
// be applied.
bool show_edit_arc(Region& ui, project_screen::FrameState& frame, std::size_t index, bool reload) {
  core::project_store::Project& project = frame.store.project;
  if (index >= project.drawing().shapes().size()) return false;
  // A copy, and `arc` points into it, so both stay valid while the project's shapes are changed
  // further down.
  const core::drawing::Shape shape = project.drawing().shapes()[index];
  const auto* arc = std::get_if<core::drawing::Arc>(&shape.geometry);
  if (arc == nullptr) return false;
  const core_types::units::Unit unit_kind = project.unit;
  const int decimals = static_cast<int>(project_screen::length_decimals(unit_kind));
  const std::string unit(core_types::units::short_name(unit_kind));
  UiMemory& memory = frame.memory;
  // The entries live from the first frame that shows the arc.
  const bool first_frame = !memory.contains(slots::arc_editor_center_tracking.at(index));
  keep_arc_texts_current(memory, index, shape, decimals, reload || first_frame);
  ArcEditorTexts texts = arc_editor_texts(memory, index, shape, decimals);

  panel_heading(ui, "Edit Arc");
  ui.add_space(6.0f);
  group(ui, [&](Region& g) {
    const std::string old = texts.name;
    name_section(g, texts.name);
    if (texts.name != old) memory.set(slots::arc_editor_name.at(index), texts.name);
  });
  group(ui, [&](Region& g) {
    arc_point_section(g, memory, "Start Point", texts.start_x, texts.start_y, slots::arc_editor_start_x.at(index),
                      slots::arc_editor_start_y.at(index), unit);
  });
  group(ui, [&](Region& g) {
    arc_point_section(g, memory, "End Point", texts.end_x, texts.end_y, slots::arc_editor_end_x.at(index),
                      slots::arc_editor_end_y.at(index), unit);
  });
  // Worked out after both point sections, so the hint follows end points typed in this very frame.
  const float minimum = arc_minimum_radius(texts, *arc);
  group(ui, [&](Region& g) {
    arc_radius_section(g, memory, unit, texts.radius, slots::arc_editor_radius.at(index), minimum, decimals);
  });
  group(ui, [&](Region& g) {
    arc_rotation_section(g, memory, texts.rotation, slots::arc_editor_rotation.at(index));
  });

  // Clicks are noted while the row is drawn and acted on afterwards, once both buttons are on
  // screen.
  bool update = false;
  bool remove = false;
  ui.horizontal([&](Region& row) {
    Response u = primary_button(row, "Update").add(row);
    row.request_cursor(u, CursorShape::pointing_hand);
    note_control("arc_update", u);
    Response d = add_danger_button(row, "Delete");
    note_control("arc_delete", d);
    update = u.clicked;
    remove = d.clicked;
  });
  if (remove) {
    // The texts are kept by index, and after the deletion another shape may take this one.
    // Leftover texts would then pass for that shape's own.
    forget_arc_texts(memory, index);
    delete_edited_shape(frame, index, right_column::edit_mode_key());
    return true;
  }
  if (!update) return false;
  // Update always closes the form; an arc that would come out degenerate
  // leaves the shape as it was.
  const std::optional<core::drawing::Shape> changed = arc_from_editor_texts(texts, shape);
  forget_arc_texts(memory, index);
  // With no valid arc, `changed` is empty and the && skips the change, so the dereference is never
  // reached. The form closes either way, and `applied` tells the caller which it was.
  const bool applied = changed && apply_shape_change(project, memory, index, *changed, false);
  shape_panels::close_form(frame);
  return applied;
}

}  // namespace app::drawing_ops

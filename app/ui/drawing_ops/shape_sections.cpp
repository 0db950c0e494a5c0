/*
 * Lays out the labelled inputs of the shape panels and writes what is typed back into the caller's
 * strings, where numbers stay text and are filtered as they change. Small helpers draw a field, a
 * pair of fields or a button and note its place under a control name, and the sections are put
 * together from them. Choices that must outlast one pass, such as the corner mode, live in
 * UiMemory below a panel or form id. Sections that use it read the stored value first, let the
 * widgets alter a local copy and then store it again. Edits reach the caller through its
 * references, and some sections report a toggle but not typed text.
 */
#include "app/ui/drawing_ops/shape_sections.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/panel_scroll.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::drawing_ops {

using widgets::Rect;
using widgets::Region;
using widgets::Response;
using ui_memory::Id;
using ui_memory::UiMemory;

namespace {

constexpr float kFieldHeight = 24.0f;

// Wraps each rectangle in an otherwise default Response, because note_control takes a response;
// the noted entries therefore carry a place but no click or change.
void note_places(const PairedRowPlaces& places, std::string_view left, std::string_view right) {
  Response l;
  l.rect = places.left_field;
  note_control(left, l);
  Response r;
  r.rect = places.right_field;
  note_control(right, r);
}

// A section in its sidebar group, with the gap that follows it.
template <class F>
void sidebar_section(Region& ui, F&& body) {
  widgets::sidebar_group(ui, body);
  ui.add_space(kPanelGap);
}

bool pill(Region& ui, std::string_view text, std::string_view control) {
  Response r = widgets::pill_button(ui, text).add(ui);
  ui.request_cursor(r, widgets::CursorShape::pointing_hand);
  note_control(control, r);
  return r.clicked;
}

// Replaces the first "{}" alone and returns a label without one unchanged: "Width ({}):" with "mm"
// becomes "Width (mm):", while "Inner Radius (%):" stays as it is.
std::string with_unit(std::string_view label, std::string_view unit) {
  std::string out(label);
  if (const std::size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, unit);
  return out;
}

// Height is the number of wrapped lines times the height of one line at size 13, so a label that
// wraps into two lines counts double. Empty text takes no height at all.
float wrapped_height(std::string_view text, float width) {
  if (text.empty()) return 0.0f;
  const float line = widgets::text_size("", 13.0f).y;
  return line * static_cast<float>(widgets::wrap_lines(text, 13.0f, width).size());
}

}  // namespace

bool paired_field_row(Region& ui, std::string_view heading, std::string_view left_label,
                      std::string_view right_label, std::string& left_text, std::string& right_text,
                      DecimalField kind, std::string_view unit, PairedRowPlaces* places) {
  if (!heading.empty()) widgets::section_heading(ui, heading);
  const PairedRowWidths widths = paired_row_widths(ui.available_width());
  const std::string labels[2] = {with_unit(left_label, unit), with_unit(right_label, unit)};
  // The taller label decides for both columns; without a common height, a label that wraps on one
  // side would push its field below the other.
  const float label_height = std::max(wrapped_height(labels[0], widths.column), wrapped_height(labels[1], widths.column));
  std::string* texts[2] = {&left_text, &right_text};
  widgets::Rect placed[2];
  bool changed = false;
  ui.horizontal([&](Region& row) {
    row.set_item_spacing_x(8.0f);
    for (int side = 0; side < 2; ++side) {
      // The cell holds the label area, one row gap and the field, whose height is 24.
      const float height = label_height + row.spacing().y + 24.0f;
      row.cell({widths.column, height}, widgets::Direction::top_down, [&](Region& column) {
        column.scope([&](Region& cell) {
          // The minimum height pads the shorter label, so the field after it starts at the same
          // height as its neighbour.
          cell.set_min_height(label_height);
          widgets::LabelStyle style;
          style.wrap = true;
          widgets::label(cell, labels[side], style);
        });
        std::string& text = *texts[side];
        const widgets::Response r =
            widgets::shape_menu_text_edit_sized_with_hint(column, {widths.field, 24.0f}, text, std::string_view{});
        placed[side] = r.rect;
        // Filtering runs only after an edit, so text that the caller put in beforehand is shown as
        // it stands.
        if (r.changed) {
          text = kind == DecimalField::signed_number ? filter_signed_decimal(text) : filter_unsigned_decimal(text);
          changed = true;
        }
      });
    }
  });
  // The places are known only once the row has been laid out, and callers that don't need them may
  // pass null.
  if (places != nullptr) *places = {placed[0], placed[1]};
  return changed;
}

// The place is noted whether or not the text changed, before the early return; the filter then
// rewrites the caller's text in place, so it holds filtered text whenever true is returned.
bool decimal_field(Region& ui, std::string& text, DecimalField kind, float width, std::string_view control) {
  const Response r = widgets::shape_menu_text_edit_sized_with_hint(ui, {width, kFieldHeight}, text, std::string_view{});
  note_control(control, r);
  if (!r.changed) return false;
  text = kind == DecimalField::signed_number ? filter_signed_decimal(text) : filter_unsigned_decimal(text);
  return true;
}

void name_section(Region& ui, std::string& name) {
  ui.scope([&](Region& section) {
    const float width = section.available_width();
    // An infinite, NaN or zero width is not forced on the section, which then keeps the width it
    // has.
    if (std::isfinite(width) && width > 0.0f) section.set_width(width);
    widgets::section_heading(section, "Name");
    // The response is used for its place alone; r.changed is not passed on, so a caller that needs
    // to know about a new name must compare the text.
    const Response r = widgets::shape_menu_text_edit_singleline_inner(section, name, false, "shape_form_name");
    note_control("shape_name", r);
  });
}

void rotation_section(Region& ui, std::string& rotation, bool& changed) {
  widgets::section_heading(ui, "Rotation");
  widgets::label(ui, "Angle (degrees):");
  // The field shrinks with a narrow panel and stops growing at 118.
  const float width = std::min(ui.available_width(), 118.0f);
  if (decimal_field(ui, rotation, DecimalField::signed_number, width, "shape_rotation")) changed = true;
}

void position_section(Region& ui, std::string& x, std::string& y, std::string_view unit, bool& changed) {
  PairedRowPlaces places;
  // The flag is raised inside the if rather than assigned, so a change noted by an earlier section
  // survives a pass in which this row is untouched.
  if (paired_field_row(ui, "Position", "X ({}):", "Y ({}):", x, y, DecimalField::signed_number, unit, &places)) {
    changed = true;
  }
  note_places(places, "shape_x", "shape_y");
}

void size_section(Region& ui, std::string& width, std::string& height, std::string_view unit, bool& changed) {
  PairedRowPlaces places;
  if (paired_field_row(ui, "Size", "Width ({}):", "Height ({}):", width, height, DecimalField::unsigned_number, unit,
                       &places)) {
    changed = true;
  }
  note_places(places, "shape_width", "shape_height");
}

namespace {

// Records a toggle twice: the reference tells the caller during this pass, and the slot below the
// form's id keeps it in memory.
void note_checkbox_interaction(UiMemory& memory, Id form, bool& checkbox_interaction) {
  checkbox_interaction = true;
  memory.set(slots::shape_form_checkbox_interaction.below(form), true);
}

}  // namespace

void diameter_size_section(Region& ui, UiMemory& memory, Id form, bool& use_diameter, std::string_view unit,
                           std::string& size, bool& checkbox_interaction) {
  widgets::section_heading(ui, "Size");
  // The label is drawn before the switch, so in the pass of a toggle it still shows the former
  // word and follows in the next one.
  widgets::label(ui, with_unit(use_diameter ? "Diameter ({}):" : "Radius ({}):", unit));
  const bool toggled = widgets::field_and_switch(ui, "Use Diameter", use_diameter, [&](Region& row, float width) {
    // The result is dropped, so typing a size raises no flag here; the caller finds the edit in
    // the size text.
    decimal_field(row, size, DecimalField::unsigned_number, width, "shape_size");
  });
  if (toggled) note_checkbox_interaction(memory, form, checkbox_interaction);
}

void ellipse_editor_size_section(Region& ui, UiMemory& memory, Id form, bool& use_diameter, std::string_view unit,
                                 std::string& size_x, std::string& size_y, bool& checkbox_interaction) {
  widgets::section_heading(ui, "Size");
  // The switch comes before the labels are built, so the words below already match a toggle made
  // in this pass.
  if (widgets::labeled_switch(ui, "Use Diameter", use_diameter)) {
    note_checkbox_interaction(memory, form, checkbox_interaction);
  }
  const std::string word = use_diameter ? "Diameter" : "Radius";
  // The "{}" is kept in the joined text because paired_field_row fills in the unit later.
  const std::string left = word + " X ({}):";
  const std::string right = word + " Y ({}):";
  PairedRowPlaces places;
  (void)paired_field_row(ui, "", left, right, size_x, size_y, DecimalField::unsigned_number, unit, &places);
  note_places(places, "shape_width", "shape_height");
}

void ellipse_editor_rotation_section(Region& ui, std::string& rotation) {
  widgets::section_heading(ui, "Rotation");
  widgets::label(ui, "Degrees:");
  const float width = std::min(ui.available_width(), 118.0f);
  decimal_field(ui, rotation, DecimalField::signed_number, width, "shape_rotation");
}

// ---- corner radii --------------------------------------------------------------

namespace {

// The single-radius field: what is typed goes to all four corners, which
// are then cut to the rectangle, and the single text shows the result.
void single_radius_field(Region& ui, UiMemory& memory, Id panel, std::string& single,
                         std::array<std::string, 4>& corners, int decimals, const RectangleNumbers& rectangle,
                         float width) {
  const Response r = widgets::shape_menu_text_edit_sized_with_hint(ui, {width, kFieldHeight}, single, std::string_view{});
  note_control("corner_radius_single", r);
  if (!r.changed) return;
  // The call receives the corners as well as the typed text, and its result replaces that text
  // before it is stored, so field and memory agree.
  single = apply_single_corner_radius(single, corners, decimals, rectangle);
  memory.set(slots::single_corner_radius.below(panel), single);
}

bool internal_switch(Region& ui, std::array<bool, 4>& internal) {
  // The first corner stands for all four on the switch, and a toggle overwrites the other three
  // even if they differed.
  bool all = internal[0];
  if (!widgets::labeled_switch(ui, "Internal Corners", all)) return false;
  internal.fill(all);
  return true;
}

}  // namespace

// Seeds the two slots that draw_corner_radius_inputs reads, so it has to run before that call for
// a newly filled form to show its own values. The first corner's text serves as the single radius.
void remember_corner_radius_choice(UiMemory& memory, Id panel, const std::array<std::string, 4>& corners,
                                   bool individual) {
  memory.set(slots::single_corner_radius.below(panel), corners[0]);
  memory.set(slots::individual_corners_enabled.below(panel), individual);
}

bool draw_corner_radius_inputs(Region& ui, UiMemory& memory, Id panel, std::array<std::string, 4>& corners,
                               std::array<bool, 4>& internal, int decimals, const RectangleNumbers& rectangle) {
  // With nothing stored for this panel, the corners start out joined and the single text is the
  // first corner's.
  bool individual = memory.get_or(slots::individual_corners_enabled.below(panel), false);
  std::string single = memory.get_or(slots::single_corner_radius.below(panel), corners[0]);
  bool internal_toggled = false;
  if (widgets::labeled_switch(ui, "Set Individual Corners", individual)) {
    memory.set(slots::individual_corners_enabled.below(panel), individual);
    // Switching to separate corners starts all four from the single text; switching back spreads
    // the first corner, so "1", "2", "3", "4" become four times "1".
    corners.fill(individual ? single : corners[0]);
    // Clamping follows the fill because it has to work on the four new texts. The branch below
    // then uses the new mode in the same pass.
    clamp_square_corner_radius_strings(corners, decimals, rectangle);
  }
  if (!individual) {
    internal_toggled = widgets::field_and_switch(ui, "Internal Corners", internal[0], [&](Region& row, float width) {
      single_radius_field(row, memory, panel, single, corners, decimals, rectangle, width);
    });
    // The switch changed the first element alone, through the reference it was given; this copies
    // its value to the other corners.
    if (internal_toggled) internal.fill(internal[0]);
    // While the corners share a radius, the single text is the first corner's.
    single = corners[0];
    // Storing the text on each pass in this mode keeps the slot in step with the first corner,
    // including when the caller has refilled the form.
    memory.set(slots::single_corner_radius.below(panel), single);
  } else {
    // The order of the labels is that of the corner indices, so it must match the order of the
    // texts in the array.
    static constexpr const char* kCornerLabels[4] = {"Top left:", "Top right:", "Bottom right:", "Bottom left:"};
    const PairedRowWidths widths = paired_row_widths(ui.available_width());
    for (int row_index = 0; row_index < 2; ++row_index) {
      ui.horizontal([&](Region& row) {
        row.set_item_spacing_x(8.0f);
        for (int side = 0; side < 2; ++side) {
          // Two cells per row: row 0 shows corners 0 and 1, row 1 shows corners 2 and 3.
          const int corner = row_index * 2 + side;
          row.cell({widths.column, 2.0f * kFieldHeight + row.spacing().y}, widgets::Direction::top_down,
                   [&](Region& column) {
                     widgets::label(column, kCornerLabels[corner]);
                     const Response r = widgets::shape_menu_text_edit_sized_with_hint(
                         column, {widths.field, kFieldHeight}, corners[static_cast<std::size_t>(corner)],
                         std::string_view{});
                     note_control("corner_radius_" + std::to_string(corner), r);
                     // A typed corner goes back through the array alone; the function's result
                     // speaks only of the "Internal Corners" switch.
                     if (r.changed) {
                       std::string& text = corners[static_cast<std::size_t>(corner)];
                       text = filter_unsigned_decimal(text);
                     }
                   });
        }
      });
    }
    internal_toggled = internal_switch(ui, internal);
  }
  return internal_toggled;
}

void corner_radius_section(Region& ui, UiMemory& memory, Id panel, state::ShapeEditForm& form, int decimals,
                           bool& changed) {
  widgets::section_heading(ui, "Corner Radius");
  // The numbers of the rectangle are taken from the form before the inputs are drawn, so the radii
  // are fitted to the width and height texts as they are at this point.
  if (draw_corner_radius_inputs(ui, memory, panel, form.corner_radius_texts, form.internal_corners, decimals,
                                rectangle_numbers(form))) {
    changed = true;
  }
}

void draft_corner_radius_section(Region& ui, UiMemory& memory, Id panel, state::ShapeEditForm& form, int decimals,
                                 std::optional<state::SquareDraft>& draft) {
  widgets::section_heading(ui, "Corner Radius");
  if (!draw_corner_radius_inputs(ui, memory, panel, form.corner_radius_texts, form.internal_corners, decimals,
                                 rectangle_numbers(form))) {
    return;
  }
  // A toggle without a draft changes the form alone, and the repaint below is requested either
  // way.
  if (draft) copy_corner_switch_to_square_draft(form, *draft);
  repaint_signal::request_repaint();
}

void count_section(Region& ui, std::string_view heading, std::string& count) {
  widgets::section_heading(ui, heading);
  widgets::label(ui, "Count:");
  const float width = std::min(ui.available_width(), 118.0f);
  // The result is dropped, so a new count shows up only in the text.
  decimal_field(ui, count, DecimalField::unsigned_number, width, "shape_count");
}

// Four groups, each followed by a gap. Position, size and rotation pass the changed flag on; the
// points group does not, as count_section has no such argument.
void show_star_param_fields(Region& ui, state::ShapeEditForm& form, std::string_view unit, bool& changed) {
  sidebar_section(ui, [&](Region& s) { position_section(s, form.x_text, form.y_text, unit, changed); });
  sidebar_section(ui, [&](Region& s) {
    PairedRowPlaces places;
    // The unit goes into the outer radius label alone, since the inner one is a percentage and has
    // no placeholder.
    if (paired_field_row(s, "Size", "Outer Radius ({}):", "Inner Radius (%):", form.radius_text,
                         form.inner_percent_text, DecimalField::unsigned_number, unit, &places)) {
      changed = true;
    }
    note_places(places, "star_outer_radius", "star_inner_percent");
  });
  sidebar_section(ui, [&](Region& s) { count_section(s, "Points", form.count_text); });
  sidebar_section(ui, [&](Region& s) { rotation_section(s, form.rotation_text, changed); });
}

// ---- polylines ---------------------------------------------------------------

void polyline_input_mode_section(Region& ui, UiMemory& memory) {
  widgets::section_heading(ui, "Input Mode");
  // Works on a local copy that the two options alter in turn: picking the first clears it before
  // the second is drawn, so the second already appears unselected.
  bool end_mode = polyline_input_mode(memory);
  ui.horizontal([&](Region& row) {
    if (radio_option(row, "Angle/Length", !end_mode, "polyline_mode_angle")) end_mode = false;
    if (radio_option(row, "End X/Y", end_mode, "polyline_mode_end")) end_mode = true;
  });
  memory.set<bool>(slots::polyline_input_mode, end_mode);
}

void polyline_next_point_section(Region& ui, bool end_mode, PolylineEntryTexts& texts,
                                 std::vector<core::geometry::PointF32>& points) {
  PairedRowPlaces places;
  if (end_mode) {
    widgets::section_heading(ui, "Next Point (End X/Y)");
    paired_field_row(ui, "", "X:", "Y:", texts.end_x, texts.end_y, DecimalField::signed_number, "", &places);
    note_places(places, "polyline_end_x", "polyline_end_y");
    // The panel's X and Y cells, whichever row shows them.
    note_places(places, "polyline_x", "polyline_y");
  } else {
    widgets::section_heading(ui, "Next Point (Angle/Length)");
    const PairedRowWidths widths = paired_row_widths(ui.available_width());
    ui.horizontal([&](Region& row) {
      row.set_item_spacing_x(8.0f);
      // One label line, the row gap and the field; the labels here are short and are not measured
      // for wrapping, unlike in paired_field_row.
      const float height = widgets::text_size("", 13.0f).y + row.spacing().y + kFieldHeight;
      row.cell({widths.column, height}, widgets::Direction::top_down, [&](Region& column) {
        widgets::label(column, "Angle (\u00b0):");
        decimal_field(column, texts.angle, DecimalField::signed_number, widths.field, "polyline_angle");
      });
      row.cell({widths.column, height}, widgets::Direction::top_down, [&](Region& column) {
        widgets::label(column, "Length:");
        decimal_field(column, texts.length, DecimalField::unsigned_number, widths.field, "polyline_length");
      });
    });
  }
  ui.add_space(4.0f);
  ui.horizontal([&](Region& row) {
    // The buttons come after the fields, so a click uses the texts as edited and filtered in this
    // same pass.
    if (pill(row, "Add Point", "polyline_add_point")) {
      if (end_mode) {
        add_point_by_end(texts.end_x, texts.end_y, points);
      } else {
        add_point_by_angle(texts.angle, texts.length, points);
      }
    }
    if (pill(row, "Undo Last Point", "polyline_undo_point")) undo_last_point(points);
  });
  // Tested after the two buttons above, so it sees a point added or removed in this pass. When the
  // test fails, && skips the pill and the button is not drawn.
  if (can_return_to_start(points) && pill(ui, "Return to Start Position", "polyline_return_to_start")) {
    return_to_start(points);
  }
}

void polyline_starting_point_section(Region& ui, PolylineEntryTexts& texts,
                                     std::vector<core::geometry::PointF32>& points) {
  PairedRowPlaces places;
  paired_field_row(ui, "Starting Point", "X:", "Y:", texts.start_x, texts.start_y, DecimalField::signed_number, "",
                   &places);
  note_places(places, "polyline_start_x", "polyline_start_y");
  // The same two fields are noted again under the names shared with the next-point row.
  note_places(places, "polyline_x", "polyline_y");
  // Editing the start texts moves nothing by itself; the points are touched only when this button
  // is clicked.
  if (pill(ui, "Set Start Point", "polyline_set_start")) set_start_point(texts.start_x, texts.start_y, points);
}

void path_winding_section(Region& ui, bool& clockwise) {
  widgets::section_heading(ui, "Path winding");
  widgets::LabelStyle wrapped;
  wrapped.wrap = true;
  widgets::label(ui, "Used for profile toolpaths (offset side / fillet behavior).", wrapped);
  // One bool backs both options, so exactly one of them is selected, and a click on the option
  // already chosen changes nothing.
  if (radio_option(ui, "Clockwise (CW)", clockwise, "polyline_winding_cw")) clockwise = true;
  if (radio_option(ui, "Counter-clockwise (CCW)", !clockwise, "polyline_winding_ccw")) clockwise = false;
}

Rect polyline_points_section(Region& ui, UiMemory& memory, PolylineEditTexts& texts, bool& changed) {
  widgets::section_heading(ui, "Points (" + std::to_string(texts.x.size()) + ")");
  widgets::ScrollAreaOptions options;
  options.salt = "polyline_points_list";
  options.max_height = 300.0f;
  const Rect area = widgets::scroll_area(ui, memory, options, [&](Region& list) {
    // Two fields share a row with their labels, so each gets half the width less 60, but at least
    // 40: a width of 300 gives 90, and 180 gives 40 instead of 30.
    const float field = std::max(list.available_width() * 0.5f - 60.0f, 40.0f);
    // Stopping at the shorter list keeps both indexed reads in range if the X and Y texts differ
    // in number; the heading counts the X texts.
    for (std::size_t i = 0; i < texts.x.size() && i < texts.y.size(); ++i) {
      widgets::label(list, "Point " + std::to_string(i + 1) + ":");
      list.horizontal([&](Region& row) {
        widgets::label(row, "X:");
        // Control names count from 0 while the visible label counts from 1, so "Point 1:" belongs
        // to "polyline_point_x_0".
        if (decimal_field(row, texts.x[i], DecimalField::signed_number, field, "polyline_point_x_" + std::to_string(i))) {
          changed = true;
        }
        widgets::label(row, "Y:");
        if (decimal_field(row, texts.y[i], DecimalField::signed_number, field, "polyline_point_y_" + std::to_string(i))) {
          changed = true;
        }
      });
      list.add_space(4.0f);
    }
  });
  // The scroll area returns a plain rectangle, so it is put into a Response for note_control.
  Response noted;
  noted.rect = area;
  note_control("polyline_points_list", noted);
  return area;
}

}  // namespace app::drawing_ops

/*
 * Draws the two repeat panels and the Variable Text group they share, anew in each frame. A panel
 * syncs its list of shapes with the picks, loads a local copy of its settings from interface
 * memory, lets the fields edit that copy and stores it back. Only then are Apply and Cancel
 * handled, because the model's apply functions receive the memory and not the settings. The
 * Variable Text group returns a plan for Apply and, when its fit button is clicked, a new count
 * that the panel writes into its own text.
 */
#include "app/ui/drawing_ops/repeat_menus.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/drawing_ops/sidebar_icons.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::drawing_ops {

using namespace app::widgets;

namespace {

constexpr Vec2 kFieldSize{80.0f, 24.0f};
constexpr Vec2 kGridSpacing{10.0f, 4.0f};

std::string decimal(std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so 24 characters suffice and the error code needs no
  // check. to_chars writes no terminator, hence the string is built from the two pointers.
  char buffer[24];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, done.ptr);
}

void wrapped(Region& ui, std::string_view text, Color32 color = theme::kTransparent) {
  LabelStyle style;
  style.wrap = true;
  style.color = color;
  label(ui, text, style);
}

void hint(Region& ui, std::string_view text) {
  LabelStyle style;
  style.points = ui.style().text.small;
  style.color = theme::weak_text_color(ui.dark());
  style.wrap = true;
  label(ui, text, style);
}

// The yellow (dark theme) or brown (light theme) of a count that does not
// match.
Color32 warning_color(bool dark) { return dark ? Color32{255, 255, 0, 255} : Color32{146, 64, 14, 255}; }

// One row of a label-and-field grid.
struct GridRow {
  // Only a view, so the text must outlive the label_grid call; the callers here pass string
  // literals.
  std::string_view label;
  std::function<void(Region&)> cell;
};

// Two columns: the labels, as wide as the widest, then the cells; 10
// points between the columns and 4 between the rows.
void label_grid(Region& ui, const std::vector<GridRow>& rows) {
  float widest = 0.0f;
  // The width must be known before the first row is drawn, since rows already placed cannot be
  // widened afterwards. The labels are measured at 13 points, so a change of their size has to be
  // made here too.
  for (const GridRow& row : rows) widest = std::max(widest, text_width(row.label, 13.0f));
  // The scope keeps the tighter row spacing inside the grid, so the rest of the panel is laid out
  // as before.
  ui.scope([&](Region& grid) {
    grid.set_item_spacing({grid.spacing().x, kGridSpacing.y});
    for (const GridRow& row : rows) {
      grid.horizontal([&](Region& line) {
        line.set_item_spacing_x(kGridSpacing.x);
        // The inner scope confines the fixed width to the label; the cell then starts at the same
        // x in each row.
        line.scope([&](Region& cell) {
          cell.set_width(widest);
          label(cell, row.label);
        });
        // Cells run before label_grid returns, which is what lets callers capture their locals by
        // reference.
        row.cell(line);
      });
    }
  });
}

// An 80 × 24 field noted as `control`; true when its text changed.
bool field(Region& ui, std::string& text, std::string_view control) {
  const Response r = shape_menu_text_edit_sized_with_hint(ui, kFieldSize, text);
  note_control(control, r);
  return r.changed;
}

// The selection group of both panels; gives the listed shapes.
void selection_group(Region& ui, std::size_t count, std::string_view noun, std::string_view empty_warning) {
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Selection");
    label(group, "Selected: " + decimal(count) + " " + std::string(noun));
    // Both panels return early for an empty list, so this warning is followed by nothing but
    // Cancel.
    if (count == 0) wrapped(group, empty_warning);
  });
}

// The panel's message of a refused Apply, in red.
void message_under(Region& ui, const std::optional<std::string>& message) {
  if (message) {
    ui.add_space(kPanelGap);
    error_label(ui, *message);
  }
}

}  // namespace

// ---- the "Variable Text" group ---------------------------------------------

void show_variable_text_section(Region& ui, VariableTextUi& settings, const RepeatLayout& layout,
                                std::optional<std::uint64_t>& fit, bool& load_requested) {
  section_heading(ui, "Variable Text");
  hint(ui, "Each copy gets its own {n} number and list row.");
  ui.add_space(4.0f);

  std::vector<GridRow> rows{
      {"Start:", [&](Region& r) { field(r, settings.start_text, "variable_text_start"); }},
      {"Step:", [&](Region& r) { field(r, settings.step_text, "variable_text_step"); }},
      {"Digits:",
       [&](Region& r) {
         // Drawn without field(), because the hover text needs the Response, which field() does
         // not hand back.
         Response digits = shape_menu_text_edit_sized_with_hint(r, kFieldSize, settings.digits_text);
         r.show_hover_text(digits, "Leading zeros up to this many digits (3 gives 001).");
         note_control("variable_text_digits", digits);
       }},
  };
  // A circle has no rows or columns to number along, so the Order row is for grids only.
  if (!layout.circle) {
    rows.push_back({"Order:", [&](Region& r) {
                      if (radio_option(r, "Across rows", settings.across_rows, "variable_text_across_rows")) {
                        settings.across_rows = true;
                      }
                      // Both radios show the same flag. This one is drawn after the first has
                      // acted, so a click on "Across rows" already leaves it unselected in the
                      // same frame.
                      if (radio_option(r, "Down columns", !settings.across_rows, "variable_text_down_columns")) {
                        settings.across_rows = false;
                      }
                    }});
  }
  label_grid(ui, rows);
  ui.add_space(8.0f);

  noted_switch_row(ui, "Values from a list", settings.values_from_list, "variable_text_from_list");
  // Leaving here does not touch the list text, so it is still there when the switch is turned on
  // again.
  if (!settings.values_from_list) return;

  hint(ui, "One row per copy. Separate columns with commas and use {1}, {2} in the text, or column names when the "
           "first row has them.");
  ui.add_space(4.0f);
  const Response list = shape_menu_text_multiline(ui, settings.list_text, 5);
  note_control("variable_text_list", list);
  ui.add_space(4.0f);

  ui.horizontal_wrapped([&](Region& row) {
    Response load = pill_button(row, "Load CSV\u2026").add(row);
    row.request_cursor(load, CursorShape::pointing_hand);
    note_control("variable_text_load_csv", load);
    // The flag is only raised here; the caller starts it at false and turns it into a request once
    // the group is drawn.
    if (load.clicked) load_requested = true;
    checkbox(row, "First row has column names", settings.first_row_has_names, "", "variable_text_first_row");
  });
  if (settings.message) wrapped(ui, *settings.message, ui.style().visuals.error_text);

  // Parsed again in each frame, after the text field and the checkbox, so the summary and warning
  // count what was just edited.
  const VariableList parsed = VariableList::parse(settings.list_text, settings.first_row_has_names);
  if (parsed.rows.empty()) return;
  ui.add_space(4.0f);
  wrapped(ui, list_summary(parsed));

  // Compares list rows with the places of the layout. Eight rows on a 2 by 3 grid, for example,
  // warn that there are 6 places and that the last 2 rows are left out.
  const std::optional<std::string> warning = place_count_warning(parsed.rows.size(), layout);
  if (!warning) return;
  wrapped(ui, *warning, warning_color(ui.dark()));
  // A warning can come without a button. Five rows on a 2 by 3 grid leave a place unused, yet with
  // three columns they still need two grid rows, so there is no better count to offer.
  if (const std::optional<std::uint64_t> needed = fit_request(parsed.rows.size(), layout)) {
    Response button = pill_button(ui, fit_button_label(layout, *needed)).add(ui);
    ui.request_cursor(button, CursorShape::pointing_hand);
    note_control("variable_text_fit", button);
    // Only passes the count out, as the text for rows or items belongs to the panel and not to
    // this group.
    if (button.clicked) fit = *needed;
  }
}

RepeatVariableText show_repeat_variable_text(Region& ui, ui_memory::UiMemory& memory,
                                             std::span<const core::drawing::Shape> shapes,
                                             std::span<const std::size_t> listed, const RepeatLayout& layout) {
  RepeatVariableText out;
  const VariableTextOffer offer = variable_text_offer(listed, shapes);
  // Without a placeholder in a listed text the result stays empty, so Apply gets no plan and the
  // copies keep their text unchanged.
  if (!offer.section) {
    if (offer.hint) {
      ui.add_space(kPanelGap);
      hint(ui, "Type {n} in the text for numbered copies, or {1} for names from a list.");
    }
    return out;
  }
  // The group edits this copy, which is stored below whether or not something changed.
  VariableTextUi settings = variable_text_ui(memory);
  bool load_requested = false;
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    show_variable_text_section(group, settings, layout, out.fit, load_requested);
  });
  store_variable_text_ui(memory, settings);
  if (load_requested) request_list_file(memory);
  // Built from the settings as edited in this frame, so an Apply click in the same frame uses what
  // the fields show.
  out.plan = plan_from_ui(settings);
  return out;
}

// ---- Repeat Vectors ----------------------------------------------------------

bool show_repeat_inputs(Region& ui, ui_memory::UiMemory& memory, std::optional<state::ShapeIndexSet>& picks,
                        core::drawing::Drawing& drawing, core::undo_manager::UndoManager& undo) {
  // No pick set means the panel is closed: nothing is drawn and the memory is left alone.
  if (!picks) return false;
  panel_heading(ui, "Repeat Vectors");
  ui.add_space(kPanelGap);
  // The list may come back empty even while `picks` holds indices, since a list already in the
  // slot counts. The code below therefore tests the list and not the picks.
  const std::vector<std::size_t> listed = sync_repeat_list(memory, slots::repeat_selected_indices, picks);
  selection_group(ui, listed.size(), "shape(s)", "\u26a0 Please select at least one shape to repeat.");
  ui.add_space(kPanelGap);
  // With nothing to repeat only Cancel is offered, and returning here also skips loading and
  // storing the settings.
  if (listed.empty()) {
    const Response cancel = add_cancel_button(ui, "Cancel");
    note_control("repeat_cancel", cancel);
    if (cancel.clicked) close_repeat_panel(memory, slots::repeat_selected_indices, slots::repeat_grid_message, picks);
    return false;
  }

  // One copy for all the groups below; they edit it in turn, and it is stored once before the
  // buttons.
  GridRepeatSettings settings = grid_settings(memory);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Grid Configuration");
    label_grid(group, {{"Rows:", [&](Region& r) { field(r, settings.rows, "repeat_rows"); }},
                       {"Columns:", [&](Region& r) { field(r, settings.columns, "repeat_columns"); }}});
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Spacing");
    group.horizontal([&](Region& row) {
      if (radio_option(row, "Between Centers", settings.between_centers, "repeat_between_centers")) {
        settings.between_centers = true;
      }
      if (radio_option(row, "Between Vectors", !settings.between_centers, "repeat_between_vectors")) {
        settings.between_centers = false;
      }
    });
    if (settings.between_centers) {
      between_centers_grid_icon(group);
    } else {
      between_vectors_grid_icon(group);
    }
    // Each mode has its own pair of texts, so changing the mode neither loses nor mixes spacings.
    // The pair is chosen after the radios, so a click brings up the other pair in the same frame.
    std::string& x = settings.between_centers ? settings.centre_x_spacing : settings.vector_x_spacing;
    std::string& y = settings.between_centers ? settings.centre_y_spacing : settings.vector_y_spacing;
    label_grid(group, {{"X Spacing:", [&](Region& r) { field(r, x, "repeat_x_spacing"); }},
                       {"Y Spacing:", [&](Region& r) { field(r, y, "repeat_y_spacing"); }}});
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Direction");
    label(group, "X Direction:");
    group.horizontal([&](Region& row) {
      if (radio_option(row, "Left (-)", !settings.right, "repeat_left")) settings.right = false;
      if (radio_option(row, "Right (+)", settings.right, "repeat_right")) settings.right = true;
    });
    group.add_space(4.0f);
    label(group, "Y Direction:");
    group.horizontal([&](Region& row) {
      if (radio_option(row, "Up (+)", settings.up, "repeat_up")) settings.up = true;
      if (radio_option(row, "Down (-)", !settings.up, "repeat_down")) settings.up = false;
    });
  });

  // Read after the Rows and Columns fields, so the place count in the Variable Text group follows
  // what was typed in this frame.
  RepeatLayout layout;
  layout.rows = read_repeat_count(settings.rows);
  layout.columns = read_repeat_count(settings.columns);
  const RepeatVariableText variable = show_repeat_variable_text(ui, memory, drawing.shapes(), listed, layout);
  // The fit button changes the rows and leaves the columns: 8 list rows in 3 columns give 3. The
  // Rows field was drawn earlier, so the new number appears in the next frame.
  if (variable.fit) settings.rows = decimal(*variable.fit);
  // Has to come before Apply, which finds the settings in memory; stored later, it would repeat
  // with the values of the frame before.
  store_grid_settings(memory, settings);

  ui.add_space(kPanelGap);
  bool changed = false;
  ui.horizontal([&](Region& row) {
    Response apply = primary_button(row, "Apply Repeat").add(row);
    row.request_cursor(apply, CursorShape::pointing_hand);
    note_control("repeat_apply", apply);
    const Response cancel = add_cancel_button(row, "Cancel");
    note_control("repeat_cancel", cancel);
    if (apply.clicked) {
      // A successful Apply closes the panel by resetting `picks`. A refused one leaves it open,
      // with the reason in the message slot.
      changed = apply_grid_repeat_panel(memory, picks, variable.plan, drawing, undo);
    } else if (cancel.clicked) {
      close_repeat_panel(memory, slots::repeat_selected_indices, slots::repeat_grid_message, picks);
    }
  });
  // Read after the buttons, so a refusal from this frame's click is already shown.
  message_under(ui, memory.get<std::string>(slots::repeat_grid_message));
  ui.add_space(kPanelGap);
  return changed;
}

// ---- Circular Repeat ---------------------------------------------------------

bool show_circular_repeat_inputs(Region& ui, ui_memory::UiMemory& memory, std::optional<state::ShapeIndexSet>& picks,
                                 core::drawing::Drawing& drawing, core::undo_manager::UndoManager& undo) {
  if (!picks) return false;
  panel_heading(ui, "Circular Repeat");
  ui.add_space(kPanelGap);
  // The list and the message have slots of their own, so this panel does not disturb those of the
  // grid panel.
  const std::vector<std::size_t> listed = sync_repeat_list(memory, slots::circular_repeat_selected_indices, picks);
  selection_group(ui, listed.size(), "vector(s)", "\u26a0 Please select at least one vector to repeat.");
  ui.add_space(kPanelGap);
  if (listed.empty()) {
    const Response cancel = add_cancel_button(ui, "Cancel");
    note_control("circular_repeat_cancel", cancel);
    if (cancel.clicked) {
      close_repeat_panel(memory, slots::circular_repeat_selected_indices, slots::circular_repeat_message, picks);
    }
    return false;
  }

  // The shapes and the list are passed because the starting centre depends on the selection:
  // squares at (10, -4) and (20, 0) give 15.00 and -2.00.
  CircularRepeatPanel panel = circular_panel(memory, drawing.shapes(), listed);
  CircularRepeatTexts& texts = panel.texts;
  CircularRepeatChoices& choices = panel.choices;
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Rotation Center");
    const auto centre_field = [&](std::string& text, std::string_view control) {
      // The cell outlives this call, so it holds the control name by value. The text may be a
      // reference, because it lies in `panel`, which lasts for the whole function.
      return [&text, control](Region& r) {
        // Filtering runs only after an edit. Typing "x.5678-" behind "1" leaves "1.567": the stray
        // characters go and three decimals stay.
        if (field(r, text, control)) text = filter_centre_text(text);
      };
    };
    label_grid(group, {{"X:", centre_field(texts.centre_x, "circular_repeat_centre_x")},
                       {"Y:", centre_field(texts.centre_y, "circular_repeat_centre_y")}});
    // The switch for this flag is drawn further down, so the picture follows a click on it one
    // frame later.
    if (choices.rotate_copies) {
      rotated_pcd(group);
    } else {
      unrotated_pcd(group);
    }
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Items");
    label(group, "Number of Items:");
    field_and_switch(group, "Rotate copies", choices.rotate_copies, [&](Region& row, float width) {
      // The width is what the switch leaves on the row, so the fixed size of field() cannot be
      // used.
      const Response items = shape_menu_text_edit_sized_with_hint(row, {width, 24.0f}, texts.items);
      note_control("circular_repeat_items", items);
    });
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Angle");
    group.horizontal([&](Region& row) {
      if (radio_option(row, "Total Angle", choices.total_mode, "circular_repeat_total")) choices.total_mode = true;
      if (radio_option(row, "Incremental", !choices.total_mode, "circular_repeat_incremental")) {
        choices.total_mode = false;
      }
    });
    group.add_space(4.0f);
    // Total and increment angles are separate texts, so neither overwrites the other. They share
    // one control name, which is unambiguous because only one of them is drawn in a frame.
    if (choices.total_mode) {
      label_grid(group, {{"Total Angle (\u00b0):", [&](Region& r) { field(r, texts.total_angle, "circular_repeat_angle"); }}});
      total_angle_pcd(group);
    } else {
      label_grid(group, {{"Increment Angle (\u00b0):",
                          [&](Region& r) { field(r, texts.increment_angle, "circular_repeat_angle"); }}});
      incremental_angle_pcd(group);
    }
  });

  RepeatLayout layout;
  // Makes the group count places by `items` and leave out the Order row.
  layout.circle = true;
  layout.items = read_item_count(texts.items);
  const RepeatVariableText variable = show_repeat_variable_text(ui, memory, drawing.shapes(), listed, layout);
  // As in the grid panel, the new count is stored now and seen in its field in the next frame.
  if (variable.fit) texts.items = decimal(*variable.fit);
  store_circular_panel(memory, panel);

  ui.add_space(kPanelGap);
  // The last argument is the prefix of the recorded names, as in "circular_repeat_apply".
  const ApplyCancel buttons = apply_cancel_row(ui, true, "circular_repeat");
  bool changed = false;
  if (buttons.apply) {
    changed = apply_circular_repeat_panel(memory, picks, variable.plan, drawing, undo);
  } else if (buttons.cancel) {
    close_repeat_panel(memory, slots::circular_repeat_selected_indices, slots::circular_repeat_message, picks);
  }
  message_under(ui, memory.get<std::string>(slots::circular_repeat_message));
  ui.add_space(kPanelGap);
  return changed;
}

}  // namespace app::drawing_ops

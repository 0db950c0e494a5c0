/*
 * Draws sidebars that mostly report state: the measure tool, the node edit help and the joined
 * path summary. The show_ functions choose which sections appear and wrap each in a group; the
 * section functions add a heading and rows to the Region they are given. Texts for points and
 * measurements are made by the model's functions, so this code only places them. The measure panel
 * also takes input: a switch for point snapping and a button that clears the measurement once both
 * points exist.
 */
#include "app/ui/drawing_ops/read_only_menus.hpp"

#include <cmath>
#include <string>

#include "app/model/drawing_ops/read_only_sidebars.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

using namespace app::widgets;

namespace {

// The gap comes after the group, so sections stack evenly without spacing code at the calls.
template <class F>
void group(Region& ui, F&& body) {
  sidebar_group(ui, body);
  ui.add_space(kPanelGap);
}

// "Name:" and its value on one row; the value in `color` when given.
void value_row(Region& ui, std::string_view name, std::string_view value, std::optional<Color32> color = {}) {
  ui.horizontal([&](Region& row) {
    label(row, name);
    LabelStyle style;
    // Without a colour the style's own default stays in force; the name is never tinted.
    if (color) style.color = *color;
    label(row, value, style);
  });
}

// A missing point shows the prompt `missing` in the weak colour, so that it does not read as a
// value; unit and decimals then play no part.
void point_row(Region& ui, std::string_view name, const std::optional<state::PointF32>& point,
               std::string_view unit, int decimals, Color32 weak, std::string_view missing) {
  if (point) {
    value_row(ui, name, measure_point_text(*point, decimals, unit));
  } else {
    value_row(ui, name, missing, weak);
  }
}

}  // namespace

void measure_points_section(Region& ui, const state::MeasureState& measure, std::string_view unit, int decimals,
                            Color32 weak) {
  const float width = ui.available_width();
  // Fills the group's width, but passes over an infinite, NaN or collapsed width, which could not
  // serve as a real one.
  if (std::isfinite(width) && width > 0.0f) ui.set_width(width);
  section_heading(ui, "Points");
  const MeasurePoints points = measure_points(measure);
  point_row(ui, "Cursor:", points.cursor, unit, decimals, weak, "Move cursor over canvas");
  point_row(ui, "Point 1:", points.first, unit, decimals, weak, "Click to set");
  if (points.first) point_row(ui, "Point 2:", points.second, unit, decimals, weak, "Click to set");
}

// From (0, 0) to (3, 4) with three decimals and "mm" the rows read 5.000 mm, 53.1° and X 3.000, Y
// 4.000 mm.
void measurements_section(Region& ui, state::PointF32 first, state::PointF32 second, std::string_view unit,
                          int decimals) {
  section_heading(ui, "Measurements");
  const MeasureValues values = measure_values(first, second, decimals, unit);
  value_row(ui, "Distance:", values.distance);
  value_row(ui, "Angle:", values.angle);
  value_row(ui, "Delta:", values.delta);
}

void measure_how_to_section(Region& ui, Color32 weak) {
  section_heading(ui, "How to use");
  LabelStyle style;
  style.color = weak;
  style.wrap = true;
  label(ui, "\u2022 Click on canvas to set first point", style);
  label(ui, "\u2022 Click again to set second point", style);
  label(ui, "\u2022 Measurements will be displayed", style);
}

void node_edit_section(Region& ui) {
  section_heading(ui, "Node Edit");
  LabelStyle wrapped;
  wrapped.wrap = true;
  label(ui, "Select a vector and drag corner handles to move vertices.", wrapped);
  label(ui, "Drag midpoint handles or click a segment to insert a node.", wrapped);
  label(ui, "Shift constrains moves to horizontal or vertical.", wrapped);
  ui.add_space(8.0f);
}

void joined_path_section(Region& ui, std::size_t segments, bool closed) {
  section_heading(ui, "Joined Path");
  label(ui, "Segments: " + std::to_string(segments));
  label(ui, std::string("Closed: ") + (closed ? "Yes" : "No"));
  label(ui, "Use Join tools to modify.");
}

void show_measure_sidebar(Region& ui, state::MeasureState& measure, std::string_view unit, int decimals) {
  const Color32 weak = theme::weak_text_color(ui.dark());
  panel_heading(ui, "Measure Tool");
  ui.add_space(8.0f);
  group(ui, [&](Region& g) {
    section_heading(g, "Options");
    labeled_switch(g, "Snap to points", measure.snap_to_points);
  });
  group(ui, [&](Region& g) { measure_points_section(g, measure, unit, decimals, weak); });
  const MeasurePoints points = measure_points(measure);
  // Both optionals are dereferenced below, so this return must stay ahead of the measurements. It
  // also keeps the clear button back until a measurement is complete.
  if (!points.first || !points.second) {
    group(ui, [&](Region& g) { measure_how_to_section(g, weak); });
    return;
  }
  group(ui, [&](Region& g) { measurements_section(g, *points.first, *points.second, unit, decimals); });
  Response clear = pill_button(ui, "Clear & Start New Measurement").add(ui);
  ui.request_cursor(clear, CursorShape::pointing_hand);
  note_control("measure_clear", clear);
  // Clearing comes after the rows are drawn, so the frame of the click still shows the old values.
  if (clear.clicked) clear_measurement(measure);
}

void show_node_edit_sidebar(Region& ui) {
  group(ui, [&](Region& g) { node_edit_section(g); });
}

void show_edit_joined_path(Region& ui, const core::drawing::Shape& shape) {
  const std::optional<JoinedPathSummary> summary = joined_path_summary(shape);
  if (!summary) return;
  group(ui, [&](Region& g) { joined_path_section(g, summary->segments, summary->closed); });
}

}  // namespace app::drawing_ops

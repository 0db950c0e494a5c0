/*
 * Draws the bridge settings of a toolpath for CNC and laser and gathers the user's changes in a
 * TabEdits value. Both groups run the same sequence: read the fields and the canvas-selection
 * flag, draw the shared head, then the machine's own settings, then the shared placement rows.
 * While tabs are off, the head alone is drawn. The CNC group hands its edits to the finishing call
 * itself, whereas the laser group returns them and leaves that step to its caller. The small field
 * helpers also record where each control was drawn, under its control name.
 */
#include "app/ui/toolpath_panel/tabs_section_view.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/model/drawing_ops/text_panels.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/ui/toolpath_panel/sidebar_icons.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/tabs.hpp"

namespace app::toolpath_panel_view {
using widgets::Color32;
using widgets::Rect;
using widgets::Region;
using widgets::Response;

namespace panel_fields {

void note(std::string_view name, const Rect& r) {
  // The record takes position and size, not two corners: a rectangle from (10, 20) to (110, 44) is
  // noted as 10, 20, 100, 24.
  test_state::note_control(std::string(name), {r.min.x, r.min.y, r.width(), r.height()});
}

void hover_label(Region& ui, std::string_view text, std::string_view hover) {
  Response r = widgets::label(ui, text);
  // An empty hover text means no tooltip. The CNC group relies on this for its spacing and maximum
  // labels.
  if (!hover.empty()) ui.show_hover_text(r, std::string(hover));
}

void weak_label(Region& ui, std::string_view text) {
  widgets::label(ui, text, widgets::LabelStyle{.color = theme::weak_text_color(ui.dark()), .wrap = true});
}

void colored_label(Region& ui, std::string_view text, Color32 color) {
  widgets::label(ui, text, widgets::LabelStyle{.color = color, .wrap = true});
}

bool switch_row(Region& ui, std::string_view text, std::string_view hover, bool& on, std::string_view control) {
  bool changed = false;
  ui.horizontal([&](Region& row) {
    // Room for the switch and one gap is taken off before the label is laid out, so a long text
    // wraps instead of pushing the switch out of the row. With 200 available and a gap of 8, the
    // label gets 163.1.
    const float label_width = std::max(row.available_width() - 28.9f - row.spacing().x, 0.0f);
    row.scope([&](Region& scope) {
      scope.set_max_width(label_width);
      Response l = widgets::label(scope, text, widgets::LabelStyle{.wrap = true});
      if (!hover.empty()) scope.show_hover_text(l, std::string(hover));
    });
    const Response r = widgets::visibility_switch(row, on, true);
    // The switch alone is noted under the control name, not the label beside it.
    note(control, r.rect);
    changed = r.changed;
  });
  return changed;
}

bool value_field(Region& ui, ui_memory::UiMemory& memory, std::string_view control, float& value, int decimals,
                 float low, float high, std::string_view hover) {
  // The text comes from a draft kept in memory under the control's name, so two fields sharing a
  // name would share one draft. The same id must be used when the edit is applied below.
  std::string text =
      drawing_ops::draft_field_text(memory, slots::toolpath_field_text.named(control).id(), value, decimals);
  Response r;
  ui.scope([&](Region& field) {
    // At least 1 wide, even when the region has no room left.
    field.set_width(std::max(ui.available_width(), 1.0f));
    r = widgets::shape_menu_text_edit_singleline_inner(field, text, false, control);
  });
  if (!hover.empty()) ui.show_hover_text(r, std::string(hover));
  note(control, r.rect);
  // Without an edit the value is left exactly as it was, so drawing the field does not round it to
  // the shown decimals.
  if (!r.changed) return false;
  const float before = value;
  drawing_ops::apply_tracked_field_text(memory, slots::toolpath_field_text.named(control).id(), text,
                                        drawing_ops::FieldRule::any, value);
  // std::clamp passes NaN through, because its comparisons are false for NaN, so NaN is replaced
  // by the lower limit first.
  if (std::isnan(value)) value = low;
  value = std::clamp(value, low, high);
  // The comparison is made after clamping. With limits 0 and 100, typing 250 over 50 stores 100
  // and returns true; typing 250 over 100 leaves 100 and returns false.
  return value != before;
}

bool count_field(Region& ui, ui_memory::UiMemory& memory, std::string_view control, std::int32_t& value,
                 std::int32_t low, std::int32_t high, bool enabled) {
  // A disabled count is a plain weak label: it has no text field, notes no control and cannot
  // report a change.
  if (!enabled) {
    ImGui::BeginDisabled(true);
    widgets::label(ui, std::to_string(value),
                   widgets::LabelStyle{.color = theme::weak_text_color(ui.dark()), .wrap = false});
    ImGui::EndDisabled();
    return false;
  }
  float shown = static_cast<float>(value);
  // The float field gets far wider limits than the caller's, so that an out-of-range number
  // reaches the clamp below and can be told apart from no edit. Half the int32 range also keeps
  // the rounded result within int32.
  const float lowest = static_cast<float>(std::numeric_limits<std::int32_t>::min() / 2);
  const float highest = static_cast<float>(std::numeric_limits<std::int32_t>::max() / 2);
  if (!value_field(ui, memory, control, shown, 0, lowest, highest)) return false;
  // Fractions go to the nearest whole number, halves away from zero: 2.5 becomes 3.
  const std::int32_t typed = static_cast<std::int32_t>(std::lround(shown));
  const std::int32_t before = value;
  // With a limit of 1000000 already stored, typing 2000000 leaves the value as it is, but `typed`
  // differs from it and the function returns true.
  value = std::clamp(typed, low, high);
  // A typed value outside the range still counts as an edit of the field.
  return value != before || typed != value;
}

bool slider(Region& ui, std::string_view control, float& value, float low, float high, const char* format,
            float width) {
  const float height = ui.style().spacing.interact_height;
  const Rect place = ui.allocate_space({std::max(width, 1.0f), height});
  // The place is noted before the context check, so it is recorded even where no ImGui context
  // exists and the slider itself is skipped.
  note(control, place);
  if (ImGui::GetCurrentContext() == nullptr) return false;
  // The region has already reserved the space, so ImGui's own cursor is moved there and the slider
  // is drawn over it.
  ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
  ImGui::SetNextItemWidth(place.width());
  // The "##" prefix keeps the name out of the visible label while still giving the slider its own
  // id.
  const std::string id = "##" + std::string(control);
  // AlwaysClamp applies the limits to typed numbers too, not just to dragging.
  return ImGui::SliderFloat(id.c_str(), &value, low, high, format, ImGuiSliderFlags_AlwaysClamp);
}

std::optional<bool> two_options(Region& ui, std::string_view control, bool first_selected, std::string_view first,
                                std::string_view second) {
  // The position is read before the bar is drawn, because drawing moves the cursor down.
  const float top = ui.cursor().y;
  const float left = ui.max_rect().min.x;
  const float width = ui.available_width();
  const std::optional<bool> picked = widgets::sidebar_two_option_tab_bar(ui, first_selected, first, second);
  // The last 8 below the bar are left out of the noted area, which stays at least 1 high.
  const float bottom = std::max(ui.cursor().y - 8.0f, top + 1.0f);
  // Each option is noted as half of the width: with left 10 and width 200, the first covers 10 to
  // 110 and the second 110 to 210.
  note(std::string(control) + "_first", Rect{{left, top}, {left + width / 2.0f, bottom}});
  note(std::string(control) + "_second", Rect{{left + width / 2.0f, top}, {left + width, bottom}});
  // Empty when nothing was picked, true for the first option and false for the second. Callers
  // have to test for a pick before reading the value.
  return picked;
}

}  // namespace panel_fields

namespace tabs_section_view {

// The largest finite float stands for no upper limit; clamping to it also turns an infinite value
// into a finite one.
constexpr float kHuge = std::numeric_limits<float>::max();
constexpr Color32 kOrange{230, 149, 0, 255};

// The framed box around the automatic placement settings.
widgets::Frame auto_box_frame(bool dark) {
  widgets::Frame f;
  f.fill = dark ? Color32{40, 41, 49, 255} : Color32{255, 255, 255, 255};
  f.stroke = {1.0f, dark ? Color32{56, 58, 68, 255} : Color32{220, 223, 230, 255}};
  f.rounding = widgets::Rounding::same(6.0f);
  f.inner_margin = widgets::Margin::same(7);
  return f;
}

// What differs between the CNC and the laser group.
struct GroupText {
  // Each control name starts with this, which keeps the drafts and noted places of the two groups
  // apart. The members are views, so the strings behind them must outlive the drawing of the
  // group.
  std::string_view prefix;  // control names
  std::string_view enable_hover;
  std::string_view spacing_hover;
  std::string_view max_hover;
  std::string_view canvas_hover;
  std::string_view unit_label;
  int decimals = 3;
};

// The automatic box or the manual row, the offset, the nested switch and
// "Clear all tabs": the part both groups share. `spacing_shown` converts a
// stored spacing to what the field shows, `spacing_stored` back.
template <class Shown, class Stored>
void placement_rows(Region& ui, CncSectionContext& cx, toolpath_panel::TabFields tabs, toolpath_panel::TabEdits& edits,
                    const GroupText& text, std::size_t manual_count, Shown&& spacing_shown, Stored&& spacing_stored,
                    bool ends_start_point_picking) {
  const std::string prefix(text.prefix);
  ui.add_space(4.0f);
  if (tabs.automatic) {
    const widgets::Frame box = auto_box_frame(ui.dark());
    const Rect r = box.show(ui, [&](Region& inner) {
      if (const auto pick = panel_fields::two_options(inner, prefix + "_by", !tabs.by_spacing, "Tabs per shape",
                                            "Equal spacing")) {
        // The first option is the count per shape, so the pick is negated to get `by_spacing`.
        toolpath_panel::choose_by_spacing(tabs, edits, !*pick);
      }
      inner.add_space(4.0f);
      if (!tabs.by_spacing) {
        widgets::label(inner, "Tabs per shape:");
        std::int32_t count = static_cast<std::int32_t>(tabs.count);
        if (panel_fields::count_field(inner, cx.memory, prefix + "_count", count, -1000000, 1000000)) {
          // The field lets negative numbers through, and a plain cast would turn -1 into
          // 4294967295, so the entry passes through entered_tab_count before it is stored as
          // unsigned.
          tabs.count = static_cast<std::uint32_t>(toolpath_panel::entered_tab_count(count));
          edits.changed = true;
        }
        // Leaves the box's lambda only; the offset slider and the rows below are still drawn.
        return;
      }
      panel_fields::hover_label(inner, "Tab spacing (" + std::string(text.unit_label) + "):", text.spacing_hover);
      // The conversion works on a copy, and the stored spacing is written back only after an edit.
      // Converting back and forth on every frame could let rounding change it.
      float shown = spacing_shown(tabs.spacing);
      if (panel_fields::value_field(inner, cx.memory, prefix + "_spacing", shown, text.decimals, 0.0f, kHuge)) {
        tabs.spacing = spacing_stored(shown);
        edits.changed = true;
      }
      inner.add_space(4.0f);
      panel_fields::hover_label(inner, "Max tabs per shape:", text.max_hover);
      inner.horizontal([&](Region& row) {
        Region field = row.child(widgets::Direction::top_down);
        // 40 is kept free at the right for the switch that follows the field.
        field.set_width(std::max(row.available_width() - 40.0f, 1.0f));
        std::int32_t limit = static_cast<std::int32_t>(tabs.max_count);
        if (panel_fields::count_field(field, cx.memory, prefix + "_max_count", limit, -1000000, 1000000,
                            tabs.max_count_enabled)) {
          // Guarded like the count above, so that a negative entry is not cast directly to
          // unsigned.
          tabs.max_count = static_cast<std::uint32_t>(toolpath_panel::entered_max_tab_count(limit));
          edits.changed = true;
        }
        row.end_child(field);
        bool limited = tabs.max_count_enabled;
        // The switch comes after the field it controls, so the field becomes editable or weak in
        // the next frame. The stored limit is kept while the switch is off.
        if (widgets::visibility_switch(row, limited, true).changed) {
          tabs.max_count_enabled = limited;
          edits.changed = true;
        }
      });
    });
    panel_fields::note(prefix + "_auto_box", r);
    ui.add_space(4.0f);
    panel_fields::hover_label(ui, "Tab offset",
                    "Rotate auto-placed tabs around the profile. Centre is halfway around; full right returns to the "
                    "start position.");
    float offset = tabs.auto_offset;
    if (panel_fields::slider(ui, prefix + "_offset", offset, 0.0f, 1.0f, "%.2f", ui.available_width()) &&
        offset != tabs.auto_offset) {
      tabs.auto_offset = offset;
      edits.changed = true;
    }
  } else {
    bool active = edits.place_active;
    if (panel_fields::switch_row(ui, "Enable canvas selection", text.canvas_hover, active, prefix + "_canvas_selection")) {
      edits.place_active = active;
      edits.changed = true;
      // Turning canvas selection on ends the picking of a start point where the caller asks for
      // it: the CNC group passes true, the laser group false. Turning it off leaves that picking
      // alone.
      if (active && ends_start_point_picking) toolpath_panel::end_start_point_picking(cx.memory);
    }
    panel_fields::weak_label(ui, toolpath_panel::tabs_placed_text(manual_count));
  }
  ui.add_space(4.0f);
  bool skip = tabs.skip_nested;
  if (panel_fields::switch_row(ui, "Skip nested shapes", "When on, shapes inside another selected shape do not receive tabs.",
                     skip, prefix + "_skip_nested")) {
    tabs.skip_nested = skip;
    edits.changed = true;
  }
  // Offered in manual mode only; automatic placement has no such button.
  if (!tabs.automatic) {
    ui.add_space(8.0f);
    Response clear = widgets::pill_button(ui, "Clear all tabs").add(ui);
    panel_fields::note(prefix + "_clear", clear.rect);
    if (clear.clicked) {
      // No tab is removed here. The flag travels in `edits` to the code that finishes the group,
      // and `changed` is set along with it so that the request also counts as an edit.
      edits.cleared = true;
      edits.changed = true;
    }
  }
}

// The head of both groups: heading, "Enable tabs" and Auto | Manual; false
// while tabs are off.
bool group_head(Region& ui, toolpath_panel::TabFields tabs, toolpath_panel::TabEdits& edits, const GroupText& text) {
  widgets::section_heading(ui, "Bridges / Tabs");
  bool on = tabs.enabled;
  if (panel_fields::switch_row(ui, "Enable tabs", text.enable_hover, on, std::string(text.prefix) + "_enabled")) {
    toolpath_panel::set_tabs_enabled(tabs, edits, on);
  }
  // Tested after the switch has been handled, and the result tells the caller whether to draw the
  // rest of the group.
  if (!tabs.enabled) return false;
  ui.add_space(4.0f);
  if (const auto pick = panel_fields::two_options(ui, std::string(text.prefix) + "_mode", tabs.automatic, "Auto", "Manual")) {
    // "Auto" is the first option, so the pick can be passed on unchanged.
    toolpath_panel::choose_automatic(tabs, edits, *pick);
  }
  return true;
}

}  // namespace tabs_section_view

// Draws a square with the cross-section of a tab in it: a floor line that rises in the middle, to
// a flat top for the regular style and to a point for "3D". Any name other than "3D" gives the
// flat top.
Response cnc_tab_style_diagram(Region& ui, std::string_view style) {
  const Response r = ui.allocate({kDiagramSide, kDiagramSide}, widgets::Sense::none);
  const Color32 k = diagram_colors(ui).k;
  widgets::Painter& painter = widgets::frame_context().painter();
  const widgets::Vec2 c = r.rect.center();
  // Half of 46.8 is 23.4, the same frame size as in the neighbouring pictures.
  const float half = 46.8f / 2.0f;
  const Rect square{{c.x - half, c.y - half}, {c.x + half, c.y + half}};
  painter.rect_stroke(square, k, widgets::Rounding{}, 1.5f);
  painter.line(square.min, {square.max.x, square.min.y}, k, 1.8f);
  const Rect inset = square.shrink(8.0f);
  const float dx = inset.width();
  const float dy = inset.height();
  const float base = inset.max.y;
  // With the centre at (100, 100) the inset runs from 84.6 to 115.4, so the floor lies at y =
  // 115.4 and the tab's top at 84.6 + 0.38 * 30.8 = 96.3.
  const float top = inset.min.y + 0.38f * dy;
  const float x0 = inset.min.x;
  // The points run from left to right and form an open line: six for the flat top, five for the
  // pointed one. The tab stands between 28% and 72% of the width, here x = 93.2 and 106.8.
  std::vector<widgets::Vec2> profile{{x0, base}, {x0 + 0.28f * dx, base}};
  if (style == "3D") {
    profile.push_back({x0 + 0.5f * dx, top});
  } else {
    profile.push_back({x0 + 0.28f * dx, top});
    profile.push_back({x0 + 0.72f * dx, top});
  }
  profile.push_back({x0 + 0.72f * dx, base});
  profile.push_back({inset.max.x, base});
  painter.polyline(profile, k, 1.8f, false);
  return r;
}

void show_cnc_tabs_section(Region& ui, CncSectionContext& cx) {
  toolpath_panel::PanelFrameState& s = cx.state;
  toolpath_panel::TabFields tabs = toolpath_panel::cnc_tab_fields(s);
  // Both flags start false for this frame, while canvas selection starts from the remembered
  // state, read with the current enabled and automatic settings.
  toolpath_panel::TabEdits edits{
      false, false,
      toolpath_panel::read_cnc_tab_place_active(cx.memory, s.values.cnc_tabs_enabled, s.values.cnc_tab_auto)};
  const tabs_section_view::GroupText text{"toolpath_cnc_tabs",
                            "Leave short material bridges on the final profile pass so parts stay attached.",
                            "",
                            "",
                            "Turn on, then click the toolpath on the canvas to add a tab.",
                            s.unit_label,
                            s.length_decimals};
  if (tabs_section_view::group_head(ui, tabs, edits, text)) {
    ui.add_space(4.0f);
    // Read before the style tabs are drawn and used again for the picture, so the picture follows
    // a pick in the next frame.
    const bool regular = s.values.cnc_tab_style_3d == toolpath_model::CncTabStyle::Regular;
    if (const auto pick = panel_fields::two_options(ui, "toolpath_cnc_tabs_style", regular, "Regular", "3D")) {
      const auto style = *pick ? toolpath_model::CncTabStyle::Regular : toolpath_model::CncTabStyle::ThreeD;
      // Picking the style that is already set does not count as an edit.
      if (style != s.values.cnc_tab_style_3d) {
        s.values.cnc_tab_style_3d = style;
        edits.changed = true;
      }
    }
    ui.add_space(4.0f);
    ui.horizontal([&](Region& row) {
      Region fields = row.child(widgets::Direction::top_down);
      // 86 is the picture's 78 plus the gap of 8 before it.
      fields.set_width(std::max(row.available_width() - 86.0f, 1.0f));
      panel_fields::hover_label(fields, "Tab length (" + s.unit_label + "):",
                                "Material bridge width left at the part edge. The toolpath span is extended by the "
                                "tool diameter.");
      // `|=` always evaluates its right side. With `||`, an earlier change in the same frame would
      // skip the call, and the field would not be drawn.
      edits.changed |= panel_fields::value_field(fields, cx.memory, "toolpath_cnc_tabs_length", s.values.cnc_tab_length,
                                                 s.length_decimals, 0.0f, tabs_section_view::kHuge);
      fields.add_space(4.0f);
      panel_fields::hover_label(fields, "Tab thickness (" + s.unit_label + "):",
                                "Material left above finish depth at each tab (bridge height).");
      edits.changed |=
          panel_fields::value_field(fields, cx.memory, "toolpath_cnc_tabs_thickness", s.values.cnc_tab_thickness,
                                    s.length_decimals, 0.0f, tabs_section_view::kHuge);
      row.end_child(fields);
      row.add_space(8.0f);
      const Response picture = cnc_tab_style_diagram(row, regular ? "Regular" : "3D");
      panel_fields::note("toolpath_cnc_tab_style_diagram", picture.rect);
    });
    // CNC lengths are shown in the unit they are stored in, so neither direction converts.
    const auto same = [](float v) { return v; };
    tabs_section_view::placement_rows(ui, cx, tabs, edits, text, s.toolpath.cnc_tabs_manual.size(), same, same, true);
  }
  // Called even when the head returned false; otherwise switching tabs off would never reach it.
  toolpath_panel::finish_cnc_tabs_group(cx.memory, s, cx.store, edits);
}

toolpath_panel::TabEdits show_laser_tabs_section(Region& ui, CncSectionContext& cx, std::size_t manual_count) {
  toolpath_panel::PanelFrameState& s = cx.state;
  // Without a project, lengths are treated as millimetres.
  const core_types::units::Unit unit = s.project != nullptr ? s.project->unit : core_types::units::Unit::Millimeter;
  toolpath_panel::TabFields tabs = toolpath_panel::laser_tab_fields(s);
  toolpath_panel::TabEdits edits{
      false, false,
      toolpath_panel::read_laser_tab_place_active(cx.memory, s.values.laser_tabs_enabled, s.values.laser_tab_auto)};
  const tabs_section_view::GroupText text{"toolpath_laser_tabs",
                            "Keep short reduced-power spans on the cut so parts stay attached to the sheet.",
                            "Center-to-center distance between tabs along each shape's cut path.",
                            "Upper limit per shape so larger shapes in a mixed selection don't get too many tabs.",
                            "Turn on, then click the toolpath on the canvas to add a tab (click an existing tab to "
                            "remove it).",
                            "mm",
                            s.length_decimals};
  if (tabs_section_view::group_head(ui, tabs, edits, text)) {
    ui.add_space(4.0f);
    widgets::label(ui, "Tab size (mm):");
    float size = toolpath_panel::laser_length_shown_mm(s.values.laser_tab_size, unit);
    // Unlike the CNC lengths, which stop at 0, a negative size passes this field and goes to
    // laser_length_entered_mm as typed.
    if (panel_fields::value_field(ui, cx.memory, "toolpath_laser_tabs_size", size, s.length_decimals, -tabs_section_view::kHuge,
                                  tabs_section_view::kHuge)) {
      // Only an edit is converted back, so a size that is merely displayed keeps its stored value.
      s.values.laser_tab_size = toolpath_panel::laser_length_entered_mm(size, unit);
      edits.changed = true;
    }
    ui.add_space(4.0f);
    constexpr std::string_view kPowerHover =
        "Beam power over each tab, as a percentage of the laser's full power (the same scale as Max Power). Set it "
        "below Max Power so the tab is not cut through; 0% leaves the beam off over the tab. Tabs never burn harder "
        "than the cut.";
    panel_fields::hover_label(ui, "Tab power (% of max):", kPowerHover);
    // Limited to a percentage: typing 130 stores 100. The value is edited in place, with no unit
    // conversion.
    edits.changed |= panel_fields::value_field(ui, cx.memory, "toolpath_laser_tabs_power", s.values.laser_tab_power_pct,
                                               1, 0.0f, 100.0f, kPowerHover);
    // Asked after the power field, so the warning already reflects a number typed in this frame.
    // It depends on the cut's own power as well as on the tab's.
    if (const auto warning = toolpath_panel::tab_power_warning(s.values.laser_tab_power_pct, s.values.power)) {
      panel_fields::colored_label(ui, *warning, tabs_section_view::kOrange);
    }
    // The labels say mm whatever the project's unit, so the spacing is converted for display and
    // back again on entry, as the size is above.
    const auto shown = [unit](float v) { return toolpath_panel::laser_length_shown_mm(v, unit); };
    const auto stored = [unit](float v) { return toolpath_panel::laser_length_entered_mm(v, unit); };
    // The number of manual tabs comes from the caller here, while the CNC group counts those
    // stored in its toolpath.
    tabs_section_view::placement_rows(ui, cx, tabs, edits, text, manual_count, shown, stored, false);
  }
  // Returned even while tabs are off, so the caller also learns that they were just switched off.
  // The caller has to act on `cleared` and on the canvas-selection state.
  return edits;
}

}  // namespace app::toolpath_panel_view

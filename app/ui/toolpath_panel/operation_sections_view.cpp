/*
 * Draws the operation settings for pockets, peck drilling, flutes, V-carving and inlays as
 * immediate-mode sections that are rebuilt on each call. The sections share the panel state in the
 * context: controls edit its working values or its toolpath in place, and some pocket choices are
 * also copied at once into the stored toolpath being edited. What to show, such as which rows,
 * labels, warnings and diagram geometry, comes from toolpath_panel functions, and the code here
 * lays out and paints their answers. Because a control can change the inputs of those answers,
 * several sections ask again after an edit, so order within a section matters. Typed lengths keep
 * their draft text in the UI memory under per-panel ids, and control rectangles are reported to
 * the test state by name.
 */
#include "app/ui/toolpath_panel/operation_sections_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/model/drawing_ops/text_panels.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/generation_service/generation_settings.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/ui/tool_library/tool_illustration.hpp"
#include "app/ui/toolpath_panel/sidebar_icons.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/pill.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "core/document/project/project.hpp"

namespace app::toolpath_panel_view {

namespace operation_sections_view {

using widgets::Color32;

using widgets::Region;

constexpr Color32 kOrange{255, 165, 0, 255};
constexpr Color32 kGreen{60, 180, 80, 255};
// Stands for "no upper limit" in length fields; negated, it is also the lowest finite float, so a
// field given both ends accepts either sign.
constexpr float kHuge = std::numeric_limits<float>::max();

// The context is tested first because GetCurrentWindow reads through it; the short-circuit keeps
// that call from running without one. Callers still reserve and report their rectangles when this
// is false, and skip only the raw ImGui widget.
bool imgui_ready() { return ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentWindow() != nullptr; }

// Converts from corner form to position and size: a rectangle from (10, 20) to (110, 44) is noted
// as 10, 20, 100, 24.
void note_rect(std::string_view name, const widgets::Rect& r) {
  test_state::note_control(std::string(name), {r.min.x, r.min.y, r.width(), r.height()});
}

void weak_text(Region& ui, std::string_view text) {
  widgets::label(ui, text, widgets::LabelStyle{.color = app::theme::weak_text_color(ui.dark()), .wrap = true});
}

void hover_text_label(Region& ui, std::string_view text, std::string_view hover) {
  widgets::Response r = widgets::label(ui, text);
  ui.show_hover_text(r, std::string(hover));
}

// A length field over `value`, held in [low, high]; its typed text is kept
// while the user edits. True when the value changed.
bool length_field(Region& ui, ui_memory::UiMemory& memory, ui_memory::Id id, float& value, int decimals, float width,
                  float low, float high, std::string_view control, std::string_view hover = {}) {
  // The text shown comes from the draft kept under this id, not straight from the value, so a
  // half-typed number is not reformatted between frames. Two fields must therefore not share an id
  // within the same memory.
  std::string text = drawing_ops::draft_field_text(memory, id, value, decimals);
  widgets::Response r;
  // The width is set inside a scope so that it applies to this field and not to whatever the
  // caller draws next.
  ui.scope([&](Region& field) {
    field.set_width(std::max(width, 1.0f));
    r = widgets::shape_menu_text_edit_singleline_inner(field, text, false, control);
  });
  if (!hover.empty()) ui.show_hover_text(r, std::string(hover));
  note_rect(control, r.rect);
  // Without an edit the value is left exactly as it was, so merely showing a field never clamps a
  // value that lies outside the range.
  if (!r.changed) return false;
  const float before = value;
  drawing_ops::apply_tracked_field_text(memory, id, text, drawing_ops::FieldRule::any, value);
  // The range is applied after the text is taken in, and the comparison uses the clamped result.
  // With a low of 0 and a value of 0, typing -3 ends at 0 again and reports no change.
  value = std::clamp(value, low, high);
  return value != before;
}

// Applies a change to the stored toolpath that the panel is editing, found by its name. Does
// nothing when no name is being edited or the store has no entry under it, so callers update the
// panel's own values separately and need not check first.
template <class Change>
void change_stored(CncSectionContext& cx, Change&& change) {
  if (!cx.state.edited_name) return;
  if (auto it = cx.store.find(*cx.state.edited_name); it != cx.store.end()) change(it.value());
}

// Returns the index of the entry clicked during this call, and nothing otherwise. The index refers
// to the order of the names passed in, so callers that map it to an enum must keep both lists in
// the same order. The current entry is matched by text, so the shown string must equal one of the
// names to be highlighted. Clicking the entry already shown still returns its index.
std::optional<std::size_t> combo(Region& ui, std::string_view id, std::string_view shown,
                                 std::span<const std::string_view> names) {
  std::optional<std::size_t> picked;
  const widgets::PillLayout pill =
      widgets::show_pill_combobox(ui, id, shown, std::max(ui.available_width(), 1.0f), [&] {
        for (std::size_t i = 0; i < names.size(); ++i) {
          // ImGui needs a null-terminated string, which a string_view does not promise, hence the
          // copy.
          const std::string text(names[i]);
          if (ImGui::Selectable(text.c_str(), names[i] == shown)) picked = i;
        }
      });
  note_rect(id, pill.combo.rect);
  return picked;
}

}  // namespace operation_sections_view

// --- pocket strategy -----------------------------------------------------------------

bool raster_angle_field(widgets::Region& ui, bool& vertical, float& angle) {
  // The angle is held as a number plus a vertical flag; this folds both into the one figure shown,
  // and apply_raster_angle at the end takes both back to update them.
  const float shown = toolpath_panel::shown_raster_angle(angle, vertical);
  int value = static_cast<int>(std::lround(shown));
  ui.horizontal([&](widgets::Region& row) {
    operation_sections_view::hover_text_label(
        row, "Raster angle:",
        "Direction of the straight clearing rows, anticlockwise from left-to-right: 0\u00b0 runs "
        "left and right, 90\u00b0 up and down. Running along a job's longest edges often means fewer "
        "short rows.");
    const float height = row.style().spacing.interact_height;
    const widgets::Rect place = row.allocate_space({std::max(row.available_width(), 40.0f), height});
    operation_sections_view::note_rect("toolpath_raster_angle", place);
    // Leaves only the row's lambda. The value then still equals the rounded angle it started from,
    // so nothing is applied below.
    if (!operation_sections_view::imgui_ready()) return;
    ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
    ImGui::SetNextItemWidth(place.width());
    ImGui::DragInt("##toolpath_raster_angle", &value, 1.0f, 0, 179, "%d\u00b0", ImGuiSliderFlags_AlwaysClamp);
  });
  value = std::clamp(value, 0, 179);
  // Compares whole degrees so that drawing alone never rounds a stored fraction away. An angle of
  // 30.4 is shown as 30; untouched, 30 equals round(30.4) and the 30.4 stays. Dragging to 31
  // differs and is applied.
  if (static_cast<float>(value) == std::round(shown)) return false;
  return toolpath_panel::apply_raster_angle(vertical, angle, static_cast<float>(value));
}

// Paints the small strategy picture with its origin at the given corner: the square outline in the
// foreground colour, then either the nested offset rectangles or the zigzag lines in green. It
// only paints; the space is reserved by the caller.
void paint_pocket_clearing_strategy(widgets::Painter& painter, widgets::Vec2 corner, bool zigzag,
                                    widgets::Color32 foreground) {
  const auto at = [&](float x, float y) { return widgets::Vec2{corner.x + x, corner.y + y}; };
  const toolpath_panel::DiagramRect square = toolpath_panel::strategy_square();
  painter.rect_stroke({at(square.x0, square.y0), at(square.x1, square.y1)}, foreground, {}, 1.5f);
  if (!zigzag) {
    for (const auto& r : toolpath_panel::offset_strategy_rects()) {
      painter.rect_stroke({at(r.x0, r.y0), at(r.x1, r.y1)}, operation_sections_view::kGreen, {}, 1.6f);
    }
    return;
  }
  widgets::Color32 join = operation_sections_view::kGreen;
  // The joins between rows are drawn slightly fainter: 255 * 0.85 is 216.75, which rounds to an
  // alpha of 217.
  join.a = static_cast<std::uint8_t>(std::lround(255.0f * 0.85f));
  for (const auto& l : toolpath_panel::zigzag_strategy_lines()) {
    // The line width doubles as the marker for the kind of line. The comparison is exact, so the
    // full-strength rows must carry the same 1.6f literal in the line table; a line of another
    // width is drawn as a join.
    painter.line(at(l.x0, l.y0), at(l.x1, l.y1), l.width == 1.6f ? operation_sections_view::kGreen : join, l.width);
  }
}

widgets::Response pocket_clearing_strategy_diagram(widgets::Region& ui, bool zigzag) {
  const widgets::Response r = ui.allocate({kDiagramSide, kDiagramSide}, widgets::Sense::none);
  paint_pocket_clearing_strategy(widgets::frame_context().painter(), r.rect.min, zigzag, diagram_colors(ui).k);
  return r;
}

// Draws the strategy tabs, the nested-shapes switch, the picture and whichever finishing and angle
// rows apply, then returns whether this pocket is cut with a tapered ball tool according to
// pocket_cut_with_tapered_ball.
bool show_pocket_strategy(widgets::Region& ui, CncSectionContext& cx) {
  namespace tp = app::toolpath_panel;
  tp::PanelFrameState& s = cx.state;
  bool raised_only = false;
  // The selection is examined only when it can matter: nested shapes are subtracted, no region was
  // toggled by hand, and the tool is V-shaped or the toolpath is the roughing half of a V-bit
  // pair. In other cases raised_only stays false and the strategy tabs are shown.
  if (s.project != nullptr && s.values.pocket_subtract_nested_shapes && s.toolpath.pocket_manual_toggles.empty() &&
      (tp::tool_is_v_shaped(s.tool) || generation_settings::is_vbit_pair_roughing(s.toolpath, *s.project))) {
    const std::vector<std::uint64_t> indices(s.panel_selection.begin(), s.panel_selection.end());
    raised_only = generation_service::selection_is_raised_only_cached(indices, *s.project);
  }
  ui.add_space(8.0f);
  if (!raised_only) {
    static const std::array<std::string, 2> kTabs{"Zigzag (Raster)", "Offset (Spiral)"};
    const bool zigzag = s.values.pocket_strategy_zigzag == toolpath_model::PocketStrategy::Zigzag;
    const float top = ui.cursor().y;
    const float left = ui.cursor().x;
    const float width = ui.available_width();
    const auto [clicked, index] = widgets::sidebar_section_tab_bar_pick(ui, zigzag ? 0 : 1, kTabs, 2);
    // The two tabs share the bar's width equally.
    const float bottom = ui.cursor().y;
    // The tab bar reports no rectangle per tab, so they are worked out from the cursor before and
    // after it. With a left edge of 10 and a width of 200, the first tab spans 10 to 110 and the
    // second 110 to 210.
    operation_sections_view::note_rect("toolpath_pocket_strategy_zigzag", {{left, top}, {left + width / 2.0f, bottom}});
    operation_sections_view::note_rect("toolpath_pocket_strategy_offset",
                                       {{left + width / 2.0f, top}, {left + width, bottom}});
    if (clicked) {
      const auto chosen = index == 0 ? toolpath_model::PocketStrategy::Zigzag : toolpath_model::PocketStrategy::Offset;
      // Clicking the tab that is already active changes nothing, so the stored toolpath is not
      // written.
      if (chosen != s.values.pocket_strategy_zigzag) {
        s.values.pocket_strategy_zigzag = chosen;
        operation_sections_view::change_stored(cx,
                                               [&](toolpath_model::Toolpath& t) { t.pocket_strategy_zigzag = chosen; });
      }
    }
  }
  if (widgets::labeled_switch_with_hover(
          ui, "Subtract nested shapes",
          "One pocket on the root: depth 1 nests are cut away, depth 2 filled again, and so on.",
          s.values.pocket_subtract_nested_shapes)) {
    operation_sections_view::change_stored(cx, [&](toolpath_model::Toolpath& t) {
      t.pocket_subtract_nested_shapes = s.values.pocket_subtract_nested_shapes;
    });
  }
  // The inputs are gathered after the tabs and the nested-shapes switch, so a choice made in this
  // frame already decides the picture and the rows below.
  tp::PocketStrategyInputs in;
  in.zigzag = s.values.pocket_strategy_zigzag == toolpath_model::PocketStrategy::Zigzag;
  in.raised_only_vbit = raised_only;
  in.all_text = s.all_text;
  in.composite_inverted = s.composite_inverted_pocket;
  in.subtract_nested = s.values.pocket_subtract_nested_shapes;
  in.roughing_enabled = s.pocket_roughing_enabled;
  in.area_clear = s.toolpath.pocket_area_clear;
  in.tool_step_over = s.tool.step_over;
  in.allowance = s.values.pocket_finishing_allowance;
  in.unit_label = s.unit_label;
  in.decimals = s.length_decimals;
  tp::PocketStrategyView view = tp::pocket_strategy_view(in, s.values.pocket_finishing_pass);
  if (view.picture) {
    ui.add_space(8.0f);
    const widgets::Response picture = pocket_clearing_strategy_diagram(ui, in.zigzag);
    operation_sections_view::note_rect("toolpath_pocket_strategy_diagram", picture.rect);
  }
  if (view.finishing_switch) {
    widgets::labeled_switch_with_hover(ui, "Finishing pass on boundary",
                                       "Leave a little stock on the walls while clearing, then cut the outline in one "
                                       "final pass for a cleaner wall.",
                                       s.values.pocket_finishing_pass);
    // The switch above may have flipped the finishing pass, so the view is rebuilt before the
    // angle and allowance rows are chosen. Using the earlier view would show or hide those rows
    // one frame late.
    view = tp::pocket_strategy_view(in, s.values.pocket_finishing_pass);
  }
  if (view.raster_angle_row) {
    ui.add_space(4.0f);
    if (raster_angle_field(ui, s.values.pocket_zigzag_vertical, s.values.pocket_zigzag_angle)) {
      operation_sections_view::change_stored(cx, [&](toolpath_model::Toolpath& t) {
        t.pocket_zigzag_vertical = s.values.pocket_zigzag_vertical;
        t.pocket_zigzag_angle = s.values.pocket_zigzag_angle;
      });
    }
  }
  if (view.allowance_field) {
    ui.add_space(4.0f);
    widgets::label(ui, view.allowance_label);
    operation_sections_view::length_field(ui, cx.memory, tp::temp_id(s.panel, "pocket_finishing_allowance_field"),
                                          s.values.pocket_finishing_allowance, s.length_decimals, ui.available_width(),
                                          0.0f, operation_sections_view::kHuge, "toolpath_pocket_finishing_field");
    // The allowance may have just been edited, and the warning depends on it. Refreshing the input
    // and the view makes the warning match the number now in the field.
    in.allowance = s.values.pocket_finishing_allowance;
    view = tp::pocket_strategy_view(in, s.values.pocket_finishing_pass);
    if (view.limit_warning)
      widgets::label(ui, *view.limit_warning,
                     widgets::LabelStyle{.color = operation_sections_view::kOrange, .wrap = true});
  }
  return tp::pocket_cut_with_tapered_ball(s.tool, raised_only);
}

void show_manual_selection(widgets::Region& ui, CncSectionContext& cx) {
  toolpath_panel::PanelFrameState& s = cx.state;
  widgets::section_heading(ui, "Manual selection");
  if (widgets::labeled_switch_with_hover(ui, "Enable manual selection",
                                         "Choose which closed regions are pocketed by clicking them on the canvas.",
                                         s.values.pocket_manual_tune)) {
    // The switch has already updated the panel's value; this carries the same value to the stored
    // toolpath and runs only when the switch changed.
    operation_sections_view::change_stored(
        cx, [&](toolpath_model::Toolpath& t) { t.pocket_manual_tune = s.values.pocket_manual_tune; });
  }
  ui.add_space(4.0f);
  operation_sections_view::weak_text(
      ui,
      "Click a closed region on the canvas to pocket it if empty, or to remove pocketing if it is already "
      "pocketed. Click the same region again to undo.");
}

// --- peck drilling -----------------------------------------------------------------

void show_peck_drilling(widgets::Region& ui, CncSectionContext& cx) {
  toolpath_panel::PanelFrameState& s = cx.state;
  widgets::section_heading(ui, "Peck Drilling");
  widgets::labeled_switch_with_hover(ui, "Peck drilling",
                                     "Drill in steps, lifting the bit between pecks to clear chips. Use for deep holes "
                                     "and materials that pack chips.",
                                     s.values.peck_enabled);
  // With pecking off, the retract mode and clearance keep their values and are simply not drawn,
  // so they return when the switch is turned on again.
  if (!s.values.peck_enabled) return;
  const toolpath_panel::PeckView view = toolpath_panel::peck_view(s.tool, s.values.peck_retract_mode);
  ui.add_space(4.0f);
  widgets::label(ui, view.peck_depth);
  operation_sections_view::weak_text(ui, "(Peck depth is set to the tool step-down value)");
  ui.add_space(4.0f);
  // Each label is paired with the string saved as the retract mode. The position matters too: it
  // is compared with the view's retract_choice and selects the control name, so the order must
  // agree with peck_view.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kModes{
      std::pair{"Retract to previous peck height", "PreviousPeck"},
      std::pair{"Retract above start depth (set clearance Z)", "AboveStart"}};
  for (std::size_t i = 0; i < kModes.size(); ++i) {
    const widgets::Rect place =
        ui.allocate_space({std::max(ui.available_width(), 1.0f), ui.style().spacing.interact_height});
    operation_sections_view::note_rect(i == 0 ? "toolpath_peck_retract_previous" : "toolpath_peck_retract_above",
                                       place);
    if (!operation_sections_view::imgui_ready()) continue;
    // The row was reserved through the region, so the ImGui cursor is moved onto it by hand to
    // make the radio button land in that place.
    ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
    const std::string text(kModes[i].first);
    if (ImGui::RadioButton(text.c_str(), view.retract_choice == static_cast<int>(i))) {
      s.values.peck_retract_mode = std::string(kModes[i].second);
    }
  }
  // Tests the value itself and not the view, which was computed before the radio buttons. The
  // clearance field thus appears or disappears in the same frame as the click.
  if (s.values.peck_retract_mode != "AboveStart") return;
  ui.add_space(4.0f);
  widgets::label(ui, "Clearance Z (" + s.unit_label + "):");
  // Both signs are allowed here, unlike the other length fields, which start at zero.
  operation_sections_view::length_field(ui, cx.memory, toolpath_panel::temp_id(s.panel, "drill_peck_clearance_field"),
                                        s.values.peck_clearance_z, s.length_decimals, ui.available_width(),
                                        -operation_sections_view::kHuge, operation_sections_view::kHuge,
                                        "toolpath_peck_clearance_z");
}

// --- fluting -----------------------------------------------------------------------

void paint_flute_profile(widgets::Painter& painter, widgets::Vec2 corner, const toolpath_panel::FluteDiagram& d,
                         widgets::Color32 foreground, widgets::Color32 profile) {
  const auto at = [&](float x, float y) { return widgets::Vec2{corner.x + x, corner.y + y}; };
  painter.line(at(0.0f, d.surface_y), at(d.plot.x1 + 4.0f, d.surface_y), foreground, 1.0f);
  widgets::Color32 faint = foreground;
  // Scales one colour channel to 35 percent, so 255 becomes 89. All four channels go through it,
  // alpha included, which dims the colour and makes it more transparent. The limit is written 255L
  // because lround returns long and std::min needs both arguments of one type.
  const auto scale = [](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::min(255L, std::lround(static_cast<float>(c) * 0.35f)));
  };
  faint = {scale(faint.r), scale(faint.g), scale(faint.b), scale(faint.a)};
  for (const float y : d.pass_y) {
    // Draws each pass depth as dashes 3 long with gaps of 3, the last one cut at the plot's right
    // edge. For a plot from 4 to 60, dashes start at 4, 10 and so on up to 58, and that last one
    // ends at 60 instead of 61.
    for (float x = d.plot.x0; x < d.plot.x1; x += 6.0f) {
      painter.line(at(x, y), at(std::min(x + 3.0f, d.plot.x1), y), faint, 1.0f);
    }
  }
  // A fully transparent profile colour means no profile line; the surface and the pass lines are
  // already painted by then.
  if (profile.a == 0) return;
  std::vector<widgets::Vec2> points;
  for (std::size_t i = 0; i < d.xs.size(); ++i) points.push_back(at(d.xs[i], d.ys[i]));
  painter.polyline(points, profile, 2.0f, false);
}

widgets::Response flute_profile_diagram(widgets::Region& ui, const core::project_store::FlutingSettings& settings,
                                        float start_depth, float finish_depth, float step_down) {
  // The same width sizes the reserved space and the diagram's geometry, so the plotted points fit
  // the rectangle. The floor of 60 keeps a very narrow panel from giving the plot no room.
  const float width = std::max(ui.available_width(), 60.0f);
  const widgets::Response r = ui.allocate({width, 64.0f}, widgets::Sense::none);
  const toolpath_panel::FluteDiagram d =
      toolpath_panel::flute_diagram(settings, start_depth, finish_depth, step_down, width);
  paint_flute_profile(widgets::frame_context().painter(), r.rect.min, d, diagram_colors(ui).k, diagram_colors(ui).dot);
  return r;
}

void show_fluting_section(widgets::Region& ui, CncSectionContext& cx) {
  using core::project_store::FluteRampType;
  using core::project_store::FluteType;
  toolpath_panel::PanelFrameState& s = cx.state;
  core::project_store::FlutingSettings& f = s.values.fluting;
  widgets::section_heading(ui, "Flute Type");
  // The names below are built from this array in the same order, so a picked index leads straight
  // back to its type. Adding a type means extending both.
  static constexpr std::array<FluteType, 3> kTypes{FluteType::FullLength, FluteType::RampStart,
                                                   FluteType::RampStartEnd};
  const std::array<std::string_view, 3> type_names{toolpath_panel::flute_type_name(kTypes[0]),
                                                   toolpath_panel::flute_type_name(kTypes[1]),
                                                   toolpath_panel::flute_type_name(kTypes[2])};
  if (auto picked = operation_sections_view::combo(ui, "fluting_type_combo",
                                                   toolpath_panel::flute_type_name(f.flute_type), type_names)) {
    f.flute_type = kTypes[*picked];
  }
  ui.add_space(4.0f);
  operation_sections_view::weak_text(ui, toolpath_panel::flute_type_description(f.flute_type));
  ui.add_space(8.0f);
  widgets::section_heading(ui, "Ramp Type");
  // Index 1 must stay the smooth ramp, because the pick is decoded by position. The texts must
  // also match what flute_ramp_type_name returns, or the current entry is not highlighted.
  const std::array<std::string_view, 2> ramp_names{"Linear", "Smooth curve"};
  if (auto picked = operation_sections_view::combo(ui, "fluting_ramp_type_combo",
                                                   toolpath_panel::flute_ramp_type_name(f.ramp_type), ramp_names)) {
    f.ramp_type = *picked == 1 ? FluteRampType::Smooth : FluteRampType::Linear;
  }
  // Reads the type after the combo has applied a pick, so the length row follows the new type at
  // once. The stored length is untouched while the row is hidden.
  if (toolpath_panel::flute_shows_ramp_length(f.flute_type)) {
    ui.add_space(8.0f);
    operation_sections_view::hover_text_label(
        ui, "Ramp Length (" + s.unit_label + "):",
        "Distance along the vector each ramp takes. Shortened on vectors too short for it (to half "
        "the vector with ramps at both ends).");
    operation_sections_view::length_field(ui, cx.memory, toolpath_panel::temp_id(s.panel, "fluting_ramp_length_field"),
                                          f.ramp_length, s.length_decimals, ui.available_width(), 0.0f,
                                          operation_sections_view::kHuge, "toolpath_fluting_ramp_length");
  }
  ui.add_space(8.0f);
  // Drawn after the type, ramp and length controls so the picture reflects edits made in this
  // frame.
  const widgets::Response picture =
      flute_profile_diagram(ui, f, s.values.start_depth, s.values.finish_depth, s.tool.step_down);
  operation_sections_view::note_rect("toolpath_flute_profile_diagram", picture.rect);
  ui.add_space(8.0f);
  widgets::section_heading(ui, "Passes");
  widgets::labeled_switch_with_hover(ui, "Multiple passes",
                                     "Cut the flute in layers no deeper than the tool's step-down. Off cuts the whole "
                                     "profile in one pass.",
                                     f.multi_pass);
  // Alternating direction has meaning only between layers, so its switch is offered only with
  // multiple passes; its value is kept while hidden.
  if (f.multi_pass) {
    widgets::labeled_switch_with_hover(
        ui, "Alternate direction",
        "Cut every other pass back the way it came instead of lifting and returning to the start.",
        f.alternate_direction);
  }
  widgets::labeled_switch_with_hover(ui, "Reverse direction",
                                     "Start each flute from the vector's end instead of its start. Matters for Ramp at "
                                     "start and Ramp full length.",
                                     f.reverse_direction);
}

// --- V-carve -----------------------------------------------------------------------

std::optional<float> frame_planned_depth(CncSectionContext& cx) {
  const toolpath_panel::PanelFrameState& s = cx.state;
  if (s.project == nullptr) return std::nullopt;
  std::vector<std::uint64_t> indices(s.panel_selection.begin(), s.panel_selection.end());
  return toolpath_panel::vcarve_planned_depth_memo(cx.memory, s.project->drawing(), s.project->unit, indices,
                                                   toolpath_panel::cone_of(s.tool), s.tool.diameter);
}

widgets::Response show_vbit_depth_diagram(widgets::Region& ui, float included_angle, float tip_diameter) {
  const widgets::Response r = ui.allocate({kDiagramSide, kDiagramSide}, widgets::Sense::none);
  tool_library_ui::paint_vbit_depth_diagram(widgets::frame_context().painter(), r.rect, included_angle, tip_diameter);
  operation_sections_view::note_rect("toolpath_vcarve_depth_diagram", r.rect);
  return r;
}

void show_vcarve_carve_depth(widgets::Region& ui, CncSectionContext& cx, std::optional<float> planned) {
  toolpath_panel::PanelFrameState& s = cx.state;
  // A reference into the toolpath, so the switch below writes there directly, while the depth it
  // governs lives in the panel's values as the finish depth.
  bool& restrict = s.toolpath.restrict_depth_enabled;
  const float thickness = s.project != nullptr ? s.project->thickness() : 0.0f;
  widgets::section_heading(ui, "Carve depth");
  ui.horizontal([&](widgets::Region& row) {
    // Keeps 86 units free at the right for the diagram and the gap before it: a row 300 wide gives
    // the text column 214. The floor of 1 keeps the width positive in a very narrow panel.
    const float w = std::max(row.available_width() - 78.0f - 8.0f, 1.0f);
    widgets::Region column = row.child(widgets::Direction::top_down);
    column.set_width(w);
    // The switch returns true only in the frame it changes, so the preset runs once, when the
    // restriction is turned on. Running it in every frame would overwrite the depth the user
    // types.
    if (widgets::labeled_switch_with_hover(column, "Restrict depth",
                                           "When off, carve as deep as the vectors and V-bit allow (valleys meet). "
                                           "When on, clamp to the depth below.",
                                           restrict)&& restrict) {
      toolpath_panel::restrict_depth_preset(thickness, s.values.start_depth, s.values.finish_depth);
    }
    column.scope([&](widgets::Region& block) {
      // With no restriction the field stays visible but disabled, so the layout does not jump when
      // the switch is flipped.
      block.set_enabled(restrict);
      widgets::label(block, "Restrict depth to (" + s.unit_label + "):");
      operation_sections_view::length_field(
          block, cx.memory, toolpath_panel::temp_id(s.panel, "vcarve_restrict_depth_field"), s.values.finish_depth,
          s.length_decimals, block.available_width(), 0.0f, operation_sections_view::kHuge,
          "toolpath_vcarve_restrict_depth",
          "Deepest the V-bit may cut. Set this if calculated depth is deeper than the stock.");
    });
    row.end_child(column);
    show_vbit_depth_diagram(row, s.tool.included_angle_deg, s.tool.tip_diameter);
  });
  ui.add_space(8.0f);
  // Computed after the switch and the field, so the lines use the restriction and depth as they
  // now stand. Each line is optional and is drawn only when present.
  const toolpath_panel::CarveDepthLines lines =
      toolpath_panel::carve_depth_lines(planned, thickness, s.values.start_depth, s.values.finish_depth, restrict,
                                        s.tool.included_angle_deg, s.length_decimals, s.unit_label);
  if (lines.calculated) {
    const widgets::Response r = widgets::label(ui, *lines.calculated);
    operation_sections_view::note_rect("toolpath_vcarve_calculated_depth", r.rect);
  }
  if (lines.stock_warning) {
    ui.horizontal([&](widgets::Region& row) {
      widgets::label(row, "\u26a0", widgets::LabelStyle{.color = operation_sections_view::kOrange});
      widgets::label(row, *lines.stock_warning);
    });
  }
  if (lines.weak_note) operation_sections_view::weak_text(ui, *lines.weak_note);
}

void show_vcarve_sections(widgets::Region& ui, CncSectionContext& cx) {
  toolpath_panel::PanelFrameState& s = cx.state;
  widgets::section_heading(ui, "V-bit");
  const bool restrict = s.toolpath.restrict_depth_enabled;
  // The planned depth is looked up only when it is needed: a restricted carve takes its depth from
  // the entered values, and without a named tool there is no bit to plan for.
  const std::optional<float> planned = restrict || s.tool.name.empty() ? std::nullopt : frame_planned_depth(cx);
  const float depth =
      toolpath_panel::groove_carve_depth(restrict, s.values.start_depth, s.values.finish_depth, planned);
  const std::vector<std::string> lines =
      toolpath_panel::vbit_section_lines(s.tool, depth, s.length_decimals, s.unit_label);
  // An empty tool name means no tool is chosen. The first line then serves as the notice, so
  // vbit_section_lines must return at least one line in that case.
  if (s.tool.name.empty()) {
    operation_sections_view::weak_text(ui, lines.front());
    return;
  }
  for (const std::string& line : lines) widgets::label(ui, line);
}

// --- inlay -------------------------------------------------------------------------

void show_inlay_settings(widgets::Region& ui, CncSectionContext& cx, bool end_mill) {
  toolpath_panel::PanelFrameState& s = cx.state;
  widgets::section_heading(ui, "Inlay");
  // Without inlay data only the heading is drawn. Past this point the fields edit the toolpath's
  // own inlay settings by reference.
  if (!s.toolpath.inlay) return;
  core::project_store::InlaySettings& settings = s.toolpath.inlay->settings;
  const std::vector<toolpath_panel::InlayField> fields = toolpath_panel::inlay_fields(end_mill, s.unit_label);
  // The index forms both the draft-text id and the control name, so each field keeps its own typed
  // text. The field's value is a member pointer that selects which setting is edited.
  const auto field = [&](widgets::Region& r, const toolpath_panel::InlayField& f, std::size_t i, float width) {
    operation_sections_view::length_field(
        r, cx.memory, toolpath_panel::temp_id(s.panel, "inlay_field_" + std::to_string(i)), settings.*f.value,
        s.length_decimals, width, 0.0f, operation_sections_view::kHuge, "toolpath_inlay_field_" + std::to_string(i),
        f.hover);
  };
  // Lays the first four fields out in two rows of two, indices 0 and 1, then 2 and 3, so
  // inlay_fields must return at least four entries.
  for (std::size_t first = 0; first < 4; first += 2) {
    if (first > 0) ui.add_space(8.0f);
    // Splits the width evenly around the 8-unit gap and rounds down to whole units. An available
    // 248 gives columns of 120, in which the text field itself stops at 118.
    const float column = std::floor(std::max((std::max(ui.available_width(), 1.0f) - 8.0f) / 2.0f, 1.0f));
    ui.horizontal([&](widgets::Region& row) {
      row.set_item_spacing_x(8.0f);
      for (std::size_t i = first; i < first + 2; ++i) {
        widgets::Region c = row.child(widgets::Direction::top_down);
        c.set_width(column);
        widgets::label(c, fields[i].label, widgets::LabelStyle{.wrap = true});
        field(c, fields[i], i, std::min(column, 118.0f));
        row.end_child(c);
      }
    });
  }
  // The fifth field exists for end mills, so index 4 may be read only under this condition.
  if (end_mill) {
    ui.add_space(8.0f);
    widgets::label(ui, fields[4].label);
    field(ui, fields[4], 4, ui.available_width());
  }
  // Runs after every field has had its chance to change the settings and before the plug depth is
  // worked out, so the line below is based on the lengths as this call leaves them.
  toolpath_panel::hold_inlay_lengths(settings);
  ui.add_space(8.0f);
  const widgets::Response line =
      widgets::label(ui, toolpath_panel::plug_depth_line(settings, s.length_decimals, s.unit_label));
  operation_sections_view::note_rect("toolpath_inlay_plug_depth", line.rect);
  operation_sections_view::weak_text(
      ui,
      "Saving draws the plug as a mirrored copy beside your shapes, with room for the tool. Move either as "
      "you need. Each half saves to its own file. Trim the plug to its boundary before gluing, or the stock "
      "outside it will stop it seating.");
}

}  // namespace app::toolpath_panel_view

/*
 * Draws the settings groups of a toolpath and writes each edit straight into the panel's frame
 * state. show_cnc_section walks the group order and hands every group to its own function,
 * carrying the taper report from the pocket strategy to the depth settings. Tool choices take a
 * longer way: a click leaves a request or a recent pick in UI memory, and the tool group collects
 * pending picks before it draws. Fields and pickers note their rectangles under control names, so
 * tests can find them.
 */
#include "app/ui/toolpath_panel/cnc_section_view.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/drawing_ops/text_panels.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/ui/toolpath_panel/laser_section_view.hpp"
#include "app/ui/toolpath_panel/operation_sections_view.hpp"
#include "app/ui/toolpath_panel/sidebar_icons.hpp"
#include "app/ui/toolpath_panel/tabs_section_view.hpp"
#include "app/ui/toolpath_panel/vector_selection_view.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/layout_helpers.hpp"
#include "app/ui/widgets/list_rows.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/pill.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "core/shapes/kinds/milling_direction.hpp"
#include "core/shapes/kinds/tool_compensation.hpp"

namespace app::toolpath_panel_view {

using namespace app::widgets;
namespace tp = app::toolpath_panel;
using core::settings::RecentTool;
using toolpath_model::MillingDirection;
using toolpath_model::ProfileType;
using toolpath_model::RampMode;
using ui_memory::Id;
using ui_memory::UiMemory;

namespace {

constexpr Color32 kAmber{230, 149, 0, 255};
constexpr Color32 kOrange{255, 165, 0, 255};
constexpr Color32 kYellow{230, 200, 0, 255};
// Width kept free at the right of a row for the direction or entry picture; the controls get what
// is left.
constexpr float kPictureRoom = 86.0f;
// Narrowest width at which the direction picture is shown beside its combo box: 206 less 86 for
// the picture leaves 120 for the combo.
constexpr float kWideDirection = 206.0f;

void note(std::string_view name, const Rect& r) {
  test_state::note_control(std::string(name), {r.min.x, r.min.y, r.width(), r.height()});
}

// Spans the full available width between two heights, so a group's noted rectangle does not depend
// on how wide its contents are.
Rect band(const Region& ui, float top, float bottom) {
  return {{ui.max_rect().min.x, top}, {ui.max_rect().min.x + ui.available_width(), bottom}};
}

void weak_label(Region& ui, std::string_view text) {
  label(ui, text, LabelStyle{.color = theme::weak_text_color(ui.dark()), .wrap = true});
}

void colored_label(Region& ui, std::string_view text, Color32 color) {
  label(ui, text, LabelStyle{.color = color, .wrap = true});
}

// A label that explains a control, with its explanation on hover.
void hover_label(Region& ui, std::string_view text, std::string_view hover) {
  Response r = label(ui, text);
  if (!hover.empty()) ui.show_hover_text(r, std::string(hover));
}

bool switch_row(Region& ui, std::string_view text, std::string_view hover, bool& on) {
  return labeled_switch_with_hover(ui, text, hover, on);
}

// A number field over `value`, its text kept while typed; true when the
// value changed. The value is held in [low, high].
bool number_field(Region& ui, UiMemory& memory, Id id, float& value, int decimals, float width, float low,
                  float high, std::string_view control) {
  // The draft is kept under `id`, so two fields that share an id would share their typed text.
  // Callers build the id from the panel and a field name.
  std::string text = drawing_ops::draft_field_text(memory, id, value, decimals);
  Response r;
  ui.scope([&](Region& field) {
    field.set_width(std::max(width, 1.0f));
    r = shape_menu_text_edit_singleline_inner(field, text, false, control);
  });
  note(control, r.rect);
  // Without an edit the value is not touched, not even clamped. A value outside the range that
  // came from elsewhere stays until the user types.
  if (!r.changed) return false;
  const float before = value;
  drawing_ops::apply_tracked_field_text(memory, id, text, drawing_ops::FieldRule::any, value);
  // The typed number is pulled into the range after it is applied: 200 in a lead angle field,
  // whose range is 1 to 179, becomes 179.
  value = std::clamp(value, low, high);
  // Compares the numbers, not the text, so an edit that ends at the same value is not reported as
  // a change.
  return value != before;
}

// A pill combo box over the choices; the index picked this frame.
struct Choice {
  // The text is both the label and the key: the choice equal to the shown text is the one marked
  // as selected. The hover is used only while the choice is disabled.
  std::string_view text;
  bool enabled = true;
  std::string_view disabled_hover{};
};
// Empty unless an entry was clicked in this frame. Clicking the entry that is already selected
// also returns its index, so callers must be fine with setting the same value again.
std::optional<std::size_t> pill_choice(Region& ui, std::string_view id, std::string_view shown, float width,
                                       std::span<const Choice> choices) {
  std::optional<std::size_t> picked;
  const PillLayout pill = show_pill_combobox(ui, id, shown, width, [&] {
    for (std::size_t i = 0; i < choices.size(); ++i) {
      // ImGui needs a string that ends in a null character, which a string_view does not promise,
      // hence the copy.
      const std::string text(choices[i].text);
      ImGui::BeginDisabled(!choices[i].enabled);
      if (ImGui::Selectable(text.c_str(), choices[i].text == shown)) picked = i;
      ImGui::EndDisabled();
      // ImGui reports no hover on a disabled item unless this flag is given, and without it the
      // reason for the disabling would not show. The test refers to the Selectable just drawn.
      if (!choices[i].enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        frame_context().show_tooltip(choices[i].disabled_hover);
      }
    }
  });
  note(id, pill.combo.rect);
  return picked;
}

// A column of `width` at the row's cursor, its items top to bottom.
template <class F>
void column_in(Region& row, float width, F&& body) {
  // The child has to be handed back with end_child after its body has run, so that the row knows
  // the space it took and can place the next column.
  Region c = row.child(Direction::top_down);
  c.set_width(std::max(width, 1.0f));
  body(c);
  row.end_child(c);
}

std::string length_text(float value, int decimals) { return tp::fixed_text(value, decimals); }

// --- Profile Type ---------------------------------------------------------------

void show_profile_type(Region& ui, tp::PanelFrameState& s) {
  section_heading(ui, "Profile Type");
  // The picked index is cast straight to ProfileType, so the order here must follow the
  // enumerators. The texts must equal those of to_str, or the current type would not be marked in
  // the list.
  static constexpr std::array<Choice, 3> kTypes{Choice{"Inside"}, Choice{"Outside"}, Choice{"On-line"}};
  const std::string_view shown = core::gcode::tool_compensation::to_str(s.values.profile_type);
  ui.scope([&](Region& row) {
    row.set_min_height(kPillHeight);
    if (auto picked = pill_choice(row, "profile_type_combo", shown, std::max(row.available_width(), 1.0f), kTypes)) {
      s.values.profile_type = static_cast<ProfileType>(*picked);
    }
  });
  ui.add_space(8.0f);
  switch_row(ui, "Sharp corners", "Toggle on to turn sharply around corners, off will arc around corners",
             s.values.sharp_corners);
}

// --- Milling Direction -------------------------------------------------------------

void direction_combo(Region& ui, tp::PanelFrameState& s, float width) {
  static constexpr std::array<Choice, 2> kDirections{Choice{"Conventional"}, Choice{"Climb"}};
  const std::string_view shown = core::gcode::gcode::to_str(s.values.milling_climb);
  if (auto picked = pill_choice(ui, "milling_direction_combo", shown, width, kDirections)) {
    // Index 1 is Climb and anything else Conventional, so this mapping has to change together with
    // the list above.
    s.values.milling_climb = *picked == 1 ? MillingDirection::Climb : MillingDirection::Conventional;
  }
}

// The wide layout puts the combo under a small label with the picture beside it. When the view is
// mixed, or the panel is narrower than 206, a heading and a combo of full width take its place and
// no picture is drawn.
void show_milling_direction(Region& ui, tp::PanelFrameState& s) {
  const tp::DirectionView view = tp::direction_view(s);
  if (!view.mixed && ui.available_width() >= kWideDirection) {
    ui.add_space(4.0f);
    ui.horizontal([&](Region& row) {
      const float left = std::max(row.available_width() - kPictureRoom, 1.0f);
      column_in(row, left, [&](Region& column) {
        sidebar_section_label(column, "Milling Direction");
        direction_combo(column, s, left);
      });
      // Pockets and V-carves are pictured as inside cuts whatever the profile type holds, since
      // their panels do not cut along a chosen side; other kinds show the chosen side.
      const std::string_view side = (clears_pocket(s.kind) || is_vcarve(s.kind))
                                        ? std::string_view("Inside")
                                        : core::gcode::tool_compensation::to_str(s.values.profile_type);
      const Response picture = toolpath_direction_diagram(row, side, view.climb_shown ? "Climb" : "Conventional");
      note("toolpath_direction_diagram", picture.rect);
    });
    return;
  }
  section_heading(ui, "Milling Direction");
  direction_combo(ui, s, std::max(ui.available_width(), 1.0f));
}

// --- Depth Settings ------------------------------------------------------------------

// `tapered` is the pocket strategy group's report of a pocket cut with a
// round-tipped taper bit.
void show_depth_settings(Region& ui, CncSectionContext& cx, bool tapered) {
  tp::PanelFrameState& s = cx.state;
  section_heading(ui, "Depth Settings");
  const float gap = 8.0f;
  // Two equal columns with an 8 point gap, their fields at most 118 wide. A width of 258 gives
  // columns of 125 and fields of 118; a width of 200 gives 96 for both.
  const float column = std::max((ui.available_width() - gap) / 2.0f, 1.0f);
  const float field = std::min(column, 118.0f);
  const float huge = std::numeric_limits<float>::max();
  ui.horizontal([&](Region& row) {
    row.set_item_spacing_x(gap);
    column_in(row, column, [&](Region& left) {
      label(left, "Start Depth (" + s.unit_label + "):");
      number_field(left, cx.memory, tp::temp_id(s.panel, "start_depth_field"), s.values.start_depth, s.length_decimals,
                   field, 0.0f, huge, "toolpath_start_depth");
    });
    column_in(row, column, [&](Region& right) {
      label(right, "Finish Depth (" + s.unit_label + "):");
      number_field(right, cx.memory, tp::temp_id(s.panel, "finish_depth_field"), s.values.finish_depth,
                   s.length_decimals, field, 0.0f, huge, "toolpath_finish_depth");
    });
  });
  // The warning and the pass count come after the fields, so they already reflect a depth typed in
  // this frame.
  if (const auto warning = tp::zero_depth_warning(s.kind, s.name, s.values.start_depth, s.values.finish_depth)) {
    const Response shown = label(ui, *warning, LabelStyle{.color = kAmber, .wrap = true});
    note("toolpath_zero_depth_warning", shown.rect);
  }
  // The count depends on the tool's step-down as well as on both depths; when passes_needed
  // returns nothing, the note is left out.
  if (const auto passes = tp::passes_needed(s.kind, s.values.fluting.multi_pass, s.values.start_depth,
                                            s.values.finish_depth, s.tool.step_down)) {
    ui.horizontal([&](Region& row) {
      label(row, "\u26a0", LabelStyle{.color = kOrange});
      const Response note_label = label(row, tp::passes_note(*passes));
      note("toolpath_passes_note", note_label.rect);
    });
  }
  // The rest concerns only pockets without an inlay that are cut with a tapered bit. For
  // everything else the settings stay in the state but are not shown.
  if (!(clears_pocket(s.kind) && !has_inlay(s.kind) && tapered)) return;
  ui.add_space(8.0f);
  const bool clicked =
      switch_row(ui, "Force full depth",
                 "Taper bits lift in sections which is too narrow to fit, toggle on to force full depth cutting. This "
                 "may cause narrow channels to be cut wider than drawn, up to the set amount",
                 s.values.pocket_keep_full_depth);
  bool changed = false;
  if (s.values.pocket_keep_full_depth) {
    const core_types::units::Unit unit =
        s.project != nullptr ? s.project->unit : core_types::units::Unit::Millimeter;
    // Its result counts as a change, so a value adjusted here reaches the stored toolpath in the
    // same way as a typed one. Without a project the unit is taken to be millimetres.
    changed = tp::ensure_full_depth_overcut(s.values.pocket_full_depth_overcut, unit);
    ui.add_space(4.0f);
    label(ui, "Widen by up to, per side (" + s.unit_label + "):");
    // The |= evaluates its right side in any case, so the field is drawn even when `changed` is
    // already true. Writing this with || would make the field vanish for that frame.
    changed |= number_field(ui, cx.memory, tp::temp_id(s.panel, "full_depth_overcut_field"),
                            s.values.pocket_full_depth_overcut, s.length_decimals, ui.available_width(), 0.001f, huge,
                            "toolpath_full_depth_overcut");
  }
  // For a toolpath being edited these two settings go into the store at once instead of waiting
  // for Save. A new toolpath has no edited name and a missing entry is skipped, so then only the
  // frame state changes.
  if ((clicked || changed) && s.edited_name) {
    if (auto it = cx.store.find(*s.edited_name); it != cx.store.end()) {
      it.value().pocket_keep_full_depth = s.values.pocket_keep_full_depth;
      it.value().pocket_full_depth_overcut = s.values.pocket_full_depth_overcut;
    }
  }
}

// --- Entry ------------------------------------------------------------------------------

void show_ramp_row(Region& ui, CncSectionContext& cx, bool pocket_like) {
  // Serves both families of toolpath: `pocket_like` picks the short list with two entries,
  // otherwise the profile list with four is used. Both note the same combo name, so a test finds
  // it in either case.
  tp::PanelFrameState& s = cx.state;
  ui.horizontal([&](Region& row) {
    const float left = std::max(row.available_width() - kPictureRoom, 1.0f);
    column_in(row, left, [&](Region& column) {
      const std::string_view hover =
          is_vcarve(s.kind)
              ? "How each cut starts. Vertical Plunge drops straight down. Ramp goes down to where the stock starts, "
                "follows the cut forward while descending to half depth, then comes back to the start at full "
                "depth. A ramp never goes lower than the cut it follows."
          : pocket_like
              ? "How the tool reaches each pocket depth. Vertical Plunge drops straight down; Ramp descends while "
                "moving along the pocket path."
              : "How the tool reaches cut depth at the start point. Vertical Plunge drops straight down. Smooth ramps "
                "along the cut path. Zig Zag ramps forward to half depth, returns to the start at full depth, then "
                "cuts. Spiral spreads the descent over a full loop each pass.";
      hover_label(column, "Entry Type:", hover);
      if (pocket_like) {
        // Brings the mode into the pocket-like set before it is shown, and writes it back to the
        // state even when the user touches nothing.
        s.values.ramp_mode = tp::pocket_like_ramp(s.values.ramp_mode);
        static constexpr std::array<Choice, 2> kModes{Choice{"Vertical Plunge"}, Choice{"Ramp"}};
        const std::string_view shown = tp::ramp_choice_text(s.values.ramp_mode, true);
        if (auto picked = pill_choice(column, "ramp_mode_combo", shown, left, kModes)) {
          // The second entry reads Ramp but is stored as Zigzag. The index is not the enumerator's
          // number here, so it must not be cast as in the profile list.
          s.values.ramp_mode = *picked == 0 ? RampMode::Plunge : RampMode::Zigzag;
        }
      } else {
        // Built anew each frame because two entries depend on the lead-in switch: with lead-in on,
        // Smooth and Spiral are greyed out and give their reason on hover.
        const std::array<Choice, 4> modes{
            Choice{"Vertical Plunge"},
            Choice{"Smooth", !s.values.lead_in_enabled, "Smooth ramping is not available when lead-in is enabled."},
            Choice{"Zig Zag"},
            Choice{"Spiral", !s.values.lead_in_enabled, "Spiral ramping is not available when lead-in is enabled."}};
        const std::string_view shown = tp::ramp_choice_text(s.values.ramp_mode, false);
        if (auto picked = pill_choice(column, "ramp_mode_combo", shown, left, modes)) {
          // A direct cast, so the four entries must stay in the order of the RampMode enumerators.
          s.values.ramp_mode = static_cast<RampMode>(*picked);
        }
      }
      // Reads the mode after the combo, so a pick made in this frame shows or hides the distance
      // field at once.
      if (s.values.ramp_mode != RampMode::Plunge) {
        column.add_space(4.0f);
        const bool spiral = s.values.ramp_mode == RampMode::Helix;
        const std::string_view hover_distance =
            spiral ? "Spiral ramping spreads the descent across the full loop, so the ramp distance is not used."
                   : "XY travel while descending to cut depth. Defaults to 10 mm (0.394 in) when zero.";
        column.scope([&](Region& field) {
          // Spiral greys the field out instead of hiding it; the distance is kept and can be
          // edited again once another ramp is chosen.
          field.set_enabled(!spiral);
          hover_label(field, "Ramp Distance (" + s.unit_label + "):", hover_distance);
          number_field(field, cx.memory, tp::temp_id(s.panel, "ramp_distance_field"), s.values.ramp_distance,
                       s.length_decimals, left, 0.0f, std::numeric_limits<float>::max(), "toolpath_ramp_distance");
        });
      }
    });
    const Response picture = ramp_entry_diagram(row, tp::ramp_picture_name(s.values.ramp_mode));
    note("toolpath_ramp_diagram", picture.rect);
  });
}

// Each switch is drawn before its own fields, so turning it on shows them in the same frame.
// Turning it off only hides them, and the numbers stay in the state.
void show_leads(Region& ui, CncSectionContext& cx) {
  tp::PanelFrameState& s = cx.state;
  const float huge = std::numeric_limits<float>::max();
  const float width = std::max(ui.available_width(), 1.0f);
  if (switch_row(ui, "Enable lead-in",
                 "Approach the profile start along a short straight segment angled from the cut direction, then feed "
                 "into the cut. Can combine with Zig Zag ramping from the Entry/Ramping tab.",
                 s.values.lead_in_enabled)) {
    // Lead-in and the ramp mode limit each other, so the mode is brought into line in the frame of
    // the click; otherwise a ramp that lead-in rules out would last until show_entry runs again.
    s.values.ramp_mode = tp::profile_ramp_with_lead_in(s.values.ramp_mode, s.values.lead_in_enabled);
  }
  if (s.values.lead_in_enabled) {
    ui.add_space(4.0f);
    hover_label(ui, "Lead-in angle (deg):",
                "Angle of the straight lead-in from the cut direction. 90\u00b0 is perpendicular; above 90\u00b0 "
                "tilts back (e.g. 120\u00b0 sits more inward at a square corner). A lead that follows the cut path "
                "is omitted.");
    // Whole degrees from 1 to 179. The ends are left out because at 0 or 180 the lead would lie
    // along the line of the cut itself.
    number_field(ui, cx.memory, tp::temp_id(s.panel, "lead_angle_field"), s.values.lead_angle_deg, 0, width, 1.0f,
                 179.0f, "toolpath_lead_angle");
    ui.add_space(4.0f);
    hover_label(ui, "Lead length (" + s.unit_label + "):",
                "Length of the straight lead segment. Defaults to 10 mm (0.394 in) when zero.");
    number_field(ui, cx.memory, tp::temp_id(s.panel, "lead_length_field"), s.values.lead_length, s.length_decimals,
                 width, 0.0f, huge, "toolpath_lead_length");
  }
  ui.add_space(4.0f);
  switch_row(ui, "Enable lead-out",
             "After the last cut move, feed straight out along a lead segment before retracting to safe Z.",
             s.values.lead_out_enabled);
  if (s.values.lead_out_enabled) {
    ui.add_space(4.0f);
    hover_label(ui, "Lead-out angle (deg):",
                "Angle of the straight lead-out from the first cut direction. 90\u00b0 is perpendicular; above "
                "90\u00b0 tilts back (e.g. 120\u00b0 sits more inward at a square corner). A lead that follows the "
                "cut path is omitted.");
    number_field(ui, cx.memory, tp::temp_id(s.panel, "lead_out_angle_field"), s.values.lead_out_angle_deg, 0, width,
                 1.0f, 179.0f, "toolpath_lead_out_angle");
  }
}

// Pockets and V-carves have a single page without leads. Profiles split the group into two tabs,
// with the open one remembered in UI memory under an id made from the panel.
void show_entry(Region& ui, CncSectionContext& cx) {
  tp::PanelFrameState& s = cx.state;
  const bool pocket_like = clears_pocket(s.kind) || is_vcarve(s.kind);
  if (pocket_like) {
    section_heading(ui, "Entry/Ramping");
    show_ramp_row(ui, cx, true);
    return;
  }
  // Applied every time the group is drawn and before either tab, so a mode that came in with a
  // loaded toolpath is also brought into line with lead-in.
  s.values.ramp_mode = tp::profile_ramp_with_lead_in(s.values.ramp_mode, s.values.lead_in_enabled);
  const Id tab_id = tp::temp_id(s.panel, tp::Temp::entry_tab);
  std::string tab = cx.memory.get_or<std::string>(tab_id, "ramping");
  ui.horizontal([&](Region& strip) {
    // Two tabs of equal width with 2 points between them: a strip of 202 gives 100 each.
    const float width = std::max((strip.available_width() - 2.0f) / 2.0f, 1.0f);
    strip.set_item_spacing_x(2.0f);
    const Response ramping = section_tab_sized(strip, tab == "ramping", "Entry/Ramping", width, 26.0f, 6.0f);
    const Response leads = section_tab_sized(strip, tab == "leads", "Leads", width, 26.0f, 6.0f);
    note("toolpath_entry_tab_ramping", ramping.rect);
    note("toolpath_entry_tab_leads", leads.rect);
    // Both tabs are already painted here. A click changes the page below in this frame, while the
    // highlight moves in the next.
    if (ramping.clicked) tab = "ramping";
    if (leads.clicked) tab = "leads";
  });
  ui.add_space(8.0f);
  cx.memory.set<std::string>(tab_id, tab);
  // Any remembered text other than "leads" opens the ramping page.
  if (tab == "leads") {
    show_leads(ui, cx);
  } else {
    show_ramp_row(ui, cx, false);
  }
}

// --- Tool Settings -------------------------------------------------------------------------

Response tool_details(Region& ui, const std::vector<std::string>& lines) {
  // Returns the header's response only, so the rectangle a caller notes is the line to click,
  // whether the details are open or closed.
  return collapsing_wrapped(ui, "Tool Details", [&](Region& body) {
           for (const std::string& line : lines) label(body, line);
         }).header;
}

// Checks the text among the shapes selected for this panel against the tool's diameter. Without a
// project there are no shapes, and nothing is shown.
void text_tool_warning(Region& ui, const tp::PanelFrameState& s, float diameter) {
  if (s.project == nullptr) return;
  if (tp::check_text_tool_warnings(diameter, s.project->drawing().shapes(), s.panel_selection)) {
    colored_label(ui, tp::text_tool_warning(diameter, s.length_decimals, s.unit_label), kAmber);
  }
}

void main_tool_page(Region& ui, CncSectionContext& cx) {
  tp::PanelFrameState& s = cx.state;
  const float top = ui.cursor().y;
  // The same kind tests set the filter of the recent list here and the purpose of the library
  // request below, so both ways of choosing offer tools for the same job.
  const ToolRowAnswer row = show_tool_row(ui, s.tool, cx.book.tools(),
                                          {.drills_only = s.kind == tp::ToolpathKind::drill, .vbits_only = is_vcarve(s.kind)},
                                          "toolpath");
  note("toolpath_tool_row", band(ui, top, ui.cursor().y));
  if (row.open_library) {
    tp::request_tool_library(cx.memory, {.for_drill = s.kind == tp::ToolpathKind::drill,
                                         .for_vcarve = is_vcarve(s.kind),
                                         .preselect_name = s.tool.name,
                                         .preselect_imperial = s.tool.display_is_imperial});
  }
  // Pending picks were already collected at the start of this group, so the one stored here is
  // taken up next frame. The repaint makes that frame come without waiting for more input.
  if (row.recent) {
    tp::store_recent_pick(cx.memory, slots::selected_tool, *row.recent);
    repaint_signal::request_repaint();
  }
  // V-carves and V-shaped tools skip the size warnings: the width such a bit cuts depends on its
  // depth, so its diameter does not tell whether it fits.
  if (!is_vcarve(s.kind) && !tp::tool_is_v_shaped(s.tool)) {
    text_tool_warning(ui, s, s.tool.diameter);
    // The circle check needs an inside cut, a selection and a project; it counts the selected
    // circles that do not go with the tool's diameter and warns only above zero.
    if (s.kind != tp::ToolpathKind::drill && s.values.profile_type == ProfileType::Inside &&
        !s.panel_selection.empty() && s.project) {
      const std::size_t count =
          tp::inside_circle_fit_count(s.tool.diameter, s.project->drawing().shapes(), s.panel_selection);
      if (count > 0) colored_label(ui, tp::inside_circle_warning(count), kYellow);
    }
  }
  // An empty name stands for no tool chosen, so there is nothing to list yet.
  if (!s.tool.name.empty()) {
    const bool drill = s.kind == tp::ToolpathKind::drill;
    note("toolpath_tool_details", tool_details(ui, tp::tool_detail_lines(s.tool, is_vcarve(s.kind), drill)).rect);
  }
}

// The second tool of a pocket. Switching it off hides its row but leaves the chosen tool in the
// state, so switching it on again brings the same tool back.
void roughing_page(Region& ui, CncSectionContext& cx) {
  tp::PanelFrameState& s = cx.state;
  switch_row(ui, "Enable roughing tool",
             "Save two operations at the same depth: a roughing pocket that leaves stock on the walls, then a "
             "finishing contour that cleans the outline.",
             s.pocket_roughing_enabled);
  if (!s.pocket_roughing_enabled) return;
  ui.add_space(8.0f);
  const ToolRowAnswer row =
      show_tool_row(ui, s.pocket_roughing_tool, cx.book.tools(), {.end_mills_only = true}, "toolpath_roughing");
  if (row.open_library) {
    tp::request_tool_library(cx.memory, {.for_roughing = true,
                                         .preselect_name = s.pocket_roughing_tool.name,
                                         .preselect_imperial = s.pocket_roughing_tool.display_is_imperial});
  }
  if (row.recent) {
    // A different slot from the main tool's, which keeps a roughing pick from replacing the
    // finishing tool.
    tp::store_recent_pick(cx.memory, slots::selected_roughing_tool, *row.recent);
    repaint_signal::request_repaint();
  }
  text_tool_warning(ui, s, s.pocket_roughing_tool.diameter);
  if (!s.pocket_roughing_tool.name.empty()) {
    ui.scope([&](Region& scope) { tool_details(scope, tp::short_tool_detail_lines(s.pocket_roughing_tool)); });
  }
}

// The end mill that clears the field around a V-carve. It edits the toolpath held in the frame
// state, except for the finishing pass, which lives in the shared values.
void clearance_page(Region& ui, CncSectionContext& cx) {
  tp::PanelFrameState& s = cx.state;
  toolpath_model::Toolpath& t = s.toolpath;
  // A half of a V-carve pair is shown without the switch and goes straight to its tool; only a
  // single V-carve chooses whether to clear at all.
  if (!s.roles.vcarve_pair_half) {
    ui.scope([&](Region& row) {
      row.set_enabled(s.clearance_offer);
      switch_row(row, "Clear leftover field with end mill",
                 "Spiral-pockets the open field outside the V-carve outer pass with an end mill or ball nose. The "
                 "V-bit then spirals leftover at nested shapes and counters \u2014 zigzag is not used.",
                 t.clearance_enabled);
    });
    if (!s.clearance_offer) {
      weak_label(ui, "Not needed with Restrict depth off: the V-bit carves these shapes all the way down, so an end "
                     "mill would only add time.");
    }
    if (!t.clearance_enabled) return;
  }
  ui.add_space(8.0f);
  const ToolRowAnswer row =
      show_tool_row(ui, t.clearance_tool, cx.book.tools(), {.end_mills_only = true}, "toolpath_clearance");
  if (row.open_library) {
    // Slot 0 is the main clearance tool. The smaller tools use their list index plus one, so the
    // first of them is slot 1.
    tp::request_clearance_tool(cx.memory, 0, t.clearance_tool.name, t.clearance_tool.display_is_imperial);
  }
  if (row.recent) {
    // The slot is reset first because an earlier request for a smaller tool may have left another
    // number there, and the pick would then be meant for that tool.
    cx.memory.set(slots::clearance_tool_slot, 0);
    tp::store_recent_pick(cx.memory, slots::selected_clearance_tool, *row.recent);
    repaint_signal::request_repaint();
  }
  if (t.clearance_tool.name.empty()) {
    weak_label(ui, "Select an end mill or ball nose to clear the leftover field.");
  } else {
    text_tool_warning(ui, s, t.clearance_tool.diameter);
    ui.scope([&](Region& scope) { tool_details(scope, tp::short_tool_detail_lines(t.clearance_tool)); });
    // Smaller tools can be added only from the combined panel of a single V-carve, not from one
    // half of a pair.
    if (!s.roles.vcarve_pair_half) smaller_clearance_tools_ui(ui, cx.memory, t, s.unit_label, s.length_decimals);
  }
  switch_row(ui, "Finishing pass on leftover field",
             "Run a final pass round the edge of the field the end mill clears, for a cleaner wall.",
             s.values.pocket_finishing_pass);
}

// Decides which tool page to show. Single V-carves and pockets that can be a pair get two tabs,
// with page 0 the main tool and page 1 the helper; all others get a heading and one page.
void show_tool_settings(Region& ui, CncSectionContext& cx) {
  tp::PanelFrameState& s = cx.state;
  // Must come before any page is drawn, so that the names, details and warnings below already
  // belong to the newly picked tool.
  tp::take_pending_picks(cx.memory, s, cx.store, cx.book);
  const bool pocket_kind = clears_pocket(s.kind);
  const bool vcarve_kind = is_vcarve(s.kind);
  std::size_t page = 0;
  std::optional<Id> tab_id;
  std::array<std::string, 2> labels;
  if (pocket_kind && s.roles.pocket_pair_candidate) {
    tab_id = tp::temp_id(s.panel, tp::Temp::pocket_tool_tab);
    labels = {"Finishing Tool", "Roughing Tool"};
  } else if (vcarve_kind && s.roles.single_vcarve) {
    tab_id = tp::temp_id(s.panel, tp::Temp::vcarve_tool_tab);
    labels = {"V-bit", "Clearance Tool"};
  }
  if (tab_id) {
    // The remembered index is held to 0 or 1, the two labels there are: a stored 3 would open page
    // 1.
    page = std::min<std::size_t>(cx.memory.get_or<std::size_t>(*tab_id, 0), 1);
    const TabPick pick = sidebar_section_tab_bar_pick(ui, page, labels, 2);
    if (pick.first) {
      page = pick.second;
      cx.memory.set<std::size_t>(*tab_id, page);
    }
    ui.add_space(8.0f);
  } else {
    section_heading(ui, pocket_kind && s.pocket_roughing_enabled ? "Finishing tool" : "Tool Settings");
    // Without tabs the page follows from the role: the clearance half of a V-carve pair opens on
    // page 1, everything else on page 0.
    page = s.roles.vcarve_pair_half ? 1 : 0;
  }
  if (page == 0) {
    main_tool_page(ui, cx);
  } else if (vcarve_kind) {
    // Page 1 means a different tool for each family, so the kind is tested again: clearance for
    // V-carves, roughing for pockets.
    clearance_page(ui, cx);
  } else if (pocket_kind) {
    roughing_page(ui, cx);
  } else {
    main_tool_page(ui, cx);
  }
}

// --- Home -----------------------------------------------------------------------------------

void show_home(Region& ui, const tp::PanelFrameState& s) {
  // The values are read from the project and only displayed; nothing in this group can be edited.
  if (s.project == nullptr) return;
  const core::project_store::Project& p = *s.project;
  const bool laser = p.machine_type == core_types::machine::MachineType::LaserCutter;
  const int d = s.length_decimals;
  collapsing_wrapped(ui,
                     laser ? "Home Position (Project Settings)" : "Home & Safe Position (Project Settings)",
                     [&](Region& body) {
                       // A laser has no height to show, so only X and Y are printed and the return
                       // skips the Z and safe height lines meant for the other machines.
                       if (laser) {
                         label(body, "Home Position: (" + length_text(p.home_x, d) + ", " + length_text(p.home_y, d) +
                                         ") " + s.unit_label);
                         weak_label(body,
                                    "These values are set in project settings and apply to all laser operations.");
                         return;
                       }
                       label(body, "Home Position: (" + length_text(p.home_x, d) + ", " + length_text(p.home_y, d) +
                                       ", " + length_text(p.home_z, d) + ") " + s.unit_label);
                       label(body, "Safe Z Height: " + length_text(p.safe_z, d) + " " + s.unit_label);
                       weak_label(body, "These values are set in project settings and apply to all toolpaths.");
                     });
}

}  // namespace

// The hover is chosen by comparing the text with "Select Tool", so callers must pass exactly that
// when no tool is set. Any other text is taken as a tool's name and gets "click to change" added.
Response tool_picker_button(Region& ui, std::string_view text, float width) {
  Response r = icon_pill_button(ui, text, width);
  ui.show_hover_text(r, text == "Select Tool" ? std::string("Choose a tool from the tool library")
                                              : std::string(text) + " \u2014 click to change");
  return r;
}

// Lists the recent tools that pass the filter and returns a copy of the one clicked, or nothing.
// An empty list shows its explanation instead.
std::optional<RecentTool> show_recent_tools_quick_pick(Region& ui, std::span<const RecentTool> recent,
                                                       const tp::RecentFilter& filter, std::string_view current_name,
                                                       std::string_view control_prefix) {
  const tp::QuickPick pick = tp::recent_tools_quick_pick(recent, filter, current_name);
  if (pick.rows.empty()) {
    weak_label(ui, pick.empty_text);
    return std::nullopt;
  }
  std::optional<RecentTool> clicked;
  ui.scope([&](Region& list) {
    for (std::size_t i = 0; i < pick.rows.size(); ++i) {
      const tp::QuickPickRow& row = pick.rows[i];
      Response r = pill_list_row_at(list, row.name, list.available_width());
      list.show_hover_text(r, row.hover);
      // Controls are numbered by place in the filtered list, while the tool is looked up by its
      // index in the full one. If the first row stands for recent[2], its control ends in 0 and a
      // click returns recent[2].
      note(std::string(control_prefix) + "_recent_tool_" + std::to_string(i), r.rect);
      // The tool already in use is drawn and noted, but it gets no hand cursor and its clicks are
      // ignored.
      if (row.in_use) continue;
      list.request_cursor(r, CursorShape::pointing_hand);
      if (r.clicked) clicked = recent[row.index];
    }
  });
  return clicked;
}

// Only reports what was clicked and changes nothing itself. The caller decides which request or
// slot the answer goes to, which lets the main, roughing and clearance tools share this row.
ToolRowAnswer show_tool_row(Region& ui, const tp::ToolInfo& tool, std::span<const RecentTool> recent,
                            const tp::RecentFilter& filter, std::string_view control_prefix) {
  ToolRowAnswer answer;
  ui.horizontal([&](Region& row) {
    // Half of the width after the spacing is taken off: 208 with a spacing of 8 gives two columns
    // of 100.
    const float width = std::max((row.available_width() - row.spacing().x) / 2.0f, 1.0f);
    column_in(row, width, [&](Region& column) {
      label(column, "Tool:");
      const Response picker = tool_picker_button(column, tool.name.empty() ? "Select Tool" : tool.name, width);
      note(std::string(control_prefix) + "_tool_picker", picker.rect);
      if (picker.clicked) answer.open_library = true;
    });
    column_in(row, width, [&](Region& column) {
      label(column, "Recent:");
      answer.recent = show_recent_tools_quick_pick(column, recent, filter, tool.name, control_prefix);
    });
  });
  return answer;
}

// Lists the end mills that follow the main clearance tool, each with a picker and a trash button,
// then offers to add one more. Rows and the toolpath's extra tools are matched by index, so both
// must keep the same order.
void smaller_clearance_tools_ui(Region& ui, UiMemory& memory, toolpath_model::Toolpath& toolpath,
                                std::string_view unit_label, int decimals) {
  const std::vector<tp::SmallerToolRow> rows = tp::smaller_clearance_rows(toolpath, unit_label, decimals);
  // Removal waits until the loop is over. Erasing inside it would shift the tools while `rows`
  // still has the old order, and the later rows would point at the wrong tool or past the end.
  std::optional<std::size_t> remove;
  if (!rows.empty()) {
    ui.add_space(8.0f);
    label(ui, "Then smaller tools:");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ui.add_space(4.0f);
      ui.horizontal([&](Region& row) {
        // The picker takes what is left after the 22 point trash button and one spacing.
        const float width = std::max(row.available_width() - 22.0f - row.spacing().x, 1.0f);
        const Response picker = tool_picker_button(row, rows[i].name.empty() ? "Select Tool" : rows[i].name, width);
        note("toolpath_smaller_tool_" + std::to_string(i), picker.rect);
        if (picker.clicked) {
          const tp::ToolInfo& tool = toolpath.vcarve_extra_clearance_tools[i];
          // The plus one skips slot 0, the main clearance tool: the second row, i = 1, asks for
          // slot 2.
          tp::request_clearance_tool(memory, i + 1, tool.name, tool.display_is_imperial);
          repaint_signal::request_repaint();
        }
        // The row number is part of the id, as buttons with equal ids could not be told apart when
        // clicked.
        Response trash = row.allocate({22.0f, 22.0f}, Sense::click, row.make_id("smaller_clearance_tool_trash_" + std::to_string(i)));
        paint_trash_icon(frame_context().painter(), trash.rect.shrink(4.0f), theme::weak_text_color(row.dark()));
        row.request_cursor(trash, CursorShape::pointing_hand);
        row.show_hover_text(trash, "Stop using this tool; the tools before it clear as before.");
        note("toolpath_smaller_tool_remove_" + std::to_string(i), trash.rect);
        if (trash.clicked) remove = i;
      });
      if (rows[i].same_diameter_warning) colored_label(ui, *rows[i].same_diameter_warning, kAmber);
    }
    weak_label(ui, "The end mills run largest first, each clearing only what the larger ones could not reach.");
  }
  if (remove) {
    auto& extra = toolpath.vcarve_extra_clearance_tools;
    extra.erase(extra.begin() + static_cast<std::ptrdiff_t>(*remove));
  }
  // Asked after the removal, so a place freed in this frame can bring the button back at once.
  if (tp::can_add_smaller_clearance_tool(toolpath)) {
    ui.add_space(8.0f);
    Response add = pill_button(ui, "Add a smaller tool").add(ui);
    ui.show_hover_text(add,
                       "After this end mill, a smaller one clears the corners and narrow parts it could not reach, so "
                       "the V-bit has less to do. Each tool is saved as its own toolpath.");
    note("toolpath_add_smaller_tool", add.rect);
    if (add.clicked) {
      // Asks for the slot just past the last smaller tool: with two in the list that is slot 3.
      // Nothing is added to the list here, so a click alone leaves the toolpath as it was.
      tp::request_clearance_tool(memory, toolpath.vcarve_extra_clearance_tools.size() + 1, "", false);
      repaint_signal::request_repaint();
    }
  }
}

// Draws the groups one below the other in the order given for the toolpath kind, notes the area of
// each and puts a gap after it. Groups that are not in the order are not drawn, and whatever they
// normally adjust in the state stays as it is.
void show_cnc_section(Region& ui, CncSectionContext& cx) {
  tp::PanelFrameState& s = cx.state;
  // Belongs to this frame only. It stays false unless the pocket strategy group is drawn, which
  // must happen before the depth settings for their full-depth option to appear.
  bool pocket_tapered_ball = false;
  for (const tp::PanelGroup group : tp::panel_group_order(s.kind, s.laser_frame(), cx.vcarve_clears_in_rows)) {
    const float top = ui.cursor().y;
    if (group == tp::PanelGroup::laser) {
      // The laser section is several groups of its own.
      show_laser_section(ui, cx);
      note(tp::group_control_name(group), band(ui, top, ui.cursor().y));
      ui.add_space(12.0f);
      continue;
    }
    sidebar_group(ui, [&](Region& g) {
      switch (group) {
        case tp::PanelGroup::selection_summary: show_name_group(g, cx); break;
        case tp::PanelGroup::tabs: show_cnc_tabs_section(g, cx); break;
        case tp::PanelGroup::vector_selection: show_vector_selection_section(g, cx); break;
        case tp::PanelGroup::pocket_strategy: pocket_tapered_ball = show_pocket_strategy(g, cx); break;
        case tp::PanelGroup::manual_selection: show_manual_selection(g, cx); break;
        case tp::PanelGroup::raster_angle: {
          section_heading(g, tp::group_heading(group));
          raster_angle_field(g, s.values.pocket_zigzag_vertical, s.values.pocket_zigzag_angle);
          break;
        }
        case tp::PanelGroup::peck_drilling: show_peck_drilling(g, cx); break;
        case tp::PanelGroup::fluting: show_fluting_section(g, cx); break;
        case tp::PanelGroup::carve_depth: {
          // A plain V-carve always starts at the surface.
          s.values.start_depth = 0.0f;
          // The start depth is set to zero first, so the planned depth worked out here already
          // counts from the surface.
          show_vcarve_carve_depth(g, cx, frame_planned_depth(cx));
          break;
        }
        // The same function draws both inlay groups; the last argument tells the end mill group
        // from the V-bit group.
        case tp::PanelGroup::inlay_vbit: show_inlay_settings(g, cx, false); break;
        case tp::PanelGroup::inlay_end_mill: show_inlay_settings(g, cx, true); break;
        case tp::PanelGroup::vcarve_sections: show_vcarve_sections(g, cx); break;
        case tp::PanelGroup::profile_type: show_profile_type(g, s); break;
        case tp::PanelGroup::milling_direction: show_milling_direction(g, s); break;
        case tp::PanelGroup::tool_settings: show_tool_settings(g, cx); break;
        case tp::PanelGroup::depth_settings: show_depth_settings(g, cx, pocket_tapered_ball); break;
        case tp::PanelGroup::entry: show_entry(g, cx); break;
        case tp::PanelGroup::home: show_home(g, s); break;
        // A group without a case of its own shows only its heading, so a newly added one is
        // visible but empty until it is handled here.
        default: section_heading(g, tp::group_heading(group)); break;
      }
    });
    // Noted before the gap is added, so the area ends where the group ends.
    note(tp::group_control_name(group), band(ui, top, ui.cursor().y));
    ui.add_space(group == tp::PanelGroup::manual_selection ? 8.0f : 12.0f);
  }
}

}  // namespace app::toolpath_panel_view

/*
 * Draws the laser settings of the toolpath panel and writes edits straight into the frame's
 * values. show_laser_section runs first to last: the raster groups that raster_groups picks for
 * the operation and machine, then power, speed, cut settings and, for operations with kerf, tabs.
 * Lengths and speed pass through a pair of converters with the project's unit, one for showing and
 * one for storing, and are stored only when a field reports an edit. Settings that also concern
 * the toolpath store go through setters that receive it. Tab edits are collected while drawing and
 * applied after their group is finished.
 */
#include "app/ui/toolpath_panel/laser_section_view.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/model/shell/test_state.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/tabs_section.hpp"
#include "app/ui/toolpath_panel/tabs_section_view.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/pill.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::toolpath_panel_view {

namespace laser_section_view {
using core::image_dither::ImageDitherMode;
using core_types::units::Unit;
using widgets::Region;

// Used with its negative as bounds for fields that need no practical limit. The lower bound has to
// be -kHuge, because numeric_limits<float>::min() is the smallest positive normal value, not the
// most negative one.
constexpr float kHuge = std::numeric_limits<float>::max();

// One row of the dither list. The views point at string literals, so they stay valid for the whole
// run, but a view promises no terminating zero, which is why ImGui gets std::string copies.
struct DitherChoice {
  ImageDitherMode mode;
  std::string_view name;
  std::string_view hover;
};
// The order here is the order in the drop-down, and the first entry also supplies the name shown
// for a mode that is missing from the table. Keep the size equal to the number of rows: a larger
// size would still compile and add blank rows at the end.
constexpr std::array<DitherChoice, 8> kDitherChoices{{
    {ImageDitherMode::Greyscale, "Greyscale",
     "Power follows darkness, dot by dot. Smooth tones on materials that darken evenly with power (e.g. CO2 on many "
     "woods)."},
    {ImageDitherMode::Threshold, "Threshold", "Black and white only: dots darker than half burn. Logos, line art and text."},
    {ImageDitherMode::Ordered, "Ordered (Bayer)",
     "Regular crosshatch texture from a fixed pattern. Predictable; good for flat graphics."},
    {ImageDitherMode::FloydSteinberg, "Floyd\u2013Steinberg", "Fine, natural grain. A good default for photos on diode lasers."},
    {ImageDitherMode::Jarvis, "Jarvis",
     "Spreads each dot's rounding error wider: smoother gradients, fewer wormy patterns. Portraits and skies."},
    {ImageDitherMode::Stucki, "Stucki", "Like Jarvis, slightly sharper detail."},
    {ImageDitherMode::Atkinson, "Atkinson",
     "Higher contrast with cleaner highlights; good for busy or flat-looking photos."},
    {ImageDitherMode::Halftone, "Halftone", "Round dot clusters on a 45\u00b0 screen, like a printed newspaper photo."},
}};

// Falls back to millimetres without a project, so the converters have a unit to work with.
Unit unit_of(const toolpath_panel::PanelFrameState& s) { return s.project != nullptr ? s.project->unit : Unit::Millimeter; }

// Without a project the answer is false, the same as for a project on another machine type.
bool laser_project(const toolpath_panel::PanelFrameState& s) {
  return s.project != nullptr && s.project->machine_type == core_types::machine::MachineType::LaserCutter;
}

// A raster length field: shown and typed in millimetres.
void raster_length_field(Region& ui, CncSectionContext& cx, std::string_view control, int decimals,
                         std::string_view hover) {
  // The fill's line spacing and the image's line interval both edit this one stored value, so a
  // change made in one group also shows in the other.
  toolpath_panel::PanelFrameState& s = cx.state;
  const Unit unit = unit_of(s);
  // The field edits a converted copy. Storing it only after an edit keeps the stored value free of
  // rounding from repeated conversion on idle frames.
  float shown = toolpath_panel::raster_length_shown_mm(s.values.laser_raster_line_spacing, unit);
  if (panel_fields::value_field(ui, cx.memory, control, shown, decimals, -kHuge, kHuge, hover)) {
    s.values.laser_raster_line_spacing = toolpath_panel::raster_length_entered_mm(shown, unit);
  }
}

// Draws body as a sidebar group below a gap and records the group's rectangle under the given
// control name. Callers capture locals by reference and read results afterwards, so body has to
// run before this returns.
void gap_group(Region& ui, float gap, const std::function<void(Region&)>& body, std::string_view control) {
  ui.add_space(gap);
  // Taken after the gap, so the recorded rectangle starts at the group and leaves the empty space
  // out.
  const float top = ui.cursor().y;
  widgets::sidebar_group(ui, body);
  // The height is known only once the body has been drawn, so the bottom edge comes from the
  // cursor at this point.
  panel_fields::note(control, widgets::Rect{{ui.max_rect().min.x, top},
                                  {ui.max_rect().min.x + ui.available_width(), ui.cursor().y}});
}

// Spacing, angle, crosshatch and overscan are changed in the values directly. The nested shapes
// and manual selection switches share the pocket_ fields and go through setters that also receive
// the store.
void fill_groups(Region& ui, CncSectionContext& cx) {
  toolpath_panel::PanelFrameState& s = cx.state;
  gap_group(ui, 8.0f, [&](Region& g) {
    widgets::section_heading(g, "Fill");
    widgets::label(g, "Line spacing (mm):");
    raster_length_field(g, cx, "laser_raster_line_spacing", s.length_decimals, {});
    widgets::label(g, "Angle (degrees):");
    // Bound directly to the stored value because degrees need no unit conversion.
    panel_fields::value_field(g, cx.memory, "laser_raster_angle", s.values.laser_raster_angle, 1, -180.0f, 180.0f);
    g.add_space(4.0f);
    widgets::labeled_switch_with_hover(
        g, "Crosshatch",
        "After the scan lines, fills the region again with lines at the angle + 90\u00b0. Gives a more even, darker "
        "fill (smoothing out line marks), and takes about twice as long.",
        s.values.laser_raster_crosshatch);
    g.add_space(4.0f);
    // The fill passes its own scan angle, since the overscan distance is worked out from speed and
    // direction together.
    overscan_controls(g, unit_of(s), s.length_decimals, s.values.laser_raster_overscan_enabled,
                      s.values.laser_raster_overscan_percent, s.values.cut_speed, s.values.laser_raster_angle,
                      "fill scan");
    g.add_space(4.0f);
    // The switch flips a copy, so the setter is called while the state still holds the old value.
    // Binding the field directly would change the setting without the setter's work on the store.
    bool subtract = s.values.pocket_subtract_nested_shapes;
    if (widgets::labeled_switch_with_hover(
            g, "Subtract nested shapes",
            "One fill region on the root: depth 1 nests are subtracted, depth 2 filled again, and so on.", subtract)) {
      toolpath_panel::set_fill_subtract_nested(s, cx.store, subtract);
    }
  }, "toolpath_laser_fill_group");
  gap_group(ui, 8.0f, [&](Region& g) {
    widgets::section_heading(g, "Manual selection");
    // A copy for the same reason as the nested shapes switch: the change has to reach the store
    // through the setter.
    bool manual = s.values.pocket_manual_tune;
    if (widgets::labeled_switch_with_hover(g, "Enable manual selection",
                                           "Choose which closed regions are filled by clicking them on the canvas.",
                                           manual)) {
      toolpath_panel::set_fill_manual_selection(s, cx.store, manual);
    }
    g.add_space(4.0f);
    panel_fields::weak_label(g,
                   "Click a closed region on the canvas to fill it if empty, or to remove filling if it is already "
                   "filled. Click the same region again to undo.");
  }, "toolpath_laser_manual_selection_group");
}

void dither_choice(Region& ui, ImageDitherMode& mode) {
  const auto current = std::find_if(kDitherChoices.begin(), kDitherChoices.end(),
                                    [&](const DitherChoice& c) { return c.mode == mode; });
  // An unlisted mode is shown under the first name, but the mode itself stays as it is until the
  // user picks an entry.
  const std::string_view name = current != kDitherChoices.end() ? current->name : kDitherChoices.front().name;
  const float width = std::max(ui.available_width(), 1.0f);
  // Keeps 28 units of the pill free of text and gives the name at least 8: a width of 200 leaves
  // 172, while a width of 30 would leave 2 and is raised to 8.
  const std::string shown = widgets::elide_text_to_width(ui, name, std::max(width - 28.0f, 8.0f));
  const widgets::PillLayout pill = widgets::show_pill_combobox(ui, "laser_image_dither_mode", shown, width, [&] {
    for (const DitherChoice& c : kDitherChoices) {
      const std::string text(c.name);
      // The pill's text was prepared before the list is drawn, so a newly picked name appears on
      // the pill in the next frame.
      if (ImGui::Selectable(text.c_str(), c.mode == mode)) mode = c.mode;
      // The text is passed as an argument to "%s", so a percent sign in a description cannot be
      // read as a format code.
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(c.hover).c_str());
    }
  });
  panel_fields::note("laser_image_dither_mode", pill.combo.rect);
}

// Two tabs share one group, and the chosen index is kept in the panel's memory between frames,
// starting at 0.
void image_group(Region& ui, CncSectionContext& cx) {
  toolpath_panel::PanelFrameState& s = cx.state;
  gap_group(ui, 8.0f, [&](Region& g) {
    const std::size_t tab = cx.memory.get_or(slots::laser_image_section_tab, 0);
    const std::array<std::string, 2> labels{"Image mode", "Image edit"};
    const widgets::TabPick pick = widgets::sidebar_section_tab_bar_pick(g, tab, labels, labels.size());
    // Memory is written only on a change, while the page below follows pick.second, so a click
    // switches the page in the same frame.
    if (pick.first) cx.memory.set(slots::laser_image_section_tab, pick.second);
    g.add_space(4.0f);
    // Only index 1 opens the edit page; another index falls through to the mode page.
    if (pick.second == 1) {
      image_edit_controls(g, s.values.laser_image_adjust, s.values.laser_image_gamma, s.values.laser_image_invert,
                          s.values.laser_image_white_threshold);
      // Leaves the lambda only, so gap_group still finishes the group and records its rectangle.
      return;
    }
    dither_choice(g, s.values.laser_image_dither);
    g.add_space(4.0f);
    constexpr std::string_view kIntervalHover =
        "Distance between scan lines, and the dot size along each line. The image is resampled to it, so resizing "
        "keeps the same density. Around the beam's spot size works best: about 0.08\u20130.15 mm for diode lasers. "
        "Finer burns darker and takes longer; very short dots can make the machine slow down.";
    panel_fields::hover_label(g, "Line interval (mm):", kIntervalHover);
    // At least three decimals, because useful intervals are small: with two, 0.085 mm could not be
    // told from its neighbours. A project setting of 4 stays 4.
    raster_length_field(g, cx, "laser_image_line_interval", std::max(s.length_decimals, 3), kIntervalHover);
    // The density line is left out when dpi_text returns nothing for the current interval.
    if (const auto dpi = toolpath_panel::dpi_text(s.values.laser_raster_line_spacing, unit_of(s)))
      panel_fields::weak_label(g, *dpi);
    g.add_space(4.0f);
    // Image rows pass an angle of 0, so a fill angle still held in the values does not affect the
    // distance shown here.
    overscan_controls(g, unit_of(s), s.length_decimals, s.values.laser_raster_overscan_enabled,
                      s.values.laser_raster_overscan_percent, s.values.cut_speed, 0.0f, "scan row");
    g.add_space(4.0f);
    widgets::labeled_switch_with_hover(
        g, "Fast travel over blank areas",
        "Crosses long white gaps inside a row at travel speed instead of cut speed (gaps of 5 mm or more, or twice "
        "the overscan if longer). Saves time on sparse images such as logos and line art; the head is back at cut "
        "speed before the next burn.",
        s.values.laser_image_fast_travel);
  }, "toolpath_laser_image_group");
}

}  // namespace laser_section_view
using core_types::units::Unit;

// Shared by the fill and image groups. The choice between Auto and Manual has no flag of its own:
// it is encoded in percent, read by overscan_is_auto and changed by choose_overscan_mode.
void overscan_controls(widgets::Region& ui, Unit unit, int decimals, bool& enabled, float& percent, float cut_speed,
                       float angle, std::string_view scan_word) {
  const std::string hover =
      "Extends each " + std::string(scan_word) +
      " with a laser-off run-up and run-out so the head is at full speed over the whole burn: row ends no longer "
      "come out darker or stretched. Auto uses the distance the machine needs to reach the speed (from its "
      "acceleration, read from the controller when it connects). Manual sets it as a percent of the speed in units "
      "per second (2.5% at 6000 mm/min is 2.5 mm).";
  widgets::labeled_switch_with_hover(ui, "Overscan", hover, enabled);
  // Switching overscan off hides the controls but leaves percent alone, so the mode and value are
  // back when it is switched on again.
  if (!enabled) return;
  ui.horizontal([&](widgets::Region& row) {
    row.set_item_spacing_x(8.0f);
    // Read once for both pills. A click on the first may change percent, and reading it again for
    // the second could mark both or neither as chosen in that frame.
    const bool automatic = toolpath_panel::overscan_is_auto(percent);
    const widgets::Response a = widgets::pill_button(row, automatic ? "\u25cf Auto" : "\u25cb Auto").add(row);
    panel_fields::note("laser_overscan_auto", a.rect);
    if (a.clicked) toolpath_panel::choose_overscan_mode(percent, true);
    const widgets::Response m = widgets::pill_button(row, automatic ? "\u25cb Manual" : "\u25cf Manual").add(row);
    panel_fields::note("laser_overscan_manual", m.rect);
    if (m.clicked) toolpath_panel::choose_overscan_mode(percent, false);
  });
  // Asks again instead of reusing the value from the row above, so the slider appears or
  // disappears in the frame of the click.
  if (!toolpath_panel::overscan_is_auto(percent)) {
    // The slider moves a copy, so percent changes only through entered_overscan_percent and stays
    // exact while nothing is dragged.
    float shown = percent;
    if (panel_fields::slider(ui, "laser_overscan_percent", shown, 0.1f, 25.0f, "%.1f %%", ui.available_width())) {
      percent = toolpath_panel::entered_overscan_percent(shown);
    }
  }
  // Computed after the controls, so the text already reflects a mode or percent changed in this
  // frame. It is shown for Auto as well as Manual.
  const float distance = toolpath_panel::overscan_distance_mm(percent, cut_speed, angle, unit);
  widgets::Response r = widgets::label(ui, toolpath_panel::overscan_distance_text(distance, decimals),
                                       widgets::LabelStyle{.color = theme::weak_text_color(ui.dark()), .wrap = true});
  ui.show_hover_text(r, hover);
}

// Edits the caller's image settings in place through the references. The reset button covers only
// the fields inside adjust.
void image_edit_controls(widgets::Region& ui, core::image_adjust::ImageAdjust& adjust, float& gamma, bool& invert,
                         float& white_threshold) {
  // Leaves 150 for the label column but gives the slider at least 80. With 360 available the
  // slider gets 210 and the label 360 - 210 - 8 = 142; with 200 the slider is raised to 80 and the
  // label gets 112.
  const float slider_width = std::max(ui.available_width() - 150.0f, 80.0f);
  struct Row {
    std::string_view label;
    std::string_view hover;
  };
  // Lays out one line as a label column and a control column. Each child region is ended before
  // the next begins, so that the line advances past the label first.
  const auto row = [&](const Row& r, const std::function<void(widgets::Region&)>& control) {
    ui.horizontal([&](widgets::Region& line) {
      widgets::Region first = line.child(widgets::Direction::top_down);
      // The floor of 40 keeps the label usable in a narrow panel; below 40 + 8 + 80 = 128 the row
      // is wider than the space it has.
      first.set_width(std::max(line.available_width() - slider_width - 8.0f, 40.0f));
      panel_fields::hover_label(first, r.label, r.hover);
      line.end_child(first);
      line.add_space(8.0f);
      widgets::Region second = line.child(widgets::Direction::top_down);
      second.set_width(slider_width);
      control(second);
      line.end_child(second);
    });
  };
  // Builds a slider for whole numbers up to 100. The returned closure is used after this call
  // ends, so low and control are copied, while value refers to the caller's float.
  const auto whole = [&](std::string_view control, float& value, float low) {
    return [&value, low, control, slider_width](widgets::Region& r) {
      // Rounds for display only: a stored 12.4 shows as 12 and stays 12.4 until the slider is
      // moved, after which a whole number is stored.
      float shown = std::round(value);
      if (panel_fields::slider(r, control, shown, low, 100.0f, "%.0f", slider_width)) value = std::round(shown);
    };
  };
  row({"Brightness", "Lighter (positive) burns less, darker (negative) burns more."},
      whole("laser_image_brightness", adjust.brightness, -100.0f));
  row({"Contrast", "Spreads tones apart (positive) or flattens them towards mid-grey (negative)."},
      whole("laser_image_contrast", adjust.contrast, -100.0f));
  row({"Sharpen",
       "Strengthens edges and fine detail, which a laser's spot tends to soften. Too much shows halos along edges."},
      whole("laser_image_sharpen", adjust.sharpen, 0.0f));
  // Gamma is handed to the slider directly, without rounding or a converter, because it is stored
  // in the form it is shown.
  row({"Gamma",
       "Bends the tones: above 1 burns the mid-tones lighter, below 1 darker. Applied after the adjustments above."},
      [&](widgets::Region& r) { panel_fields::slider(r, "laser_image_gamma", gamma, 0.1f, 5.0f, "%.2f", slider_width); });
  row({"White threshold",
       "Raw laser power below this fraction of max S is snapped to S0 (no burn). With Invert off, a clear bimodal "
       "image also applies an Otsu check: only pixels on the bright side of that split can snap, so black-on-grey art "
       "is not carved away while hazy near-whites still clear when both agree."},
      [&](widgets::Region& r) {
        // The slider works on a percentage copy, which is converted back only when moved, so
        // merely showing the threshold cannot alter it.
        float shown = toolpath_panel::white_threshold_shown_pct(white_threshold);
        if (panel_fields::slider(r, "laser_image_white_threshold", shown, 0.0f, 25.0f, "%.1f %%", slider_width)) {
          white_threshold = toolpath_panel::white_threshold_entered_pct(shown);
        }
      });
  ui.add_space(8.0f);
  widgets::labeled_switch_with_hover(ui, "Invert (white burns)",
                                     "Burn the light parts of the image instead of the dark parts, for materials that "
                                     "mark lighter (slate, anodised aluminium, glass from behind).",
                                     invert);
  // Ends the function when there is nothing to reset, so controls that must stay visible belong
  // above this line.
  if (!toolpath_panel::adjustments_resettable(adjust)) return;
  ui.add_space(8.0f);
  widgets::Response reset = widgets::pill_button(ui, "Reset adjustments").add(ui);
  ui.show_hover_text(reset, "Brightness, Contrast and Sharpen back to 0.");
  ui.request_cursor(reset, widgets::CursorShape::pointing_hand);
  panel_fields::note("laser_image_reset_adjustments", reset.rect);
  // Replaces the whole struct with its defaults. Gamma, invert and the white threshold are
  // separate references and keep their values.
  if (reset.clicked) adjust = {};
}

// The two flags are tested independently, so the operation and machine type alone decide which
// groups appear, and there may be none.
void show_raster_section(widgets::Region& ui, CncSectionContext& cx) {
  const toolpath_panel::RasterGroups groups =
      toolpath_panel::raster_groups(cx.state.laser_operation, laser_section_view::laser_project(cx.state));
  if (groups.fill) laser_section_view::fill_groups(ui, cx);
  if (groups.image) laser_section_view::image_group(ui, cx);
}

void show_laser_section(widgets::Region& ui, CncSectionContext& cx) {
  toolpath_panel::PanelFrameState& s = cx.state;
  const Unit unit = laser_section_view::unit_of(s);
  show_raster_section(ui, cx);

  laser_section_view::gap_group(ui, 12.0f, [&](widgets::Region& g) {
    widgets::section_heading(g, "Power Settings");
    widgets::label(g, "Max Power (%):");
    // Power is a plain percentage, so it is edited in place, with 0 and 100 as the bounds.
    panel_fields::value_field(g, cx.memory, "laser_power", s.values.power, 1, 0.0f, 100.0f);
    g.add_space(4.0f);
    widgets::labeled_switch_with_hover(g, "Dynamic Power (M4)",
                                       "M4 = dynamic/variable power mode. Reduces power at corners and during "
                                       "acceleration to prevent burn marks. Recommended for most cuts. M3 = constant "
                                       "power.",
                                       s.values.dynamic_power);
  }, "toolpath_laser_power_group");

  laser_section_view::gap_group(ui, 12.0f, [&](widgets::Region& g) {
    widgets::section_heading(g, "Speed Settings");
    widgets::label(g, "Speed (mm/min):");
    // Same pattern as the lengths: a converted copy is edited, and the stored speed changes only
    // on an edit. The overscan text drawn earlier in this frame therefore picks up a new speed in
    // the next one.
    float shown = toolpath_panel::laser_speed_shown_mm(s.values.cut_speed, unit);
    if (panel_fields::value_field(g, cx.memory, "laser_cut_speed", shown, s.length_decimals, -laser_section_view::kHuge,
                                  laser_section_view::kHuge)) {
      s.values.cut_speed = toolpath_panel::laser_speed_entered_mm(shown, unit);
    }
  }, "toolpath_laser_speed_group");

  laser_section_view::gap_group(ui, 12.0f, [&](widgets::Region& g) {
    widgets::section_heading(g, "Cut Settings");
    widgets::label(g, "Passes:");
    // The count field edits a signed number while the stored count is unsigned, so it works on a
    // copy. The wide bounds admit negative entries, and entered_passes has to bring them to zero
    // or more before the cast, where a negative would wrap to a huge count.
    std::int32_t passes = static_cast<std::int32_t>(s.values.passes);
    if (panel_fields::count_field(g, cx.memory, "laser_passes", passes, -1000000, 1000000)) {
      s.values.passes = static_cast<std::uint32_t>(toolpath_panel::entered_passes(passes));
    }
    // Runs on each frame, not only after an edit, so a stored count of 0 becomes 1 as soon as the
    // section is drawn.
    s.values.passes = std::max(s.values.passes, 1u);
    // The same test guards the tabs group at the end. Hiding the kerf field does not clear the
    // stored offset.
    if (toolpath_panel::shows_kerf_and_tabs(s.laser_operation)) {
      g.add_space(4.0f);
      panel_fields::hover_label(g, "Kerf Offset (mm):",
                                "How far the beam path moves off the line so parts and holes come out at size: half "
                                "the measured kerf width. Use 0 for no offset.");
      float kerf = toolpath_panel::laser_length_shown_mm(s.values.kerf_compensation, unit);
      if (panel_fields::value_field(g, cx.memory, "laser_kerf", kerf, s.length_decimals, -laser_section_view::kHuge, laser_section_view::kHuge)) {
        s.values.kerf_compensation = toolpath_panel::laser_length_entered_mm(kerf, unit);
      }
    }
    g.add_space(4.0f);
    widgets::labeled_switch_with_hover(g, "Air Assist",
                                       "Turn on the machine's air assist (M8) while this operation runs, to clear "
                                       "smoke and reduce flare-ups. Needs an air pump wired to the controller.",
                                       s.values.air_assist);
  }, "toolpath_laser_cut_group");

  if (!toolpath_panel::shows_kerf_and_tabs(s.laser_operation)) return;
  // Counted before the group is drawn, because the tabs section takes the number as input.
  const std::size_t manual = toolpath_panel::laser_manual_tab_count(s, cx.store);
  // Declared outside the lambda so that the edits outlive the drawing and can be applied below.
  toolpath_panel::TabEdits edits;
  laser_section_view::gap_group(ui, 12.0f, [&](widgets::Region& g) { edits = show_laser_tabs_section(g, cx, manual); },
                 "toolpath_laser_tabs_group");
  // Stands in when the context carries no services. It is a local because finish_laser_tabs_group
  // takes a reference, which has to stay valid throughout the call.
  toolpath_panel::FrameServices fallback;
  // Called on each frame that shows the group, even when nothing was edited, and only after
  // drawing, so the tabs are drawn from the state as it was before their edits are applied.
  toolpath_panel::finish_laser_tabs_group(cx.memory, s, cx.store, cx.services != nullptr ? *cx.services : fallback,
                                          edits);
}

}  // namespace app::toolpath_panel_view

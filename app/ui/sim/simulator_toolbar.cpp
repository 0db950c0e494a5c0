/*
 * Draws the simulator's toolbar and the row of view controls. The toolbar runs from the playback
 * row and arrangement tabs through planning warnings, the status line and the start-position
 * switches to the progress bar; the view row sets the camera and what is shown. A part's width is
 * known only after it is drawn, so measured widths go into interface memory, the next frame plans
 * its rows with them, and a changed width requests a repaint. Menu state, start-position switches
 * and arrangement picks pass through memory slots, while playback and display choices go straight
 * into the simulator record.
 */
#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/save_toolpaths/save_dialog_model.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/sim/sim_load.hpp"
#include "app/model/sim/simulate_layout.hpp"
#include "app/model/sim/simulator_toolbar_model.hpp"
#include "app/model/sim/start_positions.hpp"
#include "app/model/sim3d/view_controls.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/widgets/keyboard_shortcuts.hpp"
#include "app/ui/sheets/sheets_panel.hpp"
#include "app/ui/sim/simulator_ui.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/list_rows.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "core/document/project/project.hpp"

namespace app::sim_ui {

using widgets::Region;
namespace tb = simulator_toolbar;

namespace {

// The loaded-toolpaths sign at the head of a status part.
constexpr std::string_view kClipboardSign = "\U0001F4CB ";

// Marks planning warnings and flagged status parts. The tests look for these exact values.
constexpr theme::Color32 kOrange{230, 149, 0, 255};

// Turns corner points into left, top, width and height. The tests find controls by these names.
void note(std::string name, const widgets::Rect& r) {
  test_state::note_control(std::move(name), {r.min.x, r.min.y, r.width(), r.height()});
}

void vertical_separator(Region& row) {
  const widgets::Rect line = row.allocate_space({6.0f, 20.0f});
  const theme::Stroke stroke = row.style().visuals.noninteractive.bg_stroke;
  row.painter().line({line.center().x, line.min.y}, {line.center().x, line.max.y}, stroke.color, stroke.width);
}

// Takes all the width there is, so the region must have a finite one. The Load menu sets its width
// first for this reason.
void horizontal_separator(Region& ui) {
  const widgets::Rect line = ui.allocate_space({ui.available_width(), 5.0f});
  const theme::Stroke stroke = ui.style().visuals.noninteractive.bg_stroke;
  ui.painter().line({line.min.x, line.center().y}, {line.max.x, line.center().y}, stroke.color, stroke.width);
}

bool laser_project(const SimulatorFrame& frame) {
  return frame.project.project.machine_type == core_types::machine::MachineType::LaserCutter;
}

// No name means load everything.
void start_load(SimulatorFrame& frame, const std::optional<std::string>& name) {
  if (name) {
    sim::try_begin_simulator_load_one(frame.memory, frame.project.project, *name, frame.store, frame.loads);
  } else {
    sim::try_begin_simulator_load_all(frame.memory, frame.project.project, frame.store, frame.loads);
  }
}

// The Load menu's contents.
void show_load_menu_contents(Region& menu, SimulatorFrame& frame, bool& open) {
  const bool laser = laser_project(frame);
  const tb::LoadMenuTexts texts = tb::load_menu_texts(laser);
  const std::vector<std::string> names = tb::simulator_load_menu_names(frame.project.project, frame.store);
  // Wide enough for the longest name with the row's button and margins, and at least 220. A name
  // 200 wide gives 272, while names up to 148 wide leave the menu at 220.
  float width = 220.0f;
  for (const std::string& n : names) width = std::max(width, widgets::text_width(n, 13.0f) + 12.0f + 60.0f);
  // The pop-up's region has no right edge, so without this the separator below would be endlessly
  // long.
  menu.set_width(width);
  widgets::Response all = widgets::primary_button(menu, texts.load_all).add(menu);
  note("simulator_load_all", all.rect);
  // Clearing open takes effect in show_load_popup, which stores it once the window is finished;
  // the rest of the menu is still drawn in this frame.
  if (all.clicked) {
    start_load(frame, std::nullopt);
    open = false;
  }
  menu.add_space(4.0f);
  horizontal_separator(menu);
  menu.add_space(4.0f);
  // The button for loading all stays above this text, so the menu is not blank without toolpaths.
  if (names.empty()) {
    widgets::label(menu, texts.none, {11.0f});
    return;
  }
  widgets::label(menu, texts.section, {11.0f});
  menu.add_space(4.0f);
  for (const std::string& name : names) {
    menu.horizontal([&](Region& row) {
      widgets::Response load = widgets::pill_button(row, "Load").add(row);
      widgets::label(row, name);
      if (load.clicked) {
        start_load(frame, name);
        open = false;
      }
    });
  }
}

// A context alone is not enough: ImGui windows can be opened only between the start and the end of
// a frame.
bool imgui_frame_running() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  return g != nullptr && g->WithinFrameScope;
}

// The Load menu as a pop-up below the Load button, over everything else.
// Escape or a click outside it closes it; a click on the button is the
// button's own toggle.
void show_load_popup(SimulatorFrame& frame, const widgets::Response& button) {
  // The toggle comes before the drawing, so the menu appears in the very frame of the click. An
  // unset slot counts as closed.
  bool open = frame.memory.get(slots::simulator_load_gcode_popup).value_or(false);
  if (button.clicked) open = !open;
  if (open && imgui_frame_running()) {
    ImGui::SetNextWindowPos(ImVec2(button.rect.min.x, button.rect.max.y + 2.0f));
    // ImGui supplies just a bare window that fits its contents; the visible box is painted below
    // from the theme. It takes no focus on appearing, so opening the menu does not pull the
    // keyboard away.
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    // Begin reads the padding, so the style is restored straight after it. The box brings its own
    // margin of 8.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::Begin("##simulator_load_gcode_popup", nullptr, kFlags);
    ImGui::PopStyleVar();
    // The window does not take focus, so it is raised in each frame to stay above windows that do.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    widgets::Rect area;
    {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const float inf = std::numeric_limits<float>::infinity();
      // Open to the right and downwards, so the contents decide the size; min_rect then tells how
      // much was used.
      Region inner(widgets::Rect{{at.x, at.y}, {inf, inf}}, widgets::Direction::top_down, theme::current_style(),
                   static_cast<std::uint32_t>(slots::simulator_load_gcode_popup.id().value()));
      const theme::Visuals& vis = inner.style().visuals;
      widgets::Frame box;
      box.fill = vis.window_fill;
      box.stroke = vis.window_stroke;
      box.rounding = widgets::Rounding::same(vis.menu_radius);
      box.shadow = vis.popup_shadow;
      box.inner_margin = widgets::Margin::same(8);
      box.show(inner, [&](Region& menu) { show_load_menu_contents(menu, frame, open); });
      area = inner.min_rect();
      // Tells ImGui how large the menu came out, which is what the window resizes itself to. The
      // limits at 0 guard against a negative size.
      ImGui::Dummy(ImVec2(std::max(area.width(), 0.0f), std::max(area.height(), 0.0f)));
    }
    ImGui::End();
    // The click that opens the menu is released in this same frame and began outside the menu, so
    // without the second test the menu would close at once.
    if (open && !button.clicked) {
      const ImGuiIO& io = ImGui::GetIO();
      // Where the press began decides. A press inside the menu that is let go outside keeps it
      // open, and one that began outside closes it.
      const widgets::Vec2 pressed_at{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
      const bool click_outside = ImGui::IsMouseReleased(0) && !area.contains(pressed_at);
      const bool escape = frame.input && frame.input->escape_pressed();
      // Escape is marked as used, so that one press need not act on something else as well.
      if (escape) keyboard_shortcuts::mark_escape_consumed(frame.memory);
      if (click_outside || escape) open = false;
    }
  }
  // Stored even when no window could be drawn, so a toggle made outside an ImGui frame is not
  // lost.
  frame.memory.set(slots::simulator_load_gcode_popup, open);
}

void show_playback_row(Region& row, SimulatorFrame& frame, sim::ToolpathSimulator& simulator) {
  widgets::Response load = widgets::pill_button(row, "Load").add(row);
  note("simulator_load", load.rect);
  show_load_popup(frame, load);

  const std::string label(tb::start_button_label(simulator));
  // The scope keeps the disabled state to this button; the rest of the row stays usable.
  widgets::Response start = row.scope([&](Region& cell) {
    cell.set_enabled(tb::start_button_enabled(simulator));
    return widgets::playback_pill_button(
        cell, label, simulator.playing ? widgets::PlaybackIcon::stop : widgets::PlaybackIcon::play);
  });
  row.show_hover_text(start, label + " (Space)");
  note("simulator_start", start.rect);
  // Read on its own line, so the key is taken even in a frame where the button was clicked too. As
  // a second operand of the test below it would then be skipped.
  const bool space = frame.input && tb::take_key(*frame.input, input::Key::space, frame.keyboard_taken);
  // Space does not pass through the button, so whether starting is allowed has to be tested again
  // here.
  if ((start.clicked || space) && tb::start_button_enabled(simulator)) {
    tb::press_start(simulator);
    repaint_signal::request_repaint();
  }

  vertical_separator(row);
  widgets::label(row, "Speed:");
  // The room is claimed with or without ImGui, so the measured width of the row is the same in
  // both cases.
  const widgets::Rect slot = row.allocate_space({140.0f, 20.0f});
  if (ImGui::GetCurrentContext() != nullptr) {
    ImGui::SetCursorScreenPos({slot.min.x, slot.min.y});
    ImGui::PushItemWidth(slot.width());
    // The slider works on a copy, because ImGui lets a value be typed in that lies outside the
    // range. It is clamped before it reaches the simulator.
    float speed = simulator.playback_speed;
    if (ImGui::SliderFloat("##simulator_speed", &speed, tb::kMinSpeed, tb::kMaxSpeed, "%.1fx")) {
      simulator.playback_speed = tb::clamp_speed(speed);
    }
    ImGui::PopItemWidth();
  }
}

// The measuring function given to the toolbar model, at the text size also used for the menu names
// and the switches.
float body_text_width(std::string_view text) { return widgets::text_width(text, 13.0f); }

// The results refer to the tabs' own text, so they must not outlive the tabs. The list also serves
// as the key for a bar's remembered width, which keeps full and short forms apart.
std::vector<std::string_view> tab_labels(std::span<const tb::TabText> tabs, bool short_labels) {
  std::vector<std::string_view> labels;
  for (const tb::TabText& t : tabs) labels.push_back(short_labels ? t.short_label : t.label);
  return labels;
}

std::vector<widgets::TabHint> tab_hints(std::span<const tb::TabText> tabs, bool short_labels) {
  std::vector<widgets::TabHint> hints;
  for (const tb::TabText& t : tabs) {
    hints.push_back({std::string(short_labels ? t.short_label : t.label), std::string(short_labels ? t.short_hint : t.hint)});
  }
  return hints;
}

// A tab bar in a 24-point strip `width` wide at the cursor (26 points high
// about the strip's middle). Its measured width is remembered for these
// labels when it differs from `width`.
widgets::TabPick centred_tab_bar(Region& row, SimulatorFrame& frame, std::size_t current,
                                 std::span<const tb::TabText> tabs, bool short_labels, float width) {
  // The bar is 26 high but claims 24, so it stands out by one point above and below without making
  // the row taller.
  const widgets::Rect strip = row.allocate_space({width, 24.0f});
  const float middle = strip.center().y;
  Region bar(widgets::Rect{{strip.min.x, middle - 13.0f}, {strip.max.x, middle + 13.0f}},
             widgets::Direction::left_to_right, row.style(), row.make_id(short_labels ? "short_tabs" : "tabs"));
  // The bar is a region of its own and not a child of the row, so the clipping and the enabled
  // state are carried over by hand.
  bar.set_clip_rect(row.clip_rect());
  bar.set_enabled(row.enabled());
  const widgets::TabPick pick = widgets::compact_section_tab_bar_pick_with_hints(bar, current, tab_hints(tabs, short_labels));
  // Repeats until the measured width matches the one passed in. After that no more repaints are
  // requested from here.
  if (tb::remember_bar_width(frame.memory, tab_labels(tabs, short_labels), bar.min_rect().width(), width)) {
    repaint_signal::request_repaint();
  }
  return pick;
}

void show_start_positions(Region& row, SimulatorFrame& frame, sim::ToolpathSimulator& simulator) {
  const bool visible = sim::toolpath_pane_visible(frame.memory);
  // Must run before the two switches are read, since it may change what is stored for them.
  sim::settle_start_switches(frame.memory, visible, simulator.view_preset);
  bool select = frame.memory.get<bool>(slots::start_point_select_active).value_or(false);
  bool optimize = frame.memory.get<bool>(slots::start_point_optimize_active).value_or(false);
  // Kept from before the switch is drawn, so that the step below runs once on switching on and not
  // in each frame.
  const bool was_select = select;
  widgets::Response s = widgets::compact_labeled_switch(row, sim::kSelectStartLabel, select, visible);
  row.show_hover_text(s, std::string(visible ? sim::kSelectStartHover : sim::kSelectStartDisabledHover));
  // Hiding the toolpath pane ends the selection, as there is nothing left to click on. This comes
  // before the switch-on test, so a hidden pane cannot start one.
  if (!visible) select = false;
  if (select && !was_select) sim::on_start_selection_switched_on(frame.memory, simulator);
  if (!select) {
    // Optimizing makes sense only while start points are being selected, so it goes off together
    // with the selection.
    optimize = false;
  } else {
    row.add_space(12.0f);
    const bool was_optimize = optimize;
    widgets::Response o = widgets::compact_labeled_switch(row, sim::kOptimizeStartLabel, optimize, true);
    row.show_hover_text(o, std::string(sim::kOptimizeStartHover));
    // Applied once at the moment of switching on; leaving the switch on does not repeat the work.
    if (optimize && !was_optimize) {
      sim::apply_optimized_start_positions(frame.memory, frame.project, simulator.loaded_label, frame.store);
    }
  }
  sim::set_start_point_select_active(frame.memory, select);
  if (select) frame.memory.set<bool>(slots::start_point_optimize_active, optimize);
}

}  // namespace

void show_simulator_toolbar(Region& ui, SimulatorFrame& frame, sim::ToolpathSimulator& simulator) {
  // The index of the current arrangement. Without it no arrangement tabs are drawn, so the toolbar
  // also serves places that have a single view.
  const std::optional<std::uint32_t> picker =
      frame.memory.get(slots::simulate_arrangement_picker);
  const float spacing = ui.spacing().x;
  // The next frame plans with these sizes, so a repaint is requested when one has changed.
  const auto remember_part = [&](std::string_view part, const widgets::Rect& used) {
    if (tb::remember_part_width(frame.memory, part, used.width(), used.height())) repaint_signal::request_repaint();
  };
  // The pick is just left in memory. The current index is not touched here, so the tabs show the
  // new choice once the caller has applied it.
  const auto pick_arrangement = [&](const widgets::TabPick& pick) {
    if (pick.first) {
      frame.memory.set(slots::simulate_arrangement_pick, static_cast<std::uint32_t>(pick.second));
    }
  };

  // The playback row, with the arrangement tabs centred beside it when they
  // fit, else on a row of their own below, at the right.
  tb::PlaybackRowPlan plan;
  const std::span<const tb::TabText> arrangements(tb::arrangement_tabs());
  if (picker) {
    // Works from the playback part's width in an earlier frame. While that is unknown the tabs get
    // a row of their own, which may change one frame later.
    plan = tb::plan_playback_row(ui.available_width(),
                                 tb::bar_width(frame.memory, tab_labels(arrangements, false), body_text_width),
                                 tb::bar_width(frame.memory, tab_labels(arrangements, true), body_text_width),
                                 spacing, tb::part_width(frame.memory, tb::kPlaybackPart));
  }
  if (picker && plan.one_row) {
    ui.horizontal([&](Region& row) {
      row.set_min_height(24.0f);
      // Read before the playback part moves the cursor, since the centring below needs the whole
      // row.
      const float row_left = row.cursor().x, row_width = row.available_width();
      widgets::Rect used;
      // The scope allows the playback part to be measured without the tabs. Were the tabs
      // included, the part would seem too wide to share the row.
      row.scope([&](Region& part) {
        show_playback_row(part, frame, simulator);
        used = part.min_rect();
      });
      remember_part(tb::kPlaybackPart, used);
      // Centres the bar in the whole row, not in the space that is left. In a row 1000 wide
      // starting at 0, a bar 300 wide begins at 350; if the playback part ends at 320, a gap of 30
      // is added.
      const float centred = row_left + (row_width - plan.bar) / 2.0f;
      row.add_space(centred - row.cursor().x);
      pick_arrangement(centred_tab_bar(row, frame, *picker, arrangements, plan.short_labels, plan.bar));
    });
  } else {
    ui.horizontal_wrapped([&](Region& row) {
      show_playback_row(row, frame, simulator);
      remember_part(tb::kPlaybackPart, row.min_rect());
    });
    if (picker) {
      // Laid out from the right, so the bar sits at the right edge whatever its width.
      Region tabs_row = ui.child(widgets::Direction::right_to_left);
      tabs_row.set_row_height(24.0f);
      pick_arrangement(centred_tab_bar(tabs_row, frame, *picker, arrangements, plan.short_labels, plan.bar));
      ui.end_child(tabs_row);
    }
  }
  horizontal_separator(ui);
  {
    const core::project_store::Project& project = frame.project.project;
    // Worked out anew in each frame from the project and the store, so an edited depth shows at
    // once, without a load.
    const std::vector<std::string> warnings = tb::planning_warnings(
        project, frame.store, save_toolpaths::vcarve_planned_depth_lookup(frame.memory, project.drawing(), project.unit));
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      const widgets::Response r = widgets::label(ui, warnings[i], {12.0f, kOrange, true});
      test_state::note_control("simulator_planning_warning_" + std::to_string(i),
                               {r.rect.min.x, r.rect.min.y, r.rect.width(), r.rect.height()});
    }
  }

  // The status line and the start-position controls: one row when both
  // fit, else a row each.
  const bool laser = laser_project(frame);
  // Gathered once, as both layouts below draw the same parts.
  const std::vector<tb::StatusPart> parts = tb::status_parts(simulator);
  const auto show_status = [&](Region& row) {
    bool first = true;
    for (const tb::StatusPart& part : parts) {
      if (!first) vertical_separator(row);
      first = false;
      std::string_view text = part.text;
      // The icon and the text share the part's hover text, so the tip shows over either of them.
      if (text.starts_with(kClipboardSign)) {
        // The interface font cannot hold this sign, so its picture is
        // painted in its place.
        const float side = 12.0f;
        // The icon's place is claimed even when it cannot be painted, which keeps the measured
        // width the same.
        widgets::Response icon = row.allocate({side, side}, widgets::Sense::hover);
        ImGuiContext* g = ImGui::GetCurrentContext();
        if (row.is_visible(icon.rect) && g != nullptr && g->WithinFrameScope) {
          theme::paint_clipboard_icon(ImGui::GetWindowDrawList(), ImVec2(icon.rect.min.x, icon.rect.min.y), side,
                                      row.style().visuals.noninteractive.fg_stroke.color);
        }
        if (!part.hover.empty()) row.show_hover_text(icon, part.hover);
        // Counts bytes: four for the sign in UTF-8 and one for the space, so five are dropped and
        // the label starts at the words.
        text.remove_prefix(kClipboardSign.size());
      }
      widgets::Response r = widgets::label(row, text, {12.0f, part.warning ? kOrange : theme::kTransparent});
      if (!part.hover.empty()) row.show_hover_text(r, part.hover);
    }
  };
  // Switching the selection on adds a second switch, so the width the controls need depends on it.
  const bool select_active =
      frame.memory.get<bool>(slots::start_point_select_active).value_or(false);
  const float controls = tb::start_position_inline_width(spacing, select_active, body_text_width);
  // A laser project has no start-position controls and takes the branch with the status line
  // alone.
  if (!laser && tb::status_shares_row(ui.available_width(), controls, spacing,
                                      tb::part_width(frame.memory, tb::kStatusPart))) {
    ui.horizontal([&](Region& row) {
      widgets::Rect used;
      row.scope([&](Region& part) {
        show_status(part);
        used = part.min_rect();
      });
      // Just the status part is measured, since the width of the controls enters the test above
      // separately.
      remember_part(tb::kStatusPart, used);
      if (!parts.empty()) vertical_separator(row);
      show_start_positions(row, frame, simulator);
    });
  } else {
    // The status part is measured here too, so the controls can move up beside it once there is
    // room.
    ui.horizontal_wrapped([&](Region& row) {
      show_status(row);
      remember_part(tb::kStatusPart, row.min_rect());
    });
    if (!laser) ui.horizontal([&](Region& row) { show_start_positions(row, frame, simulator); });
  }

  ui.scope([&](Region& bar) {
    // The first value says whether the user has moved the position, the second where to, as a
    // share of the job.
    const auto [seek, fraction] =
        widgets::playback_progress_bar_labeled(bar, simulator.job_estimate, simulator.playback_progress());
    if (seek) {
      simulator.seek_to_progress(fraction);
      repaint_signal::request_repaint();
    }
  });
}

void show_simulator_view_row(Region& ui, SimulatorFrame& frame, sim::ToolpathSimulator& simulator,
                             sim3d::SimCamera& camera) {
  const bool laser = laser_project(frame);
  widgets::toolbar_controls_row(ui, true, [&](Region& row) {
    std::optional<std::uint8_t> clicked;
    bool reset = false;
    // A separator follows only when the picker was drawn; with a single sheet there is none.
    if (sheets_view::sheet_picker(row, frame.project, frame.memory, true, 170.0f)) vertical_separator(row);
    if (!laser) {
      const std::span<const tb::TabText> views(tb::view_tabs());
      const float full = tb::bar_width(frame.memory, tab_labels(views, false), body_text_width);
      // Measured after the picker has taken its room. With a full bar of 300, a space of 301 gives
      // the short labels and 302 the full ones.
      const bool short_labels = row.available_width() < full + 2.0f;
      const float bar = short_labels ? tb::bar_width(frame.memory, tab_labels(views, true), body_text_width) : full;
      const widgets::TabPick pick = centred_tab_bar(row, frame, simulator.view_preset, views, short_labels, bar);
      if (pick.first) clicked = static_cast<std::uint8_t>(pick.second);
    }
    widgets::Response r = widgets::pill_button(row, "Reset View").add(row);
    row.show_hover_text(r, laser ? "Fit the job and the material (Home). Press F to see just the whole material."
                                 : "Back to the chosen view, fitted (Home). Press F to fit the whole stock at the "
                                   "current angle.");
    reset = r.clicked;
    // The four values are changed together in controls and then copied back, so nothing in the
    // simulator or the camera is touched without a click.
    if (clicked || reset) {
      sim3d::ViewControls controls{simulator.view_preset, camera, simulator.refit_requested,
                                   simulator.fit_material_only};
      // A tab click takes the same way as the view keys, with an empty snapshot so that no key of
      // this frame acts as well.
      if (clicked) {
        sim3d::apply_view_keys(controls, input::InputSnapshot{}, true, laser, clicked);
      } else {
        controls.refit_requested = true;
        // A laser view has no camera to turn, so the refit request is enough there. A router view
        // also goes back to its chosen preset without zoom or pan.
        if (!laser) {
          controls.camera.orientation = sim3d::view_preset(controls.view_preset);
          controls.camera.zoom = 1.0f;
          controls.camera.pan = {0.0f, 0.0f};
        }
      }
      simulator.view_preset = controls.view_preset;
      simulator.refit_requested = controls.refit_requested;
      simulator.fit_material_only = controls.fit_material_only;
      camera = controls.camera;
      // Stored so that other 3D views can follow this camera; a laser project leaves the slot
      // alone.
      if (!laser) frame.memory.set(slots::simulator_shared_camera, camera);
      repaint_signal::request_repaint();
    }
    vertical_separator(row);
    const bool has_models = frame.project.project.has_models();
    const std::optional<std::uint32_t> arrangement = frame.memory.get(slots::simulate_arrangement_picker);
    // One display switch. field points into the simulator record, so a click changes it directly,
    // and shown leaves the switch out where it would have no effect.
    struct Switch {
      const char* label;
      const char* tooltip;
      bool* field;
      bool shown;
    };
    // Hidden paths needs the combined arrangement, and Deviation needs models and a material view.
    // Without a stored arrangement both are left out.
    const Switch switches[] = {
        {"Grid", "Show the grid and its numbers", &simulator.show_grid, true},
        {"Rapids", "Show rapid (G0) moves", &simulator.show_rapids, true},
        {"Hidden paths", "Show the toolpath faintly where it runs under stock that has not been cut yet",
         &simulator.show_hidden_paths, arrangement && sim::arrangement_for_tab(*arrangement) == sim::SimulateArrangement::Combined},
        {"Models", "Show the sheet's 3D models in the 3D views", &simulator.show_models, !laser && has_models},
        {"Deviation",
         "Colour the cut stock by how far it is from the sheet's 3D models: blue where material is left on, red where "
         "the cut is too deep",
         &simulator.show_deviation,
         !laser && has_models && arrangement && sim::arrangement_for_tab(*arrangement) != sim::SimulateArrangement::ToolpathOnly},
        {"Gizmo", "Show the axis gizmo; click an axis to look along it", &simulator.show_gizmo, true},
    };
    for (const Switch& s : switches) {
      if (!s.shown) continue;
      // The cell's width is worked out beforehand, so a label and its switch stay together. A
      // label 40 wide with a spacing of 8 needs 40 + 16 + 8 = 64 plus the switch.
      const float width = widgets::text_width(s.label, 13.0f) + widgets::kSwitchWidth + 2.0f * row.spacing().x + 8.0f;
      row.cell({width, 24.0f}, widgets::Direction::left_to_right, [&](Region& cell) {
        const widgets::Rect at = cell.max_rect();
        // The label is part of the name, spaces included, so a new label also renames the control
        // for the tests.
        test_state::note_control(std::string("simulator_switch_") + s.label, {at.min.x, at.min.y, at.width(), at.height()});
        return widgets::labeled_switch_with_hover(cell, s.label, s.tooltip, *s.field);
      });
    }
  });
}

}  // namespace app::sim_ui

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/model/input_snapshot.hpp"
#include "app/model/keyboard_shortcuts.hpp"
#include "app/model/repaint_signal.hpp"
#include "app/model/sim/sim_load.hpp"
#include "app/model/sim/simulate_layout.hpp"
#include "app/model/sim/simulator_toolbar_model.hpp"
#include "app/model/sim/start_positions.hpp"
#include "app/model/sim/toolpath_simulator.hpp"
#include "app/model/sim3d/view_controls.hpp"
#include "app/model/test_state.hpp"
#include "app/model/toolpath_sync.hpp"
#include "app/ui/sim/simulator_ui.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/list_rows.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "core/document/project/project.hpp"

namespace app::sim_ui {

using ui_memory::Id;
using widgets::Region;
namespace tb = simulator_toolbar;

namespace {

constexpr theme::Color32 kOrange{230, 149, 0, 255};

void note(std::string name, const widgets::Rect& r) {
  test_state::note_control(std::move(name), {r.min.x, r.min.y, r.width(), r.height()});
}

void vertical_separator(Region& row) {
  const widgets::Rect line = row.allocate_space({6.0f, 20.0f});
  const theme::Stroke stroke = row.style().visuals.noninteractive.bg_stroke;
  row.painter().line({line.center().x, line.min.y}, {line.center().x, line.max.y}, stroke.color, stroke.width);
}

void horizontal_separator(Region& ui) {
  const widgets::Rect line = ui.allocate_space({ui.available_width(), 5.0f});
  const theme::Stroke stroke = ui.style().visuals.noninteractive.bg_stroke;
  ui.painter().line({line.min.x, line.center().y}, {line.max.x, line.center().y}, stroke.color, stroke.width);
}

bool laser_project(const SimulatorFrame& frame) {
  return frame.project.project.machine_type == core_types::machine::MachineType::LaserCutter;
}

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
  float width = 220.0f;
  for (const std::string& n : names) width = std::max(width, widgets::text_width(n, 13.0f) + 12.0f + 60.0f);
  menu.set_width(width);
  widgets::Response all = widgets::primary_button(menu, texts.load_all).add(menu);
  note("simulator_load_all", all.rect);
  if (all.clicked) {
    start_load(frame, std::nullopt);
    open = false;
  }
  menu.add_space(4.0f);
  horizontal_separator(menu);
  menu.add_space(4.0f);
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

bool imgui_frame_running() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  return g != nullptr && g->WithinFrameScope;
}

// The Load menu as a pop-up below the Load button, over everything else.
// Escape or a click outside it closes it; a click on the button is the
// button's own toggle.
void show_load_popup(SimulatorFrame& frame, const widgets::Response& button) {
  bool open = frame.memory.get<bool>(Id(tb::kLoadPopup)).value_or(false);
  if (button.clicked) open = !open;
  if (open && imgui_frame_running()) {
    ImGui::SetNextWindowPos(ImVec2(button.rect.min.x, button.rect.max.y + 2.0f));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::Begin("##simulator_load_gcode_popup", nullptr, kFlags);
    ImGui::PopStyleVar();
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    widgets::Rect area;
    {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const float inf = std::numeric_limits<float>::infinity();
      Region inner(widgets::Rect{{at.x, at.y}, {inf, inf}}, widgets::Direction::top_down, theme::current_style(),
                   static_cast<std::uint32_t>(ui_memory::Id(tb::kLoadPopup).value()));
      const theme::Visuals& vis = inner.style().visuals;
      widgets::Frame box;
      box.fill = vis.window_fill;
      box.stroke = vis.window_stroke;
      box.rounding = widgets::Rounding::same(vis.menu_radius);
      box.shadow = vis.popup_shadow;
      box.inner_margin = widgets::Margin::same(8);
      box.show(inner, [&](Region& menu) { show_load_menu_contents(menu, frame, open); });
      area = inner.min_rect();
      ImGui::Dummy(ImVec2(std::max(area.width(), 0.0f), std::max(area.height(), 0.0f)));
    }
    ImGui::End();
    if (open && !button.clicked) {
      const ImGuiIO& io = ImGui::GetIO();
      const widgets::Vec2 pressed_at{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
      const bool click_outside = ImGui::IsMouseReleased(0) && !area.contains(pressed_at);
      const bool escape = frame.input && frame.input->escape_pressed();
      if (escape) keyboard_shortcuts::mark_escape_consumed(frame.memory);
      if (click_outside || escape) open = false;
    }
  }
  frame.memory.set<bool>(Id(tb::kLoadPopup), open);
}

void show_playback_row(Region& row, SimulatorFrame& frame, sim::ToolpathSimulator& simulator) {
  widgets::Response load = widgets::pill_button(row, "Load").add(row);
  note("simulator_load", load.rect);
  show_load_popup(frame, load);

  const std::string label(tb::start_button_label(simulator));
  widgets::Response start = row.scope([&](Region& cell) {
    cell.set_enabled(tb::start_button_enabled(simulator));
    return widgets::playback_pill_button(
        cell, label, simulator.playing ? widgets::PlaybackIcon::stop : widgets::PlaybackIcon::play);
  });
  row.show_hover_text(start, label + " (Space)");
  note("simulator_start", start.rect);
  const bool space = frame.input && tb::take_key(*frame.input, input::Key::space, frame.keyboard_taken);
  if ((start.clicked || space) && tb::start_button_enabled(simulator)) {
    tb::press_start(simulator);
    repaint_signal::request_repaint();
  }

  vertical_separator(row);
  widgets::label(row, "Speed:");
  const widgets::Rect slot = row.allocate_space({140.0f, 20.0f});
  if (ImGui::GetCurrentContext() != nullptr) {
    ImGui::SetCursorScreenPos({slot.min.x, slot.min.y});
    ImGui::PushItemWidth(slot.width());
    float speed = simulator.playback_speed;
    if (ImGui::SliderFloat("##simulator_speed", &speed, tb::kMinSpeed, tb::kMaxSpeed, "%.1fx")) {
      simulator.playback_speed = tb::clamp_speed(speed);
    }
    ImGui::PopItemWidth();
  }
}

void show_arrangement_tabs(Region& row, SimulatorFrame& frame, std::uint32_t current, bool short_labels) {
  std::vector<widgets::TabHint> tabs;
  for (const tb::TabText& t : tb::arrangement_tabs()) {
    tabs.push_back({std::string(short_labels ? t.short_label : t.label), std::string(short_labels ? t.short_hint : t.hint)});
  }
  const widgets::TabPick pick = widgets::compact_section_tab_bar_pick_with_hints(row, current, tabs);
  if (pick.first) frame.memory.set<std::uint32_t>(Id(sim::simulate_keys::arrangement_pick), static_cast<std::uint32_t>(pick.second));
}

void show_start_positions(Region& row, SimulatorFrame& frame, sim::ToolpathSimulator& simulator) {
  namespace keys = toolpath_sync::keys;
  const bool visible = sim::toolpath_pane_visible(frame.memory);
  sim::settle_start_switches(frame.memory, visible, simulator.view_preset);
  bool select = frame.memory.get<bool>(Id(keys::start_point_select_active)).value_or(false);
  bool optimize = frame.memory.get<bool>(Id(keys::start_point_optimize_active)).value_or(false);
  const bool was_select = select;
  widgets::Response s = widgets::compact_labeled_switch(row, sim::kSelectStartLabel, select, visible);
  row.show_hover_text(s, std::string(visible ? sim::kSelectStartHover : sim::kSelectStartDisabledHover));
  if (!visible) select = false;
  if (select && !was_select) sim::on_start_selection_switched_on(frame.memory, simulator);
  if (!select) {
    optimize = false;
  } else {
    row.add_space(12.0f);
    const bool was_optimize = optimize;
    widgets::Response o = widgets::compact_labeled_switch(row, sim::kOptimizeStartLabel, optimize, true);
    row.show_hover_text(o, std::string(sim::kOptimizeStartHover));
    if (optimize && !was_optimize) {
      sim::apply_optimized_start_positions(frame.memory, frame.project, simulator.loaded_label, frame.store);
    }
  }
  sim::set_start_point_select_active(frame.memory, select);
  if (select) frame.memory.set<bool>(Id(keys::start_point_optimize_active), optimize);
}

}  // namespace

void show_simulator_toolbar(Region& ui, SimulatorFrame& frame, sim::ToolpathSimulator& simulator) {
  const std::optional<std::uint32_t> picker =
      frame.memory.get<std::uint32_t>(Id(sim::simulate_keys::arrangement_picker));
  ui.horizontal_wrapped([&](Region& row) {
    show_playback_row(row, frame, simulator);
    if (picker) {
      vertical_separator(row);
      std::vector<std::string_view> labels;
      for (const tb::TabText& t : tb::arrangement_tabs()) labels.push_back(t.label);
      const float full = tb::default_bar_width(labels, [](std::string_view l) { return widgets::text_width(l, 13.0f); });
      show_arrangement_tabs(row, frame, *picker, row.available_width() < full + 2.0f);
    }
  });
  horizontal_separator(ui);
  for (const std::string& warning : tb::planning_warnings(frame.project.project, frame.store)) {
    widgets::label(ui, warning, {12.0f, kOrange, true});
  }

  ui.horizontal_wrapped([&](Region& row) {
    bool first = true;
    for (const tb::StatusPart& part : tb::status_parts(simulator)) {
      if (!first) vertical_separator(row);
      first = false;
      widgets::Response r = widgets::label(row, part.text, {12.0f, part.warning ? kOrange : theme::kTransparent});
      if (!part.hover.empty()) row.show_hover_text(r, part.hover);
    }
    if (!laser_project(frame)) {
      if (!first) vertical_separator(row);
      show_start_positions(row, frame, simulator);
    }
  });

  ui.scope([&](Region& bar) {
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
    if (!laser) {
      std::vector<widgets::TabHint> tabs;
      for (const tb::TabText& t : tb::view_tabs()) tabs.push_back({std::string(t.label), std::string(t.hint)});
      const widgets::TabPick pick = widgets::compact_section_tab_bar_pick_with_hints(row, simulator.view_preset, tabs);
      if (pick.first) clicked = static_cast<std::uint8_t>(pick.second);
    }
    widgets::Response r = widgets::pill_button(row, "Reset View").add(row);
    row.show_hover_text(r, laser ? "Fit the job and the material (Home). Press F to see just the whole material."
                                 : "Back to the chosen view, fitted (Home). Press F to fit the whole stock at the "
                                   "current angle.");
    reset = r.clicked;
    if (clicked || reset) {
      sim3d::ViewControls controls{simulator.view_preset, camera, simulator.refit_requested,
                                   simulator.fit_material_only};
      if (clicked) {
        sim3d::apply_view_keys(controls, input::InputSnapshot{}, true, laser, clicked);
      } else {
        controls.refit_requested = true;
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
      if (!laser) frame.memory.set(Id(sim3d::kSharedCameraKey), camera);
      repaint_signal::request_repaint();
    }
    vertical_separator(row);
    const bool has_models = frame.project.project.has_models();
    const std::optional<std::uint32_t> arrangement = frame.memory.get<std::uint32_t>(Id(sim::simulate_keys::arrangement_picker));
    struct Switch {
      const char* label;
      const char* tooltip;
      bool* field;
      bool shown;
    };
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
      const float width = widgets::text_width(s.label, 13.0f) + widgets::kSwitchWidth + 2.0f * row.spacing().x + 8.0f;
      row.cell({width, 24.0f}, widgets::Direction::left_to_right, [&](Region& cell) {
        return widgets::labeled_switch_with_hover(cell, s.label, s.tooltip, *s.field);
      });
    }
  });
}

}  // namespace app::sim_ui

/*
 * Draws the Simulate tab: a toolbar, then a toolpath pane and a material pane with a divider that
 * can be dragged. show_simulate_tab handles the view keys first, then passes a views object to
 * canvas::run_simulate_tab, through which the drawing functions here are reached.
 * show_cnc_simulate copies the layout out of the settings, lets the toolbar and the divider change
 * the copy, and writes it back before saving. The toolbar and the toolpath pane share one
 * simulator record in interface memory, so a change made in the toolbar reaches the pane in the
 * same frame.
 */
#include <imgui.h>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/canvas/simulate_tab.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/shell/my_app.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/sim/simulate_layout.hpp"
#include "app/model/sim/simulator_view_keys.hpp"
#include "app/model/sim3d/model_pick.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/ui/sim/simulator_ui.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/settings/app_settings.hpp"

namespace app::sim_ui {

using widgets::Region;

namespace {

// The record lives in interface memory between frames; each call works on
// it in place and puts it back, so its raster slot stays with it.
template <class F>
void with_simulator(ui_memory::UiMemory& memory, F&& body) {
  // With no record stored yet, body gets a default one, so the first frame needs no setup. The set
  // at the end overwrites whatever body itself might write to this slot, so body must work through
  // its reference.
  std::optional<sim::ToolpathSimulator> taken = memory.take<sim::ToolpathSimulator>(slots::toolpath_simulator);
  sim::ToolpathSimulator simulator = taken ? std::move(*taken) : sim::ToolpathSimulator{};
  body(simulator);
  memory.set(slots::toolpath_simulator, std::move(simulator));
}

widgets::Rect to_widgets(const canvas::Rect& r) { return {{r.left, r.top}, {r.right, r.bottom}}; }

}  // namespace

void show_cnc_simulate(Region& ui, SimulatorFrame& frame, core::settings::AppSettings& settings,
                       const std::function<void()>& save) {
  core::settings::SimulateLayout layout = settings.simulate_layout;
  // The toolbar is not handed the layout: it reads the current arrangement from one memory slot
  // and leaves a pick in another. These begin and finish calls must therefore stand on either side
  // of it.
  sim::begin_simulate_toolbar(frame.memory, layout);
  with_simulator(frame.memory, [&](sim::ToolpathSimulator& simulator) {
    show_toolpath_simulator(ui, frame, simulator, sim::SimulatorPaneMode::Toolbar);
  });
  bool save_now = sim::finish_simulate_toolbar(frame.memory, layout);
  ui.add_space(4.0f);

  widgets::Rect area = ui.available_rect();
  // The right edge is held within the region's own bounds, in case the available rectangle reaches
  // further.
  area.max.x = std::min(area.max.x, ui.max_rect().max.x);
  if (area.width() < 1.0f || area.height() < 1.0f) return;
  // The panes are placed by absolute rectangles, so their whole area is claimed here in one piece.
  ui.allocate_space({area.width(), area.height()});
  const canvas::Rect whole{area.min.x, area.min.y, area.max.x, area.max.y};
  const sim::PaneLayout panes = sim::layout_simulate_panes(whole, layout.arrangement, layout.split);

  if (panes.divider) {
    const widgets::Rect d = to_widgets(*panes.divider);
    widgets::Response divider = ui.interact(d, widgets::Sense::click_and_drag, ui.make_id("simulate_tab_divider"));
    test_state::note_control("simulate_divider", {d.min.x, d.min.y, d.width(), d.height()});
    if (divider.hovered || divider.dragged) {
      ui.request_cursor(divider, panes.stacked ? widgets::CursorShape::resize_vertical
                                               : widgets::CursorShape::resize_horizontal);
    }
    // The split comes from the pointer's position within the area, not from summed movements. The
    // panes of this frame are already laid out, so a new split shows from the next frame on.
    if (divider.dragged && ImGui::GetCurrentContext()) {
      const ImVec2 mouse = ImGui::GetIO().MousePos;
      layout.split = panes.stacked ? sim::split_from_drag(mouse.y, area.min.y, area.height())
                                   : sim::split_from_drag(mouse.x, area.min.x, area.width());
    }
    // The drag ended: the first frame without it after frames with it.
    if (frame.memory.get_or(slots::simulate_tab_divider_dragging, false) && !divider.dragged) save_now = true;
    // Stored after the test above, which needs the previous frame's value; storing it earlier
    // would hide the end of a drag.
    frame.memory.set(slots::simulate_tab_divider_dragging, divider.dragged);
    ui.painter().rect_filled(d, ui.style().visuals.panel_fill, {});
    const theme::Stroke stroke = (divider.hovered || divider.dragged) ? ui.style().visuals.hovered.bg_stroke
                                                                       : ui.style().visuals.noninteractive.bg_stroke;
    const widgets::Vec2 c = d.center();
    if (panes.stacked) {
      ui.painter().line({d.min.x, c.y}, {d.max.x, c.y}, stroke.color, 1.0f);
    } else {
      ui.painter().line({c.x, d.min.y}, {c.x, d.max.y}, stroke.color, 1.0f);
    }
  }
  if (panes.toolpath) {
    const widgets::Rect p = to_widgets(*panes.toolpath);
    Region pane(p, widgets::Direction::top_down, ui.style(), ui.make_id("simulate_toolpath_pane"));
    // Keeps a panned or zoomed drawing from painting over the divider and the other pane.
    pane.set_clip_rect(p);
    with_simulator(frame.memory, [&](sim::ToolpathSimulator& simulator) {
      show_toolpath_simulator(pane, frame, simulator, sim::SimulatorPaneMode::View);
    });
  }
  if (panes.material) show_material_removal(ui, frame, to_widgets(*panes.material));

  // The save callback is given no layout, so the settings must hold the new one before it runs.
  settings.simulate_layout = layout;
  if (save_now) save();
}

namespace {

// The Simulate tab's views of a router project: the 3D view's click goes to
// the canvas selection on the next frame.
class ProjectSimulatorViews final : public canvas::SimulatorViews {
 public:
  ProjectSimulatorViews(MyApp& app, sim::SimLoadServices& loads, const widgets::Rect& area)
      : app_(app), loads_(loads), area_(area) {}
  // Within this class the member name hides the free function, hence the sim_ui:: on the call.
  void show_toolpath_simulator(ToolpathSimulator& simulator) override {
    SimulatorFrame frame = this->frame();
    widgets::Region region(area_, widgets::Direction::top_down, theme::current_style());
    sim_ui::show_toolpath_simulator(region, frame, simulator, sim::SimulatorPaneMode::Full);
  }
  void show_cnc_simulate() override {
    SimulatorFrame frame = this->frame();
    widgets::Region region(area_, widgets::Direction::top_down, theme::current_style());
    test_state::note_control("simulate_tab", {area_.min.x, area_.min.y, area_.width(), area_.height()});
    sim_ui::show_cnc_simulate(region, frame, app_.state.settings, [this] { app_.state.save_settings(); });
  }
  // A blocked click is still passed on with its flag, so that sim3d::apply_click decides what
  // becomes of it.
  void apply_click(bool ignore_pick) override {
    const bool blocked = ignore_pick || project_screen::any_modal_dialog_open(app_.memory());
    sim3d::apply_click(app_.memory(), app_.state.store.project.drawing().shapes(), app_.state.ui.selected_model,
                       blocked);
  }

 private:
  // Built anew for each call and filled by position, so the order must match the fields of
  // SimulatorFrame. The input pointer is null without a frame environment, and the toolbar tests
  // it before use. The keyboard counts as taken when either the app's own text field or ImGui
  // wants text.
  SimulatorFrame frame() {
    const FrameEnvironment* env = app_.frame_environment();
    const bool taken = (env != nullptr && env->text_field_focused) || ImGui::GetIO().WantTextInput;
    return {app_.memory(),
            app_.state.store,
            app_.state.toolpaths,
            loads_,
            env != nullptr ? &env->input : nullptr,
            taken,
            static_cast<std::uint64_t>(ImGui::GetFrameCount()),
            ImGui::GetIO().DeltaTime};
  }
  MyApp& app_;
  sim::SimLoadServices& loads_;
  widgets::Rect area_;
};

}  // namespace

void show_simulate_tab(MyApp& app, sim::SimLoadServices& loads, const widgets::Rect& area) {
  // View keys are handled before the tab is drawn. Without a frame environment there is no input
  // to read, and the tab is drawn all the same.
  if (const FrameEnvironment* env = app.frame_environment()) {
    const bool laser = app.state.store.project.machine_type == core_types::machine::MachineType::LaserCutter;
    if (sim::handle_simulator_view_keys(app.memory(), laser, env->input,
                                        env->text_field_focused || ImGui::GetIO().WantTextInput)) {
      repaint_signal::request_repaint();
    }
  }
  // Holds references to app and loads and lives just for this call, so nothing may keep a pointer
  // to it after the frame.
  ProjectSimulatorViews views(app, loads, area);
  canvas::run_simulate_tab(app.memory(), app.state.store.project.machine_type, app.toolpath_panel_open, app.state.ui,
                           views);
}

}  // namespace app::sim_ui

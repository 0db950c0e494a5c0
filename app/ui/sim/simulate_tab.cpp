#include <imgui.h>

#include "app/model/shell/test_state.hpp"
#include "app/model/sim/simulate_layout.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/ui/sim/simulator_ui.hpp"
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
  sim::begin_simulate_toolbar(frame.memory, layout);
  with_simulator(frame.memory, [&](sim::ToolpathSimulator& simulator) {
    show_toolpath_simulator(ui, frame, simulator, sim::SimulatorPaneMode::Toolbar);
  });
  bool save_now = sim::finish_simulate_toolbar(frame.memory, layout);
  ui.add_space(4.0f);

  widgets::Rect area = ui.available_rect();
  area.max.x = std::min(area.max.x, ui.max_rect().max.x);
  if (area.width() < 1.0f || area.height() < 1.0f) return;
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
    if (divider.dragged && ImGui::GetCurrentContext()) {
      const ImVec2 mouse = ImGui::GetIO().MousePos;
      layout.split = panes.stacked ? sim::split_from_drag(mouse.y, area.min.y, area.height())
                                   : sim::split_from_drag(mouse.x, area.min.x, area.width());
    }
    // The drag ended: the first frame without it after frames with it.
    if (frame.memory.get_or(slots::simulate_tab_divider_dragging, false) && !divider.dragged) save_now = true;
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
    pane.set_clip_rect(p);
    with_simulator(frame.memory, [&](sim::ToolpathSimulator& simulator) {
      show_toolpath_simulator(pane, frame, simulator, sim::SimulatorPaneMode::View);
    });
  }
  if (panes.material) show_material_removal(ui, frame, to_widgets(*panes.material));

  settings.simulate_layout = layout;
  if (save_now) save();
}

}  // namespace app::sim_ui

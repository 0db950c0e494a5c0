/*
 * Draws one frame of the toolpath simulator and turns mouse input on it into pan, zoom, camera
 * turns and selection. The pane first brings its state up to date, then shows its rows, handles
 * input, and only after that fixes the world-to-screen map that grid, toolpath, markers and models
 * are placed with. Laser projects use a flat view whose pan and zoom live in the simulator; router
 * projects use a 3D camera and playhead exchanged with other panes through memory slots. Playback
 * steps last, so a moved playhead shows on the next frame and a repaint is requested for it.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/sim/line_lod.hpp"
#include "app/model/sim/playback.hpp"
#include "app/model/sim/scene_models.hpp"
#include "app/model/sim/sim_grid.hpp"
#include "app/model/sim/sim_load.hpp"
#include "app/model/sim/simulate_layout.hpp"
#include "app/model/sim3d/model_draws.hpp"
#include "app/model/sim3d/model_pick.hpp"
#include "app/model/sim3d/view_controls.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolpath_panel/start_point_selection.hpp"
#include "app/ui/canvas/canvas_frame_paint.hpp"
#include "app/ui/canvas/start_point_overlay.hpp"
#include "app/ui/sim/simulator_ui.hpp"
#include "app/ui/sim3d/axis_gizmo.hpp"
#include "app/ui/sim3d/paint_callbacks.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/project/project.hpp"

namespace app::sim_ui {

using ui_memory::Id;
using widgets::Region;
using widgets::Vec2;

namespace {

theme::Color32 rgb(sim::Rgb c) { return {c[0], c[1], c[2], 255}; }

// One palette for the whole scene. The two sets below fill it by position, so a new or moved field
// needs the same change in both brace lists.
struct SceneColours {
  theme::Color32 background, major, minor, emphasis, edge;
};

SceneColours scene_colours(bool dark) {
  if (dark) return {{22, 22, 26, 255}, {70, 72, 82, 255}, {48, 50, 58, 255}, {255, 255, 255, 255}, {130, 130, 130, 255}};
  return {{255, 255, 255, 255}, {220, 223, 230, 255}, {235, 237, 242, 255}, {26, 26, 27, 255}, {102, 102, 102, 255}};
}

// World to screen for this frame's view.
struct ViewMap {
  // Decides which of the two members below is in use: flat_view when true, frame when false. The
  // other one stays default-built and must not be read.
  bool flat = false;
  sim::FlatView flat_view;
  sim3d::StockFrame frame;

  // The flat branch ignores z, so points at different heights over the same spot land on the same
  // screen point. Grid, toolpath and markers go through this one operator, which keeps them
  // aligned with each other.
  Vec2 operator()(const sim::Vec3& p) const {
    if (flat) {
      const canvas::Point s = flat_view.project(p[0], p[1]);
      return {s.x, s.y};
    }
    const sim3d::Vec2f s = frame.project({p[0], p[1], p[2]});
    return {s[0], s[1]};
  }
};

// Starts from the stored record rather than an empty one, so whatever is not assigned here is
// carried over. The record is stamped with the current load generation, which ties the index and
// fraction to the toolpaths they were counted in.
void write_shared_playhead(ui_memory::UiMemory& memory, const sim::ToolpathSimulator& s) {
  sim::SharedPlayhead record = memory.get_or(slots::simulator_shared_playhead, {});
  record.generation = memory.get_or(slots::simulator_load_generation, 0);
  record.index = s.playhead_index;
  record.fraction = s.playhead_fraction;
  record.speed = s.playback_speed;
  record.playing = s.playing;
  // Playing counts as played, even if the simulator's own flag has not been set yet.
  record.played = s.played || s.playing;
  memory.set(slots::simulator_shared_playhead, record);
}

// Draws the grid lines for both views, then splits: the flat view adds at most its numbers and
// returns, while the 3D view goes on to its own numbers and the outline and sides of the stock.
// flat_numbers has no effect in 3D.
void draw_grid(widgets::Painter& painter, const ViewMap& map, const sim3d::Box3& box, float points_per_unit,
               const SceneColours& c, core_types::units::Unit unit, const theme::Color32& edge_stroke,
               bool flat_numbers) {
  // The grid lies at the stock's top, box.max[2]. It is planned anew on each call because it
  // depends on the current scale.
  const sim::SimGrid grid =
      sim::plan_sim_grid({box.min[0], box.min[1], box.min[2]}, {box.max[0], box.max[1], box.max[2]}, box.max[2],
                         unit, points_per_unit);
  for (const sim::GridLine& line : grid.lines) {
    theme::Color32 colour = c.major;
    if (line.role == sim::GridLineRole::zero) colour = c.emphasis;
    if (line.role == sim::GridLineRole::minor) colour = c.minor;
    if (line.role == sim::GridLineRole::edge) colour = edge_stroke;
    painter.line(map(line.a), map(line.b), colour, line.width);
  }
  if (map.flat) {
    // The caller passes false while rulers are shown.
    if (!flat_numbers) return;
    for (const sim::FlatGridLabel& label : sim::flat_grid_labels(grid, map.flat_view, unit)) {
      const Vec2 size = widgets::text_size(label.text, 9.0f);
      Vec2 at{label.at.x, label.at.y};
      // The anchor is moved to the text's upper left corner. A 20 by 10 label anchored at (100,
      // 50) starts at (90, 45) when centred and at (80, 45) when right_centre; any other anchor is
      // used as it stands.
      if (label.anchor == sim::LabelAnchor::centre) at = {at.x - size.x / 2, at.y - size.y / 2};
      if (label.anchor == sim::LabelAnchor::right_centre) at = {at.x - size.x, at.y - size.y / 2};
      painter.text(at, 9.0f, c.emphasis, label.text);
    }
    return;
  }
  for (const sim::GridLine& line : grid.lines) {
    // Minor and edge lines get no number in the 3D view.
    if (line.role != sim::GridLineRole::major && line.role != sim::GridLineRole::zero) continue;
    const Vec2 a = map(line.a), b = map(line.b);
    // The anchor is worked out from the line's projected ends, so it follows the camera. A line
    // for which none is returned stays without a number.
    if (const auto at = sim::grid_label_anchor({a.x, a.y}, {b.x, b.y}, line.x_line)) {
      const std::string text = sim::grid_value_text(line.value, true);
      const Vec2 size = widgets::text_size(text, 9.0f);
      painter.text({at->x - size.x / 2, at->y - size.y / 2}, 9.0f, c.emphasis, text);
    }
  }
  // The stock's top outline.
  const float z = box.max[2];
  // Listed in order round the rectangle, so that joining each corner to the next gives the
  // outline; (i + 1) % 4 takes the last corner, 3, back to 0.
  const sim::Vec3 corners[4] = {{box.min[0], box.min[1], z}, {box.max[0], box.min[1], z}, {box.max[0], box.max[1], z},
                                {box.min[0], box.max[1], z}};
  for (int i = 0; i < 4; ++i) painter.line(map(corners[i]), map(corners[(i + 1) % 4]), c.edge, 1.0f);

  // The sides that face the viewer: edges down at the corners and at the
  // grid positions between them, then the bottom edge.
  const std::array<bool, 4> facing = sim::sides_facing_viewer(map.frame.orientation);
  const float bottom = box.min[2];
  for (int side = 0; side < 4; ++side) {
    if (!facing[side]) continue;
    const bool along_x = side < 2;  // the y = min and y = max sides run along x
    // The coordinate that stays the same along the side. For a box from (0, 0) to (100, 60), side
    // 1 has fixed = 60 and runs in x from 0 to 100, while side 2 has fixed = 0 and runs in y from
    // 0 to 60.
    const float fixed = side == 0 ? box.min[1] : side == 1 ? box.max[1] : side == 2 ? box.min[0] : box.max[0];
    const float low = along_x ? box.min[0] : box.min[1];
    const float high = along_x ? box.max[0] : box.max[1];
    // Builds a point on the side from the running coordinate and a height, so the drawing below
    // need not care which axis the side follows.
    const auto point = [&](float v, float height) {
      return along_x ? sim::Vec3{v, fixed, height} : sim::Vec3{fixed, v, height};
    };
    std::vector<float> stops{low};
    for (float v : along_x ? grid.xs : grid.ys) {
      // Grid positions on a corner, or within 0.001 of it, are left out because low and high are
      // added separately; otherwise that edge would be drawn twice. With low 0, high 100 and grid
      // positions 0, 50 and 100, the stops are 0, 50 and 100.
      if (v > low + 0.001f && v < high - 0.001f) stops.push_back(v);
    }
    stops.push_back(high);
    for (float v : stops) {
      // The tolerance catches a zero position that is off by rounding. A corner standing at zero
      // is emphasised in the same way as a grid position.
      const bool zero = std::fabs(v) < 0.001f;
      painter.line(map(point(v, z)), map(point(v, bottom)), zero ? c.emphasis : c.edge, zero ? 2.0f : 1.0f);
    }
    painter.line(map(point(low, bottom)), map(point(high, bottom)), c.edge, 1.0f);
  }
}

// The laser view's axis indicator at the top right.
void draw_laser_axes(widgets::Painter& painter, const widgets::Rect& clip, const theme::Color32& fill,
                     const theme::Color32& stroke) {
  // Placed in screen points from the corner of the view, so pan and zoom do not move or scale it.
  const Vec2 c{clip.max.x - 100.0f, clip.min.y + 100.0f};
  painter.circle_filled(c, 48.0f, fill);
  painter.circle_stroke(c, 48.0f, stroke, 1.0f);
  const theme::Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255};
  const Vec2 tx{c.x + 40.0f, c.y};
  painter.line(c, tx, red, 3.0f);
  painter.line(tx, {tx.x - 6.0f, tx.y - 3.0f}, red, 2.0f);
  painter.line(tx, {tx.x - 6.0f, tx.y + 3.0f}, red, 2.0f);
  const Vec2 xs = widgets::text_size("X", 16.0f);
  painter.text({tx.x + 8.0f, tx.y - xs.y / 2.0f}, 16.0f, red, "X");
  // Screen y grows downwards, so the Y arrow points up by subtracting from c.y.
  const Vec2 ty{c.x, c.y - 40.0f};
  painter.line(c, ty, green, 3.0f);
  painter.line(ty, {ty.x - 3.0f, ty.y + 6.0f}, green, 2.0f);
  painter.line(ty, {ty.x + 3.0f, ty.y + 6.0f}, green, 2.0f);
  const Vec2 ys = widgets::text_size("Y", 16.0f);
  painter.text({ty.x - ys.x / 2.0f, ty.y - 20.0f - ys.y}, 16.0f, green, "Y");
}

// Draws the drill marks and then the tool position. The marks are sized in world units and scale
// with the view; the tool marker is sized in screen points and does not.
void draw_markers(widgets::Painter& painter, const ViewMap& map, const sim::ToolpathSimulator& s) {
  const theme::Color32 blue{0, 127, 255, 255};
  for (const sim::Vec3& d : s.drill_points) {
    std::vector<Vec2> ring;
    for (int i = 0; i < 40; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / 40.0f;
      // Each ring point is projected on its own, so a tilted camera shows the circle lying on the
      // stock. The 40 points are 9 degrees apart and end at 351, without repeating the first. The
      // height is the stock's top, not the drill point's own z.
      ring.push_back(map({d[0] + 1.5f * std::cos(a), d[1] + 1.5f * std::sin(a), s.stock_top_z}));
    }
    painter.polyline(ring, blue, 2.0f, true);
    painter.line(map({d[0] - 1.5f, d[1], s.stock_top_z}), map({d[0] + 1.5f, d[1], s.stock_top_z}), blue, 2.0f);
    painter.line(map({d[0], d[1] - 1.5f, s.stock_top_z}), map({d[0], d[1] + 1.5f, s.stock_top_z}), blue, 2.0f);
  }
  const std::size_t n = s.segment_count();
  // With no segments there is no tool position to show, and n - 1 below would wrap round.
  if (n == 0) return;
  // The end of the last segment is the position for a playhead that has run past the list, when
  // playhead_index is n or more.
  sim::Vec3 at = (*s.segments)[n - 1].end;
  if (s.playhead_index < n) {
    const sim::ToolpathSegment& m = (*s.segments)[s.playhead_index];
    // Clamped so that the marker stays on its segment. Moving from x = 10 to x = 30 with a
    // fraction of 0.25 gives 10 + 20 * 0.25 = 15.
    const float t = std::clamp(s.playhead_fraction, 0.0f, 1.0f);
    at = {m.start[0] + (m.end[0] - m.start[0]) * t, m.start[1] + (m.end[1] - m.start[1]) * t,
          m.start[2] + (m.end[2] - m.start[2]) * t};
  }
  const Vec2 p = map(at);
  const theme::Color32 white{255, 255, 255, 255};
  painter.circle_filled(p, 5.0f, {255, 0, 0, 255});
  painter.circle_stroke(p, 8.0f, white, 2.0f);
  painter.line({p.x - 3, p.y}, {p.x + 3, p.y}, white, 1.0f);
  painter.line({p.x, p.y - 3}, {p.x, p.y + 3}, white, 1.0f);
}

}  // namespace

void start_simulator_reload(SimulatorFrame& frame, const std::string& label) {
  // The label for all toolpaths is told apart by comparing strings; any other label is passed on
  // as a toolpath's name.
  if (label == sim::kAllToolpathsLabel) {
    sim::try_begin_simulator_load_all(frame.memory, frame.project.project, frame.store, frame.loads);
  } else {
    sim::try_begin_simulator_load_one(frame.memory, frame.project.project, label, frame.store, frame.loads);
  }
}

void show_toolpath_simulator(Region& ui, SimulatorFrame& frame, sim::ToolpathSimulator& simulator,
                             sim::SimulatorPaneMode mode) {
  const core::project_store::Project& project = frame.project.project;
  // Runs before anything is drawn, as it supplies the camera for this frame and may ask for a
  // reload.
  const sim::PaneUpkeep upkeep = sim::pane_upkeep(frame.memory, project, simulator, frame.store, mode);
  if (upkeep.reload) start_simulator_reload(frame, *upkeep.reload);
  // A local copy. The view row, the mouse and the axis gizmo work on it, and it reaches other
  // panes only when written to simulator_shared_camera, so each router path below has to end with
  // that write.
  sim3d::SimCamera camera = upkeep.camera;
  const bool laser = simulator.project_is_laser;

  // View mode skips the rows, Toolbar mode stops after them, and any other mode shows both rows
  // and view.
  if (mode != sim::SimulatorPaneMode::View) {
    show_simulator_toolbar(ui, frame, simulator);
    show_simulator_view_row(ui, frame, simulator, camera);
    sim::publish_pane_switches(frame.memory, simulator, project.has_models());
  }
  if (mode == sim::SimulatorPaneMode::Toolbar) {
    // Toolbar mode returns before the view and the playback step, so playhead and camera changes
    // made in the rows are published here. Laser projects keep both to themselves.
    if (!laser) write_shared_playhead(frame.memory, simulator);
    if (!laser) frame.memory.set(slots::simulator_shared_camera, camera);
    return;
  }

  // The view: in a laser project showing rulers, they take a band at the
  // left and the top and the view starts inside it.
  const widgets::Rect area = ui.available_rect();
  if (area.width() < 1.0f || area.height() < 1.0f) return;
  ui.allocate_space({area.width(), area.height()});
  const canvas::Rect whole{area.min.x, area.min.y, area.max.x, area.max.y};
  const bool rulers = laser && project.show_ruler;
  // Called again wherever the layout is needed, because it reads the pan and zoom of that moment.
  // The content rectangle is taken before input, the view after it, and the rulers at the end; a
  // result stored once would lag behind a drag or a wheel step.
  const auto laser_area = [&] {
    return sim::flat_view_area(whole, rulers, project.width(), project.height(), project.unit,
                               project.reference_point, simulator.top_view_zoom, simulator.top_view_pan);
  };
  const canvas::Rect content = laser ? laser_area().content : whole;
  const widgets::Rect r{{content.left, content.top}, {content.right, content.bottom}};
  widgets::Response canvas =
      ui.interact(r, widgets::Sense::click_and_drag, ui.make_id("toolpath_simulator_canvas"));
  const sim3d::PaneRect pane{r.min.x, r.min.y, r.max.x, r.max.y};
  const sim3d::Box3 box = sim3d::stock_box(project.width(), project.height(), project.thickness(),
                                           project.reference_point, simulator.stock_top_z);
  // Without an ImGui context there is no io, no pointer and no draw list. The code below tests for
  // each of these before using it.
  const ImGuiIO* io = ImGui::GetCurrentContext() ? &ImGui::GetIO() : nullptr;
  std::optional<sim3d::Vec2f> pointer;
  // ImGui reports a missing mouse with an invalid position, which must not be taken for a real
  // point.
  if (io && ImGui::IsMousePosValid(&io->MousePos)) pointer = sim3d::Vec2f{io->MousePos.x, io->MousePos.y};

  if (simulator.refit_requested) {
    // Copied before the flags are cleared, so a request is served once with the option it came
    // with. A router project only clears the flags, since its view is fitted from the camera on
    // every frame.
    const bool material_only = simulator.fit_material_only;
    simulator.refit_requested = false;
    simulator.fit_material_only = false;
    if (laser) {
      sim::refit_top_view(simulator, content, project.width(), project.height(), project.reference_point,
                          material_only);
    }
  }

  ViewMap map;
  if (laser) {
    if (canvas.hovered && io) {
      const input::WheelEvent wheel = frame.input ? frame.input->wheel_total() : input::WheelEvent{};
      // Sideways wheel movement pans by 50 points a step: dx = 2 with a pan factor of 1 moves the
      // view by 100.
      if (wheel.dx != 0.0) simulator.top_view_pan[0] += static_cast<float>(wheel.dx) * 50.0f * simulator.top_view_pan_factor;
      // Vertical wheel movement zooms unless ctrl is held. The pointer is handed over when there
      // is one, and an empty value otherwise.
      if (wheel.dy != 0.0 && !wheel.modifiers.ctrl) {
        sim::laser_wheel_zoom(simulator, static_cast<float>(wheel.dy),
                              pointer ? std::optional<canvas::Point>(canvas::Point{(*pointer)[0], (*pointer)[1]})
                                      : std::nullopt,
                              content);
        repaint_signal::request_repaint();
      }
    }
    if (canvas.dragged && io) {
      simulator.top_view_pan[0] += io->MouseDelta.x * simulator.top_view_pan_factor;
      simulator.top_view_pan[1] += io->MouseDelta.y * simulator.top_view_pan_factor;
    }
    map.flat = true;
    // Taken after the refit, wheel and drag above, so this frame is already drawn with the new pan
    // and zoom.
    map.flat_view = laser_area().view;
  } else {
    const bool select = frame.memory.get<bool>(slots::start_point_select_active).value_or(false);
    sim3d::CameraInput in;
    in.hovered = canvas.hovered;
    in.dragged = canvas.dragged;
    in.pointer = pointer;
    // Without io the buttons, shift and drag keep the defaults of CameraInput.
    if (io) {
      in.drag = {io->MouseDelta.x, io->MouseDelta.y};
      in.primary = io->MouseDown[0];
      in.secondary = io->MouseDown[1];
      in.middle = io->MouseDown[2];
      in.shift = io->KeyShift;
    }
    if (canvas.hovered && frame.input) {
      const input::WheelEvent wheel = frame.input->wheel_total();
      in.wheel = {static_cast<float>(wheel.dx) * 50.0f, static_cast<float>(wheel.dy) * 50.0f};
    }
    // The last argument is false only while start positions are being picked and view preset 0 is
    // chosen; both must hold.
    if (camera.handle_input(in, pane, !(select && simulator.view_preset == 0))) {
      const sim3d::Quatf preset = sim3d::view_preset(simulator.view_preset);
      // The dot product of two unit quaternions is the cosine of half the angle between them. Its
      // absolute value is used because q and -q are the same rotation.
      const float dot = std::fabs(preset[0] * camera.orientation[0] + preset[1] * camera.orientation[1] +
                                  preset[2] * camera.orientation[2] + preset[3] * camera.orientation[3]);
      // Once the camera is turned 0.01 radians or more from the chosen preset, the preset becomes
      // 1; smaller differences keep it. A dot of 0.99999 gives about 0.009 and keeps it, 0.9999
      // gives about 0.028 and changes it. The min stops rounding above 1 from making acos return
      // NaN.
      if (2.0f * std::acos(std::min(dot, 1.0f)) >= 0.01f) simulator.view_preset = 1;
      repaint_signal::request_repaint();
    }
    // Fitted after the camera has handled its input, and stored so that the slot holds the frame
    // this picture is drawn with.
    map.frame = sim3d::StockFrame::fit(camera, box.min, box.max, pane);
    frame.memory.set(slots::simulator_stock_frame, map.frame);
  }

  widgets::Painter& painter = ui.painter();
  const bool dark = ui.dark();
  const SceneColours colours = scene_colours(dark);
  ImDrawList* draw_list = ImGui::GetCurrentContext() ? ImGui::GetWindowDrawList() : nullptr;
  // Paired with the PopClipRect near the end under the same test. A return added between the two
  // would leave the clip on ImGui's stack.
  if (draw_list) draw_list->PushClipRect({r.min.x, r.min.y}, {r.max.x, r.max.y}, true);
  painter.rect_filled(r, map.flat && !dark ? theme::Color32{242, 244, 247, 255} : colours.background, {});
  if (map.flat && !dark) {
    const canvas::Rect& on_screen = map.flat_view.sheet;
    // The part of the sheet inside the view. A sheet panned fully out gives a negative size, for
    // example left 300 against a view ending at 250, and is skipped by the test below.
    const widgets::Rect sheet{{std::max(on_screen.left, r.min.x), std::max(on_screen.top, r.min.y)},
                              {std::min(on_screen.right, r.max.x), std::min(on_screen.bottom, r.max.y)}};
    if (sheet.width() > 0.0f && sheet.height() > 0.0f) painter.rect_filled(sheet, {255, 255, 255, 255}, {});
  }
  if (simulator.show_grid) {
    const float ppu = map.flat ? map.flat_view.scale : map.frame.scale;
    draw_grid(painter, map, box, ppu, colours, project.unit, ui.style().visuals.noninteractive.bg_stroke.color,
              !rulers);
  }

  // The toolpath: GPU lines for router jobs when the 3D renderers exist,
  // else painter lines.
  if (!laser) sim3d_ui::make_3d_renderers_on_first_use(frame.memory);
  const bool gfx_ready = frame.memory.get(slots::viewport_3d_gfx_ready).value_or(false);
  std::optional<sim::SimulatorLineCache> cache = frame.memory.get(slots::simulator_line_cache);
  // The slot is written only when the refresh reports a change, so an unchanged cache is not
  // stored again each frame.
  if (!laser && sim::refresh_line_cache(cache, simulator.segments, gfx_ready)) {
    frame.memory.set(slots::simulator_line_cache, *cache);
  }
  // A cache built from another segment list must not be drawn for this one. Until it matches, the
  // painter draws the lines.
  const bool cache_current = cache && cache->list == simulator.segments;
  const float pixels_per_point = io ? io->DisplayFramebufferScale.x : 1.0f;

  // The sheet's models, and the stock's lines drawn against them.
  std::optional<sim::SceneModels> models;
  if (!laser && simulator.show_models && gfx_ready && ImGui::GetCurrentContext()) {
    sim::SceneModelInputs in;
    in.shapes = &project.drawing().shapes();
    in.layer_visible = project.layer_visibility;
    in.thickness = project.thickness();
    in.selected = frame.memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
    in.projection = map.frame.projection();
    in.orientation = map.frame.orientation;
    in.frame_scale = map.frame.scale;
    in.stock = box;
    in.stock_top_z = simulator.stock_top_z;
    // Bounds of an outdated cache would describe another toolpath, so they are left unset.
    if (cache_current) in.line_bounds = cache->set.bounds;
    in.show_grid = simulator.show_grid;
    in.unit = project.unit;
    const auto bytes = [](const theme::Color32& c) { return std::array<std::uint8_t, 4>{c.r, c.g, c.b, c.a}; };
    in.stock_colours = {bytes(colours.major), bytes(colours.emphasis), bytes(colours.edge)};
    models = sim::plan_scene_models(in);
  }
  // ImGui runs draw list entries in the order they were added: models first, then the stock's
  // lines, then the toolpath. The stock shares the models' projection and depth range, so that its
  // depth test compares like with like.
  if (models) {
    sim3d::ModelsCall call;
    call.draws = models->draws;
    call.projection = map.frame.projection();
    call.depth_min = models->depth_min;
    call.depth_max = models->depth_max;
    call.rect = content;
    call.pixels_per_point = pixels_per_point;
    sim3d_ui::add_models_paint(ImGui::GetWindowDrawList(), std::move(call));
    if (models->stock) {
      sim3d::LinesCall stock;
      stock.set = *models->stock;
      // The stock's lines are drawn whole; playback does not shorten them.
      stock.draw_limit = stock.set.size();
      stock.depth_tested = true;
      stock.projection = map.frame.projection();
      stock.depth_min = models->depth_min;
      stock.depth_max = models->depth_max;
      stock.depth_bias = models->depth_bias;
      stock.rect = content;
      stock.pixels_per_point = pixels_per_point;
      stock.owner = sim3d::LineOwner::simulator_stock;
      sim3d_ui::add_lines_paint(ImGui::GetWindowDrawList(), std::move(stock));
    }
  }

  if (!laser && gfx_ready && cache_current && ImGui::GetCurrentContext()) {
    sim3d::LinesCall call;
    call.set = cache->set;
    // Playback moves only this limit and the highlight, while the cached set stays as it is.
    // Seeking therefore does not rebuild the lines.
    call.draw_limit = sim::visible_end(simulator);
    call.highlight = sim::highlight_instances(simulator);
    call.projection = map.frame.projection();
    // Receives the optional itself, so it also covers a frame without models.
    sim::set_toolpath_line_passes(call, models);
    call.rect = content;
    call.pixels_per_point = pixels_per_point;
    call.show_rapids = simulator.show_rapids;
    call.owner = sim3d::LineOwner::simulator;
    sim3d_ui::add_lines_paint(ImGui::GetWindowDrawList(), std::move(call));
  } else {
    // Taken by laser projects in all cases, and by router projects when the renderers or a current
    // cache are lacking.
    for (const sim::PainterLine& line : sim::painter_lines(simulator, laser)) {
      painter.line(map(line.a), map(line.b), rgb(line.colour), line.width);
    }
  }
  if (laser && simulator.show_gizmo) {
    draw_laser_axes(painter, r, ui.style().visuals.panel_fill, ui.style().visuals.noninteractive.bg_stroke.color);
  }
  // Comes after the toolpath so that the markers lie on top of it.
  draw_markers(painter, map, simulator);

  // Only the value 0 lets this pane draw the axis gizmo. A missing slot reads as 2, so no gizmo is
  // drawn here by default.
  const std::uint8_t gizmo = frame.memory.get_or(slots::simulate_gizmo_pane, 2);

  // A model under the pointer: its name and the point, and a click selects it.
  const bool selecting = frame.memory.get<bool>(slots::start_point_select_active).value_or(false);
  // Picking is off while start positions are chosen, during a drag and over the gizmo, so that a
  // click meant for one of those does not also change the selected model.
  if (!laser && simulator.show_models && !selecting && canvas.hovered && pointer && !canvas.dragged &&
      !(gizmo == 0 && sim::pointer_over_gizmo(content, {(*pointer)[0], (*pointer)[1]}))) {
    const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
    const canvas::Point centre = content.center();
    const std::optional<sim3d::ModelHit> hit =
        sim3d::pick_model(shapes, project.layer_visibility, project.thickness(), map.frame.projection(), *pointer,
                          {centre.x, centre.y}, 1.0f, simulator.stock_top_z);
    if (hit && hit->shape_index < shapes.size()) {
      const core::drawing::Shape& shape = shapes[hit->shape_index];
      const std::string text = sim::model_hover_text(shape.name, hit->point, simulator.project_is_inch);
      const Vec2 size = widgets::text_size(text, 13.0f);
      painter.text({r.min.x + 12.0f, r.max.y - 12.0f - size.y}, 13.0f, theme::text_color(dark), text);
    }
    // A click on empty space clears the selection. A click on a model of a locked layer does
    // nothing and leaves the selection as it was.
    if (canvas.clicked) {
      if (!hit) {
        sim3d::click_model(frame.memory, std::nullopt);
      } else if (hit->shape_index < shapes.size()) {
        const std::uint64_t layer = shapes[hit->shape_index].layer_index;
        // A layer index beyond the end of layer_locked counts as unlocked; the size test has to
        // come first.
        const bool locked = layer < project.layer_locked.size() && project.layer_locked[layer];
        if (!locked) sim3d::click_model(frame.memory, static_cast<std::size_t>(hit->shape_index));
      }
    }
  }
  if (!laser && gizmo == 0 && simulator.show_gizmo) {
    std::optional<sim3d::Vec2f> click;
    // The gizmo gets a position only on the frame of a click. The scene is already placed with the
    // earlier camera, so a change made here needs another frame, hence the repaint.
    if (canvas.clicked) click = pointer;
    if (sim3d_ui::draw_axis_gizmo(r.max.x, r.min.y, dark, painter, camera, click)) {
      repaint_signal::request_repaint();
    }
  }
  // Written after the gizmo, the last user of the camera in this frame, so its change is included.
  if (!laser) frame.memory.set(slots::simulator_shared_camera, camera);

  // Start positions in the top view.
  if (!laser) {
    start_point_selection::SimulatorView view;
    view.playback_running = simulator.playing;
    view.view_preset = simulator.view_preset;
    view.selected_toolpath = simulator.loaded_label;
    // Captures the map by value, so the callback does not depend on the local variable.
    view.project_toolpath_3d_to_2d = [map](float x, float y, float z) {
      const Vec2 p = map({x, y, z});
      return core::geometry::PointF32{p.x, p.y};
    };
    const start_point_selection::ViewRect vr{{r.min.x, r.min.y}, {r.max.x, r.max.y}};
    start_point_overlay::paint_start_point_selection_overlay(
        painter, start_point_selection::start_point_overlay_dots(view, frame.memory, project, vr, frame.store));
    start_point_selection::PointerFacts facts;
    facts.view_hovered = canvas.hovered;
    if (pointer) facts.position = core::geometry::PointF32{(*pointer)[0], (*pointer)[1]};
    facts.primary_clicked = canvas.clicked;
    if (start_point_selection::handle_start_point_selection(view, facts, frame.memory, frame.project, vr, frame.store)) {
      ui.request_cursor(canvas, widgets::CursorShape::pointing_hand);
    }
  }

  // The rulers lie in the band outside the content rectangle, so the clip has to end before they
  // are drawn.
  if (draw_list) draw_list->PopClipRect();
  if (rulers) {
    if (const std::optional<canvas::RulerInputs> ruler_inputs = laser_area().rulers) {
      canvas_ui::draw_rulers(painter, *ruler_inputs, dark);
    }
  }

  // Playback.
  if (!laser) {
    // Router playback steps through the record shared by the panes; laser playback advances only
    // this simulator, by the frame's seconds.
    const sim::SharedPlayhead record = sim::read_shared_playhead(frame.memory, simulator);
    if (sim::advance_shared_playhead(frame.memory, simulator, record, frame.frame_number, frame.frame_seconds)) {
      repaint_signal::request_repaint();
    }
  } else if (sim::advance_local_playhead(simulator, frame.frame_seconds) != sim::RepaintAsk::none) {
    repaint_signal::request_repaint();
  }
  // Cleared last, so that a seek made earlier in the frame is still visible to the playback step
  // above.
  simulator.seeked_this_frame = false;
}

}  // namespace app::sim_ui

/*
 * Draws the simulator's material view for one frame and applies the input made on it: the camera,
 * the cut up to the playhead, the lifting of loose pieces and the pick of a tolerance. The state
 * lives in the UI memory behind a mutex, which show_material_removal holds from start to end. It
 * settles loading first, then moves the camera and advances the cut, and paints after that, so the
 * picture shows the result of the same frame's input. The stock and its paths go to the GPU
 * through paint callbacks; without the stock renderer the paths become flat lines. Notice, button
 * and legend are laid on top.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/sim/material_removal/deviation.hpp"
#include "app/model/sim/material_removal/material_frame.hpp"
#include "app/model/sim/material_removal/stock_cutouts.hpp"
#include "app/model/sim/simulate_layout.hpp"
#include "app/model/sim3d/line_sets.hpp"
#include "app/model/sim3d/view_controls.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/theme/theme_style.hpp"
#include "app/ui/sim/simulator_ui.hpp"
#include "app/ui/sim3d/axis_gizmo.hpp"
#include "app/ui/sim3d/paint_callbacks.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/pill.hpp"
#include "core/document/project/project.hpp"

namespace app::sim_ui {

namespace mr = sim::material_removal;
using widgets::Region;
using widgets::Vec2;

namespace material_removal_pane {

// Shared by the notice at the bottom of the pane and the legend lines marked as warnings.
constexpr theme::Color32 kNoticeColour{230, 149, 0, 255};

theme::Color32 colour_of(const std::array<std::uint8_t, 4>& c) { return {c[0], c[1], c[2], c[3]}; }

// The text with its left-bottom corner at `at`.
void text_up_from(widgets::Painter& painter, Vec2 at, float size, theme::Color32 colour, std::string_view text) {
  // The painter places text by its top-left corner, so the measured height is taken off: text 15
  // high with its bottom at 488 is drawn from 473.
  const Vec2 s = widgets::text_size(text, size);
  painter.text({at.x, at.y - s.y}, size, colour, text);
}

// Scales alpha together with the colour, so a factor below 1 makes the result both darker and more
// see-through.
theme::Color32 scaled(theme::Color32 c, float k) {
  const auto ch = [k](std::uint8_t v) {
    // Only the upper end is limited, so k must not be negative. A channel of 200 times 1.5 is 300
    // and becomes 255; 250 times 0.92 becomes 230.
    return static_cast<std::uint8_t>(std::min(std::lround(static_cast<float>(v) * k), 255L));
  };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// The legend in the pane's top-left corner; the tolerance picked, if any.
std::optional<float> show_legend(Region& ui, const widgets::Rect& rect, bool inches,
                                 const std::optional<mr::DeviationStats>& stats, std::optional<float> readout,
                                 float tolerance, const std::optional<std::string>& failure) {
  // An empty width means the pane has no room for the legend; nothing is painted then, and no
  // tolerance can be picked.
  const std::optional<float> width = mr::legend_width(rect.width());
  if (!width) return std::nullopt;
  const float w = *width;
  const bool dark = ui.dark();
  const theme::Color32 text = theme::text_color(dark);
  // "Ag" has both a tall letter and one below the baseline, so the rows keep the same spacing
  // whatever text they hold.
  const float line = widgets::text_size("Ag", 12.0f).y + 4.0f;
  // Long lines (a failure's sentence) are wrapped to the legend.
  std::vector<mr::LegendLine> lines;
  for (mr::LegendLine& l : mr::legend_statistics(stats, tolerance, inches, failure)) {
    for (const std::string_view piece : widgets::wrap_lines(l.text, 12.0f, w - 16.0f)) {
      // Every piece keeps the warning flag of its line, so a wrapped sentence stays in one colour.
      // The copy makes the piece independent of the list being walked.
      lines.push_back({std::string(piece), l.warning});
    }
  }
  // The height is needed before the rows are painted, because the frame lies under them. It has to
  // match the steps of y further down: 16 for the bar, 20 for the captions, one line for each text
  // row and for the readout, then 4 and the pill. A row added below must be added here too.
  const float content = 12.0f + 4.0f + 16.0f + 4.0f + line * static_cast<float>(lines.size()) +
                        (readout ? line : 0.0f) + 4.0f + widgets::kPillHeight;
  // The extra 16 is the padding of 8 above and below the rows. In a low pane the frame ends 12
  // above the pane's bottom edge; the rows keep their places.
  const widgets::Rect frame{{rect.min.x + 12.0f, rect.min.y + 12.0f},
                            {rect.min.x + 12.0f + w, std::min(rect.min.y + 12.0f + content + 16.0f, rect.max.y - 12.0f)}};
  widgets::Painter& painter = ui.painter();
  painter.rect_filled(frame, scaled(ui.style().visuals.window_fill, 0.92f), widgets::Rounding::same(6.0f));

  const float x0 = frame.min.x + 8.0f;
  const float inner = w - 16.0f;
  float y = frame.min.y + 8.0f;
  // Colour bar from -10 t to +10 t.
  for (int i = 0; i < 60; ++i) {
    // Each bin takes the value at its middle. Bin 0 stands for about -9.83 t, bins 29 and 30 for
    // about -0.17 t and +0.17 t, so no bin falls on zero and the bar is symmetric.
    const float v = 10.0f * tolerance * ((static_cast<float>(i) + 0.5f) / 60.0f * 2.0f - 1.0f);
    const mr::Rgba8 c = mr::color_of(v, tolerance);
    // Both edges are worked out from the index instead of adding up a bin width, so neighbouring
    // bins share an edge and the last one ends at the inner width.
    const float a = x0 + inner * static_cast<float>(i) / 60.0f;
    const float b = x0 + inner * static_cast<float>(i + 1) / 60.0f;
    painter.rect_filled({{a, y}, {b, y + 12.0f}}, {c.r, c.g, c.b, c.a}, {});
  }
  y += 16.0f;
  // y is captured by reference, so a caption lands in the row y stands at when it is called. The
  // row is 16 high and the text is centred in it.
  const auto caption = [&](std::string_view s, float at_x) {
    const Vec2 size = widgets::text_size(s, 12.0f);
    painter.text({at_x, y + (16.0f - size.y) / 2.0f}, 12.0f, text, s);
  };
  caption("Too deep", x0);
  // The middle caption is centred on the bar, under the bins around zero; the next one is set
  // flush with the bar's right end.
  caption("On target", x0 + (inner - widgets::text_width("On target", 12.0f)) / 2.0f);
  caption("Left on", x0 + inner - widgets::text_width("Left on", 12.0f));
  y += 20.0f;
  for (const mr::LegendLine& l : lines) {
    painter.text({x0, y}, 12.0f, l.warning ? kNoticeColour : text, l.text);
    y += line;
  }
  if (readout) {
    painter.text({x0, y}, 12.0f, text, mr::deviation_readout(*readout, tolerance, inches));
    y += line;
  }
  y += 4.0f;
  // Tolerance row.
  const std::string label = "Tolerance \xC2\xB1";
  painter.text({x0, y + (widgets::kPillHeight - widgets::text_size(label, 12.0f).y) / 2.0f}, 12.0f, text, label);
  const float pill_x = x0 + widgets::text_width(label, 12.0f) + 6.0f;
  // The combo box gets a child region of its own beside the label, exactly as large as the pill;
  // end_child has to close it before the function returns.
  Region row = ui.child_in({{pill_x, y}, {pill_x + 84.0f, y + widgets::kPillHeight}}, widgets::Direction::left_to_right);
  std::optional<float> picked;
  widgets::show_pill_combobox(row, "deviation_tolerance", mr::length_text(tolerance, inches), 84.0f, [&] {
    for (const float t : mr::tolerances(inches)) {
      const std::string entry = mr::length_text(t, inches);
      // The exact comparison marks the entry in use, which needs a tolerance taken from the same
      // list. picked stays empty unless an entry is chosen in this frame.
      if (ImGui::Selectable(entry.c_str(), t == tolerance)) picked = t;
    }
  });
  ui.end_child(row);
  return picked;
}

// Projects the paths onto the pane and paints them over the picture, with no test against the
// stock's depth. sim.segments is dereferenced, so moves must be loaded; the caller has returned
// before this when they are not.
void paint_flat_lines(widgets::Painter& painter, const mr::MaterialPaneState& pane, const sim3d::StockFrame& frame,
                      bool played, bool show_rapids) {
  const mr::MaterialRemovalSimulator& sim = pane.sim;
  for (const mr::PanePolyline& line :
       mr::flat_path_lines(*sim.segments, sim.target_index, sim.target_fraction, played, show_rapids)) {
    // A single point makes no line.
    if (line.points.size() < 2) continue;
    std::vector<Vec2> screen;
    screen.reserve(line.points.size());
    for (const sim::Vec3& p : line.points) {
      const sim3d::Vec2f s = frame.project({p[0], p[1], p[2]});
      screen.push_back({s[0], s[1]});
    }
    painter.polyline(screen, colour_of(line.colour), mr::kPathLineWidth, false);
  }
}

// The point of the smallest piece the user could lift out now, for tests
// driving the program.
std::optional<test_state::Point> loose_piece_point(const mr::MaterialPaneState& pane, const sim3d::StockFrame& frame) {
  // The centre has only x and y, so it is projected at height 0. The result is a position on the
  // screen that a test can click; it is empty when no piece is loose.
  const std::optional<std::array<float, 2>> at = mr::loose_piece_centre(pane.sim);
  if (!at) return std::nullopt;
  const sim3d::Vec2f s = frame.project({(*at)[0], (*at)[1], 0.0f});
  return test_state::Point{s[0], s[1]};
}

}  // namespace material_removal_pane

// Draws the pane into rect. When nothing is loaded it returns after the background and the hint,
// before camera or cut input is read and without writing the shared camera, though it may have
// started a load by then.
void show_material_removal(Region& ui, SimulatorFrame& frame, const widgets::Rect& rect) {
  using namespace material_removal_pane;
  // held keeps the state alive while it is in use. It is declared before the lock, so the mutex is
  // released before the pointer lets go of the state that contains it.
  const std::shared_ptr<mr::MaterialPaneState> held = mr::material_pane_state(frame.memory);
  std::lock_guard<std::mutex> lock(held->mutex);
  mr::MaterialPaneState& pane = *held;
  mr::MaterialRemovalSimulator& sim = pane.sim;
  ui_memory::UiMemory& memory = frame.memory;
  const core::project_store::Project& project = frame.project.project;
  const mr::MaterialSize material = mr::material_size_of(project);
  const bool inches = project.unit == core_types::units::Unit::Inch;

  // The flag is taken out of the memory once seen, so one change of the toolpaths is reported to
  // begin_material_frame by one frame and not by each that follows.
  const bool updated = memory.get_or(slots::toolpaths_updated, false);
  if (updated) memory.take(slots::toolpaths_updated);
  const mr::FrameStart start =
      mr::begin_material_frame(memory, pane, material, updated, frame.frame_number, frame.frame_seconds);
  // begin_material_frame only says what to reload; the load itself is started here, where the
  // whole frame with its services is at hand.
  if (start.reload) start_simulator_reload(frame, *start.reload);
  if (start.repaint) repaint_signal::request_repaint();

  Region area(rect, widgets::Direction::top_down, ui.style(), ui.make_id("simulate_material_pane"));
  area.set_clip_rect(rect);
  widgets::Response response = area.allocate({rect.width(), rect.height()}, widgets::Sense::click_and_drag,
                                             area.make_id("material_removal_canvas"));
  // The restore button and the legend lie over the canvas and take the
  // pointer where they are.
  if (ImGui::GetCurrentContext()) ImGui::SetItemAllowOverlap();
  const widgets::Rect r = response.rect;
  const bool dark = ui.dark();
  widgets::Painter& painter = area.painter();
  painter.rect_filled(r, dark ? theme::Color32{22, 22, 26, 255} : theme::Color32{242, 244, 247, 255}, {});

  if (!start.loaded) {
    const Vec2 size = widgets::text_size(mr::kNothingLoadedText, 15.0f);
    painter.text({r.center().x - size.x / 2.0f, r.center().y - size.y / 2.0f}, 15.0f, theme::weak_text_color(dark),
                 mr::kNothingLoadedText);
    return;
  }

  const sim3d::PaneRect pane_rect{r.min.x, r.min.y, r.max.x, r.max.y};
  // Without an ImGui context io stays null, and the code below falls back to buttons that are up,
  // a time of 0 and a pixel scale of 1.
  const ImGuiIO* io = ImGui::GetCurrentContext() ? &ImGui::GetIO() : nullptr;
  std::optional<sim3d::Vec2f> pointer;
  // ImGui gives an absent mouse an invalid position; pointer is then left empty so that no such
  // coordinate reaches the camera or the cut.
  if (io && ImGui::IsMousePosValid(&io->MousePos)) pointer = sim3d::Vec2f{io->MousePos.x, io->MousePos.y};

  // Camera input.
  bool camera_changed = false;
  {
    sim3d::CameraInput in;
    in.hovered = response.hovered;
    in.dragged = response.dragged;
    in.pointer = pointer;
    if (io) {
      in.drag = {io->MouseDelta.x, io->MouseDelta.y};
      in.primary = io->MouseDown[0];
      in.secondary = io->MouseDown[1];
      in.middle = io->MouseDown[2];
      in.shift = io->KeyShift;
    }
    // The wheel counts only over the pane. The events of the whole frame are summed, and a step of
    // 1 becomes 50 units for the camera.
    if (response.hovered && frame.input) {
      const input::WheelEvent wheel = frame.input->wheel_total();
      in.wheel = {static_cast<float>(wheel.dx) * 50.0f, static_cast<float>(wheel.dy) * 50.0f};
    }
    camera_changed = pane.camera.handle_input(in, pane_rect, true);
  }

  // Cutting and pieces.
  const std::uint8_t gizmo = memory.get_or(slots::simulate_gizmo_pane, 2);
  mr::CutInput cut;
  cut.primary_down = io && io->MouseDown[0];
  // Told by the times of the presses, not of the frames: a slow frame
  // must not turn a double-click into two clicks.
  if (response.hovered && pointer && frame.input && frame.input->double_clicked(input::Button::primary)) {
    cut.double_click = pointer;
  }
  // The same value decides further down whether this pane draws the axis gizmo, so the two tests
  // must stay alike.
  cut.gizmo_in_pane = gizmo == 1;
  cut.now = io ? ImGui::GetTime() : 0.0;
  cut.tab_allowance = mr::tab_allowance_of(frame.store);
  cut.rect = pane_rect;
  // Runs before the stock frame and the stock call are made, so moves cut and pieces lifted now
  // are part of this frame's picture.
  if (mr::cut_to_playhead(pane, material, cut)) repaint_signal::request_repaint();

  const bool show_deviation = memory.get_or(slots::simulate_show_deviation, false);
  const bool paths_on_stock = memory.get_or(slots::simulate_paths_on_stock, false);
  const bool show_rapids = memory.get_or(slots::simulate_show_rapids, true);
  const bool show_hidden = memory.get_or(slots::simulate_show_hidden_paths, false);
  // The ready flags are read after these calls, so whatever the calls set in them already counts
  // in this frame. The line renderer is asked for only when paths are to be shown.
  sim3d_ui::make_stock_renderer_on_first_use(memory);
  if (paths_on_stock) sim3d_ui::make_3d_renderers_on_first_use(memory);
  const bool gfx_ready = memory.get_or(slots::material_removal_gfx_ready, false);
  const bool lines_ready = memory.get_or(slots::viewport_3d_gfx_ready, false);
  const std::uint64_t n = pane.segment_count;
  // Taken after the camera input and the cut. The flat lines, the readout under the pointer and
  // the point reported to tests all use this one projection.
  const sim3d::StockFrame stock_frame = mr::stock_frame_of(sim, pane.camera, pane_rect);

  if (gfx_ready && ImGui::GetCurrentContext()) {
    // With the deviation view off, an empty list and false are passed, and the project's models
    // are not gathered at all.
    mr::update_deviation_target(pane, show_deviation ? mr::visible_models(project) : std::vector<core::mesh::model::Model3d>{},
                                show_deviation);
    // The target is computed in the background: keep drawing until it arrives.
    if (pane.targets.computing()) repaint_signal::request_repaint();
    // More moves than the renderer takes as line instances are drawn as flat lines instead.
    const bool gpu_lines = paths_on_stock && lines_ready && n <= sim3d::kMaxLineInstances;
    if (gpu_lines) sim::refresh_line_cache(pane.line_cache, sim.segments, true);
    // The cache counts only when it belongs to the list now loaded; otherwise this frame falls
    // back to flat lines.
    const bool have_lines = gpu_lines && pane.line_cache && pane.line_cache->list == sim.segments;
    mr::StockCallInput in;
    in.rect = pane_rect;
    in.pixels_per_point = io ? io->DisplayFramebufferScale.x : 1.0f;
    in.dark = dark;
    in.inches = inches;
    if (have_lines) in.extra = pane.line_cache->set.bounds;
    mr::MaterialRemovalStockCallback call = mr::stock_call(pane, in);
    // Copied out before call is moved into the draw list. The lines need the stock's own
    // projection and depth range, or their depths could not be compared with those of the stock.
    const sim3d::Projection projection = call.projection;
    const float depth_min = call.depth_min, depth_max = call.depth_max;
    sim3d_ui::add_stock_paint(ImGui::GetWindowDrawList(), std::move(call));
    if (have_lines) {
      sim3d::LinesCall lines;
      lines.set = pane.line_cache->set;
      // During playback only the moves completed so far are drawn whole. With target_index 3 and a
      // fraction of 0.5 these are moves 0 to 2, and half of move 3 follows as the highlight.
      lines.draw_limit = start.record.played ? sim.target_index : n;
      // At the end of the path target_index equals n and there is no move to read, so the index is
      // checked before the list is accessed.
      if (start.record.played && sim.target_index < n && sim.target_fraction > 0.0f) {
        const sim::ToolpathSegment& m = (*sim.segments)[sim.target_index];
        const float t = sim.target_fraction;
        // The playhead's point on the current move: a plunge from z = 1 to z = -13 at t = 0.5
        // gives 1 - 14 * 0.5 = -6.
        const sim::Vec3 p{m.start[0] + (m.end[0] - m.start[0]) * t, m.start[1] + (m.end[1] - m.start[1]) * t,
                          m.start[2] + (m.end[2] - m.start[2]) * t};
        std::vector<sim3d::LineInstance> one = sim::simulator_line_instances({m});
        if (!one.empty()) {
          // The instance is made from the whole move and only its end is pulled back to the
          // playhead, so everything else about it is as in the full line.
          one[0].b = {p[0], p[1], p[2]};
          lines.highlight = std::move(one);
        }
      }
      lines.projection = projection;
      lines.depth_min = depth_min;
      lines.depth_max = depth_max;
      lines.rect = {r.min.x, r.min.y, r.max.x, r.max.y};
      lines.pixels_per_point = in.pixels_per_point;
      lines.show_rapids = show_rapids;
      lines.depth_tested = true;
      lines.hidden_alpha = show_hidden ? 0.3f : 0.0f;
      lines.owner = sim3d::LineOwner::material_removal;
      sim3d_ui::add_lines_paint(ImGui::GetWindowDrawList(), std::move(lines));
    } else if (paths_on_stock) {
      paint_flat_lines(painter, pane, stock_frame, start.record.played, show_rapids);
    }
  } else {
    mr::update_deviation_target(pane, {}, false);
    if (paths_on_stock) paint_flat_lines(painter, pane, stock_frame, start.record.played, show_rapids);
  }

  // Axis gizmo.
  if (gizmo == 1) {
    std::optional<sim3d::Vec2f> click;
    if (response.clicked) click = pointer;
    // The stock is already queued with the view from before the click, so the new view appears
    // through the repaint asked for at the end.
    if (sim3d_ui::draw_axis_gizmo(r.max.x, r.min.y, dark, painter, pane.camera, click)) camera_changed = true;
  }

  // Notice, restore button and hint, from the bottom left up.
  const float x = r.min.x + 12.0f;
  // y is the bottom edge of the next item and moves up as items are placed. In a pane ending at
  // 500 a notice stands on 488, and the button above it spans 442 to 466.
  float y = r.max.y - 12.0f;
  if (const std::optional<std::string_view> notice = mr::current_notice(sim, cut.now)) {
    text_up_from(painter, {x, y}, 13.0f, kNoticeColour, *notice);
    // The notice depends on the time, so frames must keep coming for it to go away without any
    // input.
    repaint_signal::request_repaint();
    y -= 22.0f;
  }
  if (!sim.removed_pieces.empty()) {
    const widgets::Rect button{{x, y - 24.0f}, {x + 170.0f, y}};
    Region holder = area.child_in(button, widgets::Direction::top_down);
    const widgets::Response restore = widgets::pill_button(holder, mr::restore_button_label(sim.removed_pieces.size()))
                                          .with_min_size({170.0f, 24.0f})
                                          .add(holder);
    area.end_child(holder);
    test_state::note_control("material_restore_pieces",
                             {button.min.x, button.min.y, button.width(), button.height()});
    if (restore.clicked) {
      mr::restore_removed_pieces(sim);
      repaint_signal::request_repaint();
    }
  } else if (sim.target_index >= n) {
    // Shown only with the playhead at the end of the path and no piece taken out; the restore
    // button has this place otherwise.
    text_up_from(painter, {x, y}, 12.0f, theme::weak_text_color(dark), mr::kPieceHint);
  }

  // Deviation legend and readout.
  if (show_deviation && !mr::visible_models(project).empty()) {
    std::optional<float> readout;
    // No readout while the view is being dragged or the playback runs.
    if (response.hovered && pointer && !response.dragged && !pane.playing) {
      readout = mr::deviation_under(pane, stock_frame, *pointer);
    }
    const std::optional<mr::DeviationStats> stats = mr::deviation_statistics(pane, inches);
    const float tolerance = mr::tolerance_at(pane.tolerance_index, inches);
    if (const std::optional<float> picked = show_legend(area, r, inches, stats, readout, tolerance, pane.targets.failure())) {
      // The legend was painted with the old tolerance, so the new one shows in the next frame.
      mr::pick_tolerance(pane, *picked, inches);
      repaint_signal::request_repaint();
    }
  }

  if (test_state::recording()) {
    test_state::note_material_removal({sim.removed_pieces.size(), loose_piece_point(pane, stock_frame)});
  }
  // Written last, so that it holds the changes from dragging and the wheel as well as those from
  // the gizmo.
  memory.set(slots::simulator_shared_camera, pane.camera);
  if (camera_changed) repaint_signal::request_repaint();
}

}  // namespace app::sim_ui

/*
 * Does the simulator pane's work on plain data: per-frame upkeep of the ToolpathSimulator record,
 * line instances for the moves, the flat top view of laser projects and the hover text.
 * pane_upkeep consumes pending requests and brings unit, machine type, camera and playhead up to
 * date. Line drawing has two layers, a cached set that changes with the moves list and a short
 * highlight list built from the playhead. The laser view keeps only a zoom and a pan in the
 * record; flat_view turns them into screen geometry, and refit_top_view and laser_wheel_zoom write
 * them.
 */
#include "app/model/sim/simulator_pane.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/model/sim/line_lod.hpp"
#include "app/model/sim/playback.hpp"
#include "app/model/sim/sim_load.hpp"
#include "app/model/sim/simulate_layout.hpp"
#include "app/model/sim3d/view_controls.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "core/document/project/project.hpp"

namespace app::sim {

using ui_memory::Id;

namespace {

std::array<std::uint8_t, 4> opaque(Rgb c) { return {c[0], c[1], c[2], 255}; }

// The end point is passed apart from the segment so that a move under way can be drawn up to the
// playhead, with the colour and flag of the whole move.
sim3d::LineInstance instance(const ToolpathSegment& s, const Vec3& b, float width) {
  sim3d::LineInstance line;
  line.a = s.start;
  line.b = b;
  line.color = opaque(move_colour(s));
  line.width = width;
  line.flags = s.kind == SimMoveKind::Rapid ? sim3d::kFlagRapid : 0;
  return line;
}

// The camera's turn away from the orientation `to`, in radians.
float angle_between(const sim3d::Quatf& q, const sim3d::Quatf& to) {
  // The conjugate equals the inverse only for a unit quaternion, so `to` must be normalised.
  const sim3d::Quatf inverse{-to[0], -to[1], -to[2], to[3]};
  const sim3d::Quatf d = sim3d::quat_multiply(q, inverse);
  const float xyz = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // A quaternion and its negative are the same turn; taking |w| picks the shorter way round, so
  // the result lies between 0 and pi.
  return 2.0f * std::atan2(xyz, std::fabs(d[3]));
}

std::string fixed(float value, int decimals) {
  char buffer[64];
  // The largest float has 39 digits before the point, so with a sign, the point and three decimals
  // it needs 44 of the 64 characters.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed,
                               decimals);
  return std::string(buffer, r.ptr);
}

}  // namespace

std::vector<sim3d::LineInstance> simulator_line_instances(const SegmentStore& segments) {
  std::vector<sim3d::LineInstance> out;
  out.reserve(segments.size());
  for (const ToolpathSegment& s : segments) {
    out.push_back(instance(s, s.end, s.kind == SimMoveKind::Rapid ? 1.0f : 1.5f));
  }
  return out;
}

bool refresh_line_cache(std::optional<SimulatorLineCache>& cache, const SegmentList& segments, bool gfx_ready) {
  const std::size_t n = segments ? segments->size() : 0;
  // These returns leave the cache as it was, so it may still hold an earlier list's lines; false
  // does not mean the cache matches `segments`.
  if (n < 1 || n > sim3d::kMaxLineInstances || !gfx_ready) return false;
  if (cache && cache->list == segments) return false;
  cache = SimulatorLineCache{segments, sim3d::LineSet::make(simulator_line_instances(*segments))};
  return true;
}

std::vector<sim3d::LineInstance> highlight_instances(const ToolpathSimulator& simulator) {
  std::vector<sim3d::LineInstance> out;
  if (!simulator.segments) return out;
  const SegmentStore& s = *simulator.segments;
  const std::uint64_t n = s.size();
  const std::uint64_t end = visible_end(simulator);
  const auto width = [](const ToolpathSegment& m) { return m.kind == SimMoveKind::Rapid ? 2.0f : 3.0f; };
  // The playhead index counts finished moves, so the move just completed is at index - 1. With
  // index 5 and fraction 0.4, s[4] is drawn whole and s[5] for its first 40 %. The test for zero
  // comes first because there is no move before the first.
  if (simulator.playhead_index > 0 && simulator.playhead_index - 1 < end) {
    const ToolpathSegment& current = s[simulator.playhead_index - 1];
    out.push_back(instance(current, current.end, width(current)));
  }
  // The tiny threshold avoids a line of no length at the start of a move, and the last test stops
  // the read past the end once every move is done.
  const bool partial = simulator.playhead_fraction > 1e-6f && (simulator.playing || simulator.played) &&
                       simulator.playhead_index < n;
  if (partial) {
    const ToolpathSegment& m = s[simulator.playhead_index];
    const float t = std::min(simulator.playhead_fraction, 1.0f);
    const Vec3 p{m.start[0] + (m.end[0] - m.start[0]) * t, m.start[1] + (m.end[1] - m.start[1]) * t,
                 m.start[2] + (m.end[2] - m.start[2]) * t};
    out.push_back(instance(m, p, width(m)));
  }
  return out;
}

PaneUpkeep pane_upkeep(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                       ToolpathSimulator& simulator, const toolpath_sync::ToolpathStore& store,
                       SimulatorPaneMode mode) {
  PaneUpkeep out;
  // Set ahead of the mode test and the laser return, so the unit is current in every mode.
  simulator.project_is_inch = project.unit == core_types::units::Unit::Inch;
  // Taking a request removes it, so the View call must leave these alone for the Toolbar call to
  // find.
  if (mode != SimulatorPaneMode::View) {
    if (memory.take<bool>(slots::reset_toolpath_view).value_or(false)) simulator.refit_requested = true;
    bool reload = memory.take<bool>(slots::toolpaths_updated).value_or(false);
    // Asked only when the memory flag was not set; otherwise the shared flag stays raised for a
    // later call.
    if (!reload) reload = toolpath_sync::SIMULATOR_RELOAD_REQUESTED.exchange(false);
    // With nothing loaded, the request is used up without a reload.
    if (reload && simulator.loaded_label) out.reload = simulator.loaded_label;
    if (simulator.loaded_label && *simulator.loaded_label != kAllToolpathsLabel) {
      const auto it = store.toolpaths.find(*simulator.loaded_label);
      // A label that is absent from the store leaves the record alone; only a toolpath that is
      // present with no shapes clears it. The segment count keeps an already empty record from
      // being cleared again.
      if (it != store.toolpaths.end() && it->second.shape_indices.empty() && simulator.segment_count() > 0) {
        simulator.clear();
      }
    }
  }
  simulator.project_is_laser = project.machine_type == core_types::machine::MachineType::LaserCutter;
  if (simulator.project_is_laser) {
    simulator.view_preset = 0;
    // The returned camera stays at its default and the shared playhead is not read for a laser
    // project.
    return out;
  }
  out.camera = memory.get_or(slots::simulator_shared_camera, {});
  // Preset 0 lasts only while the camera stays within 0.01 radians, about 0.6 degrees, of that
  // preset's orientation; orbiting further away moves the record to preset 1.
  if (simulator.view_preset == 0 && angle_between(out.camera.orientation, sim3d::view_preset(0)) >= 0.01f) {
    simulator.view_preset = 1;
  }
  read_shared_playhead(memory, simulator);
  return out;
}

void publish_pane_switches(ui_memory::UiMemory& memory, const ToolpathSimulator& simulator, bool has_models) {
  memory.set(slots::simulate_show_rapids, simulator.show_rapids);
  memory.set(slots::simulate_show_hidden_paths, simulator.show_hidden_paths);
  // The record keeps the user's own switch, so the deviation display comes back once there are
  // models again.
  memory.set(slots::simulate_show_deviation, simulator.show_deviation && has_models);
  memory.set(slots::simulate_show_gizmo, simulator.show_gizmo);
}

FlatView flat_view(const canvas::Rect& rect, float sheet_w, float sheet_h, core_types::units::ReferencePoint reference,
                   float zoom, std::array<float, 2> pan) {
  using core_types::units::ReferencePoint;
  const float a = sheet_w / std::max(sheet_h, 1e-9f);
  // The narrower fit decides. For a 100 x 100 sheet in a 400 x 200 rectangle the aspect 1 is below
  // 2, so height limits: the fitted width is 1 * 200 * 0.95 = 190 and the scale at zoom 1 is 1.9.
  const float fw = a <= rect.width() / std::max(rect.height(), 1e-9f) ? a * rect.height() * 0.95f : rect.width() * 0.95f;
  const float fh = fw / a;
  const canvas::Point c = rect.center();
  const float dw = fw * zoom, dh = fh * zoom;
  FlatView view;
  view.displayed = {c.x - dw / 2, c.y - dh / 2, c.x + dw / 2, c.y + dh / 2};
  // One scale serves both axes because the height was derived from the width by the sheet's own
  // aspect.
  view.scale = sheet_w > 0.0f ? dw / sheet_w : 1.0f;
  // Starts at the centre, which is already right for the Center reference. Screen y grows
  // downwards, so the bottom references use the larger y and project() subtracts.
  float ax = c.x, ay = c.y;
  switch (reference) {
    case ReferencePoint::TopLeft: ax = view.displayed.left; ay = view.displayed.top; break;
    case ReferencePoint::TopRight: ax = view.displayed.right; ay = view.displayed.top; break;
    case ReferencePoint::BottomLeft: ax = view.displayed.left; ay = view.displayed.bottom; break;
    case ReferencePoint::BottomRight: ax = view.displayed.right; ay = view.displayed.bottom; break;
    case ReferencePoint::Center: break;
  }
  view.anchor = {ax + pan[0], ay + pan[1]};
  view.sheet = {view.displayed.left + pan[0], view.displayed.top + pan[1], view.displayed.right + pan[0],
                view.displayed.bottom + pan[1]};
  return view;
}

FlatViewArea flat_view_area(const canvas::Rect& rect, bool show_rulers, float sheet_w, float sheet_h,
                            core_types::units::Unit unit, core_types::units::ReferencePoint reference, float zoom,
                            std::array<float, 2> pan) {
  FlatViewArea area;
  area.content = rect;
  if (show_rulers) {
    const float band = canvas::kRulerThickness;
    area.content = {std::min(rect.left + band, rect.right - 1.0f), std::min(rect.top + band, rect.bottom - 1.0f),
                    rect.right, rect.bottom};
  }
  area.view = flat_view(area.content, sheet_w, sheet_h, reference, zoom, pan);
  if (show_rulers) {
    canvas::RulerInputs in;
    in.canvas = rect;
    // The rulers get the sheet without the pan, since the pan is handed over separately below;
    // passing the panned rectangle would count it twice.
    in.material = area.view.displayed;
    in.unit = unit;
    in.reference_point = reference;
    in.material_width = sheet_w;
    in.material_height = sheet_h;
    in.scale_x = area.view.scale;
    in.scale_y = area.view.scale;
    in.material_center = area.view.displayed.center();
    in.pan = {pan[0], pan[1]};
    area.rulers = in;
  }
  return area;
}

std::vector<FlatGridLabel> flat_grid_labels(const SimGrid& grid, const FlatView& view, core_types::units::Unit unit) {
  std::vector<FlatGridLabel> labels;
  const canvas::Point origin = view.project(0.0f, 0.0f);
  labels.push_back({{origin.x + 5.0f, origin.y + 5.0f},
                    unit == core_types::units::Unit::Inch ? "in" : "mm",
                    LabelAnchor::left_top});
  for (const GridLine& line : grid.lines) {
    if (line.role != GridLineRole::major && line.role != GridLineRole::zero) continue;
    const canvas::Point a = view.project(line.a[0], line.a[1]);
    const canvas::Point b = view.project(line.b[0], line.b[1]);
    if (line.x_line) {
      // A line's ends may come in either order, so the upper one is found by its smaller screen y.
      const canvas::Point& upper = a.y <= b.y ? a : b;
      labels.push_back({{upper.x, upper.y + 14.0f}, grid_value_text(line.value), LabelAnchor::centre});
    } else {
      const canvas::Point& left = a.x <= b.x ? a : b;
      labels.push_back({{left.x - 5.0f, left.y}, grid_value_text(line.value), LabelAnchor::right_centre});
    }
  }
  return labels;
}

void refit_top_view(ToolpathSimulator& simulator, const canvas::Rect& rect, float sheet_w, float sheet_h,
                    core_types::units::ReferencePoint reference, bool fit_material_only) {
  // Only x and y of this box are read, so the thickness of 1 has no effect on the fit.
  const sim3d::Box3 sheet = sim3d::stock_box(sheet_w, sheet_h, 1.0f, reference, 0.0f);
  float x0 = sheet.min[0], y0 = sheet.min[1], x1 = sheet.max[0], y1 = sheet.max[1];
  if (!fit_material_only && simulator.segments) {
    for (const ToolpathSegment& s : *simulator.segments) {
      for (const Vec3& p : {s.start, s.end}) {
        // A single infinite coordinate would stretch the box without limit and spoil the fit for
        // all other moves.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) continue;
        x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
        y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
      }
    }
  }
  const float m = simulator.project_is_inch ? 0.2f : 5.0f;
  const float bw = std::max(x1 - x0 + 2.0f * m, 0.001f);
  const float bh = std::max(y1 - y0 + 2.0f * m, 0.001f);
  // Zoom 1 already means the sheet fitted by flat_view, so the zoom needed is the sheet's size
  // over the box's. A 100 x 100 mm sheet holding all its moves gives a box of 110 and a zoom of 92
  // / 110, about 0.84.
  float z = std::min(0.92f * sheet_w / bw, 0.92f * sheet_h / bh);
  // Written as a negated comparison so that NaN is caught as well as zero and negative values;
  // this has to come before the clamp.
  if (!(z > 0.0f) || !std::isfinite(z)) z = 1.0f;
  z = std::clamp(z, kMinTopZoom, kMaxTopZoom);
  // Projected at the final zoom with no pan, so the distance between the two centres is exactly
  // the pan required. A box centre 30 points right of the sheet's centre gives a pan of -30.
  const FlatView view = flat_view(rect, sheet_w, sheet_h, reference, z, {0.0f, 0.0f});
  const canvas::Point box_centre = view.project((x0 + x1) / 2.0f, (y0 + y1) / 2.0f);
  const canvas::Point sheet_centre = view.displayed.center();
  simulator.top_view_zoom = z;
  simulator.top_view_pan = {sheet_centre.x - box_centre.x, sheet_centre.y - box_centre.y};
}

void laser_wheel_zoom(ToolpathSimulator& simulator, float wheel_dy, std::optional<canvas::Point> pointer,
                      const canvas::Rect& rect) {
  if (wheel_dy == 0.0f || !std::isfinite(wheel_dy)) return;
  const float factor = wheel_dy > 0.0f ? 1.1f : 0.9f;
  const float old_zoom = simulator.top_view_zoom;
  const float new_zoom = std::clamp(old_zoom * factor, kMinTopZoom, kMaxTopZoom);
  if (pointer && rect.contains(*pointer) && old_zoom > 0.0f) {
    const canvas::Point centre = rect.center();
    const float cx = pointer->x - centre.x, cy = pointer->y - centre.y;
    // Keeps the sheet point under the pointer in place: its distance from the panned centre grows
    // with the zoom. With the pointer 110 right of the centre, a pan of 10 and zoom 1 to 1.1, the
    // new pan is 110 - 100 * 1.1 = 0. At a zoom limit the ratio is 1 and the pan stays. `rect`
    // must be the rectangle given to flat_view, or the centres differ.
    simulator.top_view_pan[0] = cx - (cx - simulator.top_view_pan[0]) * new_zoom / old_zoom;
    simulator.top_view_pan[1] = cy - (cy - simulator.top_view_pan[1]) * new_zoom / old_zoom;
  }
  simulator.top_view_zoom = new_zoom;
}

bool pointer_over_gizmo(const canvas::Rect& content, canvas::Point pointer) {
  // The gizmo's centre is taken as 40 points in from the right edge and 40 down from the top, so
  // this must follow any change to where it is drawn.
  const float dx = pointer.x - (content.right - 40.0f), dy = pointer.y - (content.top + 40.0f);
  return std::sqrt(dx * dx + dy * dy) < 38.0f;
}

std::string model_hover_text(const std::string& name, const sim3d::Vec3f& hit, bool inch) {
  const int decimals = inch ? 3 : 2;
  // A hit at (1, 2.5, 0) in inches reads "   X 1.000  Y 2.500  Z 0.000 in" after the name.
  return name + "   X " + fixed(hit[0], decimals) + "  Y " + fixed(hit[1], decimals) + "  Z " +
         fixed(hit[2], decimals) + " " + (inch ? "in" : "mm");
}

}  // namespace app::sim

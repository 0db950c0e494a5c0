/*
 * Runs the material-removal pane frame by frame on one MaterialPaneState. begin_material_frame
 * comes first: it takes loaded segments and the shared playhead out of interface memory and leaves
 * the target index and fraction, camera and playing flag in the pane. cut_to_playhead then carves
 * the grid to that target, and update_deviation_target hands the grid's layout to the target
 * cache. The statistics, the pointer readout and stock_call read what those steps left behind, so
 * they belong after them. flat_path_lines stands apart and works only from its arguments.
 */
#include "app/model/sim/material_removal/material_frame.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "app/model/sim/material_removal/cutter_mesh.hpp"
#include "app/model/sim/material_removal/stock_cutouts.hpp"
#include "app/model/sim/material_removal/sweep.hpp"
#include "app/model/sim3d/view_controls.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"

namespace app::sim::material_removal {

using ui_memory::Id;

std::shared_ptr<MaterialPaneState> material_pane_state(ui_memory::UiMemory& memory) {
  // The slot may hold a null pointer as well as nothing at all; either way a new state is made and
  // stored, so callers get a non-null one.
  if (auto held = memory.get<std::shared_ptr<MaterialPaneState>>(slots::material_removal_simulator); held && *held) return *held;
  auto made = std::make_shared<MaterialPaneState>();
  memory.set(slots::material_removal_simulator, made);
  return made;
}

MaterialSize material_size_of(const core::project_store::Project& project) {
  return {project.width(), project.height(), project.thickness(), project.reference_point, project.unit};
}

namespace material_frame {

void size_grid(MaterialRemovalSimulator& sim, const MaterialSize& m) {
  size_for_material(sim, m.width, m.height, m.thickness, m.reference, m.unit);
}

// Clearing material_key also switches off the material-change check in begin_material_frame, which
// needs a key to compare with. The lists are replaced rather than cleared in place, which leaves
// the simulator holding fresh empty ones.
void empty_grid(MaterialRemovalSimulator& sim) {
  for (SharedList<float>* list : {&sim.heights, &sim.edge, &sim.step_edge, &sim.step_z, &sim.ball_edge, &sim.ball_z,
                                  &sim.coarse}) {
    *list = SharedList<float>();
  }
  sim.cols = sim.rows = 0;
  sim.allocated = false;
  sim.material_key.reset();
  sim.coarse_cols = sim.coarse_rows = 0;
  sim.coarse_serial = kNeverSerial;
  sim.dirty = DirtyRect{};
}

// Setting the stamped position to zero is what makes the next cut start from the first segment.
// The target and the playing flag are set again from the playhead later in the same
// begin_material_frame call, so their zeros do not outlast it.
void restart_stamping(MaterialPaneState& pane) {
  pane.sim.target_index = 0;
  pane.sim.target_fraction = 0.0f;
  pane.sim.stamped_index = 0;
  pane.sim.stamped_fraction = 0.0f;
  pane.playing = false;
}

}  // namespace material_frame

FrameStart begin_material_frame(ui_memory::UiMemory& memory, MaterialPaneState& pane, const MaterialSize& material,
                                bool toolpaths_updated, std::uint64_t frame_number, double frame_interval) {
  FrameStart out;
  MaterialRemovalSimulator& sim = pane.sim;

  // Reload request.
  if (toolpaths_updated && pane.loaded_label) out.reload = *pane.loaded_label;

  // New segments.
  const std::uint64_t generation = memory.get_or(slots::simulator_load_generation, 0);
  // The load is looked up again while the pane holds no segments, even if the generation matches,
  // because a new pane starts at generation 0 with a count of 0. The comparison further down keeps
  // an unchanged empty load from being taken again each frame.
  if (!(generation == pane.load_generation && pane.segment_count != 0)) {
    const auto loaded = memory.get(slots::simulator_loaded_segments);
    // Segments and generation sit in separate slots. Until they agree, the pane keeps the segments
    // it already has.
    if (loaded && loaded->generation == generation) {
      const std::uint64_t count = loaded->segments ? loaded->segments->size() : 0;
      if (loaded->loaded_label != pane.loaded_label || count != pane.segment_count ||
          loaded->generation != pane.load_generation) {
        pane.loaded_label = loaded->loaded_label;
        // A missing list becomes an empty one, because path_length is called on it just below.
        sim.segments = loaded->segments ? loaded->segments : make_segment_list();
        pane.segment_count = count;
        pane.load_generation = loaded->generation;
        pane.total_length = sim.segments->path_length();
        material_frame::restart_stamping(pane);
        if (count > 0) {
          material_frame::size_grid(sim, material);
          allocate_heightmap(sim);
        } else {
          material_frame::empty_grid(sim);
        }
      }
    }
  }

  // Material change.
  if (sim.material_key && pane.segment_count > 0 &&
      material_differs(*sim.material_key, material.width, material.height, material.thickness, material.reference)) {
    material_frame::size_grid(sim, material);
    // A grid without its cells is only resized here; cut_to_playhead allocates it later. One that
    // had cells gets new ones, so earlier stamps no longer count and the cut starts over.
    if (sim.allocated) {
      allocate_heightmap(sim);
      material_frame::restart_stamping(pane);
    }
  }

  // Camera.
  pane.camera = memory.get_or(slots::simulator_shared_camera, sim3d::SimCamera{});

  // Playhead.
  const std::optional<SharedPlayhead> stored = memory.get(slots::simulator_shared_playhead);
  SharedPlayhead record;
  // A playhead from another generation points into a different list, so only its speed is kept.
  // The kNever index counts as past the end, which shows a new load fully cut until someone moves
  // the playhead.
  if (stored && stored->generation == generation) {
    record = *stored;
  } else {
    record.generation = generation;
    record.index = kNever;
    record.frame = kNever;
    record.fraction = 0.0f;
    record.playing = false;
    record.played = false;
    record.speed = stored ? stored->speed : 1.0f;
  }
  out.record = record;
  const std::uint64_t n = pane.segment_count;
  std::uint64_t index = record.index;
  float fraction = record.fraction;
  pane.playing = n > 0 && record.playing;
  pane.speed = record.speed;
  out.loaded = n > 0;

  // Playback advance, unless the toolpath pane advanced this frame.
  if (out.loaded && pane.playing && record.frame != frame_number) {
    if (index >= n) {
      pane.playing = false;
    } else {
      // Written as a negated comparison so that NaN also counts as no length. If measuring again
      // still gives none, distance cannot move the playhead, so playback jumps straight to the
      // end.
      if (!(pane.total_length > 1e-6f)) pane.total_length = sim.segments->path_length();
      if (!(pane.total_length > 1e-6f)) {
        index = n;
        fraction = 0.0f;
        pane.playing = false;
      } else {
        // With a path 103 long that takes 5 s at speed 1, a frame of 1/60 s moves about 0.343.
        // Inside a move 100 long that raises the fraction by about 0.0034.
        const float distance = playback_distance(frame_interval, pane.total_length, pane.speed);
        const AdvanceResult r = advance_by_distance(*sim.segments, n, index, std::numeric_limits<std::uint64_t>::max(),
                                                    fraction, distance);
        if (r.index >= n) {
          index = n;
          fraction = 0.0f;
          pane.playing = false;
        } else {
          index = r.index;
          fraction = r.fraction;
          pane.playing = true;
        }
      }
    }
    record.frame = frame_number;
  }

  // Target and write-back.
  sim.target_index = std::min(n, index);
  sim.target_fraction = index < n ? fraction : 0.0f;
  if (out.loaded) {
    SharedPlayhead written = record;
    written.generation = generation;
    written.index = index;
    written.fraction = fraction;
    written.speed = pane.speed;
    written.playing = pane.playing;
    // Once set, played stays set for this generation. It looks at the record as read, so a frame
    // that starts playing and reaches the end still counts as played.
    written.played = out.record.played || out.record.playing;
    memory.set(slots::simulator_shared_playhead, written);
  }
  out.repaint = pane.playing;
  return out;
}

float tab_allowance_of(const toolpath_sync::ToolpathStore& store) {
  float best = 0.0f;
  for (const auto& [name, toolpath] : store.toolpaths) {
    if (toolpath.is_laser() || !toolpath.cnc_tabs_enabled) continue;
    // An infinite thickness would otherwise win the maximum. Negative ones lose to the starting 0.
    if (std::isfinite(toolpath.cnc_tab_thickness)) best = std::max(best, toolpath.cnc_tab_thickness);
  }
  return best;
}

bool cut_to_playhead(MaterialPaneState& pane, const MaterialSize& material, const CutInput& input) {
  MaterialRemovalSimulator& sim = pane.sim;
  if (pane.segment_count == 0) return false;
  // Allocation waits until here if the grid has no cells yet, and must come before
  // follow_playhead, which cuts into them.
  if (!sim.allocated) {
    material_frame::size_grid(sim, material);
    allocate_heightmap(sim);
  }
  follow_playhead(sim, !pane.playing && input.primary_down);
  sim.tab_allowance = input.tab_allowance;
  bool repaint = false;
  if (input.double_click) {
    repaint = double_click_piece(sim, pane.camera, input.rect, *input.double_click, input.gizmo_in_pane, input.now);
  }
  reapply_removed_pieces(sim, pane.playing, input.primary_down);
  return repaint;
}

std::vector<core::mesh::model::Model3d> visible_models(const core::project_store::Project& project) {
  std::vector<core::mesh::model::Model3d> out;
  for (const core::drawing::Shape& shape : project.drawing().shapes()) {
    // A layer index beyond the visibility list counts as visible: with 2 entries, a shape on layer
    // 5 is kept.
    if (shape.layer_index < project.layer_visibility.size() && !project.layer_visibility[shape.layer_index]) continue;
    const auto* geometry = std::get_if<core::drawing::Model3d>(&shape.geometry);
    if (geometry == nullptr || !geometry->model->visible) continue;
    out.push_back(geometry->model);
  }
  return out;
}

void update_deviation_target(MaterialPaneState& pane, std::vector<core::mesh::model::Model3d> models, bool show) {
  const MaterialRemovalSimulator& sim = pane.sim;
  if (show && sim.cols > 0) {
    HeightmapGrid grid;
    grid.origin[0] = sim.origin[0];
    grid.origin[1] = sim.origin[1];
    grid.cols = sim.cols;
    grid.rows = sim.rows;
    grid.cell = sim.cell;
    pane.target = pane.targets.update(std::move(models), grid, sim.thickness);
    return;
  }
  // Dropping the target also turns off the statistics, the pointer readout and the target in the
  // stock call, since each of them tests pane.target first.
  pane.targets.cancel();
  pane.target.reset();
}

std::optional<DeviationStats> deviation_statistics(MaterialPaneState& pane, bool inches) {
  if (!pane.target) return std::nullopt;
  const MaterialRemovalSimulator& sim = pane.sim;
  const auto& c = pane.stats_cache;
  // The serials stand in for the contents of the heights and the target, so whoever changes either
  // must give it a new serial or the old statistics are returned.
  if (!c || c->height_serial != sim.height_serial || c->target_serial != pane.target->serial ||
      c->tolerance_index != pane.tolerance_index) {
    const float tolerance = tolerance_at(pane.tolerance_index, inches);
    pane.stats_cache = MaterialPaneState::StatsCache{
        sim.height_serial, pane.target->serial, pane.tolerance_index,
        DeviationStats::of(*pane.target, sim.heights.read(), sim.thickness, tolerance)};
  }
  return pane.stats_cache->stats;
}

std::optional<float> deviation_under(const MaterialPaneState& pane, const sim3d::StockFrame& frame,
                                     const sim3d::Vec2f& pointer) {
  if (!pane.target) return std::nullopt;
  const MaterialRemovalSimulator& sim = pane.sim;
  const std::optional<std::array<float, 2>> at = pick_stock(sim, frame, pointer);
  if (!at || !(sim.cell > 0.0f)) return std::nullopt;
  // Position in cells from the grid's origin. With origin 0 and cells of 0.5, x = 60.2 gives
  // 120.4, which is column 120.
  const float cx = ((*at)[0] - sim.origin[0]) / sim.cell;
  const float cy = ((*at)[1] - sim.origin[1]) / sim.cell;
  // Must come before the casts: -0.4 would truncate to cell 0, and larger negatives or NaN have no
  // defined unsigned value.
  if (!(cx >= 0.0f) || !(cy >= 0.0f)) return std::nullopt;
  const auto col = static_cast<std::uint64_t>(cx), row = static_cast<std::uint64_t>(cy);
  if (col >= sim.cols || row >= sim.rows) return std::nullopt;
  // Cells are stored row by row: with 400 columns, row 40 and column 120 give 16120.
  const std::uint64_t i = row * sim.cols + col;
  const TargetSurface& t = *pane.target;
  // The target's lists are checked separately because they are sized on their own and need not
  // match the current grid.
  if (i >= t.hi.size() || i >= t.lo.size() || i >= sim.heights.size() || !(t.hi[i] < kNoTarget)) return std::nullopt;
  return deviation_of(sim.heights.read()[i], t.lo[i], t.hi[i], sim.thickness);
}

bool pick_tolerance(MaterialPaneState& pane, float picked, bool inches) {
  const std::uint64_t index = tolerance_index_of(picked, inches);
  const bool changed = index != pane.tolerance_index;
  pane.tolerance_index = index;
  return changed;
}

MaterialRemovalStockCallback stock_call(MaterialPaneState& pane, const StockCallInput& input) {
  MaterialRemovalSimulator& sim = pane.sim;
  MaterialRemovalStockCallback call;
  const sim3d::StockFrame frame = stock_frame_of(sim, pane.camera, input.rect);
  call.projection = frame.projection();
  std::tie(call.depth_min, call.depth_max) = stock_depth_range(call.projection, input.extra, sim.origin[0],
                                                               sim.origin[1], sim.extent[0], sim.extent[1],
                                                               sim.thickness);
  // The coarse grid is refreshed before hand_over, so the record is taken from up-to-date data.
  update_coarse(sim);
  call.grid = hand_over(sim);
  call.ball_radius = pane.ball.update(sim.segments, pane.load_generation);
  // Target and tolerance travel together; without a target both keep their defaults.
  if (pane.target) {
    call.target = pane.target;
    call.tolerance = tolerance_at(pane.tolerance_index, sim.unit_scale != 1.0f);
  }
  if (std::optional<CutterMesh> cutter = cutter_mesh(sim)) call.cutter = *cutter;
  call.rect[0] = input.rect.min_x;
  call.rect[1] = input.rect.min_y;
  call.rect[2] = input.rect.max_x;
  call.rect[3] = input.rect.max_y;
  call.pixels_per_point = input.pixels_per_point;
  call.dark = input.dark;
  return call;
}

std::vector<PanePolyline> flat_path_lines(const SegmentStore& segments, std::uint64_t target_index,
                                          float target_fraction, bool played, bool show_rapids) {
  std::vector<PanePolyline> out;
  const std::uint64_t n = segments.size();
  // Before playback has run the target is ignored and each move is taken whole.
  const std::uint64_t whole = played ? std::min(target_index, n) : n;
  const bool partial = played && target_index < n && target_fraction > 0.0f;
  // True while the last polyline may still grow. A hidden rapid clears it, so the cut after the
  // rapid starts a new line even where it meets the previous end.
  bool open = false;
  const auto add = [&](const ToolpathSegment& s, const Vec3& end) {
    if (s.kind == SimMoveKind::Rapid && !show_rapids) {
      open = false;
      return;
    }
    const std::array<std::uint8_t, 4> colour = path_line_colour(s);
    if (open && out.back().colour == colour) {
      const Vec3& last = out.back().points.back();
      if (std::fabs(last[0] - s.start[0]) <= 1e-4f && std::fabs(last[1] - s.start[1]) <= 1e-4f &&
          std::fabs(last[2] - s.start[2]) <= 1e-4f) {
        out.back().points.push_back(end);
        return;
      }
    }
    // A new line stores both ends of its first move; joined moves add only their end, so shared
    // points are not doubled.
    out.push_back({{s.start, end}, colour});
    open = true;
  };
  for (std::uint64_t i = 0; i < whole; ++i) {
    const ToolpathSegment s = segments[i];
    add(s, s.end);
  }
  // The move under the playhead is cut by linear interpolation: from x = 10 to x = 20 at fraction
  // 0.5 it ends at x = 15. Reading segments[target_index] is allowed because partial requires the
  // index to be below n.
  if (partial) {
    const ToolpathSegment& s = segments[target_index];
    const float t = std::clamp(target_fraction, 0.0f, 1.0f);
    add(s, {s.start[0] + (s.end[0] - s.start[0]) * t, s.start[1] + (s.end[1] - s.start[1]) * t,
            s.start[2] + (s.end[2] - s.start[2]) * t});
  }
  return out;
}

}  // namespace app::sim::material_removal

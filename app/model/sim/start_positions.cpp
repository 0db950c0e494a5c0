/*
 * Keeps the start selection switches consistent and chooses where profile cuts begin. The switch
 * functions work on slots in UiMemory. Optimising gathers one list of anchors per closed shape,
 * reduces the lists to bare points, lets shortest_start_route choose one index per list, and turns
 * those indices back into picks for apply_start_point_picks. Anchors, points and route run in
 * step: place k means the same shape in each of them.
 */
#include "app/model/sim/start_positions.hpp"

#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

#include "app/model/generation_service/generation_settings.hpp"
#include "app/model/sim3d/view_controls.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/profile_start_anchors.hpp"
#include "app/model/toolpath_panel/start_point_selection.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::sim {

using PointF32 = core::geometry::PointF32;

namespace {

float distance(PointF32 a, PointF32 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool qualifies(const core::drawing::Shape& shape) {
  namespace d = core::drawing;
  return std::visit(
      [](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square> || std::is_same_v<G, d::Circle> ||
                      std::is_same_v<G, d::Ellipse> || std::is_same_v<G, d::Polygon>) {
          return true;
        } else if constexpr (std::is_same_v<G, d::Polyline>) {
          // The test runs on the rotated world points, the coordinates that closed_outline's
          // tolerance is meant for.
          return closed_outline(d::polyline_world_points(g.points, g.rotation));
        } else {
          return false;
        }
      },
      shape.geometry);
}

}  // namespace

void set_start_point_select_active(ui_memory::UiMemory& memory, bool active) {
  memory.set<bool>(slots::start_point_select_active, active);
  if (!active) {
    memory.set<bool>(slots::start_point_optimize_active, false);
    memory.remove(slots::hovered_start_anchor);
  }
}

bool toolpath_pane_visible(const ui_memory::UiMemory& memory) {
  return memory.get(slots::simulate_toolpath_visible).value_or(true);
}

void settle_start_switches(ui_memory::UiMemory& memory, bool toolpath_visible, std::uint8_t view_preset) {
  const bool on = memory.get<bool>(slots::start_point_select_active).value_or(false);
  // Going through the setter clears optimisation and the hovered anchor as well; writing the slot
  // directly would leave both behind.
  if (on && (!toolpath_visible || view_preset != 0)) set_start_point_select_active(memory, false);
}

// Only the tab placing switch and the camera are stored here. The changes to `simulator` stay in
// the caller's object, so the caller must store it for them to last.
void on_start_selection_switched_on(ui_memory::UiMemory& memory, ToolpathSimulator& simulator) {
  memory.set(slots::cnc_tab_place_active, false);
  simulator.view_preset = 0;
  simulator.refit_requested = true;
  sim3d::SimCamera camera = memory.get_or(slots::simulator_shared_camera, {});
  camera.orientation = sim3d::view_preset(0);
  camera.zoom = 1.0f;
  camera.pan = {0.0f, 0.0f};
  memory.set(slots::simulator_shared_camera, camera);
}

bool closed_outline(const std::vector<PointF32>& world_points) {
  // The count comes first because front and back need a non-empty vector. It also rejects two
  // coincident points.
  if (world_points.size() < 3) return false;
  const PointF32& a = world_points.front();
  const PointF32& b = world_points.back();
  return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f;
}

// Works forward shape by shape: cost[j] is the length of the shortest route from home that ends at
// candidate j of the current shape. With home (0, 0), first shape {(3, 0), (0, 4)} and second {(0,
// 10)}, the costs start as 3 and 4. Reaching (0, 10) then takes about 13.4 or 10, so back[1][0] is
// 1 and the route is {1, 0}.
std::vector<std::size_t> shortest_start_route(PointF32 home, const std::vector<std::vector<PointF32>>& candidates) {
  if (candidates.empty()) return {};
  for (const auto& c : candidates) {
    if (c.empty()) return {};
  }
  std::vector<std::vector<std::size_t>> back(candidates.size());
  std::vector<double> cost;
  for (const PointF32& p : candidates[0]) cost.push_back(distance(home, p));
  for (std::size_t k = 1; k < candidates.size(); ++k) {
    std::vector<double> next(candidates[k].size());
    back[k].resize(candidates[k].size());
    for (std::size_t j = 0; j < candidates[k].size(); ++j) {
      double best = std::numeric_limits<double>::infinity();
      std::size_t from = 0;
      for (std::size_t i = 0; i < candidates[k - 1].size(); ++i) {
        const double c = cost[i] + distance(candidates[k - 1][i], candidates[k][j]);
        // The strict comparison keeps the earlier candidate on a tie; `<=` would favour the later
        // one.
        if (c < best) {
          best = c;
          from = i;
        }
      }
      next[j] = best;
      back[k][j] = from;
    }
    cost = std::move(next);
  }
  std::size_t last = 0;
  for (std::size_t j = 1; j < cost.size(); ++j) {
    if (cost[j] < cost[last]) last = j;
  }
  std::vector<std::size_t> route(candidates.size());
  route.back() = last;
  // Follows the stored predecessors from the last shape to the first. back[0] stays empty and is
  // not read, as the loop ends after k = 1.
  for (std::size_t k = candidates.size() - 1; k > 0; --k) route[k - 1] = back[k][route[k]];
  return route;
}

void apply_optimized_start_positions(ui_memory::UiMemory& memory, core::project_store::ProjectStore& project,
                                     const std::optional<std::string>& loaded_label,
                                     toolpath_sync::ToolpathStore& store) {
  const std::vector<std::string> names = start_point_selection::loaded_profile_toolpath_names(loaded_label, store);
  if (names.empty()) return;
  const core::project_store::Project& p = project.project;
  const std::vector<core::drawing::Shape>& shapes = p.drawing().shapes();
  std::vector<std::vector<toolpath_model::ProfileStartAnchor>> anchors;
  for (const std::string& name : names) {
    const auto it = store.toolpaths.find(name);
    if (it == store.toolpaths.end()) continue;
    // The settings are built per toolpath, so each shape's anchors follow the toolpath that cuts
    // it.
    const core::gcode::gcode::GCodeConfig config = generation_settings::gcode_config_for_toolpath(it->second, p);
    for (const std::uint64_t index : it->second.shape_indices) {
      // The bounds check must stay in front, since qualifies reads the shape.
      if (index >= shapes.size() || !qualifies(shapes[index])) continue;
      std::vector<toolpath_model::ProfileStartAnchor> found =
          toolpath_model::enumerate_profile_start_anchors(index, shapes[index], config);
      // One empty list would make shortest_start_route return nothing and so cancel the picks for
      // all the other shapes.
      if (found.empty()) continue;
      for (auto& a : found) a.toolpath_name = name;
      anchors.push_back(std::move(found));
    }
  }
  if (anchors.size() < 2) return;
  std::vector<std::vector<PointF32>> candidates;
  for (const auto& list : anchors) {
    std::vector<PointF32>& points = candidates.emplace_back();
    for (const auto& a : list) points.push_back(a.position);
  }
  const std::vector<std::size_t> route = shortest_start_route({p.home_x, p.home_y}, candidates);
  // An empty route stops here, before route[k] is used as an index into anchors[k].
  if (route.size() != anchors.size()) return;
  std::vector<start_point_selection::StartPointAnchorPick> picks;
  for (std::size_t k = 0; k < route.size(); ++k) {
    const auto& a = anchors[k][route[k]];
    picks.push_back({a.toolpath_name, a.shape_index, a.anchor_index, a.mid_edge});
  }
  // Picks hold their own copies and are applied after all reading is done, because `p` and
  // `shapes` refer into the project that this call may change.
  start_point_selection::apply_start_point_picks(memory, project, picks, store);
}

}  // namespace app::sim

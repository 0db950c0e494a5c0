/*
 * Lets the user choose where a profile cut starts by clicking a dot in the simulator, and carries
 * the pick through to new G-code. Anchors are collected from the selected toolpaths and the
 * project's shapes, and the one nearest the pointer is kept in the interface memory, where the
 * overlay finds it to draw it larger. A click goes to apply_start_point_picks, which updates the
 * memory, the shapes, the toolpath records and last the bodies. That order matters, because the
 * bodies are generated from the changed shapes and records.
 */
#include "app/model/toolpath_panel/start_point_selection.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/generation_service/generation_settings.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_kind.hpp"
#include "core/gcode/text/generation_fault.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::start_point_selection {

namespace d = core::drawing;
namespace ps = core::project_store;
using toolpath_model::Toolpath;

namespace {

// Compared after on_screen(), so with a projection set the reach is the same at every zoom.
constexpr float kHoverDistance = 12.0f;
constexpr float kSamePoint = 1e-6f;

// Shapes whose anchors are offered: closed outlines and round shapes.
bool offers_anchors(const d::Shape& shape) {
  if (const auto* line = std::get_if<d::Polyline>(&shape.geometry)) {
    const std::vector<d::Point> world = d::polyline_world_points(line->points, line->rotation);
    // A line is closed when its last point falls on its first, within the tolerance on each axis.
    // The size is tested first, which also keeps front() and back() from being called on an empty
    // list.
    return world.size() > 2 && std::fabs(world.front().x - world.back().x) < kSamePoint &&
           std::fabs(world.front().y - world.back().y) < kSamePoint;
  }
  return std::holds_alternative<d::Square>(shape.geometry) || std::holds_alternative<d::Circle>(shape.geometry) ||
         std::holds_alternative<d::Ellipse>(shape.geometry) || std::holds_alternative<d::Polygon>(shape.geometry);
}

// The same three conditions under which handle_start_point_selection accepts a pick, so dots are
// not shown where they could not be clicked.
bool shows_dots(const SimulatorView& simulator, const ui_memory::UiMemory& memory) {
  return memory.get_or<bool>(slots::start_point_select_active, false) && !simulator.playback_running &&
         simulator.view_preset == 0;
}

// Anchors lie at height 0. Without a projection the world position is used as the screen position.
PointF32 on_screen(const SimulatorView& simulator, PointF32 world) {
  return simulator.project_toolpath_3d_to_2d ? simulator.project_toolpath_3d_to_2d(world.x, world.y, 0.0f) : world;
}

// Records the pick in the shape's own start fields.
void record_in_shape(d::ShapeGeometry& geometry, const StartPointAnchorPick& pick) {
  // Geometry of another kind matches no branch and stays as it is.
  std::visit(
      [&](auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square> || std::is_same_v<G, d::Polygon>) {
          g.start_point_index = pick.anchor_index;
          g.start_point_mid_edge = pick.mid_edge;
        } else if constexpr (std::is_same_v<G, d::Circle> || std::is_same_v<G, d::Ellipse>) {
          // Round shapes take the index alone; the mid-edge flag has no field to go to here.
          g.start_point_index = pick.anchor_index;
        } else if constexpr (std::is_same_v<G, d::Polyline>) {
          g.start_point_index = pick.anchor_index;
          g.start_point_mid_edge = pick.mid_edge;
        }
      },
      geometry);
}

// Falls back on the first slot that holds a name, and that name is checked once. If it does not
// fit, the later slots are not tried.
std::optional<std::string> resolved_name(const std::string& name, const ui_memory::UiMemory& memory,
                                         const toolpath_model::ToolpathMap& toolpaths) {
  if (std::optional<std::string> valid = profile_toolpath_name_if_valid(name, toolpaths)) return valid;
  // The name the settings panel published for the pick, else the edited
  // toolpath's, else the draft's.
  std::optional<std::string> fallback = memory.get(slots::start_point_selection_toolpath_name);
  if (!fallback) fallback = memory.get(slots::edit_toolpath_name);
  if (!fallback) fallback = memory.get(slots::live_draft_toolpath_name);
  if (!fallback) return std::nullopt;
  return profile_toolpath_name_if_valid(*fallback, toolpaths);
}

}  // namespace

std::optional<std::string> profile_toolpath_name_if_valid(const std::string& name,
                                                          const toolpath_model::ToolpathMap& toolpaths) {
  // The marker for all toolpaths is a choice in the list and not a key, so it is turned away
  // before the lookup.
  if (name == kAllToolpaths) return std::nullopt;
  const auto it = toolpaths.find(name);
  if (it == toolpaths.end() || !toolpath_model::takes_start_point(it->second)) return std::nullopt;
  return name;
}

std::vector<std::string> loaded_profile_toolpath_names(const std::optional<std::string>& selection,
                                                       const ToolpathStore& store) {
  if (!selection) return {};
  if (*selection != kAllToolpaths) {
    if (std::optional<std::string> name = profile_toolpath_name_if_valid(*selection, store.toolpaths)) return {*name};
    return {};
  }
  std::vector<const Toolpath*> listed;
  for (const auto& [name, toolpath] : store.toolpaths) {
    if (toolpath_model::takes_start_point(toolpath)) listed.push_back(&toolpath);
  }
  // A stable sort keeps the store's order for toolpaths with the same creation order, so the list
  // does not change from frame to frame.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const Toolpath* a, const Toolpath* b) { return a->creation_order < b->creation_order; });
  std::vector<std::string> names;
  names.reserve(listed.size());
  // The store's key is the name; the record's own may lag behind a rename.
  for (const Toolpath* t : listed) {
    for (const auto& [name, toolpath] : store.toolpaths) {
      // Matches by address, since each pointer was taken from this same map and nothing edits it
      // in between.
      if (&toolpath == t) names.push_back(name);
    }
  }
  return names;
}

std::vector<ProfileStartAnchor> collect_loaded_anchors(const ps::Project& project,
                                                       const std::optional<std::string>& selection,
                                                       const ToolpathStore& store) {
  std::vector<ProfileStartAnchor> out;
  const std::vector<d::Shape>& shapes = project.drawing().shapes();
  for (const std::string& name : loaded_profile_toolpath_names(selection, store)) {
    const auto it = store.toolpaths.find(name);
    if (it == store.toolpaths.end()) continue;
    const core::gcode::gcode::GCodeConfig config = generation_settings::gcode_config_for_toolpath(it->second, project);
    for (const std::uint64_t index : it->second.shape_indices) {
      // An index beyond the drawing's last shape is skipped and not read.
      if (index >= shapes.size() || !offers_anchors(shapes[index])) continue;
      for (ProfileStartAnchor& anchor : toolpath_model::enumerate_profile_start_anchors(index, shapes[index], config)) {
        // Stamped with the store's key, by which a later pick looks the toolpath up again.
        anchor.toolpath_name = name;
        out.push_back(std::move(anchor));
      }
    }
  }
  return out;
}

std::optional<ProfileStartAnchor> hovered_start_anchor(const std::vector<ProfileStartAnchor>& anchors,
                                                       const SimulatorView& simulator, const PointerFacts& pointer,
                                                       const ViewRect& view) {
  if (!pointer.view_hovered || !pointer.position || !view.contains(*pointer.position)) return std::nullopt;
  std::optional<ProfileStartAnchor> best;
  // Starts at the limit and is compared strictly, so an anchor exactly 12 away is not hovered, and
  // of two equally near ones the first in the list is kept.
  float best_distance = kHoverDistance;
  for (const ProfileStartAnchor& anchor : anchors) {
    const PointF32 at = on_screen(simulator, anchor.position);
    const float distance = std::hypot(at.x - pointer.position->x, at.y - pointer.position->y);
    if (distance < best_distance) {
      best_distance = distance;
      best = anchor;
    }
  }
  return best;
}

// Returns whether an anchor lies under the pointer, clicked or not. The hovered anchor is stored
// before the click is looked at, so the overlay has it in either case.
bool handle_start_point_selection(const SimulatorView& simulator, const PointerFacts& pointer,
                                  ui_memory::UiMemory& memory, ps::ProjectStore& project, const ViewRect& view,
                                  ToolpathStore& store) {
  if (!memory.get_or<bool>(slots::start_point_select_active, false) || simulator.playback_running) {
    memory.remove(slots::hovered_start_anchor);
    return false;
  }
  if (simulator.view_preset != 0) return false;
  const std::vector<ProfileStartAnchor> anchors =
      collect_loaded_anchors(project.project, simulator.selected_toolpath, store);
  if (anchors.empty()) return false;

  const std::optional<ProfileStartAnchor> hovered = hovered_start_anchor(anchors, simulator, pointer, view);
  if (!hovered) {
    memory.remove(slots::hovered_start_anchor);
    return false;
  }
  memory.set(slots::hovered_start_anchor,
             HoveredAnchor{hovered->toolpath_name, hovered->shape_index, hovered->anchor_index, hovered->mid_edge});
  // A click that also started a drag is not taken as a pick.
  if (pointer.primary_clicked && !pointer.drag_started) {
    memory.set<bool>(slots::start_point_optimize_active, false);
    apply_start_point_pick(memory, project, hovered->toolpath_name, hovered->shape_index, hovered->anchor_index,
                           hovered->mid_edge, store);
  }
  return true;
}

std::vector<StartPointDot> start_point_overlay_dots(const SimulatorView& simulator, const ui_memory::UiMemory& memory,
                                                    const ps::Project& project, const ViewRect& view,
                                                    const ToolpathStore& store) {
  if (!shows_dots(simulator, memory)) return {};
  const std::vector<ProfileStartAnchor> anchors = collect_loaded_anchors(project, simulator.selected_toolpath, store);
  if (anchors.empty() || !memory.get_or<bool>(slots::start_point_select_active, false)) return {};
  const std::optional<HoveredAnchor> hovered = memory.get(slots::hovered_start_anchor);

  std::vector<StartPointDot> dots;
  for (const ProfileStartAnchor& anchor : anchors) {
    const PointF32 at = on_screen(simulator, anchor.position);
    if (view.contains(at)) dots.push_back(StartPointDot{at, 4.0f, 115});
  }
  // The large dot is added after the small ones and lies over its own. The anchors are collected
  // anew each time, so a remembered hover that matches none of them draws nothing.
  if (hovered) {
    const auto it = std::find_if(anchors.begin(), anchors.end(), [&](const ProfileStartAnchor& a) {
      return a.toolpath_name == hovered->toolpath_name && a.shape_index == hovered->shape_index &&
             a.anchor_index == hovered->anchor_index && a.mid_edge == hovered->mid_edge;
    });
    if (it != anchors.end()) dots.push_back(StartPointDot{on_screen(simulator, it->position), 7.0f, 255});
  }
  return dots;
}

void apply_start_point_pick(ui_memory::UiMemory& memory, ps::ProjectStore& project, const std::string& toolpath_name,
                            std::uint64_t shape_index, std::uint64_t anchor_index, bool mid_edge,
                            ToolpathStore& store) {
  apply_start_point_picks(memory, project, {StartPointAnchorPick{toolpath_name, shape_index, anchor_index, mid_edge}},
                          store);
}

void apply_start_point_picks(ui_memory::UiMemory& memory, ps::ProjectStore& project,
                             const std::vector<StartPointAnchorPick>& picks, ToolpathStore& store) {
  // An empty batch must leave no trace: no changed flag, no undo step and no repaint.
  if (picks.empty()) return;

  // 1. Interface memory.
  for (const StartPointAnchorPick& pick : picks) {
    // The slots are keyed by shape alone, so a pick holds for every toolpath that uses the shape,
    // and a later pick of the same shape in the batch replaces an earlier one.
    memory.set<std::uint64_t>(slots::start_point_index_of_shape.at(pick.shape_index), pick.anchor_index);
    memory.set<bool>(slots::start_point_mid_edge_of_shape.at(pick.shape_index), pick.mid_edge);
  }
  memory.set(slots::start_point_pick_changed, true);

  // 2. The shapes, as one undo step for the whole batch.
  ps::Project& p = project.project;
  d::Drawing& drawing = p.drawing();
  // modify_shape records its steps in this temporary manager, whose stack then goes to the project
  // as one action. Each shape is changed as a copy and handed over, so no change goes past the
  // record.
  core::undo_manager::UndoManager steps = core::undo_manager::UndoManager::collecting();
  for (const StartPointAnchorPick& pick : picks) {
    if (pick.shape_index >= drawing.shapes().size()) continue;
    d::Shape changed = drawing.shapes()[pick.shape_index];
    record_in_shape(changed.geometry, pick);
    drawing.modify_shape(pick.shape_index, std::move(changed), steps);
  }
  p.undo_manager().add_batch_action(std::move(steps.undo_stack));
  project_screen::finish_edit(p, memory, project_screen::Changed::toolpaths);

  // 3. The toolpaths concerned, each once.
  std::vector<std::string> names;
  for (const StartPointAnchorPick& pick : picks) {
    if (std::find(names.begin(), names.end(), pick.toolpath_name) == names.end()) names.push_back(pick.toolpath_name);
  }
  std::vector<std::string> resolved;
  for (const std::string& name : names) {
    // Two different names can fall back to the same toolpath, so duplicates are removed again
    // after resolving; otherwise it would be generated twice.
    std::optional<std::string> r = resolved_name(name, memory, store.toolpaths);
    if (r && std::find(resolved.begin(), resolved.end(), *r) == resolved.end()) resolved.push_back(std::move(*r));
  }
  std::vector<std::pair<std::string, Toolpath>> copies;
  for (const std::string& name : resolved) {
    auto it = store.toolpaths.edit().find(name);
    if (it == store.toolpaths.edit().end()) continue;
    Toolpath& toolpath = it.value();
    const auto first_pick = std::find_if(picks.begin(), picks.end(), [&](const StartPointAnchorPick& pick) {
      return std::find(toolpath.shape_indices.begin(), toolpath.shape_indices.end(), pick.shape_index) !=
             toolpath.shape_indices.end();
    });
    // A toolpath that uses none of the picked shapes keeps its body.
    if (first_pick == picks.end()) continue;
    // The record has room for one start point only. With several shapes it is left alone, and the
    // picks stand in the shapes' own fields.
    if (toolpath.shape_indices.size() == 1) {
      toolpath.start_point_index = first_pick->anchor_index;
      toolpath.start_point_mid_edge = first_pick->mid_edge;
    }
    // Copied after the start fields are set, so the new body is generated from the new start
    // point.
    copies.emplace_back(name, toolpath);
  }

  // 4. New bodies, made without holding the store.
  for (auto& copy_entry : copies) {
    // Plain names rather than bindings: the lambda below captures them.
    const std::string& name = copy_entry.first;
    auto& copy = copy_entry.second;
    core_types::Result<generation_service::Body> body = core::gcode::generation_fault::catch_generation_panic(
        [&] { return generation_service::generate_toolpath_raw_cached(copy, p); });
    // A failed or missing body becomes empty text, so G-code with the old start point does not
    // stay behind.
    const std::string text = body.ok() && body.value() ? *body.value() : std::string();
    // Looked up again by name, because the loop above kept copies and no reference into the store;
    // a name no longer there is passed over.
    if (auto it = store.toolpaths.edit().find(name); it != store.toolpaths.edit().end()) {
      it.value().gcode = core_types::SharedText(text);
    }
  }
  repaint_signal::request_repaint();
}

}  // namespace app::start_point_selection

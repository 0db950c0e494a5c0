/*
 * Carries toolpaths between the project's stored form and the interface's store, and repairs both
 * after shapes are added, removed or put back. Loading converts each stored toolpath into the
 * store, and saving converts the store back, but only when a comparison finds a difference.
 * Toolpaths refer to shapes by position in the drawing, so an edit that moves positions has to
 * shift the indices on both sides. A raster image is tied to its laser toolpath by name instead,
 * and that companion is found, removed, copied or reinserted along with the shape. Deletion saves
 * the store first, because the undo step is built from the project's toolpaths.
 */
#include "app/model/toolpath_sync/toolpath_sync.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/laser_raster_body.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_names.hpp"
#include "app/model/toolpath_model/toolpath_selection.hpp"
#include "core/document/project/ordered_insert.hpp"
#include "core/gcode/pocket/pocket_cache.hpp"
#include "core/shape_geometry/line_outline.hpp"

namespace app::toolpath_sync {

namespace ps = core::project_store;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathMap;
using ui_memory::Id;

namespace {

// The values are matched to the fields of PreservedLaserRuntime by position. Preview and image
// share a type, as do several neighbouring flags, so swapping two of them would still compile and
// restore the wrong setting.
PreservedLaserRuntime preserve(const Toolpath& t) {
  return PreservedLaserRuntime{t.laser_ui_operation,
                               t.laser_raster_world_bounds,
                               t.laser_raster_preview,
                               t.laser_raster_image,
                               t.laser_image_gamma,
                               t.laser_image_invert,
                               t.laser_image_dither,
                               t.laser_image_adjust,
                               t.laser_image_white_threshold,
                               t.laser_raster_overscan_enabled,
                               t.laser_raster_crosshatch,
                               t.laser_image_fast_travel,
                               t.laser_raster_overscan_percent};
}

// An ordinary rebuild keeps the store's settings and label, and its images
// where it had them. A rebuild from the project only fills in what the
// stored toolpath lacks: the project's values win.
void restore(Toolpath& t, const PreservedLaserRuntime& kept, const ps::Toolpath& stored, Rebuild rebuild) {
  // The tests look at `stored`, not at `t`, so a value that the conversion filled in by itself
  // does not count as one the project holds. Gamma, dither and the other plain settings stay as
  // converted.
  if (rebuild == Rebuild::from_project) {
    if (!stored.laser_ui_operation) t.laser_ui_operation = kept.laser_ui_operation;
    if (!stored.laser_raster_world_bounds && kept.laser_raster_world_bounds) {
      t.laser_raster_world_bounds = kept.laser_raster_world_bounds;
    }
    if (!stored.laser_raster_preview && kept.laser_raster_preview) t.laser_raster_preview = kept.laser_raster_preview;
    if (!stored.laser_raster_image && kept.laser_raster_image) t.laser_raster_image = kept.laser_raster_image;
    return;
  }
  t.laser_ui_operation = kept.laser_ui_operation;
  t.laser_image_gamma = kept.laser_image_gamma;
  t.laser_image_invert = kept.laser_image_invert;
  t.laser_image_dither = kept.laser_image_dither;
  t.laser_image_adjust = kept.laser_image_adjust;
  t.laser_image_white_threshold = kept.laser_image_white_threshold;
  t.laser_raster_overscan_enabled = kept.laser_raster_overscan_enabled;
  t.laser_raster_crosshatch = kept.laser_raster_crosshatch;
  t.laser_image_fast_travel = kept.laser_image_fast_travel;
  t.laser_raster_overscan_percent = kept.laser_raster_overscan_percent;
  // Bounds and pictures are copied only when the store had them. Otherwise an empty entry in the
  // store would wipe out a picture that only the project holds.
  if (kept.laser_raster_world_bounds) t.laser_raster_world_bounds = kept.laser_raster_world_bounds;
  if (kept.laser_raster_preview) t.laser_raster_preview = kept.laser_raster_preview;
  if (kept.laser_raster_image) t.laser_raster_image = kept.laser_raster_image;
}

// The map key decides the name, so the stored name field agrees with the key even when the
// toolpath's own name field does not.
ps::Toolpath stored_form(const Toolpath& toolpath, const std::string& name) {
  ps::Toolpath stored = toolpath_model::project_toolpath_from_ui(toolpath);
  stored.name = name;
  return stored;
}

// A stored toolpath as it comes back from a trip through the interface's
// form: fields the interface does not carry take their fixed values.
ps::Toolpath normalised(const std::string& name, const ps::Toolpath& stored, const ps::Project& project) {
  return stored_form(toolpath_model::sidebar_toolpath_from_project(name, stored, project), name);
}

// Counts from zero in map order, which is the cut order: the third toolpath gives 2. An unknown
// name gives no position.
template <class Map>
std::optional<std::size_t> position_of(const Map& map, const std::string& name) {
  const auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  return static_cast<std::size_t>(std::distance(map.begin(), it));
}

// Inserts under `name`: an entry of that name is replaced where it stands,
// a new one goes to `position` (the end when absent or past it).
template <class Map, class Value>
void place(Map& map, const std::string& name, Value value, std::optional<std::size_t> position) {
  // The name is looked up first, so a given position does not move an existing entry. With A, B, C
  // in the map, a new D at position 1 gives A, D, B, C, while position 3 equals the size and
  // appends.
  if (auto it = map.find(name); it != map.end()) {
    it.value() = std::move(value);
  } else if (position && *position < map.size()) {
    core::project_store::insert_in_order(map, *position, {name, std::move(value)});
  } else {
    map.insert({name, std::move(value)});
  }
}

bool is_raster_image(const core::drawing::Shape& shape) {
  return std::holds_alternative<core::drawing::RasterImage>(shape.geometry);
}

// A laser toolpath counts by its label or by its picture, so one labelled "Image" qualifies before
// any picture has been attached.
bool is_store_companion(const Toolpath& t) {
  return t.is_laser() && (toolpath_model::canonical_laser_operation_stored(t.laser_ui_operation) == "Image" ||
                        t.laser_raster_image.has_value());
}

// The project's form is judged by picture data alone. The operation label is not looked at, and a
// preview without the full image is enough.
bool is_project_companion(const ps::Toolpath& t) {
  return std::holds_alternative<ps::LaserParams>(t.params) &&
         (t.laser_raster_image.has_value() || t.laser_raster_preview.has_value());
}

// The raster image's laser toolpath named `name`, in project form: the
// store's with its current body, else the project's.
std::optional<ps::Toolpath> find_companion(const ps::Project& project, const ToolpathStore& store,
                                           const std::string& name) {
  // The store comes first because it may hold edits not yet written to the project. A store entry
  // of this name that is no image toolpath does not end the search. The result is a copy, so
  // callers can rename it or keep it after the original is erased.
  if (const auto held = store.toolpaths.find(name); held != store.toolpaths.end() && is_store_companion(held->second)) {
    ps::Toolpath stored = toolpath_model::core_toolpath_from_sidebar_with_gcode(held->second, held->second.gcode);
    stored.name = name;
    return stored;
  }
  if (const auto kept = project.toolpaths().find(name);
      kept != project.toolpaths().end() && is_project_companion(kept->second)) {
    return kept->second;
  }
  return std::nullopt;
}

// The laser body moved from one set of raster bounds onto another.
core_types::SharedText remap_raster_body(const core_types::SharedText& body, const std::array<float, 4>& old,
                                         const std::array<float, 4>& bounds) {
  return core_types::SharedText(toolpath_model::remap_laser_raster_body_to_bounds(body.view(), old, bounds));
}

// The project's and the store's shape indices after shape `index` went.
void fix_indices_after_deletion(ps::ProjectStore& project, std::size_t index, ToolpathStore& store) {
  // Both halves belong to each deletion. If one were left out, that side's indices above the
  // deleted shape would point one shape too far.
  project.update_toolpath_indices_after_shape_deletion(index);
  update_global_toolpath_store_after_shape_deletion(index, store);
}

}  // namespace

// --- keeping store and project in step ---------------------------------------

void reset_toolpath_panel_selection(ui_memory::UiMemory& memory) {
  memory.set(slots::vector_selection_mode, "manual");
  memory.set(slots::vector_selected_layers, {});
  memory.set(slots::vector_layer_cut_order, {});
  memory.set<bool>(slots::start_point_select_active, false);
  memory.set<bool>(slots::start_point_optimize_active, false);
  // These keys are removed rather than set, so a later get_or returns the fallback its caller
  // names, such as false for the V-carve flag in apply_indices_to_toolpath_vector_selection.
  for (const Id id :
       {slots::hovered_start_anchor.id(), slots::start_point_pick_changed.id(), slots::edit_toolpath_name.id(),
        slots::current_project_id.id(), slots::toolpath_panel_is_vcarve.id(), slots::toolpath_panel_is_laser_image.id(),
        slots::vcarve_unsupported_selection.id(), slots::vcarve_blocked_open_lines.id()}) {
    memory.remove(id);
  }
}

void reset_toolpaths_sync_state(ui_memory::UiMemory& memory, ToolpathStore& store) {
  store.toolpaths.edit().clear();
  reset_toolpath_panel_selection(memory);
}

void sync_project_toolpaths(const ps::ProjectStore& project, ToolpathStore& store, Rebuild rebuild) {
  const ps::Project& p = project.project;
  // Collected before the store is cleared, since the store is the only source of this state here.
  // The match is by name, so a toolpath whose name changed in the project gets nothing back.
  // Toolpaths of other kinds come entirely from the project, and unsaved store edits to them are
  // lost unless saved first.
  std::unordered_map<std::string, PreservedLaserRuntime> kept;
  for (const auto& [name, toolpath] : store.toolpaths) {
    if (toolpath.is_laser()) kept.emplace(name, preserve(toolpath));
  }
  toolpath_model::ToolpathMap& toolpaths = store.toolpaths.edit();
  toolpaths.clear();
  toolpaths.reserve(p.toolpaths().size());
  for (const auto& [name, stored] : p.toolpaths()) {
    Toolpath toolpath = toolpath_model::sidebar_toolpath_from_project(name, stored, p);
    // Restored only when the toolpath is a laser one both before and after the rebuild. This comes
    // before the seeding, which then sees the toolpath in its final state.
    if (toolpath.is_laser()) {
      if (const auto it = kept.find(name); it != kept.end()) restore(toolpath, it->second, stored, rebuild);
    }
    // The bodies the project file holds are found by the first request.
    generation_service::seed_raw_gcode_cache_from_toolpath(toolpath, p);
    toolpaths.insert({name, std::move(toolpath)});
  }
}

bool toolpaths_differ_from_project(const ps::Project& project, const ToolpathMap& store) {
  const ps::ToolpathMap& stored = project.toolpaths();
  // Equal counts are needed by the loop below: it advances `position` once for each store entry
  // without testing for the end.
  if (stored.size() != store.size()) return true;
  const ps::ToolpathFlags& imperial = project.toolpath_tool_is_imperial();
  auto position = stored.begin();
  for (const auto& [name, toolpath] : store) {
    // The cut order is part of what is saved.
    if (position->first != name) return true;
    const ps::Toolpath& theirs = position->second;
    ++position;
    const ps::Toolpath ours = stored_form(toolpath, name);
    // The plain comparison comes first and spares two conversions when it succeeds. Only on a
    // mismatch are both sides sent through the interface's form, so a difference in fields that
    // form does not carry is not reported as an edit.
    if (!(ours == theirs) && !(normalised(name, ours, project) == normalised(name, theirs, project))) return true;
    // A project without any unit flags is not reported as changed for lacking them. Once it has
    // one, each toolpath needs its own: with two toolpaths and a flag for only one of them, the
    // result is true.
    if (!imperial.empty()) {
      const auto flag = imperial.find(name);
      if (flag == imperial.end() || flag->second != toolpath.tool.display_is_imperial) return true;
    }
  }
  return false;
}

bool has_unsaved_toolpaths(const ps::ProjectStore& project, const ToolpathStore& store) {
  return toolpaths_differ_from_project(project.project, store.toolpaths);
}

void save_toolpaths_to_project(ps::ProjectStore& project, const ToolpathStore& store) {
  ps::Project& p = project.project;
  if (!toolpaths_differ_from_project(p, store.toolpaths)) return;
  p.toolpaths() = project_form(store);
  // The unit flags are rebuilt from the store, which drops old names and gives every toolpath an
  // entry. Visibility is not taken from the store, so its map is only pruned and the remaining
  // names keep their setting.
  p.toolpath_tool_is_imperial().clear();
  for (const auto& [name, toolpath] : store.toolpaths) p.toolpath_tool_is_imperial()[name] = toolpath.tool.display_is_imperial;
  std::erase_if(p.toolpath_visibility(), [&](const auto& entry) { return !store.toolpaths.contains(entry.first); });
  p.has_unsaved_changes = true;
}

ps::ToolpathMap project_form(const ToolpathStore& store) {
  ps::ToolpathMap out;
  out.reserve(store.toolpaths.size());
  for (const auto& [name, toolpath] : store.toolpaths) out.insert({name, stored_form(toolpath, name)});
  return out;
}

void clear_toolpath_generation_caches() {
  generation_service::clear_caches();
  core::gcode::pocket::pocket_body_cache().clear();
}

void clear_toolpath_simulator(ui_memory::UiMemory& memory) {
  memory.remove(slots::simulator_load_modal_open);
  memory.remove(slots::simulator_load_job);
  // The simulator passes through the function and comes back cleared, so its key keeps a value
  // while the keys around it are removed.
  memory.update(slots::toolpath_simulator, [](ToolpathSimulator simulator) {
    simulator.clear();
    return simulator;
  });
  memory.remove(slots::material_removal_simulator);
  memory.remove(slots::simulator_loaded_segments);
}

// --- toolpaths after shape edits -------------------------------------------------

void delete_drawing_shape_at_index(ps::ProjectStore& project, std::size_t index, ToolpathStore& store) {
  ps::Project& p = project.project;
  if (index >= p.drawing().shapes().size()) return;
  const core::drawing::Shape shape = p.drawing().shapes()[index];
  // The step records the project's toolpaths, so they must be the store's.
  save_toolpaths_to_project(project, store);

  namespace undo = core::undo_manager;
  // Collects the single actions apart from the project's history, so that they can be added at the
  // end as one batch and undone together.
  undo::UndoManager steps = undo::UndoManager::collecting();
  // A name without an entry counts as visible and as metric, through the fallbacks given by the
  // calls below.
  const auto flag = [&](const ps::ToolpathFlags& flags, const std::string& name, bool fallback) {
    const auto it = flags.find(name);
    return it == flags.end() ? fallback : it->second;
  };

  std::optional<ps::Toolpath> companion;
  if (is_raster_image(shape)) {
    companion = find_companion(p, store, shape.name);
    if (companion) {
      // Position and flags are read and recorded before the removal below, which erases the flags
      // along with the toolpath. Afterwards the step could no longer say where the toolpath stood.
      const std::optional<std::size_t> position = position_of(p.toolpaths(), shape.name);
      steps.add_toolpath_removed_action(shape.name, *companion, flag(p.toolpath_visibility(), shape.name, true),
                                        flag(p.toolpath_tool_is_imperial(), shape.name, false),
                                        position.value_or(p.toolpaths().size()));
      remove_laser_image_toolpath_from_project_and_global_store(project, shape.name, store);
    }
  }

  // Taken after the companion has gone and before the indices move. The names therefore match
  // those in the loop below, and the companion is not recorded a second time as an update.
  const ps::ToolpathMap before = p.toolpaths();
  fix_indices_after_deletion(project, index, store);
  std::size_t position = 0;
  for (const auto& [name, now] : p.toolpaths()) {
    const ps::Toolpath& was = before.at(name);
    // Only toolpaths the deletion touched are recorded. Deleting shape 2 turns 1, 2, 4 into 1, 3
    // and is recorded, while 0, 1 stays as it is. The body is compared too, because it can be
    // cleared while an already empty shape list stays the same.
    if (now.shape_indices != was.shape_indices || now.gcode != was.gcode) {
      const bool visible = flag(p.toolpath_visibility(), name, true);
      const bool imperial = flag(p.toolpath_tool_is_imperial(), name, false);
      steps.add_toolpath_updated_action(name, name, was, now, visible, visible, imperial, imperial, position);
    }
    ++position;
  }

  // The shape's own removal joins the collected steps after the toolpath actions, and only then
  // does the whole batch enter the project's history.
  p.drawing().remove_shape_with_laser_companion(index, steps, companion);
  p.undo_manager().add_batch_action(std::move(steps.undo_stack));
}

void update_global_toolpath_store_after_shape_deletion(std::size_t index, ToolpathStore& store) {
  bool emptied = false;
  toolpath_model::ToolpathMap& toolpaths = store.toolpaths.edit();
  for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it) {
    Toolpath& toolpath = it.value();
    // A toolpath that had no shapes before this deletion also loses its body and also leads to a
    // simulator reload.
    if (toolpath.shape_indices.empty()) {
      toolpath.gcode.clear();
      emptied = true;
      continue;
    }
    // The deleted index has to go before the others move down. Deleting 2 from 1, 2, 3, 5 leaves
    // 1, 3, 5 and then gives 1, 2, 4. In the opposite order the 3 would become 2 and be erased as
    // well.
    std::erase(toolpath.shape_indices, static_cast<std::uint64_t>(index));
    if (toolpath.shape_indices.empty()) {
      toolpath.gcode.clear();
      emptied = true;
      continue;
    }
    for (std::uint64_t& shape : toolpath.shape_indices) {
      if (shape > index) --shape;
    }
  }
  // Set once after the loop, when the store is complete. The release order makes these edits
  // visible to a thread that reads the flag with acquire order.
  if (emptied) SIMULATOR_RELOAD_REQUESTED.store(true, std::memory_order_release);
}

void apply_toolpath_store_updates_before_shape_remove_redo(ps::ProjectStore& project, ToolpathStore& store) {
  const core::undo_manager::UndoManager& history = project.project.undo_manager();
  if (history.redo_stack.empty()) return;
  // The back of the redo stack is the step a redo would take next, so this has to run before the
  // redo itself. Steps of any other kind are left alone.
  const auto* removed = std::get_if<core::undo_manager::ShapeRemoved>(&history.redo_stack.back().kind);
  if (!removed) return;
  const std::size_t index = removed->index;
  // The companion goes before the indices are fixed. If it stayed, losing its only shape would
  // empty it and request a simulator reload.
  if (removed->laser_companion) {
    remove_laser_image_toolpath_from_project_and_global_store(project, removed->shape.name, store);
  }
  fix_indices_after_deletion(project, index, store);
}

// Works by name alone and does not check that the toolpath is a laser one, so the caller must have
// decided that. Names that are absent are ignored, and no undo step is recorded here.
void remove_laser_image_toolpath_from_project_and_global_store(ps::ProjectStore& project, const std::string& name,
                                                               ToolpathStore& store) {
  // `erase` keeps the cut order of the others.
  store.toolpaths.edit().erase(name);
  ps::Project& p = project.project;
  p.toolpaths().erase(name);
  p.toolpath_visibility().erase(name);
  p.toolpath_tool_is_imperial().erase(name);
}

void update_toolpaths_after_shape_restored(ps::ProjectStore& project, std::size_t index,
                                           const core::drawing::Shape& shape,
                                           const std::optional<ps::Toolpath>& companion, ToolpathStore& store) {
  ps::Project& p = project.project;
  // The reverse of the shift after a deletion: restoring a shape at 2 turns 1, 2, 4 into 1, 3, 5.
  // It has to run before the restored shape is linked below, or the index given there would move
  // up by one too.
  const auto shift = [index](std::vector<std::uint64_t>& indices) {
    for (std::uint64_t& i : indices) {
      if (i >= index) ++i;
    }
  };
  for (auto it = p.toolpaths().begin(); it != p.toolpaths().end(); ++it) shift(it.value().shape_indices);
  toolpath_model::ToolpathMap& toolpaths = store.toolpaths.edit();
  for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it) shift(it.value().shape_indices);

  if (!companion) {
    // Only a toolpath with no shapes is linked again. One of the same name that has been given
    // other shapes keeps them. The lambda is generic because store and project use different map
    // types.
    const auto relink = [&](auto& map) {
      if (auto it = map.find(shape.name); it != map.end() && it->second.shape_indices.empty()) {
        it.value().shape_indices = {static_cast<std::uint64_t>(index)};
      }
    };
    relink(store.toolpaths.edit());
    relink(p.toolpaths());
    return;
  }
  insert_laser_image_toolpath_for_appended_shape(project, *companion, index, store);
}

void insert_laser_image_toolpath_for_appended_shape(ps::ProjectStore& project, ps::Toolpath companion,
                                                    std::size_t index, ToolpathStore& store,
                                                    std::optional<std::size_t> position) {
  ps::Project& p = project.project;
  // Whatever shapes the companion listed before, it now belongs to this one alone. The parameter
  // is taken by value so the caller's toolpath is unchanged.
  companion.shape_indices = {static_cast<std::uint64_t>(index)};
  const std::string name = companion.name;
  place(p.toolpaths(), name, companion, position);
  // try_emplace leaves existing flags alone, so replacing a toolpath keeps its visibility and
  // unit. A new one starts visible and metric.
  p.toolpath_visibility().try_emplace(name, true);
  p.toolpath_tool_is_imperial().try_emplace(name, false);
  std::optional<Toolpath> ours = toolpath_model::sidebar_laser_toolpath_from_core(companion);
  // The direct laser conversion may give no result. The general conversion then takes over, so the
  // store receives an entry in either case.
  if (!ours) ours = toolpath_model::sidebar_toolpath_from_project(name, companion, p);
  ours->name = name;
  place(store.toolpaths.edit(), name, std::move(*ours), position);
}

void add_shape_maybe_duplicating_raster_toolpath(ps::ProjectStore& project, const std::string& source_name,
                                                 core::drawing::Shape shape, ToolpathStore& store) {
  ps::Project& p = project.project;
  // The count before the shape is added is the index it will get: with five shapes in the drawing,
  // the new one becomes 5.
  const std::size_t index = p.drawing().shapes().size();
  std::optional<ps::Toolpath> copy;
  // `image` points into `shape`, so everything read through it must be done before the shape is
  // moved into the drawing below.
  if (const auto* image = std::get_if<core::drawing::RasterImage>(&shape.geometry)) {
    copy = find_companion(p, store, source_name);
    if (copy) {
      // The copy is filed under the new shape's name. That name should differ from the source's,
      // because inserting under an existing name replaces the toolpath there.
      copy->name = shape.name;
      copy->shape_indices = {static_cast<std::uint64_t>(index)};
      const std::array<float, 4> bounds{image->min_x, image->min_y, image->min_x + image->width,
                                        image->min_y + image->height};
      if (copy->laser_raster_world_bounds && !copy->gcode.empty()) {
        const std::array<float, 4>& old = *copy->laser_raster_world_bounds;
        // One edge off by more than the tolerance is enough. Copying a 10 by 5 image from x = 0 to
        // x = 20 compares 0, 0, 10, 5 with 20, 0, 30, 5, and the body is moved.
        const bool moved = std::ranges::any_of(std::array{0, 1, 2, 3}, [&](int k) {
          return std::fabs(old[static_cast<std::size_t>(k)] - bounds[static_cast<std::size_t>(k)]) > 0.000001f;
        });
        if (moved) copy->gcode = remap_raster_body(copy->gcode, old, bounds);
      }
      // Set after the remapping, because `old` refers to this same field and would otherwise
      // already hold the new bounds.
      copy->laser_raster_world_bounds = bounds;
    }
  }
  p.drawing().add_shape_with_laser_companion(std::move(shape), p.undo_manager(), copy);
  if (copy) insert_laser_image_toolpath_for_appended_shape(project, *copy, index, store);
}

bool shape_can_be_vcarved(const core::drawing::Shape& shape) {
  namespace d = core::drawing;
  return std::visit(
      [](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Polyline>) {
          // This also keeps front() and back() from being called on an empty list. A polyline
          // counts as closed when its last point repeats the first within 0.001 on each axis:
          // (0,0), (10,0), (10,10), (0,0) passes, but without the final point it does not.
          if (g.points.size() < 3) return false;
          const d::Point first = g.points.front();
          const d::Point last = g.points.back();
          return std::fabs(first.x - last.x) < 0.001f && std::fabs(first.y - last.y) < 0.001f;
        } else if constexpr (std::is_same_v<G, d::JoinedPath>) {
          return g.closed;
        } else {
          // Every remaining kind except arcs and raster images is accepted, including any kind
          // later added to the geometry variant.
          return !std::is_same_v<G, d::Arc> && !std::is_same_v<G, d::RasterImage>;
        }
      },
      shape.geometry);
}

void apply_indices_to_toolpath_vector_selection(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                                const std::vector<std::size_t>& indices) {
  std::vector<std::size_t> list;
  for (const std::size_t index : indices) {
    const std::vector<std::size_t> group = drawing.indices_sharing_vector_group(index);
    list.insert(list.end(), group.begin(), group.end());
  }
  // Two picked shapes of one group bring in the whole group twice. Sorting comes first because
  // unique drops only neighbouring repeats: 2, 4, 2, 4 becomes 2, 2, 4, 4 and then 2, 4.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());

  const std::vector<core::drawing::Shape>& shapes = drawing.shapes();
  const std::string mode = memory.get_or(slots::toolpath_panel_mode, std::string());
  const bool vcarve_panel =
      memory.get_or(slots::toolpath_panel_is_vcarve, false) || mode == "VCarve" || mode == "Inlay";
  if (vcarve_panel) {
    // Indices beyond the drawing do not raise the unsupported flag, but the filter at the end of
    // this block still drops them.
    const bool unsupported = std::ranges::any_of(
        list, [&](std::size_t i) { return i < shapes.size() && !shape_can_be_vcarved(shapes[i]); });
    if (unsupported) {
      memory.set<bool>(slots::vcarve_unsupported_selection, true);
      const std::vector<std::size_t> open = core::geometry::line_outline::open_line_indices(shapes, list);
      if (!open.empty()) {
        // New open lines are merged with those already noted, so the list grows over several
        // selections until its key is removed, as reset_toolpath_panel_selection does.
        std::vector<std::size_t> blocked =
            memory.get_or<std::vector<std::size_t>>(slots::vcarve_blocked_open_lines, {});
        blocked.insert(blocked.end(), open.begin(), open.end());
        std::sort(blocked.begin(), blocked.end());
        blocked.erase(std::unique(blocked.begin(), blocked.end()), blocked.end());
        memory.set<std::vector<std::size_t>>(slots::vcarve_blocked_open_lines, std::move(blocked));
      }
    }
    std::erase_if(list, [&](std::size_t i) { return i >= shapes.size() || !shape_can_be_vcarved(shapes[i]); });
  }
  if (memory.get_or<bool>(slots::show_toolpath_panel, false) &&
      memory.get_or(slots::toolpath_panel_is_laser_image, false)) {
    // The selection from before this call, which must be read before the slot is overwritten
    // below.
    const std::vector<std::size_t> previous = memory.get_or<std::vector<std::size_t>>(slots::selected_indices, {});
    list = toolpath_model::keep_one_raster_image(shapes, previous, list);
  }
  // Both slots receive the same final list. The first call copies it and the second moves it, so
  // their order matters.
  memory.set<std::vector<std::size_t>>(slots::selected_indices, list);
  memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, std::move(list));
}

}  // namespace app::toolpath_sync

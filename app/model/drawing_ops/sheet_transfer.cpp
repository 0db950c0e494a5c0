/*
 * Carries shapes from one sheet of a project to another together with what hangs on them:
 * toolpaths, manual tabs, pocket islands and the records of QR code and material test groups.
 * transfer_entries and group_records_of read the source sheet and have to run before
 * take_shapes_out, which renumbers the toolpaths' shape indices and may erase records.
 * put_shapes_on_sheet then appends the shapes to the target and translates the old indices and
 * group ids held in the entries and records into new ones. Both changing functions record undo
 * steps next to each change, take_shapes_out in the manager it is given and put_shapes_on_sheet as
 * one batch.
 */
#include "app/model/drawing_ops/sheet_transfer.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "app/model/drawing_ops/nest_prepare.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"

namespace app::drawing_ops {

namespace {

using core::drawing::Shape;
using core::geometry::fill_tune::FillManualIsland;
using core::project_store::TabPoint;
using core::project_store::Toolpath;

bool references_any(const Toolpath& toolpath, const MovedSet& moved) {
  return std::any_of(toolpath.shape_indices.begin(), toolpath.shape_indices.end(),
                     [&](std::uint64_t index) { return moved.count(static_cast<std::size_t>(index)) != 0; });
}

// Which toolpath shape's box holds the island's first exterior point, edges
// included; the toolpath's indices are tried in order.
std::optional<std::size_t> island_owner(const std::vector<Shape>& shapes, const Toolpath& toolpath,
                                        const FillManualIsland& island) {
  // An island without points has no owner, and split_by_carry_rule leaves it on the source sheet.
  if (island.exterior.empty()) return std::nullopt;
  const auto [x, y] = island.exterior.front();
  for (std::uint64_t index : toolpath.shape_indices) {
    // A toolpath index past the end of the shapes is passed over, since reading its box would run
    // out of the vector.
    if (index >= shapes.size()) continue;
    const ShapeBounds b = get_shape_bounds(shapes[index]);
    if (b.min_x <= x && x <= b.max_x && b.min_y <= y && y <= b.max_y) return static_cast<std::size_t>(index);
  }
  return std::nullopt;
}

// Sorts each tab by the shape that owns it: tabs of moved shapes are appended to `carried`, the
// others, including tabs without an owner, go to `staying`. `staying` is emptied first because it
// arrives as a full copy of the list, so `tabs` must be a different vector, or the clearing would
// empty the input too.
void split_tabs(const std::vector<Shape>& shapes, const Toolpath& toolpath, core_types::units::Unit unit,
                const MovedSet& moved, const std::vector<TabPoint>& tabs, std::vector<TabPoint>& carried,
                std::vector<TabPoint>& staying) {
  staying.clear();
  for (const TabPoint& tab : tabs) {
    const std::optional<std::size_t> owner = tab_owner(shapes, toolpath, unit, {tab.first, tab.second});
    if (owner && moved.count(*owner) != 0) {
      carried.push_back(tab);
    } else {
      staying.push_back(tab);
    }
  }
}

}  // namespace

// `moved` and the toolpath's indices must refer to `shapes` as they were before any removal. The
// staying half is a full copy with its tab and island lists filtered; its shape indices and G-code
// are untouched, and take_shapes_out replaces them afterwards.
CarrySplit split_by_carry_rule(const std::vector<Shape>& shapes, const Toolpath& toolpath,
                               core_types::units::Unit unit, const MovedSet& moved) {
  CarrySplit out;
  out.staying = toolpath;
  split_tabs(shapes, toolpath, unit, moved, toolpath.cnc_tabs_manual, out.carried.cnc_tabs,
             out.staying.cnc_tabs_manual);
  split_tabs(shapes, toolpath, unit, moved, toolpath.laser_tabs_manual, out.carried.laser_tabs,
             out.staying.laser_tabs_manual);
  out.staying.pocket_manual_toggles.clear();
  for (const FillManualIsland& island : toolpath.pocket_manual_toggles) {
    // The first toolpath shape whose box holds the island decides; the
    // island goes when that shape is moved.
    const std::optional<std::size_t> owner = island_owner(shapes, toolpath, island);
    if (owner && moved.count(*owner) == 0) {
      out.staying.pocket_manual_toggles.push_back(island);
      continue;
    }
    if (owner) {
      out.carried.islands.push_back(island);
    } else {
      out.staying.pocket_manual_toggles.push_back(island);
    }
  }
  return out;
}

// A name without an entry takes the fallback; the callers here use true for visibility and false
// for imperial tools.
bool toolpath_flag(const core::project_store::ToolpathFlags& flags, const std::string& name, bool fallback) {
  const auto it = flags.find(name);
  return it == flags.end() ? fallback : it->second;
}

// The records stay keyed by the source sheet's group ids, by which put_shapes_on_sheet looks them
// up.
GroupRecords group_records_of(const core::drawing::Drawing& drawing) {
  return {drawing.qr_code_groups, drawing.material_test_groups};
}

// Each entry keeps the whole toolpath with the source sheet's indices, also those of shapes that
// stay behind. put_shapes_on_sheet sorts them out later by comparing them with the moved indices.
std::vector<SheetTransferEntry> transfer_entries(const core::project_store::Project& project, const MovedSet& moved) {
  std::vector<SheetTransferEntry> out;
  for (const auto& [name, toolpath] : project.toolpaths()) {
    if (!references_any(toolpath, moved)) continue;
    SheetTransferEntry entry;
    entry.name = name;
    entry.toolpath = toolpath;
    entry.carried = split_by_carry_rule(project.drawing().shapes(), toolpath, project.unit, moved).carried;
    entry.visible = toolpath_flag(project.toolpath_visibility(), name, true);
    entry.tool_is_imperial = toolpath_flag(project.toolpath_tool_is_imperial(), name, false);
    out.push_back(std::move(entry));
  }
  return out;
}

// `moved` must be ascending and free of duplicates, as both the renumbering and the removal depend
// on it, and `moved_set` must hold the same indices. Toolpaths are rewritten before the shapes go,
// because finding the owner of a tab or island needs the boxes of the moved shapes.
void take_shapes_out(core::project_store::Project& project, const std::vector<std::size_t>& moved,
                     const MovedSet& moved_set, core::undo_manager::UndoManager& undo) {
  const std::vector<Shape> shapes = project.drawing().shapes();
  // The names are copied so that the loop doesn't walk the map while writing to it. `k` is also
  // the toolpath's position, which the undo step records.
  std::vector<std::string> names;
  for (const auto& entry : project.toolpaths()) names.push_back(entry.first);
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    const Toolpath old_toolpath = project.toolpaths().at(name);
    std::vector<std::uint64_t> indices;
    for (std::uint64_t index : old_toolpath.shape_indices) {
      if (moved_set.count(static_cast<std::size_t>(index)) != 0) continue;
      // Counts the moved indices below this one, which is how far the shape slides down. With 1
      // and 3 moved, index 2 becomes 1 and index 4 becomes 2.
      const auto below = std::lower_bound(moved.begin(), moved.end(), static_cast<std::size_t>(index)) - moved.begin();
      indices.push_back(index - static_cast<std::uint64_t>(below));
    }
    const bool referenced = references_any(old_toolpath, moved_set);
    // A toolpath that loses no shape and keeps its numbering gets no undo step.
    if (!referenced && indices == old_toolpath.shape_indices) continue;
    Toolpath copy = referenced ? split_by_carry_rule(shapes, old_toolpath, project.unit, moved_set).staying
                               : old_toolpath;
    copy.shape_indices = std::move(indices);
    // The G-code is reset only when the toolpath lost a shape. After mere renumbering it still
    // describes the same shapes and is kept.
    if (referenced) copy.gcode = core_types::SharedText();
    const bool visible = toolpath_flag(project.toolpath_visibility(), name, true);
    const bool imperial = toolpath_flag(project.toolpath_tool_is_imperial(), name, false);
    undo.add_toolpath_updated_action(name, name, old_toolpath, copy, visible, visible, imperial, imperial, k);
    project.toolpaths()[name] = std::move(copy);
  }
  // A set, so that a group with several moved shapes is looked at once.
  std::set<std::uint32_t> groups;
  for (std::size_t index : moved) {
    if (index < shapes.size() && shapes[index].vector_group_id) groups.insert(*shapes[index].vector_group_id);
  }
  core::drawing::Drawing& drawing = project.drawing();
  // From the highest index down, since removing a lower one first would shift those still to be
  // removed.
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) drawing.remove_shape(*it, undo);
  for (const std::uint32_t id : groups) {
    // The record goes only with the last shape of its group; a group that is split between the
    // sheets keeps its record here.
    const bool left = std::any_of(drawing.shapes().begin(), drawing.shapes().end(),
                                  [&](const Shape& shape) { return shape.vector_group_id == id; });
    if (left) continue;
    if (const auto record = drawing.qr_code_groups.find(id); record != drawing.qr_code_groups.end()) {
      // Recorded before the erase, which would invalidate the iterator the old value is read
      // through.
      undo.add_qr_record_replaced_action(id, record->second, std::nullopt);
      drawing.qr_code_groups.erase(record);
    }
    if (const auto record = drawing.material_test_groups.find(id); record != drawing.material_test_groups.end()) {
      undo.add_material_test_record_replaced_action(id, record->second, std::nullopt);
      drawing.material_test_groups.erase(record);
    }
  }
}

// `shapes` and `moved` run in parallel: the shape at position i had index moved[i] on the source
// and gets base + i here. The target becomes the active sheet first, so that the drawing and
// toolpaths fetched afterwards are its own, and the previous sheet is made active again at the
// end.
TransferOutcome put_shapes_on_sheet(core::project_store::Project& project, std::size_t target,
                                    const std::vector<Shape>& shapes, const std::vector<std::size_t>& moved,
                                    const std::vector<SheetTransferEntry>& entries, const GroupRecords& records) {
  const std::size_t previous = project.active_index();
  project.switch_sheet(target);
  core::undo_manager::UndoManager recorder = core::undo_manager::UndoManager::collecting();
  core::drawing::Drawing& drawing = project.drawing();
  const std::size_t base = drawing.shapes().size();

  // Old group id to new one. Shapes that shared a group still share one, under an id taken from
  // the target drawing: groups 7, 7 and 4 take two new ids.
  std::unordered_map<std::uint32_t, std::uint32_t> groups;
  // Takes the steps of the single additions and is then dropped; the recorder gets one step for
  // the whole run of shapes instead.
  core::undo_manager::UndoManager scratch = core::undo_manager::UndoManager::collecting();
  for (Shape shape : shapes) {
    if (shape.vector_group_id) {
      const auto found = groups.find(*shape.vector_group_id);
      if (found != groups.end()) {
        shape.vector_group_id = found->second;
      } else {
        const std::uint32_t fresh = drawing.take_vector_group_id();
        groups.emplace(*shape.vector_group_id, fresh);
        shape.vector_group_id = fresh;
      }
    }
    drawing.add_shape_as_built(std::move(shape), scratch);
  }
  const std::size_t appended = drawing.shapes().size() - base;
  if (appended > 0) recorder.add_shapes_repeated_action(base, appended);
  // In new-id order, so that the step reads the same each time.
  std::map<std::uint32_t, std::uint32_t> renamed;
  for (const auto& [old_id, fresh] : groups) renamed.emplace(fresh, old_id);
  for (const auto& [fresh, old_id] : renamed) {
    if (const auto qr = records.qr_codes.find(old_id); qr != records.qr_codes.end()) {
      recorder.add_qr_record_replaced_action(fresh, std::nullopt, qr->second);
      drawing.qr_code_groups.insert_or_assign(fresh, qr->second);
    }
    if (const auto test = records.material_tests.find(old_id); test != records.material_tests.end()) {
      recorder.add_material_test_record_replaced_action(fresh, std::nullopt, test->second);
      drawing.material_test_groups.insert_or_assign(fresh, test->second);
    }
  }

  std::uint64_t next_order = 0;
  // One more than the highest order on the target, or 0 without toolpaths. With orders 0 and 4
  // present, the added toolpaths get 5, 6 and so on.
  for (const auto& [name, toolpath] : project.toolpaths()) next_order = std::max(next_order, toolpath.creation_order + 1);

  TransferOutcome outcome;
  outcome.shapes_put = appended;
  for (const SheetTransferEntry& entry : entries) {
    MovedSet referenced;
    for (std::uint64_t index : entry.toolpath.shape_indices) referenced.insert(static_cast<std::size_t>(index));
    std::vector<std::uint64_t> fresh;
    for (std::size_t position = 0; position < moved.size(); ++position) {
      // With base 10 and shapes 2, 5 and 8 moved, a toolpath that used 2 and 8 gets 10 and 12.
      if (referenced.count(moved[position]) != 0) fresh.push_back(base + position);
    }
    core::project_store::ToolpathMap& toolpaths = project.toolpaths();
    const auto existing = toolpaths.find(entry.name);
    if (existing != toolpaths.end()) {
      const Toolpath old_toolpath = existing->second;
      // A toolpath of the same name on the target keeps its own settings, visibility and unit
      // flag; it gains the shapes, tabs and islands, and its G-code is reset.
      Toolpath copy = old_toolpath;
      for (std::uint64_t index : fresh) {
        if (std::find(copy.shape_indices.begin(), copy.shape_indices.end(), index) == copy.shape_indices.end()) {
          copy.shape_indices.push_back(index);
        }
      }
      copy.cnc_tabs_manual.insert(copy.cnc_tabs_manual.end(), entry.carried.cnc_tabs.begin(),
                                  entry.carried.cnc_tabs.end());
      copy.laser_tabs_manual.insert(copy.laser_tabs_manual.end(), entry.carried.laser_tabs.begin(),
                                    entry.carried.laser_tabs.end());
      copy.pocket_manual_toggles.insert(copy.pocket_manual_toggles.end(), entry.carried.islands.begin(),
                                        entry.carried.islands.end());
      copy.gcode = core_types::SharedText();
      const bool visible = toolpath_flag(project.toolpath_visibility(), entry.name, true);
      const bool imperial = toolpath_flag(project.toolpath_tool_is_imperial(), entry.name, false);
      const auto position = static_cast<std::size_t>(existing - toolpaths.begin());
      recorder.add_toolpath_updated_action(entry.name, entry.name, old_toolpath, copy, visible, visible, imperial,
                                           imperial, position);
      toolpaths[entry.name] = std::move(copy);
      outcome.merged.push_back(entry.name);
    } else {
      // A new toolpath takes its settings from the source, but its tab and island lists are
      // replaced by the carried ones, as the source's lists may also hold those of shapes that
      // stayed.
      Toolpath added = entry.toolpath;
      added.shape_indices = std::move(fresh);
      added.cnc_tabs_manual = entry.carried.cnc_tabs;
      added.laser_tabs_manual = entry.carried.laser_tabs;
      added.pocket_manual_toggles = entry.carried.islands;
      added.gcode = core_types::SharedText();
      added.creation_order = next_order++;
      // Has to come before the insert, which moves `added` away and changes the size recorded as
      // its position.
      recorder.add_toolpath_inserted_action(entry.name, added, entry.visible, entry.tool_is_imperial,
                                            toolpaths.size());
      toolpaths.insert({entry.name, std::move(added)});
      project.toolpath_visibility()[entry.name] = entry.visible;
      project.toolpath_tool_is_imperial()[entry.name] = entry.tool_is_imperial;
      outcome.created.push_back(entry.name);
    }
  }
  // Handed over while the target is still the active sheet, so this has to stay ahead of the
  // switch back.
  project.undo_manager().add_batch_action(std::move(recorder.undo_stack));
  project.switch_sheet(previous);
  return outcome;
}

}  // namespace app::drawing_ops

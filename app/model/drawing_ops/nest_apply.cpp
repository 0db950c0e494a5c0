/*
 * Carries a nest plan out on a project. A snapshot of the sheet is taken first, and later steps
 * read shapes, toolpaths and group records from it while the live drawing changes underneath. The
 * active sheet is then worked through in a fixed order: parts are placed, copies appended, records
 * written, toolpaths updated, and shapes bound for other sheets removed last, because removal
 * renumbers what is left. Those changes collect in one recorder and become one batch; the added
 * sheets are filled after that, from the same snapshot.
 */
#include "app/model/drawing_ops/nest_apply.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/model/drawing_ops/sheet_transfer.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::drawing_ops {

namespace {

using core::drawing::Shape;
using core::geometry::PointF32;
using core::geometry::fill_tune::FillManualIsland;
using core::geometry::fill_tune::IslandRing;
using core::nesting::Placement;
using core::project_store::TabPoint;
using core::project_store::Toolpath;

// Packs the part into the high 32 bits and the copy into the low 32, so two different pairs cannot
// share a key. Part 1, copy 2 gives 4294967296 + 2 = 4294967298.
std::uint64_t key_of(std::uint32_t part, std::uint32_t copy) {
  // The widening has to come before the shift: shifting a 32-bit value by 32 is undefined.
  return (static_cast<std::uint64_t>(part) << 32) | copy;
}

// The angle has the same 1e-9 tolerance as in place_shape, while the offsets are compared exactly.
// The pivot is left out because it has no effect without a turn.
bool moves_anything(const Placement& placement) {
  return std::abs(placement.angle_deg) > 1e-9 || placement.dx != 0.0 || placement.dy != 0.0;
}

TabPoint place_tab(const Placement& placement, const TabPoint& tab) {
  const PointF32 p = place_point(placement, {tab.first, tab.second});
  return {p.x, p.y};
}

// Keeps the number and order of the points, so a closed ring stays closed: equal points are placed
// equally.
IslandRing place_ring(const Placement& placement, const IslandRing& ring) {
  IslandRing out;
  out.reserve(ring.size());
  for (const auto& point : ring) out.push_back(place_tab(placement, point));
  return out;
}

// The `add` flag is carried over by hand; a field added to the island type has to be copied here
// too.
FillManualIsland place_island(const Placement& placement, const FillManualIsland& island) {
  FillManualIsland out;
  out.exterior = place_ring(placement, island.exterior);
  for (const IslandRing& hole : island.holes) out.holes.push_back(place_ring(placement, hole));
  out.add = island.add;
  return out;
}

// A QR code's record for its shapes placed elsewhere: its centre goes with
// them.
core::qr_code::StoredQrCode placed_record(const Placement& placement, core::qr_code::StoredQrCode record) {
  const PointF32 centre = place_point(placement, {record.center_x, record.center_y});
  record.center_x = centre.x;
  record.center_y = centre.y;
  return record;
}

// The records of the source groups under the ids their placed copies got
// (`renamed`: source id → new id), the QR centres placed with them.
GroupRecords renamed_records(const GroupRecords& source, const std::unordered_map<std::uint32_t, std::uint32_t>& renamed,
                             const Placement& placement) {
  GroupRecords out;
  // Groups without a record simply add nothing. A QR record stores a centre and so has to be
  // placed, while a material test record is copied as it is.
  for (const auto& [old_id, fresh] : renamed) {
    if (const auto qr = source.qr_codes.find(old_id); qr != source.qr_codes.end()) {
      out.qr_codes.emplace(fresh, placed_record(placement, qr->second));
    }
    if (const auto test = source.material_tests.find(old_id); test != source.material_tests.end()) {
      out.material_tests.emplace(fresh, test->second);
    }
  }
  return out;
}

// What apply_nest reads: the sheet as it stood before the nest.
struct Snapshot {
  // Held by value, since apply_nest changes the drawing and the toolpaths while it still needs the
  // old state. Only the plan is a reference, and it must outlive the snapshot.
  std::vector<Shape> shapes;
  GroupRecords records;
  core::project_store::ToolpathMap toolpaths;
  core_types::units::Unit unit;
  const NestPlan& plan;
  std::unordered_map<std::uint64_t, Placement> here;                                   // (part, copy)
  std::unordered_map<std::size_t, std::pair<std::size_t, std::size_t>> part_of;       // shape → (part, k)
  // The highest copy number among this sheet's placements, the upper bound for the loops over
  // copies. Added sheets do not count towards it.
  std::uint32_t highest_copy = 0;
  // One slot per shape, filled on first use by box(); this is why the island functions are not
  // const.
  std::vector<std::optional<ShapeBounds>> boxes;

  Snapshot(const core::project_store::Project& project, const NestPlan& nest_plan)
      : shapes(project.drawing().shapes()),
        records(group_records_of(project.drawing())),
        toolpaths(project.toolpaths()), unit(project.unit), plan(nest_plan) {
    for (const Placement& placement : plan.placements) {
      // emplace keeps the first entry, so a (part, copy) pair listed twice is placed by its first
      // placement. In the same way, a shape listed in two parts belongs to the earlier one.
      here.emplace(key_of(placement.part, placement.copy), placement);
      highest_copy = std::max(highest_copy, placement.copy);
    }
    for (std::size_t p = 0; p < plan.parts.size(); ++p) {
      for (std::size_t k = 0; k < plan.parts[p].size(); ++k) part_of.emplace(plan.parts[p][k], std::pair(p, k));
    }
    boxes.resize(shapes.size());
  }

  // Null means that this copy has no place on the active sheet: it may be on an added sheet or not
  // placed at all.
  const Placement* placed_here(std::size_t part, std::uint32_t copy) const {
    const auto it = here.find(key_of(static_cast<std::uint32_t>(part), copy));
    return it == here.end() ? nullptr : &it->second;
  }

  std::optional<std::size_t> part_of_shape(std::optional<std::size_t> shape) const {
    if (!shape) return std::nullopt;
    const auto it = part_of.find(*shape);
    if (it == part_of.end()) return std::nullopt;
    return it->second.first;
  }

  // Ownership is judged against the old shapes, so the toolpath and tab passed in must be the old
  // ones as well. A tab already moved would be looked up in the wrong place.
  std::optional<std::size_t> tab_part(const Toolpath& toolpath, const TabPoint& tab) const {
    return part_of_shape(tab_owner(shapes, toolpath, unit, {tab.first, tab.second}));
  }

  const ShapeBounds& box(std::size_t index) {
    if (!boxes[index]) boxes[index] = get_shape_bounds(shapes[index]);
    return *boxes[index];
  }

  // The first part, in part order, with a shape that the toolpath references
  // and whose box holds the island's first exterior point.
  std::optional<std::size_t> island_part(const Toolpath& toolpath, const FillManualIsland& island) {
    if (island.exterior.empty()) return std::nullopt;
    const auto [x, y] = island.exterior.front();
    // A set, because the test below runs for each shape of each part until a box matches.
    std::set<std::uint64_t> referenced(toolpath.shape_indices.begin(), toolpath.shape_indices.end());
    for (std::size_t p = 0; p < plan.parts.size(); ++p) {
      for (std::size_t index : plan.parts[p]) {
        if (index >= shapes.size() || referenced.count(index) == 0) continue;
        const ShapeBounds& b = box(index);
        // The edges count as inside. Where the boxes of two parts overlap, the lower part number
        // wins.
        if (b.min_x <= x && x <= b.max_x && b.min_y <= y && y <= b.max_y) return p;
      }
    }
    return std::nullopt;
  }

  // Own tabs come first in their old order, then the duplicates for copies, tab by tab. With tab A
  // on a part that has copies 1 and 2, and tab B on no part, the result is A moved, B unchanged, A
  // for copy 1, A for copy 2.
  std::vector<TabPoint> remap_tabs(const Toolpath& toolpath, const std::vector<TabPoint>& tabs) const {
    std::vector<TabPoint> out;
    std::vector<std::optional<std::size_t>> parts;
    for (const TabPoint& tab : tabs) {
      parts.push_back(tab_part(toolpath, tab));
      // Copy 0 is the part itself. Without a place for it here the tab stays where it is, though
      // its copies may still get theirs below.
      const Placement* placement = parts.back() ? placed_here(*parts.back(), 0) : nullptr;
      out.push_back(placement ? place_tab(*placement, tab) : tab);
    }
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (!parts[i]) continue;
      for (std::uint32_t c = 1; c <= highest_copy; ++c) {
        if (const Placement* placement = placed_here(*parts[i], c)) out.push_back(place_tab(*placement, tabs[i]));
      }
    }
    return out;
  }

  // Gives the same order as remap_tabs: the toolpath's own islands keep their positions and the
  // duplicates follow. They are gathered apart in `copies` so that one pass is enough and the part
  // is looked up once per island.
  std::vector<FillManualIsland> remap_islands(const Toolpath& toolpath) {
    std::vector<FillManualIsland> out;
    std::vector<FillManualIsland> copies;
    for (const FillManualIsland& island : toolpath.pocket_manual_toggles) {
      const std::optional<std::size_t> part = island_part(toolpath, island);
      if (!part) {
        out.push_back(island);
        continue;
      }
      const Placement* own = placed_here(*part, 0);
      out.push_back(own ? place_island(*own, island) : island);
      for (std::uint32_t c = 1; c <= highest_copy; ++c) {
        if (const Placement* placement = placed_here(*part, c)) copies.push_back(place_island(*placement, island));
      }
    }
    out.insert(out.end(), copies.begin(), copies.end());
    return out;
  }
};

// The shape of a copy: transformed, named "{name} {copy + 1}".
Shape copy_shape(const Shape& source, const Placement& placement, const ShapeTurner& turner) {
  Shape shape = place_shape(source, placement, turner);
  // Copy 1 of "Bracket" becomes "Bracket 2", as the original counts as the first. The sum is made
  // in 64 bits so that the highest 32-bit copy number does not wrap to 0.
  shape.name = source.name + " " + std::to_string(static_cast<std::uint64_t>(placement.copy) + 1);
  return shape;
}

// Builds one added sheet from the snapshot, since by now the originals may have left the active
// sheet. Shapes, their source indices, toolpath entries and records are gathered first and handed
// to put_shapes_on_sheet together.
void fill_added_sheet(core::project_store::Project& project, Snapshot& snap, const std::vector<Placement>& sheet,
                      const ShapeTurner& turner) {
  const std::size_t target = project.add_sheet();
  std::vector<Shape> shapes;
  // Runs parallel to `shapes`: moved[i] is the old index of shapes[i]. A source index appears once
  // for each placement of its part, so it can repeat.
  std::vector<std::size_t> moved;
  GroupRecords records;
  std::uint32_t next_temporary = std::numeric_limits<std::uint32_t>::max() - 1;
  for (const Placement& placement : sheet) {
    if (placement.part >= snap.plan.parts.size()) continue;
    // One map per placement: shapes that shared a group still share one within the placement, but
    // two copies of a part end up in separate groups.
    std::unordered_map<std::uint32_t, std::uint32_t> temporary;
    for (std::size_t index : snap.plan.parts[placement.part]) {
      if (index >= snap.shapes.size()) continue;
      Shape shape = placement.copy >= 1 ? copy_shape(snap.shapes[index], placement, turner)
                                        : place_shape(snap.shapes[index], placement, turner);
      if (shape.vector_group_id) {
        // emplace leaves an existing entry alone, so the counter only goes down when this source
        // group is met for the first time in this placement.
        const auto [it, fresh] = temporary.emplace(*shape.vector_group_id, next_temporary);
        if (fresh && next_temporary > 1) --next_temporary;
        shape.vector_group_id = it->second;
      }
      shapes.push_back(std::move(shape));
      moved.push_back(index);
    }
    GroupRecords placed = renamed_records(snap.records, temporary, placement);
    records.qr_codes.merge(placed.qr_codes);
    records.material_tests.merge(placed.material_tests);
  }
  MovedSet moved_set(moved.begin(), moved.end());
  std::vector<SheetTransferEntry> entries;
  for (const auto& toolpath_entry : snap.toolpaths) {
    // Plain names rather than bindings: the lambda below captures them.
    const auto& name = toolpath_entry.first;
    const auto& toolpath = toolpath_entry.second;
    // One moved shape is enough for the toolpath to come along; it need not have all of its shapes
    // on this sheet.
    const bool referenced = std::any_of(toolpath.shape_indices.begin(), toolpath.shape_indices.end(),
                                        [&](std::uint64_t i) { return moved_set.count(i) != 0; });
    if (!referenced) continue;
    SheetTransferEntry entry;
    entry.name = name;
    entry.toolpath = toolpath;
    entry.visible = toolpath_flag(project.toolpath_visibility(), name, true);
    entry.tool_is_imperial = toolpath_flag(project.toolpath_tool_is_imperial(), name, false);
    // Places a tab once for each placement of its part on this sheet, whatever the copy number.
    // Tabs that belong to no part are not carried, because no placement says where they would go.
    auto carry_tabs = [&](const std::vector<TabPoint>& tabs, std::vector<TabPoint>& carried) {
      for (const TabPoint& tab : tabs) {
        const std::optional<std::size_t> part = snap.tab_part(toolpath, tab);
        if (!part) continue;
        for (const Placement& placement : sheet) {
          if (placement.part == *part) carried.push_back(place_tab(placement, tab));
        }
      }
    };
    carry_tabs(toolpath.cnc_tabs_manual, entry.carried.cnc_tabs);
    carry_tabs(toolpath.laser_tabs_manual, entry.carried.laser_tabs);
    for (const FillManualIsland& island : toolpath.pocket_manual_toggles) {
      const std::optional<std::size_t> part = snap.island_part(toolpath, island);
      if (!part) continue;
      for (const Placement& placement : sheet) {
        if (placement.part == *part) entry.carried.islands.push_back(place_island(placement, island));
      }
    }
    entries.push_back(std::move(entry));
  }
  put_shapes_on_sheet(project, target, shapes, moved, entries, records);
}

}  // namespace

Shape CentreShapeTurner::rotate_about(const Shape& shape, float x, float y, float degrees) const {
  const auto [cx, cy] = shape.center();
  // The shape's own rotation sets its angle; the lines below only work out where its centre
  // belongs.
  Shape turned = shape.rotate(degrees);
  const double a = static_cast<double>(degrees) * std::numbers::pi / 180.0;
  const double vx = static_cast<double>(cx) - x;
  const double vy = static_cast<double>(cy) - y;
  const double nx = x + vx * std::cos(a) - vy * std::sin(a);
  const double ny = y + vx * std::sin(a) + vy * std::cos(a);
  // The centre is read again after the turn, so the move lands on the target even if rotating
  // shifted it. With the centre at (20, 0), the pivot at the origin and 90 degrees, the target is
  // (0, 20).
  const auto [tx, ty] = turned.center();
  return turned.offset(static_cast<float>(nx - tx), static_cast<float>(ny - ty));
}

PointF32 place_point(const Placement& placement, PointF32 point) {
  // Turning (12, 5) by 90 degrees about (10, 5) takes the arm (2, 0) to (0, 2), giving (10, 7); an
  // offset of (100, -20) then gives (110, -13). Rounding to 32 bits happens once, at the end.
  const double a = placement.angle_deg * std::numbers::pi / 180.0;
  const double vx = static_cast<double>(point.x) - placement.pivot_x;
  const double vy = static_cast<double>(point.y) - placement.pivot_y;
  const double x = placement.pivot_x + (vx * std::cos(a) - vy * std::sin(a)) + placement.dx;
  const double y = placement.pivot_y + (vx * std::sin(a) + vy * std::cos(a)) + placement.dy;
  return {static_cast<float>(x), static_cast<float>(y)};
}

Shape place_shape(const Shape& shape, const Placement& placement, const ShapeTurner& turner) {
  // Skipping the turner for a near-zero angle keeps an unturned shape free of rounding from sine
  // and cosine, so a zero placement leaves it as it was.
  Shape turned = std::abs(placement.angle_deg) <= 1e-9
                     ? shape
                     : turner.rotate_about(shape, static_cast<float>(placement.pivot_x),
                                           static_cast<float>(placement.pivot_y),
                                           static_cast<float>(placement.angle_deg));
  return turned.offset(static_cast<float>(placement.dx), static_cast<float>(placement.dy));
}

void apply_nest(core::project_store::Project& project, const NestPlan& plan) {
  const CentreShapeTurner turner;
  apply_nest(project, plan, turner);
}

void apply_nest(core::project_store::Project& project, const NestPlan& plan, const ShapeTurner& turner) {
  Snapshot snap(project, plan);
  core::undo_manager::UndoManager recorder = core::undo_manager::UndoManager::collecting();
  core::drawing::Drawing& drawing = project.drawing();

  // The parts themselves, with the centres of their QR codes.
  std::set<std::uint32_t> qr_moved;
  for (std::size_t p = 0; p < plan.parts.size(); ++p) {
    const Placement* placement = snap.placed_here(p, 0);
    if (placement == nullptr) continue;
    for (std::size_t index : plan.parts[p]) {
      if (index >= snap.shapes.size()) continue;
      drawing.modify_shape(index, place_shape(snap.shapes[index], *placement, turner), recorder);
      const std::optional<std::uint32_t> group = snap.shapes[index].vector_group_id;
      // A group usually has several shapes but one record, so the insert lets only the first of
      // them move the centre; otherwise a two-shape code would be shifted twice.
      if (!group || !moves_anything(*placement) || !qr_moved.insert(*group).second) continue;
      const auto record = drawing.qr_code_groups.find(*group);
      if (record == drawing.qr_code_groups.end()) continue;
      // Copied before the record is overwritten, because the undo step needs both states.
      const core::qr_code::StoredQrCode before = record->second;
      record->second = placed_record(*placement, before);
      recorder.add_qr_record_replaced_action(*group, before, record->second);
    }
  }

  // Copies, after the last shape.
  std::vector<Placement> copies;
  for (const Placement& placement : plan.placements) {
    if (placement.copy >= 1 && placement.part < plan.parts.size()) copies.push_back(placement);
  }
  // Sorting by part, then copy, makes the new shape indices independent of the order in which the
  // placements are listed.
  std::sort(copies.begin(), copies.end(), [](const Placement& a, const Placement& b) {
    return std::pair(a.part, a.copy) < std::pair(b.part, b.copy);
  });
  // Gives for each (part, copy) the new indices in the order of the part's own list, so position k
  // there matches position k in the part. The toolpath step relies on this.
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> copy_indices;
  GroupRecords copied_records;
  const std::size_t first_copy = drawing.shapes().size();
  // Takes the steps for the single additions and is then dropped. The real recorder gets one step
  // for the whole run of copies, so recording both would add the shapes twice on redo.
  core::undo_manager::UndoManager scratch = core::undo_manager::UndoManager::collecting();
  for (const Placement& placement : copies) {
    // Starts empty for each copy, so a source group gets one new id per copy and its shapes stay
    // grouped with each other but not with the original.
    std::unordered_map<std::uint32_t, std::uint32_t> groups;
    std::vector<std::size_t>& indices = copy_indices[key_of(placement.part, placement.copy)];
    for (std::size_t index : plan.parts[placement.part]) {
      if (index >= snap.shapes.size()) continue;
      Shape shape = copy_shape(snap.shapes[index], placement, turner);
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
      indices.push_back(drawing.shapes().size());
      drawing.add_shape_as_built(std::move(shape), scratch);
    }
    const GroupRecords placed = renamed_records(snap.records, groups, placement);
    copied_records.qr_codes.insert(placed.qr_codes.begin(), placed.qr_codes.end());
    copied_records.material_tests.insert(placed.material_tests.begin(), placed.material_tests.end());
  }
  if (drawing.shapes().size() > first_copy) {
    // With three shapes before and two copies of a two-shape part, this records start 3 and count
    // 4.
    recorder.add_shapes_repeated_action(first_copy, drawing.shapes().size() - first_copy);
  }
  // The copies' records, after the run that brings their shapes: in id order,
  // so that the steps read the same each time.
  for (const auto& [id, record] : std::map(copied_records.qr_codes.begin(), copied_records.qr_codes.end())) {
    // The empty state before tells undo that there was no record under this id.
    recorder.add_qr_record_replaced_action(id, std::nullopt, record);
    drawing.qr_code_groups.insert_or_assign(id, record);
  }
  for (const auto& [id, record] :
       std::map(copied_records.material_tests.begin(), copied_records.material_tests.end())) {
    recorder.add_material_test_record_replaced_action(id, std::nullopt, record);
    drawing.material_test_groups.insert_or_assign(id, record);
  }

  // Toolpaths follow their shapes.
  std::size_t k = 0;
  for (const auto& [name, old_toolpath] : snap.toolpaths) {
    // Counted before any `continue`, so the position is right even when earlier toolpaths are
    // skipped.
    const std::size_t position = k++;
    // The (part, k) of each referenced shape that belongs to a part. Copies are then added only
    // for the shapes this toolpath cuts, not for the whole part.
    std::vector<std::pair<std::size_t, std::size_t>> part_positions;
    bool moved_part = false;
    for (std::uint64_t index : old_toolpath.shape_indices) {
      const auto it = snap.part_of.find(static_cast<std::size_t>(index));
      if (it == snap.part_of.end()) continue;
      part_positions.push_back(it->second);
      const Placement* own = snap.placed_here(it->second.first, 0);
      if (own != nullptr && moves_anything(*own)) moved_part = true;
    }
    if (part_positions.empty()) continue;
    Toolpath updated = old_toolpath;
    // Copies run in the outer loop, so all shapes of copy 1 come before those of copy 2. If the
    // toolpath cuts shape 0 and the copies start at 3 and 5, the list becomes 0, 3, 5.
    for (std::uint32_t c = 1; c <= snap.highest_copy; ++c) {
      for (const auto& [p, at] : part_positions) {
        const auto it = copy_indices.find(key_of(static_cast<std::uint32_t>(p), c));
        if (it == copy_indices.end() || at >= it->second.size()) continue;
        const std::uint64_t index = it->second[at];
        // A shape listed twice in the old toolpath would otherwise bring its copy in twice.
        if (std::find(updated.shape_indices.begin(), updated.shape_indices.end(), index) ==
            updated.shape_indices.end()) {
          updated.shape_indices.push_back(index);
        }
      }
    }
    updated.cnc_tabs_manual = snap.remap_tabs(old_toolpath, old_toolpath.cnc_tabs_manual);
    updated.laser_tabs_manual = snap.remap_tabs(old_toolpath, old_toolpath.laser_tabs_manual);
    updated.pocket_manual_toggles = snap.remap_islands(old_toolpath);
    // A body made for shapes that have since moved, turned or gained copies
    // would cut the old places: it is made again.
    if (moved_part || updated.shape_indices != old_toolpath.shape_indices) updated.gcode = core_types::SharedText();
    // A toolpath that comes out the same gets no undo step and keeps its body.
    if (updated == old_toolpath) continue;
    const bool visible = toolpath_flag(project.toolpath_visibility(), name, true);
    const bool imperial = toolpath_flag(project.toolpath_tool_is_imperial(), name, false);
    recorder.add_toolpath_updated_action(name, name, old_toolpath, updated, visible, visible, imperial, imperial,
                                         position);
    // Comes after the recorder call, as the move empties `updated`.
    project.toolpaths()[name] = std::move(updated);
  }

  // Parts whose own copy went to an added sheet leave this one.
  std::set<std::size_t> leaving;
  for (const std::vector<Placement>& sheet : plan.sheet_placements) {
    for (const Placement& placement : sheet) {
      if (placement.copy == 0 && placement.part < plan.parts.size()) {
        leaving.insert(plan.parts[placement.part].begin(), plan.parts[placement.part].end());
      }
    }
  }
  if (!leaving.empty()) {
    const std::vector<std::size_t> list(leaving.begin(), leaving.end());
    // Must follow the toolpath step: plan and snapshot use the old indices, which no longer fit
    // once shapes are gone.
    take_shapes_out(project, list, MovedSet(list.begin(), list.end()), recorder);
  }
  project.undo_manager().add_batch_action(std::move(recorder.undo_stack));

  // Runs after the batch is closed, so the active sheet's undo step holds nothing of the added
  // sheets.
  for (const std::vector<Placement>& sheet : plan.sheet_placements) fill_added_sheet(project, snap, sheet, turner);
}

}  // namespace app::drawing_ops

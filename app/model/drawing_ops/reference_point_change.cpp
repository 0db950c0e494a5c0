/*
 * Moves a sheet's contents against the shift of the origin, so that coordinates change while
 * everything stays put on the material. Shapes, world points in toolpaths, QR records and
 * guidelines get the same dx and dy; their undo steps gather in a separate manager and reach the
 * sheet's history as one batch. The Project overload repeats this for the sheets and then stores
 * the new point, and the ProjectStore overload wraps that between saving and rebuilding the
 * interface's toolpaths.
 */
#include "app/model/drawing_ops/reference_point_change.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/sheet_transfer.hpp"
#include "app/model/toolpath_model/laser_raster_body.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::drawing_ops {
namespace {

using core_types::units::ReferencePoint;

void shift_points(std::vector<std::pair<float, float>>& points, float dx, float dy) {
  for (auto& [x, y] : points) {
    x += dx;
    y += dy;
  }
}

// The toolpath values that hold world points rather than shape numbers,
// and the body made for the shapes where they were. A laser body is what
// its program engraves, so it moves with them; any other body is made
// again from the moved shapes, so it goes.
void shift_toolpath_points(core::project_store::Toolpath& toolpath, float dx, float dy) {
  shift_points(toolpath.cnc_tabs_manual, dx, dy);
  shift_points(toolpath.laser_tabs_manual, dx, dy);
  for (auto& island : toolpath.pocket_manual_toggles) {
    shift_points(island.exterior, dx, dy);
    for (auto& hole : island.holes) shift_points(hole, dx, dy);
  }
  if (!std::holds_alternative<core::project_store::LaserParams>(toolpath.params)) {
    toolpath.gcode = core_types::SharedText();
    return;
  }
  // Entries 0 and 2 are moved as x values and 1 and 3 as y values, so the rectangle keeps its
  // size.
  if (auto& bounds = toolpath.laser_raster_world_bounds) {
    (*bounds)[0] += dx;
    (*bounds)[1] += dy;
    (*bounds)[2] += dx;
    (*bounds)[3] += dy;
  }
  if (!toolpath.gcode.empty()) {
    toolpath.gcode = core_types::SharedText(toolpath_model::move_laser_body(toolpath.gcode.view(), dx, dy));
  }
}

}  // namespace

// On a 600 x 400 material TopLeft is (-300, 200) and BottomRight is (300, -200).
std::pair<float, float> reference_point_position(ReferencePoint point, float width, float height) {
  const float hw = width / 2.0f;
  const float hh = height / 2.0f;
  switch (point) {
    case ReferencePoint::TopLeft: return {-hw, hh};
    case ReferencePoint::TopRight: return {hw, hh};
    case ReferencePoint::Center: return {0.0f, 0.0f};
    case ReferencePoint::BottomLeft: return {-hw, -hh};
    case ReferencePoint::BottomRight: return {hw, -hh};
  }
  // Reached when `point` holds a value that none of the cases names; it then counts as the centre.
  return {0.0f, 0.0f};
}

void adjust_vector_position_for_reference_point_update(ReferencePoint old_point, ReferencePoint new_point,
                                                       core::project_store::Project& project) {
  // Leaving before the loops also skips the rounding, so centres finer than a thousandth stay as
  // they are.
  if (old_point == new_point) return;
  const auto [old_x, old_y] = reference_point_position(old_point, project.width(), project.height());
  const auto [new_x, new_y] = reference_point_position(new_point, project.width(), project.height());
  // Old minus new: from TopLeft (-300, 200) to Center (0, 0) the shift is (-300, 200), which takes
  // a shape at (100, -50) to (-200, 150).
  const float dx = old_x - new_x;
  const float dy = old_y - new_y;
  // Different points can still coincide, as TopLeft and TopRight do at width 0; no step is
  // recorded then.
  if (dx == 0.0f && dy == 0.0f) return;

  // Every change is recorded, so that one undo puts the sheet back where
  // the older steps of its history expect it.
  core::undo_manager::UndoManager steps = core::undo_manager::UndoManager::collecting();
  auto& drawing = project.drawing();
  for (std::size_t i = 0; i < drawing.shapes().size(); ++i) {
    core::drawing::Shape moved = drawing.shapes()[i].offset(dx, dy);
    // Rounding follows the shift and acts on the centre: 312.34567 - 300 becomes 12.346.
    const auto [cx, cy] = moved.center();
    moved.set_center(core::drawing::round_thousandth(cx), core::drawing::round_thousandth(cy));
    drawing.modify_shape(i, std::move(moved), steps);
  }

  std::size_t position = 0;
  for (auto it = project.toolpaths().begin(); it != project.toolpaths().end(); ++it, ++position) {
    // Shifting a copy keeps the original as the step's "before" state, and comparing the two skips
    // toolpaths that the shift leaves unchanged.
    core::project_store::Toolpath moved = it->second;
    shift_toolpath_points(moved, dx, dy);
    if (moved == it->second) continue;
    const bool visible = toolpath_flag(project.toolpath_visibility(), it->first, true);
    const bool imperial = toolpath_flag(project.toolpath_tool_is_imperial(), it->first, false);
    // The name, visibility and unit flag are each passed twice, as before and after, because the
    // move changes none of them.
    steps.add_toolpath_updated_action(it->first, it->first, it->second, moved, visible, visible, imperial, imperial,
                                      position);
    // This must follow the recording above, which still reads both the old value and `moved`.
    it.value() = std::move(moved);
  }

  // In id order, so that the step reads the same each time.
  std::vector<std::uint32_t> qr_groups;
  for (const auto& entry : drawing.qr_code_groups) qr_groups.push_back(entry.first);
  std::sort(qr_groups.begin(), qr_groups.end());
  for (const std::uint32_t id : qr_groups) {
    core::qr_code::StoredQrCode& record = drawing.qr_code_groups.at(id);
    // `record` is a reference into the drawing and changes in place, so the old values have to be
    // copied first.
    const core::qr_code::StoredQrCode before = record;
    record.center_x = core::drawing::round_thousandth(record.center_x + dx);
    record.center_y = core::drawing::round_thousandth(record.center_y + dy);
    steps.add_qr_record_replaced_action(id, before, record);
  }

  auto& guidelines = project.guidelines();
  for (std::size_t i = 0; i < guidelines.size(); ++i) {
    const core::project_store::Guideline before = guidelines[i];
    // Guideline ends are shifted without rounding, unlike the shape and QR centres.
    guidelines[i].start_x += dx;
    guidelines[i].start_y += dy;
    guidelines[i].end_x += dx;
    guidelines[i].end_y += dy;
    steps.add_guideline_moved_action(i, before, guidelines[i]);
  }

  project.undo_manager().add_batch_action(std::move(steps.undo_stack));
}

void change_reference_point(core::project_store::Project& project, ReferencePoint new_point) {
  // The reference point belongs to the whole project, so the old one is read once and replaced
  // after the last sheet; storing it earlier would leave later code in the loop with the wrong
  // idea of the origin.
  const ReferencePoint old_point = project.reference_point;
  (void)project.for_each_sheet(
      [&](std::size_t) { adjust_vector_position_for_reference_point_update(old_point, new_point, project); });
  project.reference_point = new_point;
}

void change_reference_point(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                            ReferencePoint new_point) {
  toolpath_sync::save_toolpaths_to_project(project, store);
  change_reference_point(project.project, new_point);
  // The project now holds the moved image rectangles, which the store's
  // must not override.
  toolpath_sync::sync_project_toolpaths(project, store, toolpath_sync::Rebuild::from_project);
}

}  // namespace app::drawing_ops

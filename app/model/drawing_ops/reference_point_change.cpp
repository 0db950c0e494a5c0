#include "app/model/drawing_ops/reference_point_change.hpp"

#include <cstddef>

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

// The toolpath values that hold world points rather than shape numbers.
void shift_toolpath_points(core::project_store::Toolpath& toolpath, float dx, float dy) {
  shift_points(toolpath.cnc_tabs_manual, dx, dy);
  shift_points(toolpath.laser_tabs_manual, dx, dy);
  for (auto& island : toolpath.pocket_manual_toggles) {
    shift_points(island.exterior, dx, dy);
    for (auto& hole : island.holes) shift_points(hole, dx, dy);
  }
}

}  // namespace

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
  return {0.0f, 0.0f};
}

void adjust_vector_position_for_reference_point_update(ReferencePoint old_point, ReferencePoint new_point,
                                                       core::project_store::Project& project) {
  if (old_point == new_point) return;
  const auto [old_x, old_y] = reference_point_position(old_point, project.width(), project.height());
  const auto [new_x, new_y] = reference_point_position(new_point, project.width(), project.height());
  const float dx = old_x - new_x;
  const float dy = old_y - new_y;
  if (dx == 0.0f && dy == 0.0f) return;

  core::undo_manager::UndoManager unrecorded;
  auto& drawing = project.drawing();
  for (std::size_t i = 0; i < drawing.shapes().size(); ++i) {
    core::drawing::Shape moved = drawing.shapes()[i].offset(dx, dy);
    const auto [cx, cy] = moved.center();
    moved.set_center(core::drawing::round_thousandth(cx), core::drawing::round_thousandth(cy));
    drawing.modify_shape(i, std::move(moved), unrecorded);
  }
  for (auto it = project.toolpaths().begin(); it != project.toolpaths().end(); ++it) {
    shift_toolpath_points(it.value(), dx, dy);
  }
  project.undo_manager().offset_shapes(dx, dy);
}

void change_reference_point(core::project_store::Project& project, ReferencePoint new_point) {
  const ReferencePoint old_point = project.reference_point;
  (void)project.for_each_sheet(
      [&](std::size_t) { adjust_vector_position_for_reference_point_update(old_point, new_point, project); });
  project.reference_point = new_point;
}

void change_reference_point(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                            ReferencePoint new_point) {
  toolpath_sync::save_toolpaths_to_project(project, store);
  change_reference_point(project.project, new_point);
  toolpath_sync::sync_project_toolpaths(project, store);
}

}  // namespace app::drawing_ops

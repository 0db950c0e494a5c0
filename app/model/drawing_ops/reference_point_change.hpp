#pragma once
// Keeping the drawing on the material when the origin moves to another
// reference point (a corner or the centre of the material): every shape
// moves by the distance between the old origin and the new one, and so do
// the points that toolpaths keep in world coordinates (manual holding tabs,
// laser bridges, pocket island rings, laser image rectangles, laser bodies),
// the centres of the QR code records and the guidelines; a milling body
// kept with its toolpath is dropped, to be made again where the shapes now
// lie. Each sheet records the move as one undo step, so its
// older steps stay valid: undoing the move first puts back the positions
// they were recorded in.

#include <utility>

#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

// Where the reference point lies relative to the material's centre, for a
// material of the width and height (y up).
std::pair<float, float> reference_point_position(core_types::units::ReferencePoint point, float width,
                                                 float height);

// Moves the active sheet's shapes by position(old) − position(new) on the
// active sheet's material, each shape's centre then rounded to the nearest
// thousandth; moves the world points of the sheet's toolpaths, its QR
// centres (rounded alike) and its guidelines by the same amount, all as one
// step of the sheet's history. Equal points change nothing.
void adjust_vector_position_for_reference_point_update(core_types::units::ReferencePoint old_point,
                                                       core_types::units::ReferencePoint new_point,
                                                       core::project_store::Project& project);

// The whole change: `adjust_vector_position_for_reference_point_update`
// from the project's reference point to `new_point` on every sheet in turn
// (the active sheet stays active), then the new point is stored.
void change_reference_point(core::project_store::Project& project, core_types::units::ReferencePoint new_point);

// The whole change with the interface's toolpaths kept in step: what the
// store holds is written into the project first (so no edit is lost), and
// the store is rebuilt from the moved toolpaths afterwards, so that it never
// writes the old tab and island points back, nor keeps the old image
// rectangles.
void change_reference_point(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                            core_types::units::ReferencePoint new_point);

}  // namespace app::drawing_ops

#pragma once
// A trim click applied to a sheet: the pieces a trim leaves go back to their
// shapes. Every touched shape is replaced by what remains of it (a closed or
// open polyline, a region when several closed outlines remain, further
// shapes when it fell apart) and shapes left with nothing are removed. Each
// edit goes through the drawing and is recorded in the undo history as a
// step of its own; the project form also renumbers the toolpaths' shape
// lists.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/document/drawing/drawing.hpp"
#include "core/document/project/project.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shape_geometry/trim/trim_path.hpp"
#include "core_types/units.hpp"

namespace core::geometry::trim {

struct TrimOutcome {
  std::vector<std::size_t> selected;  // the shapes that remain of the trimmed ones, ascending
  std::vector<std::size_t> removed;   // the removed shape positions, highest first, as removed
  bool changed = false;
};

// The shape with its geometry replaced by the path as a polyline (a closed
// one repeats its first point); name, layer, group and revision stay.
core::drawing::Shape replace_shape_with_path(const core::drawing::Shape& shape, const TrimPath& path);

// The points as a polygon without holes; none for fewer than three points
// or three whose ends agree.
std::optional<PolygonF64> trim_path_to_polygon(std::span<const PointF32> points);

// The trim click at (x, y) in the unit's tolerances. Nothing changes, and
// `changed` is clear, when no path lies within the pick tolerance.
TrimOutcome apply_trim_for_unit(core::drawing::Drawing& drawing, bool join_at_cuts,
                                core::undo_manager::UndoManager& undo, core_types::units::Unit unit, float x,
                                float y, float pick_tolerance);

// The trim click on the project's active sheet. After the trim's own steps,
// every toolpath whose shape list named a removed shape or a shape after one
// is renumbered and recorded as updated; one that lost a shape also loses
// its body.
TrimOutcome apply_trim_to_project(core::project_store::Project& project, bool join_at_cuts, float x, float y,
                                  float pick_tolerance);

}  // namespace core::geometry::trim

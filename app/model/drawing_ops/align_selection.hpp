#pragma once
// Moving the selected shapes relative to each other or to a point: aligning
// them on a common edge or centre line, spreading them with equal gaps,
// centring them on a point, and centring one shape on another. Boxes are
// the shapes' world boxes (get_shape_bounds). Each moved shape is one
// modified undo step; each operation says whether anything moved.

#include <cstddef>
#include <span>
#include <vector>

#include "app/model/shape_geometry/shape_bounds.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::drawing_ops {

// Shapes that move together, with the union of their boxes.
struct AlignUnit {
  std::vector<std::size_t> indices;
  ShapeBounds box;
};

// The units of a selection: selected members of one vector group form one
// unit, every other shape is a unit of its own. Group units come first, by
// ascending group id, then single shapes in selection order. Indices past
// the shapes and repeats are skipped; shapes without a finite box add
// nothing to their unit's box, and a unit without any finite box is
// dropped.
std::vector<AlignUnit> selection_units(std::span<const core::drawing::Shape> shapes,
                                       std::span<const std::size_t> selected);

// Mode 0 left edges, 1 horizontal centres, 2 right edges, 3 top edges, 4
// vertical centres, 5 bottom edges, against the box of all units, as one
// undo step. Needs at least 2 units.
bool align_selection(core::drawing::Drawing& drawing, std::span<const std::size_t> selected, int mode,
                     core::undo_manager::UndoManager& undo);

// Axis 0 horizontal, 1 vertical: the units in order of their centres get
// equal gaps; the outermost two stay; one undo step. Needs at least 3 units.
bool distribute_selection(core::drawing::Drawing& drawing, std::span<const std::size_t> selected, int axis,
                          core::undo_manager::UndoManager& undo);

// The selected shapes move together so that the centre of their common
// box lands on (x, y). Vector groups play no part.
bool center_shapes_on_point(core::drawing::Drawing& drawing, std::span<const std::size_t> selected, float x, float y,
                            core::undo_manager::UndoManager& undo);

// Exactly two selected shapes: the one with the smaller box area (the
// higher index on a tie) moves so that its box centre lands on the other's.
bool center_shape_on_parent_selection(core::drawing::Drawing& drawing, std::span<const std::size_t> selected,
                                      core::undo_manager::UndoManager& undo);

}  // namespace app::drawing_ops

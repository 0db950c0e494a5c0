#pragma once
// Mirroring the selection across a line on one side of its box, in place
// or as copies beside the sources, and the Mirror Vectors panel's work
// without its drawing: its list of shapes, the direction picker's reading
// of a click and Apply.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::drawing_ops {

// Where the mirror line lies: left, the box's least x; right, its greatest
// x; up, its greatest y; down, its least y (world y up).
enum class MirrorDirection : std::uint8_t { left = 0, right = 1, up = 2, down = 3 };

MirrorDirection mirror_direction_from_byte(std::uint8_t value);

// The mirror of one shape across the vertical line x = line_x (left,
// right) or the horizontal line y = line_y (up, down). The result is a new
// shape: the source's name ("{}_mirrored" for a copy) and layer, no vector
// group. Corner treatments move with their corners; a polyline is stored
// with its sheet points and rotation 0 and loses its corner radii.
core::drawing::Shape create_mirrored_shape(const core::drawing::Shape& shape, MirrorDirection direction, bool copy,
                                           float line_x, float line_y);

// The copies of the selected shapes within the drawing, ascending by
// source, each with its source index; all mirrored across the line of the
// selection's common box.
std::vector<std::pair<std::size_t, core::drawing::Shape>> mirrored_copies(std::span<const core::drawing::Shape> shapes,
                                                                          std::span<const std::size_t> selected,
                                                                          MirrorDirection direction);

// In place: each selected shape is replaced by its mirror, all in one undo
// step. As copies: the mirrored copies are appended as one repeated step.
// True when the drawing changed.
bool mirror_shapes(core::drawing::Drawing& drawing, std::span<const std::size_t> selected, MirrorDirection direction,
                   bool copy, core::undo_manager::UndoManager& undo);

// A name for a duplicate that no shape has yet: "{name} copy", then
// "{name} copy 2", "{name} copy 3", ...; "Vector" stands for an empty name.
std::string unique_duplicate_shape_name(std::span<const core::drawing::Shape> shapes, std::string_view name);

// The direction a click on the picker chooses, from the pointer's offset
// to the picker's centre in screen points (y down): none within the
// diamond |dx| + |dy| <= 25; else left or right when the horizontal offset
// is the greater, up or down otherwise.
std::optional<MirrorDirection> mirror_picker_direction(float dx, float dy);

// The panel's list: "mirror_selected_indices", made from the pick set when
// absent, ascending without repeats, written back; the pick set is rebuilt
// from it.
std::vector<std::size_t> sync_mirror_list(ui_memory::UiMemory& memory, state::MirrorPanel& panel);

// Adds one raster-image copy under its new name, given its source's name
// (whose laser image toolpath the copy may take along).
using RasterCopyAdder = std::function<void(const std::string& source_name, core::drawing::Shape copy)>;

// Apply: with the copy switch on, the copies other than raster images are
// appended as one repeated step and each raster-image copy, renamed as a
// duplicate of its source, goes to `add_raster_copy`; with it off the
// shapes are mirrored in place. The panel then closes. True when the
// drawing changed.
bool apply_mirror_panel(ui_memory::UiMemory& memory, state::MirrorPanel& panel, core::drawing::Drawing& drawing,
                        core::undo_manager::UndoManager& undo, const RasterCopyAdder& add_raster_copy);

// Cancel (and the end of Apply): the list and the pick set go.
void close_mirror_panel(ui_memory::UiMemory& memory, state::MirrorPanel& panel);

}  // namespace app::drawing_ops

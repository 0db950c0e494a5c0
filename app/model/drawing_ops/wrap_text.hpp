#pragma once
// Wrapping a text shape around another shape, its host: the text becomes a
// curved text whose curve path is the host's outline, starting near where
// the text stood. The text is not linked to the host afterwards. Also
// unwrapping, the length of a wrap path, whether the pointer is over a
// possible host while a panel waits for one, and the geometry of a New
// Text draft as it would be created.
//
// A panel that waits for a host stores the current frame number under
// "text_wrap_picking" every frame; picking is active while that number is
// at most one frame old. The canvas stores the clicked host under
// "text_wrap_host".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

// Wraps the text at `text_index` around the shape at `host_index`: one line
// (line feeds removed), curved, on the host's outline from the start near
// its present place; one shape-modified step. False, and nothing changed,
// for an index outside the drawing, a text without layout or a host
// without outline.
bool wrap_text_around(core::drawing::Drawing& drawing, std::size_t text_index, std::size_t host_index,
                      core::undo_manager::UndoManager& undo);

// Drops the curve path of a wrapped text (start 0; `curved` stays), with
// one step. False for anything but a text with a path.
bool unwrap_text(core::drawing::Drawing& drawing, std::size_t text_index, core::undo_manager::UndoManager& undo);

// The length of the geometry's curve path (a closed one back to its first
// point); none without a path or when the length is not above 0.
std::optional<float> wrap_travel(const core::drawing::ShapeGeometry& geometry);

// Whether a shape kind can carry wrapped text: all but text and raster
// images.
bool is_wrap_host_kind(const core::drawing::ShapeGeometry& geometry);

// Whether wrap picking is active in frame `current_frame`.
bool wrap_picking_active(const ui_memory::UiMemory& memory, std::uint64_t current_frame);

// While picking is active: true when the hovered shape is a host other
// than the text, or else when the box of a host (tried topmost first,
// skipping the text) holds the pointer, edges included.
bool hovering_host(const ui_memory::UiMemory& memory, std::uint64_t current_frame,
                   std::optional<std::size_t> hovered_shape, std::optional<std::size_t> text_index,
                   const std::vector<core::drawing::Shape>& shapes,
                   std::optional<core::geometry::PointF32> pointer);

// The New Text draft as a Text geometry at its stored centre, scale 1.
core::drawing::Text draft_geometry(const state::TextDraftState& draft);

}  // namespace app::drawing_ops

#pragma once
// Pending edits of one text shape, shown on the canvas before they are
// applied. While the user types a text's content, switches it to a curve,
// bends it, slides it along its path or flips it, the text panel stores the
// new values here; the canvas and the transform tool draw the shape from
// `geometry_with_live_edits`. Nothing here changes the drawing: applying
// the values, with an undo step, is the text panel's, which then clears
// them.
//
// One record for the whole interface, under "edit_text_live"; it belongs to
// one shape index, and a value set for another index starts a new record.
// Every reader compares the index, so one shape's edits never show on
// another. The index is not checked against the drawing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops::edit_text_live {

using ui_memory::UiMemory;

// An unset value means the shape's stored one holds.
struct LiveTextEdit {
  std::size_t shape_index = 0;
  std::optional<std::string> text;
  std::optional<bool> curved;
  std::optional<float> curve_bulge;
  std::optional<float> curve_path_start;
  std::optional<bool> flipped;  // of the curve path
};

// Each setter stores one pending value, makes the canvas draw the shape
// afresh and asks for a repaint.
void set_text(UiMemory& memory, std::size_t shape_index, std::string text);
void set_curved(UiMemory& memory, std::size_t shape_index, bool curved);
void set_curve_bulge(UiMemory& memory, std::size_t shape_index, float bulge);
void set_curve_path_start(UiMemory& memory, std::size_t shape_index, float start);
void set_curve_path_flipped(UiMemory& memory, std::size_t shape_index, bool flipped);

std::optional<LiveTextEdit> pending(const UiMemory& memory);

// The pending text of this shape, else the stored one.
std::string live_text(const UiMemory& memory, std::size_t shape_index, std::string_view stored);
// The pending bulge of this shape, else the stored one.
float live_curve_bulge(const UiMemory& memory, std::size_t shape_index, float stored);

// The geometry to draw for the shape: the stored one when nothing pending
// (nor a hovered font of the text panel's picker) differs from it, else a
// Text with the pending values applied. A curved text is one line. Any
// other kind comes back unchanged.
core::drawing::ShapeGeometry geometry_with_live_edits(const UiMemory& memory, std::size_t shape_index,
                                                      const core::drawing::ShapeGeometry& geometry);

// The text shapes the canvas draws from their panel: the one whose text
// panel's picker hovers a font (in that font) and the one with pending
// values, each drawn from `geometry_with_live_edits`. Indices past the
// shapes and shapes that are no text are left out.
std::vector<canvas_draw::LiveText> scene_live_texts(const UiMemory& memory,
                                                    const std::vector<core::drawing::Shape>& shapes);

// Drops the record; when there was one, the canvas draws its shape afresh
// and a repaint is asked for.
void clear(UiMemory& memory);

// Makes the canvas's scene forget one shape's drawing and rebuild; nothing
// when the canvas has not stored its scene yet.
void forget_canvas_shape(UiMemory& memory, std::size_t shape_index);

}  // namespace app::drawing_ops::edit_text_live

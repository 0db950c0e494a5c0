/*
 * Puts a text onto the outline of another shape, takes it off again, measures the path, and tells
 * whether the pointer is over a shape that could carry the text. Both edits work on a copy of the
 * shape and hand it to modify_shape with the undo manager, after the checks that can refuse, so a
 * refusal leaves the drawing untouched. The picking checks only read the frame number kept in the
 * UI memory and change nothing.
 */
#include "app/model/drawing_ops/wrap_text.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_on_path.hpp"

namespace app::drawing_ops {

using core::drawing::Shape;
using core::drawing::ShapeGeometry;
using core::drawing::Text;

bool wrap_text_around(core::drawing::Drawing& drawing, std::size_t text_index, std::size_t host_index,
                      core::undo_manager::UndoManager& undo) {
  const std::vector<Shape>& shapes = drawing.shapes();
  if (text_index >= shapes.size() || host_index >= shapes.size()) return false;
  core::fonts::FontManager fonts;
  auto wrapped =
      core::fonts::text_on_path::wrap_text_around_shape(fonts, shapes[text_index].geometry, shapes[host_index]);
  if (!wrapped) return false;
  Shape changed = shapes[text_index];
  Text* text = std::get_if<Text>(&changed.geometry);
  if (text == nullptr) return false;
  // A path carries a single line. The line feed goes without a blank in its place, so "AB\nCD"
  // becomes "ABCD".
  std::erase(text->text, '\n');
  text->curve_path = std::move(wrapped->first);
  text->curve_path_start = wrapped->second;
  text->curved = true;
  return drawing.modify_shape(text_index, std::move(changed), undo);
}

bool unwrap_text(core::drawing::Drawing& drawing, std::size_t text_index, core::undo_manager::UndoManager& undo) {
  if (text_index >= drawing.shapes().size()) return false;
  Shape changed = drawing.shapes()[text_index];
  Text* text = std::get_if<Text>(&changed.geometry);
  // Refusing a text without a path keeps a second unwrap from recording an empty undo step.
  if (text == nullptr || !text->curve_path) return false;
  text->curve_path.reset();
  text->curve_path_start = 0.0f;
  return drawing.modify_shape(text_index, std::move(changed), undo);
}

std::optional<float> wrap_travel(const ShapeGeometry& geometry) {
  const auto [path, start] = core::drawing::text_curve_path(geometry);
  if (!path) return std::nullopt;
  std::vector<core::geometry::PointF32> points(path->points.begin(), path->points.end());
  // The closing edge is not stored as a point, so the first point is repeated at the end. A closed
  // 10 by 10 square then measures 40 instead of 30.
  if (path->closed && !points.empty()) points.push_back(points.front());
  float travel = 0.0f;
  // Starting at 1 means that no points or a single one add nothing and leave the travel at 0.
  for (std::size_t i = 1; i < points.size(); ++i) {
    travel += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  }
  // This comparison is also false for NaN, so such a path gives no length either.
  if (travel > 0.0f) return travel;
  return std::nullopt;
}

bool is_wrap_host_kind(const ShapeGeometry& geometry) {
  return !std::holds_alternative<Text>(geometry) && !std::holds_alternative<core::drawing::RasterImage>(geometry);
}

bool wrap_picking_active(const ui_memory::UiMemory& memory, std::uint64_t current_frame) {
  const auto asked = memory.get<std::uint64_t>(slots::text_wrap_picking);
  // If 10 was stored, frames 10 and 11 count as picking and frame 12 does not. The extra frame
  // covers a reader that runs before the panel has stored its number for the current frame.
  return asked && current_frame <= *asked + 1;
}

bool hovering_host(const ui_memory::UiMemory& memory, std::uint64_t current_frame,
                   std::optional<std::size_t> hovered_shape, std::optional<std::size_t> text_index,
                   const std::vector<Shape>& shapes, std::optional<core::geometry::PointF32> pointer) {
  if (!wrap_picking_active(memory, current_frame)) return false;
  // Both sides are optionals: without a text_index, a hovered shape differs from it and passes
  // this test.
  if (hovered_shape && *hovered_shape < shapes.size() && hovered_shape != text_index &&
      is_wrap_host_kind(shapes[*hovered_shape].geometry)) {
    return true;
  }
  if (!pointer) return false;
  // The index is tested and then lowered, so the loop ends at 0 without the unsigned value
  // wrapping below it.
  for (std::size_t i = shapes.size(); i-- > 0;) {
    if (text_index && i == *text_index) continue;
    if (!is_wrap_host_kind(shapes[i].geometry)) continue;
    const ShapeBounds box = get_shape_bounds(shapes[i]);
    if (pointer->x >= box.min_x && pointer->x <= box.max_x && pointer->y >= box.min_y && pointer->y <= box.max_y) {
      return true;
    }
  }
  return false;
}

Text draft_geometry(const state::TextDraftState& draft) {
  Text t;
  t.text = draft.text;
  t.font_type = draft.font;
  t.font_size = draft.size;
  t.alignment = draft.alignment;
  t.bold = draft.bold;
  t.italic = draft.italic;
  t.letter_spacing = draft.letter_spacing;
  t.line_height = draft.line_height;
  t.rotation = draft.rotation;
  t.curved = draft.curved;
  t.curve_bulge = draft.curve_bulge;
  t.curve_path_start = draft.curve_path_start;
  t.curve_path = draft.curve_path;
  // The position comes from the draft's centre, not from its separate anchor.
  t.center_x = draft.center.x;
  t.center_y = draft.center.y;
  t.scale_x = 1.0f;
  t.scale_y = 1.0f;
  return t;
}

}  // namespace app::drawing_ops

/*
 * Keeps the unsaved edits of one text shape in interface memory and lays them over the stored
 * shape for display. Setters merge one field at a time into a single record; readers take each
 * field from the record if it is set there and from the stored shape otherwise. A font hovered in
 * the panel is a separate preview, combined with the record only when a geometry is built. Storing
 * or clearing edits also drops the shape's cached canvas mesh and asks for a repaint, while the
 * stored shapes are never changed here.
 */
#include "app/model/drawing_ops/edit_text_live.hpp"

#include <cmath>
#include <memory>
#include <utility>
#include <variant>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"

namespace app::drawing_ops::edit_text_live {

using core::drawing::ShapeGeometry;
using core::drawing::Text;
using ui_memory::Id;

namespace {

// Only one shape can have live edits. A record held for the same shape is extended, so changing
// the bulge keeps the typed text; one held for another shape is replaced by a fresh record. The
// new record is stored before the repaint is requested, so that the redraw finds it.
template <class Change>
void set_value(UiMemory& memory, std::size_t shape_index, Change change) {
  std::optional<LiveTextEdit> held = pending(memory);
  LiveTextEdit record;
  if (held && held->shape_index == shape_index) record = std::move(*held);
  record.shape_index = shape_index;
  change(record);
  memory.set(slots::edit_text_live, std::move(record));
  forget_canvas_shape(memory, shape_index);
  repaint_signal::request_repaint();
}

// Gives nothing when the record belongs to another shape, so edits cannot show up on the wrong
// text.
std::optional<LiveTextEdit> record_for(const UiMemory& memory, std::size_t shape_index) {
  std::optional<LiveTextEdit> held = pending(memory);
  if (!held || held->shape_index != shape_index) return std::nullopt;
  return held;
}

// Differences in bulge or path start up to this size count as no edit.
constexpr float kSameValue = 1e-6f;

}  // namespace

void set_text(UiMemory& memory, std::size_t shape_index, std::string text) {
  set_value(memory, shape_index, [&](LiveTextEdit& r) { r.text = std::move(text); });
}
void set_curved(UiMemory& memory, std::size_t shape_index, bool curved) {
  set_value(memory, shape_index, [&](LiveTextEdit& r) { r.curved = curved; });
}
void set_curve_bulge(UiMemory& memory, std::size_t shape_index, float bulge) {
  set_value(memory, shape_index, [&](LiveTextEdit& r) { r.curve_bulge = bulge; });
}
void set_curve_path_start(UiMemory& memory, std::size_t shape_index, float start) {
  set_value(memory, shape_index, [&](LiveTextEdit& r) { r.curve_path_start = start; });
}
void set_curve_path_flipped(UiMemory& memory, std::size_t shape_index, bool flipped) {
  set_value(memory, shape_index, [&](LiveTextEdit& r) { r.flipped = flipped; });
}

std::optional<LiveTextEdit> pending(const UiMemory& memory) { return memory.get(slots::edit_text_live); }

std::string live_text(const UiMemory& memory, std::size_t shape_index, std::string_view stored) {
  const std::optional<LiveTextEdit> r = record_for(memory, shape_index);
  // A text edited down to nothing still counts as an edit, because the optional then holds an
  // empty string.
  return r && r->text ? *r->text : std::string(stored);
}

float live_curve_bulge(const UiMemory& memory, std::size_t shape_index, float stored) {
  const std::optional<LiveTextEdit> r = record_for(memory, shape_index);
  return r && r->curve_bulge ? *r->curve_bulge : stored;
}

ShapeGeometry geometry_with_live_edits(const UiMemory& memory, std::size_t shape_index,
                                       const ShapeGeometry& geometry) {
  const Text* stored = std::get_if<Text>(&geometry);
  if (stored == nullptr) return geometry;

  std::optional<core::fonts::FontType> hover_font;
  if (auto hover = memory.get<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview);
      hover && hover->shape_index == shape_index) {
    hover_font = std::move(hover->font);
  }
  const std::optional<LiveTextEdit> r = record_for(memory, shape_index);
  // A text without a curve path counts as not flipped.
  const bool stored_flipped = stored->curve_path && stored->curve_path->flipped;
  const bool curved = r && r->curved ? *r->curved : stored->curved;
  const float bulge = r && r->curve_bulge ? *r->curve_bulge : stored->curve_bulge;
  const float start = r && r->curve_path_start ? *r->curve_path_start : stored->curve_path_start;
  const bool flipped = r && r->flipped ? *r->flipped : stored_flipped;
  std::string text = r && r->text ? *r->text : stored->text;
  // Curved text runs on one line, so "ab\ncd" is shown as "abcd". This comes before the comparison
  // below, so curved text stored with line breaks counts as changed.
  if (curved) std::erase(text, '\n');

  const bool unchanged = text == stored->text && curved == stored->curved &&
                         std::abs(bulge - stored->curve_bulge) <= kSameValue &&
                         std::abs(start - stored->curve_path_start) <= kSameValue && flipped == stored_flipped &&
                         (!hover_font || *hover_font == stored->font_type);
  if (unchanged) return geometry;

  // Starting from the stored text keeps the fields that have no live edit.
  Text live = *stored;
  live.text = std::move(text);
  if (hover_font) live.font_type = std::move(*hover_font);
  // The flip is kept inside the curve path, so it is applied only where one exists.
  if (live.curve_path) live.curve_path->flipped = flipped;
  live.curved = curved;
  live.curve_bulge = bulge;
  live.curve_path_start = start;
  return live;
}

std::vector<canvas_draw::LiveText> scene_live_texts(const UiMemory& memory,
                                                    const std::vector<core::drawing::Shape>& shapes) {
  std::vector<canvas_draw::LiveText> out;
  // Stale indices and shapes that are not texts are skipped, and a shape already listed is not
  // added again.
  const auto add = [&](std::size_t index, std::optional<core::fonts::FontType> hover_font) {
    if (index >= shapes.size() || !std::holds_alternative<Text>(shapes[index].geometry)) return;
    for (const canvas_draw::LiveText& live : out) {
      if (live.shape_index == index) return;
    }
    out.push_back({index, geometry_with_live_edits(memory, index, shapes[index].geometry), std::move(hover_font)});
  };
  // The hover goes first so that its entry, which carries the font, wins when both concern the
  // same shape. No edit is lost by this, since the geometry combines the hover with the pending
  // record. The result holds at most two entries.
  if (auto hover = memory.get<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview)) {
    add(hover->shape_index, std::move(hover->font));
  }
  if (const std::optional<LiveTextEdit> held = pending(memory)) add(held->shape_index, std::nullopt);
  return out;
}

void clear(UiMemory& memory) {
  const std::optional<LiveTextEdit> held = memory.take(slots::edit_text_live);
  // With no edits held there is nothing to redraw, so no repaint is requested.
  if (!held) return;
  forget_canvas_shape(memory, held->shape_index);
  repaint_signal::request_repaint();
}

void forget_canvas_shape(UiMemory& memory, std::size_t shape_index) {
  const auto canvas = memory.get<std::shared_ptr<canvas_draw::GfxCanvas>>(slots::gfx_canvas_instance);
  // Both the slot and the pointer in it can be empty, so each is checked.
  if (canvas && *canvas) (*canvas)->forget_shape_mesh(shape_index);
}

}  // namespace app::drawing_ops::edit_text_live

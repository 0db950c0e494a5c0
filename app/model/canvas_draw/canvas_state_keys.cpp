/*
 * Reads and writes the canvas's slots in the interface memory, turning what is stored into values
 * the canvas can use directly. The two handle functions create their object on first use and store
 * it, so later calls share it. The other readers leave the memory unchanged and give a default or
 * none when the slot has no value of the expected type.
 */
#include "app/model/canvas_draw/canvas_state_keys.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/base/number_text.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "core/shapes/font_type.hpp"

namespace app::canvas_draw {

using ui_memory::Id;

// Both are shared handles: the stored one, or a new one stored for the
// frames to come.
std::shared_ptr<GfxCanvas> canvas_instance(UiMemory& memory) {
  // A stored null handle counts as missing, so the caller gets a usable canvas either way.
  if (auto held = memory.get(slots::gfx_canvas_instance); held && *held) return *held;
  auto made = std::make_shared<GfxCanvas>();
  memory.set(slots::gfx_canvas_instance, made);
  return made;
}

// The same shared handle goes to each caller, so a result one of them puts in the slot is seen by
// the others, under the slot's own mutex.
std::shared_ptr<PreviewBakeSlot> preview_bake_slot(UiMemory& memory) {
  if (auto held = memory.get(slots::preview_bake_result); held && *held) return *held;
  auto made = std::make_shared<PreviewBakeSlot>();
  memory.set(slots::preview_bake_result, made);
  return made;
}

bool font_hover_preview_active(const UiMemory& memory) {
  // The two slots hold different types, so each is asked for its own; a value in either is enough.
  return memory.get<core::fonts::FontType>(slots::new_text_font_hover_preview).has_value() ||
         memory.get<EditTextFontHover>(slots::edit_text_font_hover_preview).has_value();
}

bool canvas_flag(const UiMemory& memory, const ui_memory::TypedId<bool>& slot) { return memory.get_or(slot, false); }

std::vector<std::size_t> shape_index_set(const UiMemory& memory,
                                         const ui_memory::TypedId<std::vector<std::size_t>>& slot) {
  std::vector<std::size_t> indices = memory.get_or(slot, {});
  // Sorting comes first because std::unique drops only neighbouring repeats: {5, 1, 5, 3, 1}
  // becomes {1, 1, 3, 5, 5}, then {1, 3, 5}.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

double offset_preview_amount(const UiMemory& memory) {
  return memory.get_or<double>(slots::offset_preview_amount, 0.0);
}

float fillet_radius_value(const UiMemory& memory) {
  const auto text = memory.get<std::string>(slots::fillet_radius_value);
  if (!text) return 0.0f;
  const float radius = number_text::read_trimmed_number(*text).value_or(0.0f);
  // An infinity or NaN would spread through later arithmetic, so it becomes 0 like unreadable
  // text.
  return std::isfinite(radius) ? radius : 0.0f;
}

std::optional<std::vector<PreviewRect>> qr_code_preview_rects(const UiMemory& memory) {
  return memory.get<std::vector<PreviewRect>>(slots::qr_code_preview_rects);
}

std::optional<std::uint64_t> start_point_index(const UiMemory& memory, std::size_t shape_index) {
  // The shape's index is part of the slot's key, so a value set for shape 3 is not found for shape
  // 4.
  return memory.get<std::uint64_t>(slots::start_point_index_of_shape.at(shape_index));
}

void set_start_point_index(UiMemory& memory, std::size_t shape_index, std::uint64_t point_index) {
  memory.set<std::uint64_t>(slots::start_point_index_of_shape.at(shape_index), point_index);
}

// None means no choice was stored, which differs from a stored false.
std::optional<bool> start_point_mid_edge(const UiMemory& memory, std::size_t shape_index) {
  return memory.get<bool>(slots::start_point_mid_edge_of_shape.at(shape_index));
}

void set_start_point_mid_edge(UiMemory& memory, std::size_t shape_index, bool mid_edge) {
  memory.set<bool>(slots::start_point_mid_edge_of_shape.at(shape_index), mid_edge);
}

std::optional<bool> shape_drag_state(const UiMemory& memory) {
  return memory.get<bool>(slots::shape_drag_in_progress);
}

void remove_drag_alignment_guides(UiMemory& memory) { memory.remove(slots::shape_drag_alignment_guides); }

}  // namespace app::canvas_draw

/*
 * Lays out, hit-tests and drags a double-headed arrow that bends curved text by changing its
 * bulge. On each update find_target picks the text, either the one being placed or the one
 * selected, the arrow is computed from it, and press, drag and release are then handled in that
 * order. What must outlast a frame sits in a TextCurveHandleState in the UI memory, which is
 * removed when there is no text to act on. Live writes go through a throwaway undo manager, so
 * only the release reaches the real history.
 */
#include "app/model/canvas/text_curve_handle.hpp"

#include <cmath>
#include <utility>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/drawing_ops/text_draft.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"

namespace app::canvas::text_curve_handle {

using core::drawing::Shape;
using ui_memory::Id;
namespace live = drawing_ops::edit_text_live;

namespace {

constexpr float kDegToRad = 0.017453292f;
// Both pick distances are compared in window pixels, so the arrow is equally easy to grab at every
// zoom.
constexpr float kEndPickPixels = 10.0f;
constexpr float kShaftPickPixels = 6.0f;

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Projects p onto the line and clamps to the segment, so past an end the distance is to that end:
// for (12, 3) against (0, 0)-(10, 0), t is 1.2, clamped to 1, giving about 3.6. A segment of zero
// length counts as the point a.
float distance_to_segment(Point p, Point a, Point b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return distance(p, {a.x + t * dx, a.y + t * dy});
}

struct Target {
  TextCurveParams params;
  bool draft = false;
  std::optional<std::size_t> shape;
};

// A curved draft that is anchored, has text and follows no path wins over the selection. Otherwise
// exactly one shape must be selected, and it must be a curved text without a path.
std::optional<Target> find_target(const ui_memory::UiMemory& memory, std::span<const std::size_t> selection,
                                   const core::drawing::Drawing& drawing,
                                   const std::optional<state::TextDraftState>& draft) {
  if (draft && draft->anchored && draft->curved && !draft->curve_path && !draft->text.empty()) {
    const PointF32 centre = drawing_ops::world_center_for_text_draft(*draft);
    return Target{drawing_ops::draft_layout_params(*draft, centre.x, centre.y), true, std::nullopt};
  }
  if (selection.size() != 1 || selection[0] >= drawing.shapes().size()) return std::nullopt;
  const std::size_t index = selection[0];
  const auto* text = std::get_if<core::drawing::Text>(&drawing.shapes()[index].geometry);
  if (!text) return std::nullopt;
  bool curved = text->curved;
  // The open text editor may have switched the curve on or off without the shape knowing yet; its
  // pending value decides when it is for this shape.
  if (const auto pending = live::pending(memory); pending && pending->shape_index == index && pending->curved) {
    curved = *pending->curved;
  }
  if (!curved || text->curve_path) return std::nullopt;
  std::optional<TextCurveParams> params = TextCurveParams::from_text_geometry(drawing.shapes()[index].geometry);
  if (!params) return std::nullopt;
  // The stored shape may still be straight here, so the flag is forced, and bulge and text are
  // taken from the live edits with the shape's own values as fallback.
  params->curved = true;
  params->curve_bulge = live::live_curve_bulge(memory, index, text->curve_bulge);
  params->text = live::live_text(memory, index, text->text);
  return Target{std::move(*params), false, index};
}

// Writes the shape while the drag runs: a new revision, no step in the
// project's history.
void write_live(core::drawing::Drawing& drawing, std::size_t index, Shape shape) {
  core::undo_manager::UndoManager scratch;
  drawing.modify_shape(index, std::move(shape), scratch);
}

}  // namespace

// The inch value is the same length converted: 14 / 25.4 = 0.5511811. Every unit other than Inch
// gets 14.
float handle_half_length(core_types::units::Unit unit) {
  return unit == core_types::units::Unit::Inch ? 0.5511811f : 14.0f;
}

// The scaling runs in double so that float rounding of the product does not decide which way a
// half goes.
float round_bulge(float bulge) { return static_cast<float>(std::round(static_cast<double>(bulge) * 1000.0) / 1000.0); }

TextCurveFrame update_text_curve_handle(ui_memory::UiMemory& memory, const TextCurveInput& input,
                                        const CoordinateTransformer& transform,
                                        std::span<const std::size_t> selection, core::drawing::Drawing& drawing,
                                        core::undo_manager::UndoManager& undo,
                                        std::optional<state::TextDraftState>& draft, core_types::units::Unit unit) {
  TextCurveFrame out;
  const bool menu_open = memory.get_or<bool>(slots::context_menu_open_at_frame_start, false);
  TextCurveHandleState state = memory.get_or<TextCurveHandleState>(slots::text_curve_handle_state, {});

  std::optional<Target> target = find_target(memory, selection, drawing, draft);
  // If the text stops qualifying in the middle of a drag, the values kept from the press stand in
  // for it, so the drag can still reach its release.
  if (!target && state.dragging && state.start_params) {
    target = Target{*state.start_params, state.target_is_draft, state.shape_index};
  }
  if (!target) {
    memory.remove(slots::text_curve_handle_state);
    return out;
  }

  core::fonts::FontManager fonts;
  const PointF32 c = core::fonts::text_layout::text_world_chord_center(fonts, target->params);
  const float theta = target->params.rotation * kDegToRad;
  // Unit normal of the baseline: at rotation 0 it is (0, 1), straight up in world space, and at 90
  // degrees it is (-1, 0).
  const PointF32 n{-std::sin(theta), std::cos(theta)};
  const float half = handle_half_length(unit);
  const Point centre = transform.to_screen({c.x, c.y});
  const Point end1 = transform.to_screen({c.x + half * n.x, c.y + half * n.y});
  const Point end2 = transform.to_screen({c.x - half * n.x, c.y - half * n.y});
  const bool shaft = distance(end1, end2) >= 1e-3f;

  bool hovered = false;
  if (input.pointer) {
    const Point p = *input.pointer;
    hovered = distance(p, centre) <= kEndPickPixels || distance(p, end1) <= kEndPickPixels ||
              distance(p, end2) <= kEndPickPixels || (shaft && distance_to_segment(p, end2, end1) <= kShaftPickPixels);
  }

  // The press freezes bulge, rotation and world position, and later frames measure from these. A
  // draft has no shape, so shape_before stays empty for it.
  if (!menu_open && hovered && input.pressed && input.pointer) {
    const Point world = transform.to_world(*input.pointer);
    state.target_is_draft = target->draft;
    state.shape_index = target->shape;
    state.start_params = target->params;
    state.start_bulge = target->params.curve_bulge;
    state.start_rotation = target->params.rotation;
    state.start_world = {world.x, world.y};
    state.shape_before.reset();
    if (target->shape && *target->shape < drawing.shapes().size()) state.shape_before = drawing.shapes()[*target->shape];
    state.dragging = true;
  }

  if (state.dragging && !menu_open && input.held && input.pointer) {
    const Point world = transform.to_world(*input.pointer);
    const float turn = state.start_rotation * kDegToRad;
    // Only the movement along the normal counts. At rotation 0 a pointer 3 units up and 5 to the
    // side gives 3, so a starting bulge of 1 becomes 4.
    const float along = (world.x - state.start_world.x) * -std::sin(turn) + (world.y - state.start_world.y) * std::cos(turn);
    const float bulge = round_bulge(state.start_bulge + along);
    if (state.target_is_draft) {
      if (draft) draft->curve_bulge = bulge;
    } else if (state.shape_index && *state.shape_index < drawing.shapes().size()) {
      const Shape& shape = drawing.shapes()[*state.shape_index];
      // An unchanged bulge is not written, which spares the shape a new revision while the pointer
      // rests or slides sideways.
      if (const auto* text = std::get_if<core::drawing::Text>(&shape.geometry);
          text && std::abs(text->curve_bulge - bulge) > 1e-6f) {
        Shape edited = shape;
        std::get<core::drawing::Text>(edited.geometry).curve_bulge = bulge;
        write_live(drawing, *state.shape_index, std::move(edited));
        out.changed = true;
        live::set_curve_bulge(memory, *state.shape_index, bulge);
      }
    }
    if (state.start_params) state.start_params->curve_bulge = bulge;
    repaint_signal::request_repaint();
  }

  if (state.dragging && input.released) {
    // The whole drag becomes one step: the shape as it was at the press is
    // put back and the bent one installed through the history.
    if (!state.target_is_draft && state.shape_before && state.shape_index &&
        *state.shape_index < drawing.shapes().size() &&
        std::holds_alternative<core::drawing::Text>(drawing.shapes()[*state.shape_index].geometry)) {
      Shape edited = drawing.shapes()[*state.shape_index];
      write_live(drawing, *state.shape_index, *state.shape_before);
      // With the restored shape's revision on the bent copy, the two differ only in content, so a
      // drag that changed nothing is not told apart by revision alone.
      edited.geometry_revision = drawing.shapes()[*state.shape_index].geometry_revision;
      if (drawing.modify_shape(*state.shape_index, std::move(edited), undo)) out.changed = true;
    }
    state.dragging = false;
    state.start_params.reset();
    state.shape_before.reset();
  }

  state.hovered = hovered;
  memory.set(slots::text_curve_handle_state, state);
  out.dragging = state.dragging;
  out.drawing = HandleDrawing{centre, end1, end2, shaft, hovered || state.dragging,
                              hovered || state.dragging ? 5.5f : 4.0f};
  return out;
}

}  // namespace app::canvas::text_curve_handle

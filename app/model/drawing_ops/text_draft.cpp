/*
 * Turns a text draft into layout input and derives from it the stored centre, the caret line and
 * the caret's steps. The centre is measured on a straight copy of the text whose frame has its
 * origin at that centre, so offsets in its box can be taken straight from the anchor. The caret
 * line then feeds this centre into a layout that does carry the draft's curve and rotation. Caret
 * positions count characters and not bytes, and the UTF-8 helpers convert between the two. Nothing
 * is kept between calls.
 */
#include "app/model/drawing_ops/text_draft.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/model/shape_geometry/shape_bounds.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core_types/utf8.hpp"
#include "core_types/work_limits.hpp"

namespace app::drawing_ops {

namespace tl = core::fonts::text_layout;
using core::drawing::Text;
using core::drawing::TextAlignment;

namespace {

// The straight text of the draft (no path, no bulge) in its own frame.
Text straight_text_of(std::string_view text, const core::fonts::FontType& font, TextAlignment alignment, bool bold,
                      bool italic, float size, float letter_spacing, float line_height, float scale_x,
                      float scale_y) {
  Text t;
  t.text = std::string(text);
  t.font_type = font;
  t.alignment = alignment;
  t.bold = bold;
  t.italic = italic;
  t.font_size = size;
  t.letter_spacing = letter_spacing;
  t.line_height = line_height;
  t.scale_x = scale_x;
  t.scale_y = scale_y;
  return t;
}

// The scale of 1 matches draft_layout_params, so the measured box and the laid-out text have the
// same size.
Text straight_draft_text(const TextDraftState& d) {
  return straight_text_of(d.text, d.font, d.alignment, d.bold, d.italic, d.size, d.letter_spacing, d.line_height,
                          1.0f, 1.0f);
}

// The frame's origin is the stored centre, so the x returned is also the distance from that centre
// to the aligned point.
float alignment_anchor_x(const TextLocalBox& box, TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Left: return box.min.x;
    case TextAlignment::Center: return box.pivot.x;
    case TextAlignment::Right: return box.max.x;
  }
  // Reached only by a value outside the three enumerators, which then counts as left.
  return box.min.x;
}

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3
// gives 0xC0.
bool is_continuation_byte(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

tl::TextLayoutParams draft_layout_params(const TextDraftState& draft, float center_x, float center_y) {
  tl::TextLayoutParams p;
  p.text = draft.text;
  p.curve_path = draft.curve_path;
  p.font_type = draft.font;
  p.font_size = draft.size;
  p.center_x = center_x;
  p.center_y = center_y;
  p.letter_spacing = draft.letter_spacing;
  p.line_height = draft.line_height;
  p.rotation = draft.rotation;
  p.scale_x = 1.0f;
  p.scale_y = 1.0f;
  p.curve_bulge = draft.curve_bulge;
  p.curve_path_start = draft.curve_path_start;
  p.bold = draft.bold;
  p.italic = draft.italic;
  p.curved = draft.curved;
  p.alignment = draft.alignment;
  return p;
}

PointF32 world_center_for_text_draft(const TextDraftState& draft) {
  // A curve path wins over the anchor, so an anchored draft on a path still answers with its own
  // centre.
  if (!draft.anchored || draft.curve_path) return draft.center;
  if (draft.text.empty()) return draft.anchor;
  const TextLocalBox box = text_local_aligned_bounds_and_pivot(straight_draft_text(draft));
  // With the anchor at x 50, right alignment and a box ending at 12, the centre is 38 and the
  // right edge lands on 38 + 12 = 50.
  return {draft.anchor.x - alignment_anchor_x(box, draft.alignment), draft.anchor.y};
}

PointF32 local_point_to_world_for_draft(const TextDraftState& draft, float local_x, float local_y, float center_x,
                                        float center_y) {
  core::fonts::FontManager fonts;
  const tl::TextLayoutParams params = draft_layout_params(draft, center_x, center_y);
  // The pivot comes from the same parameters as the conversion below; a pivot from another layout
  // would turn the point about the wrong place.
  const PointF32 pivot = tl::layout_text_glyphs(fonts, params).pivot;
  return tl::text_world_point(params, pivot, {local_x, local_y});
}

std::pair<PointF32, PointF32> caret_world_line_endpoints(const TextDraftState& draft) {
  if (!draft.anchored) return {draft.center, draft.center};
  if (draft.text.empty()) {
    // There are no glyphs to measure, so the height comes from the size alone.
    const float height = draft.size * tl::kTextEmFactor * draft.line_height;
    return {{draft.anchor.x, draft.anchor.y + height}, draft.anchor};
  }
  Text local = straight_draft_text(draft);
  // Only the measuring copy gets the bend back, so the caret is as high as the bent text, while
  // the centre below still comes from the straight one.
  local.curved = draft.curved;
  local.curve_bulge = draft.curve_bulge;
  const TextLocalBox box = text_local_aligned_bounds_and_pivot(local);
  const float height = box.max.y - box.min.y;
  const PointF32 c = world_center_for_text_draft(draft);

  core::fonts::FontManager fonts;
  const tl::TextLayoutParams params = draft_layout_params(draft, c.x, c.y);
  const float x = tl::caret_chord_x_at_char_index(fonts, params, draft.caret);
  PointF32 top{x, box.max.y};
  PointF32 bottom{x, box.min.y};
  // A bulge this close to zero counts as straight and keeps the upright caret set above.
  if (draft.curved && std::abs(draft.curve_bulge) > 1e-6f) {
    const PointF32 b = tl::text_local_baseline_point_at_chord_x(fonts, params, x);
    const PointF32 n = tl::text_local_ascender_normal_at_chord_x(fonts, params, x);
    // The top is the baseline point moved by the full height along the normal: from (2, 1) with
    // normal (0, 1) and height 10 it is (2, 11).
    top = {b.x + height * n.x, b.y + height * n.y};
    bottom = b;
  }
  // Both ends take the same centre and are turned last, so the caret keeps its length at any
  // rotation.
  return {local_point_to_world_for_draft(draft, top.x, top.y, c.x, c.y),
          local_point_to_world_for_draft(draft, bottom.x, bottom.y, c.x, c.y)};
}

std::size_t character_count(std::string_view text) { return core_types::utf8_character_count(text); }

bool cap_text_characters(std::string& text) {
  const std::string_view kept = core_types::first_utf8_characters(text, core_types::work_limits::kMaxTextCharacters);
  if (kept.size() == text.size()) return false;
  // Cutting by size relies on the kept view starting where the text starts; the view is not used
  // after the resize.
  text.resize(kept.size());
  return true;
}

std::string text_cap_note(std::string_view text) {
  using core_types::work_limits::kMaxTextCharacters;
  // The note appears as soon as the text is full, not only once something has been cut.
  if (character_count(text) < kMaxTextCharacters) return {};
  return "A text holds at most " + std::to_string(kMaxTextCharacters) + " characters; what goes past them is left out.";
}

std::size_t byte_offset_of_character(std::string_view text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation_byte(static_cast<unsigned char>(text[i]))) continue;
    // `seen` counts the characters that began before byte i. In "aéb" index 2 passes bytes 0 and
    // 1, skips 2 and returns 3.
    if (seen == index) return i;
    ++seen;
  }
  return text.size();
}

std::size_t character_index_of_byte(std::string_view text, std::size_t byte_offset) {
  const std::size_t end = std::min(byte_offset, text.size());
  std::size_t index = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (!is_continuation_byte(static_cast<unsigned char>(text[i]))) ++index;
  }
  // A byte inside a character belongs to the character it continues.
  if (end < text.size() && is_continuation_byte(static_cast<unsigned char>(text[end])) && index > 0) --index;
  return index;
}

bool move_draft_caret_with_arrow_keys(TextDraftState& draft, const input::InputSnapshot& input, bool keyboard_taken) {
  if (!draft.anchored || keyboard_taken) return false;
  auto pressed = [&](input::Key key) {
    // Asking whether a press exists, and not how many, makes repeated events of one key a single
    // step.
    return std::any_of(input.keys.begin(), input.keys.end(),
                       [&](const input::KeyEvent& e) { return e.key == key && e.pressed; });
  };
  const std::size_t count = character_count(draft.text);
  bool moved = false;
  if (pressed(input::Key::left)) {
    if (draft.caret > 0) --draft.caret;
    moved = true;
  }
  if (pressed(input::Key::right)) {
    if (draft.caret < count) ++draft.caret;
    moved = true;
  }
  // A caret of 9 in a text of 3 characters goes to 8 with Left and is then brought to 3. Without
  // an arrow press it is left as it was.
  if (moved) draft.caret = std::min(draft.caret, count);
  return moved;
}

std::pair<float, float> text_storage_center_for_alignment_change(
    std::string_view text, const core::fonts::FontType& font_type, bool bold, bool italic, TextAlignment old_alignment,
    TextAlignment new_alignment, float font_size, float letter_spacing, float line_height, float scale_x, float scale_y,
    float center_x, float center_y) {
  const TextLocalBox before = text_local_aligned_bounds_and_pivot(straight_text_of(
      text, font_type, old_alignment, bold, italic, font_size, letter_spacing, line_height, scale_x, scale_y));
  const TextLocalBox after = text_local_aligned_bounds_and_pivot(straight_text_of(
      text, font_type, new_alignment, bold, italic, font_size, letter_spacing, line_height, scale_x, scale_y));
  // If the old point lies 10 left of the centre and the new one 10 right of it, a centre at 30
  // becomes 10, and both points are at x 20.
  return {center_x + alignment_anchor_x(before, old_alignment) - alignment_anchor_x(after, new_alignment), center_y};
}

}  // namespace app::drawing_ops

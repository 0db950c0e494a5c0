#pragma once
// The geometry of a text being drafted: the user clicks the canvas for the
// anchor, then types in the New Text panel. Until the text is created the
// canvas shows it with a caret line where the next character goes; the left
// and right arrow keys move that caret while no text field has the
// keyboard. Also the stored centre that keeps an existing text's alignment
// point in place when its alignment changes.
//
// Local frame of a text: origin at its stored centre, x along the first
// baseline, y up, the first baseline at y = 0, before rotation. Every call
// that lays out text builds its own font registry.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"

namespace app::drawing_ops {

using core::geometry::PointF32;
using state::TextDraftState;

// The layout input of the draft placed at (center_x, center_y), scale 1.
core::fonts::text_layout::TextLayoutParams draft_layout_params(const TextDraftState& draft, float center_x,
                                                               float center_y);

// Where the draft is stored: its own centre while it is not anchored or
// follows a curve path; the anchor while its text is empty; otherwise the
// centre that puts the left edge, pivot or right edge of the straight text
// (by alignment) on the anchor, with the first baseline at the anchor's
// height. Rotation plays no part.
PointF32 world_center_for_text_draft(const TextDraftState& draft);

// The local point turned by the draft's rotation about the laid-out pivot
// and moved to the centre.
PointF32 local_point_to_world_for_draft(const TextDraftState& draft, float local_x, float local_y, float center_x,
                                        float center_y);

// The caret line, top end first, in world coordinates.
std::pair<PointF32, PointF32> caret_world_line_endpoints(const TextDraftState& draft);

// The number of characters (UTF-8 code points) of a text.
std::size_t character_count(std::string_view text);
// Cuts the text after the most characters a text shape may hold (see
// kMaxTextCharacters); returns whether it cut.
bool cap_text_characters(std::string& text);
// What a text field holding that many characters says under it; empty
// while the text holds fewer.
std::string text_cap_note(std::string_view text);
// The byte offset of the character at `index` (clamped to the end).
std::size_t byte_offset_of_character(std::string_view text, std::size_t index);
// The character index of a byte offset (a byte inside a character counts
// as that character; past the end gives the character count).
std::size_t character_index_of_byte(std::string_view text, std::size_t byte_offset);

// The arrow keys of one frame applied to the draft's caret: nothing unless
// the draft is anchored and `keyboard_taken` (a text field has focus) is
// false. A Left press moves one character back (not below 0) and a Right
// press one forward (not past the end); either press counts as a move, also
// when the caret stays. Each key counts once per frame, Left before Right.
// After a move the caret is clamped to the text. Returns whether it moved.
bool move_draft_caret_with_arrow_keys(TextDraftState& draft, const input::InputSnapshot& input, bool keyboard_taken);

// The stored centre after an alignment change that keeps the old
// alignment's point of the straight, unrotated text where it was.
std::pair<float, float> text_storage_center_for_alignment_change(
    std::string_view text, const core::fonts::FontType& font_type, bool bold, bool italic,
    core::drawing::TextAlignment old_alignment, core::drawing::TextAlignment new_alignment, float font_size,
    float letter_spacing, float line_height, float scale_x, float scale_y, float center_x, float center_y);

}  // namespace app::drawing_ops

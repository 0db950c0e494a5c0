#pragma once
// The New Text panel's content field and the draft's caret: the field's
// cursor becomes the caret while the field is being edited, and the left
// and right arrow keys move the caret, and the field's cursor with it,
// while no text field has the keyboard.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/text_draft.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

// The multi-line content field over the draft's text, `rows` lines high at
// least, hinting "Click canvas first…" until the draft is placed and "Type
// here…" after; it takes the keyboard when the canvas has just placed the
// draft.
// Stores its id under "new_text_content_focus"; while it is being
// edited the caret follows its cursor (in characters, never past the end).
widgets::Response show_new_text_content_field(widgets::Region& ui, ui_memory::UiMemory& memory,
                                              state::TextDraftState& draft, int rows);

// One frame's arrow keys for an anchored draft while no text field has the
// keyboard: the caret moves, the content field's stored cursor is put at
// the caret (when the field has editing state) and a repaint is asked for.
// True when the caret moved.
bool handle_draft_text_caret_arrow_keys(ui_memory::UiMemory& memory, state::TextDraftState& draft,
                                        const input::InputSnapshot& input);

// The content field's stored cursor in characters; none when it has no
// editing state.
std::optional<std::size_t> content_field_cursor(const ui_memory::UiMemory& memory);

}  // namespace app::drawing_ops

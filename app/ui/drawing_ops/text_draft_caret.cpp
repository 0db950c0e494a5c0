#include "app/ui/drawing_ops/text_draft_caret.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/widgets/fields.hpp"

namespace app::drawing_ops {

using ui_memory::Id;

namespace {

// The editing state of the content field, when ImGui still holds it.
ImGuiInputTextState* content_state(const ui_memory::UiMemory& memory) {
  if (ImGui::GetCurrentContext() == nullptr) return nullptr;
  const std::optional<std::uint32_t> id = memory.get<std::uint32_t>(slots::new_text_content_focus);
  if (!id || *id == 0) return nullptr;
  return ImGui::GetInputTextState(*id);
}

// Whether a text field is being edited (it has the keyboard). ImGui's own
// flag for this lags one frame behind a click that leaves the field.
bool text_field_has_keyboard() {
  if (ImGui::GetCurrentContext() == nullptr) return false;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
}

}  // namespace

widgets::Response show_new_text_content_field(widgets::Region& ui, ui_memory::UiMemory& memory,
                                              state::TextDraftState& draft, int rows) {
  // A text just placed on the canvas sends the keyboard here.
  if (memory.take<bool>(slots::new_text_focus_requested).value_or(false) && ImGui::GetCurrentContext() != nullptr)
    ImGui::SetKeyboardFocusHere();
  // While empty the field says what comes next: place the text, then type.
  const std::string_view hint = draft.anchored ? "Type here\u2026" : "Click canvas first\u2026";
  const widgets::Response field = widgets::shape_menu_text_multiline(ui, draft.text, rows, hint);
  memory.set<std::uint32_t>(slots::new_text_content_focus, field.id);
  if (field.changed && cap_text_characters(draft.text)) draft.caret = std::min(draft.caret, character_count(draft.text));
  // ImGui counts the cursor in characters of its own wide buffer.
  if (ImGuiInputTextState* state = content_state(memory); state != nullptr && field.focused) {
    draft.caret = std::min(static_cast<std::size_t>(std::max(state->GetCursorPos(), 0)),
                           character_count(draft.text));
  }
  return field;
}

bool handle_draft_text_caret_arrow_keys(ui_memory::UiMemory& memory, state::TextDraftState& draft,
                                        const input::InputSnapshot& input) {
  if (!move_draft_caret_with_arrow_keys(draft, input, text_field_has_keyboard())) return false;
  if (ImGuiInputTextState* state = content_state(memory)) {
    const int at = static_cast<int>(std::min<std::size_t>(draft.caret, static_cast<std::size_t>(state->CurLenW)));
    state->Stb.cursor = at;
    state->Stb.select_start = at;
    state->Stb.select_end = at;
  }
  repaint_signal::request_repaint();
  return true;
}

std::optional<std::size_t> content_field_cursor(const ui_memory::UiMemory& memory) {
  const ImGuiInputTextState* state = content_state(memory);
  if (state == nullptr) return std::nullopt;
  return static_cast<std::size_t>(std::max(state->GetCursorPos(), 0));
}

}  // namespace app::drawing_ops

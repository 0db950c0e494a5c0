/*
 * Connects the application's theme and Tab rules to ImGui: one part installs the style and then
 * the accent colours, the other selects the text of a freshly focused field.
 */
#include "app/ui/shell/app_screens.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/model/widgets/keyboard_shortcuts.hpp"
#include "app/ui/theme/theme.hpp"

namespace app::app_screens {

void ImGuiStyleTarget::apply_theme(core::settings::Theme theme) {
  theme::apply_style_for_theme(theme == core::settings::Theme::Light);
  theme::refresh_accent_visuals();
}

void ImGuiStyleTarget::refresh_accent_visuals() { theme::refresh_accent_visuals(); }

void select_text_on_tab_focus(ui_memory::UiMemory& memory, const input::InputSnapshot& input) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID active = g.ActiveId;
  // ImGui uses ID 0 for "nothing active", which the rule expects as an empty optional.
  const std::optional<std::uint64_t> focused = active != 0 ? std::optional<std::uint64_t>(active) : std::nullopt;
  if (!keyboard_shortcuts::tab_focus_selects_text(memory, static_cast<std::uint64_t>(g.FrameCount), input, focused)) {
    return;
  }
  // Null when the active item is not the text field being edited, such as a button reached by Tab.
  if (ImGuiInputTextState* state = ImGui::GetInputTextState(active)) state->SelectAll();
}

}  // namespace app::app_screens

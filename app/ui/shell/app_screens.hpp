#pragma once
// The application object's parts as the window draws them: the theme
// installed in the toolkit and the Tab rule for text fields. The welcome
// and new-project screens live in app/ui/welcome, the project screen in
// app/ui/project_screen.

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/shell/my_app.hpp"

namespace app::app_screens {

class ImGuiStyleTarget final : public StyleTarget {
 public:
  void apply_theme(core::settings::Theme theme) override;
  void refresh_accent_visuals() override;
};

// Once per frame, last: a text field that Tab has just focused gets its
// whole text selected.
void select_text_on_tab_focus(ui_memory::UiMemory& memory, const input::InputSnapshot& input);

}  // namespace app::app_screens

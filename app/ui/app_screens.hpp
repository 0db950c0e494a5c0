#pragma once
// The application object's parts as the window draws them: the theme
// installed in the toolkit, the project screen's panels (their bodies are
// still empty), and the Tab rule for text fields. The welcome and
// new-project screens live in app/ui/welcome.

#include "app/model/input_snapshot.hpp"
#include "app/model/my_app.hpp"
#include "app/model/ui_memory.hpp"

namespace app::app_screens {

class ImGuiStyleTarget final : public StyleTarget {
 public:
  void apply_theme(core::settings::Theme theme) override;
  void refresh_accent_visuals() override;
};

// The top bar ("top_panel") with the menu row, and the panel below it.
class ProjectPanels final : public ProjectScreen {
 public:
  void show_options_menu(MyApp& app) override;
  void show_drawing_screen(MyApp& app) override;

 private:
  float top_bar_height_ = 0.0f;
  bool top_bar_drawn_ = false;
};

// Once per frame, last: a text field that Tab has just focused gets its
// whole text selected.
void select_text_on_tab_focus(ui_memory::UiMemory& memory, const input::InputSnapshot& input);

// Notes the last item's rectangle under `name` for the test state hook.
void note_last_item(const char* name);

}  // namespace app::app_screens

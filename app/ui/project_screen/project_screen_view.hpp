#pragma once
// The project screen as the window draws it: the top bar, then the right
// column and the left tool column with their collapse buttons, and between
// them the "Draw" and "Simulate" tabs. The work that draws nothing is in
// app/model/project_screen; this class lays out the panels and routes
// Escape through the toolkit's popups.

#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/sheets/program_sheet_services.hpp"
#include "app/model/shell/my_app.hpp"
#include "app/ui/menus/material_menus.hpp"

namespace app::project_screen_view {

class ProjectScreenView final : public ProjectScreen {
 public:
  // The opener takes the Help menu's documentation page to the browser.
  explicit ProjectScreenView(system_opener::SystemOpener* opener = nullptr) : menu_parts_(opener) {}

  void route_escape(MyApp& app, const input::InputSnapshot& input) override;
  void run_blocking_actions(MyApp& app) override;
  void show_options_menu(MyApp& app) override;
  void show_drawing_screen(MyApp& app) override;
  void perform_copy(MyApp& app) override;
  void perform_paste(MyApp& app) override;
  void consume_pending_canvas_raster_drops(MyApp& app) override;

 private:
  project_screen::FrameState frame_state(MyApp& app);
  // The paste dialogs and the system clipboard the copy and paste use.
  void connect_clipboard(MyApp& app);

  sheets::SheetProjectServices services_;
  menus_view::ProjectMenuParts menu_parts_;
  // This frame's input and text focus, as route_escape saw them.
  input::InputSnapshot input_;
  bool text_field_focused_ = false;
  float top_bar_height_ = 0.0f;
  bool top_bar_drawn_ = false;
  // Messages of dropped files that failed to import, shown before the next
  // frame.
  std::vector<std::string> import_failures_;
};

}  // namespace app::project_screen_view

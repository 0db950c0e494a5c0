#pragma once
// The project screen's menu bar as the window draws it: "File", "Edit",
// "View", "Material", "Vector Library", "Tools" (router projects only), the
// toolpath menu ("Toolpaths" or "Laser operations") and "Help", then the
// popups and windows the menus open, and the progress of a background image
// import. What the entries mean is in app/model/menus; this file draws them.
//
// Each bar entry and each menu item notes its rectangle for the test state
// file: "project_menu_File", "project_menu_item_Back to Welcome Screen".

#include "app/model/menus/file_menu.hpp"
#include "app/model/menus/menu_entries.hpp"
#include "app/model/menus/raster_import.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/shell/my_app.hpp"

namespace app::menus_view {

// What hangs off the bar but is built elsewhere: the bodies of the View,
// Material and Help menus, the popups and windows they open, the artwork
// services and the placing of an imported image. Each default draws
// nothing; a popup without a body reports that it closed.
class MenuParts : public menus::ArtworkServices, public menus::RasterImportPlacer {
 public:
  struct ReferencePointOutcome {
    bool closed = true;
    bool saved = false;
  };

  virtual void view_menu(MyApp&) {}
  virtual void material_menu(MyApp&, menus::PopupFlags&) {}
  virtual void help_menu(MyApp&, menus::PopupFlags&) {}

  // Each popup returns true when it closed.
  virtual bool material_popup(MyApp&) { return true; }
  virtual ReferencePointOutcome reference_point_popup(MyApp&) { return {}; }
  virtual bool home_position_popup(MyApp&) { return true; }

  // The bodies of the "Keyboard Shortcuts" and "About" windows; true when
  // their own Close button was pressed.
  virtual bool keyboard_shortcuts_body(MyApp&) { return false; }
  virtual bool about_body(MyApp&) { return false; }
};

// The bar and what it opens, for one frame. Call inside a window made with
// ImGuiWindowFlags_MenuBar.
void show_top_menu(MyApp& app, project_screen::FrameState& frame, MenuParts& parts);

// Before the interface frame: the File menu's action queued by a click in
// the last frame, carried out.
void run_top_menu_blocking_actions(MyApp& app, MenuParts& parts);

}  // namespace app::menus_view

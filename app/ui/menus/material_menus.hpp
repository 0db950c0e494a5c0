#pragma once
// The bodies of the View, Material and Help menus, the material size, home
// position and reference point popups, and the About and keyboard shortcuts
// windows, as the window draws them. What they mean is in app/model/menus.
//
// Menu items are noted for the test state file as "project_menu_item_" and
// their label, the popups' buttons as "dialog_button_" and theirs.

#include <string>

#include "app/model/menus/artwork_commands.hpp"
#include "app/model/theme/theme_style.hpp"
#include "app/ui/menus/top_menu_bar.hpp"

struct ImDrawList;
struct ImVec2;

namespace app::system_opener {
class SystemOpener;
}

namespace app::menus_view {

class ProjectMenuParts : public MenuParts {
 public:
  // Without an opener "Documentation" opens nothing.
  explicit ProjectMenuParts(system_opener::SystemOpener* opener = nullptr);

  void view_menu(MyApp& app) override;
  void material_menu(MyApp& app, menus::PopupFlags& flags) override;
  void help_menu(MyApp& app, menus::PopupFlags& flags) override;

  bool material_popup(MyApp& app) override;
  ReferencePointOutcome reference_point_popup(MyApp& app) override;
  bool home_position_popup(MyApp& app) override;

  bool keyboard_shortcuts_body(MyApp& app) override;
  bool about_body(MyApp& app) override;

  // Import… and the Export submenu go to the importers and the vector export.
  void run_artwork_import_file_dialog(menus::MenuContext& context, native_dialogs::NativeDialogs& dialogs,
                                      bool raster_allowed) override;
  void export_shapes(menus::MenuContext& context, native_dialogs::NativeDialogs& dialogs, menus::ExportFormat format,
                     const std::vector<std::size_t>& indices) override;
  void open_trace_from_file_picker(menus::MenuContext& context, native_dialogs::NativeDialogs& dialogs) override {
    artwork_.open_trace_from_file_picker(context, dialogs);
  }
  // A finished picture import becomes its image toolpath.
  void place(menus::MenuContext& context, const importers::RasterImageImportInner&) override {
    artwork_.place_finished_picture(context);
  }
  menus::ArtworkCommands& artwork() { return artwork_; }

 private:
  menus::ArtworkCommands artwork_;
  system_opener::SystemOpener* opener_;
  std::string architecture_;
};

// One key cap at the cursor: 22 high, the text plus 12 wide (at least 24).
void keycap(const std::string& text);
// The glyphs of the popups' and windows' headers, centred on the rectangle.
void paint_reference_glyph(ImDrawList* list, const ImVec2& min, const ImVec2& max, theme::Color32 color);
void paint_keyboard_glyph(ImDrawList* list, const ImVec2& min, const ImVec2& max, theme::Color32 color);
void paint_home_glyph(ImDrawList* list, const ImVec2& min, const ImVec2& max, theme::Color32 color);

}  // namespace app::menus_view

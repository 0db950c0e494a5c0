#pragma once
// Interface-memory slots the top bar's menus raise.

#include <cstdint>
#include <memory>

#include "app/model/base/ui_memory.hpp"

namespace app::importers {
struct RasterImageImportJob;
}  // namespace app::importers

namespace app::menus {
enum class FileAction : std::uint8_t;
}  // namespace app::menus

namespace app::material_popup {
struct EditMaterialPopup;
}  // namespace app::material_popup

namespace app::reference_point_popup {
struct EditReferencePointPopup;
}  // namespace app::reference_point_popup

namespace app::home_position_popup {
struct EditHomePositionPopup;
}  // namespace app::home_position_popup

namespace app::slots {

// "Material test grid…" of a laser project's operations menu asks for the
// material test dialog. Laser projects are refused when opened, so nothing
// answers the request here.
inline constexpr ui_memory::Slot<bool> show_material_test_dialog{"show_material_test_dialog"};

// The File menu's choice, carried out after the menu has closed.
inline constexpr ui_memory::Slot<menus::FileAction> pending_file_action{"top_menu_pending_file_action"};

// The running import of a picture as vector shapes, and its progress
// dialog's open flag.
inline constexpr ui_memory::Slot<std::shared_ptr<importers::RasterImageImportJob>> raster_image_import_job{
    "raster_image_import_job"};
inline constexpr ui_memory::Slot<bool> raster_image_import_modal_open{"raster_image_import_modal_open"};

// The Material menu's popups: each one's open flag.
inline constexpr ui_memory::Slot<bool> edit_material_popup{"edit_material_popup"};
inline constexpr ui_memory::Slot<bool> edit_reference_popup{"edit_reference_popup"};
inline constexpr ui_memory::Slot<bool> edit_home_position_popup{"edit_home_position_popup"};
// The Toolpaths tab's own opener of the material popup, closed whenever the
// Design tab shows.
inline constexpr ui_memory::Slot<bool> toolpaths_tab_material_popup{"toolpaths_tab_material_popup"};

// A popup's state as the user edits it, kept below the popup's flag while
// it is open: popup_state<material_popup::EditMaterialPopup> below
// edit_material_popup (and below the toolpaths tab's
// toolpaths_tab_material_popup), the reference point's and the home
// position's own states below theirs.
template <class State>
inline constexpr ui_memory::Slot<State> popup_state{"popup_struct"};

// The same popups shown as modal dialogs: set while each is on screen.
inline constexpr ui_memory::Slot<bool> edit_material_dialog_open{"edit_material_dialog_open"};
inline constexpr ui_memory::Slot<bool> edit_reference_point_dialog_open{"edit_reference_point_dialog_open"};
inline constexpr ui_memory::Slot<bool> edit_home_position_dialog_open{"edit_home_position_dialog_open"};

// The Help menu's popups.
inline constexpr ui_memory::Slot<bool> show_hotkeys_popup{"show_hotkeys_popup"};
inline constexpr ui_memory::Slot<bool> show_about_popup{"show_about_popup"};

// Requests to open a dialog: "Save toolpaths", the toolpath summary and the
// vector library. The dialog takes its request.
inline constexpr ui_memory::Slot<bool> show_save_toolpaths_dialog{"show_save_toolpaths_dialog"};
inline constexpr ui_memory::Slot<bool> show_toolpath_summary_dialog{"show_toolpath_summary_dialog"};
inline constexpr ui_memory::Slot<bool> show_vector_library_dialog{"show_vector_library_dialog"};

}  // namespace app::slots

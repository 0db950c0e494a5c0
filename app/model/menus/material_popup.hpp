#pragma once
// The material size popup without the toolkit: the texts as typed, the unit,
// what the window says about them each frame, the unit change (which takes
// effect on the project at once) and Save. A laser project takes its size
// from the machine, so there the popup only sets the drawing unit.

#include <optional>
#include <string>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/menus/menu_entries.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"

namespace app::material_popup {

struct EditMaterialPopup {
  std::string width;
  std::string height;
  std::string thickness;
  int unit = 0;  // 0 millimetres, 1 inches
  bool laser = false;
  bool every_sheet = false;  // "Use this size for every sheet"
};

// Filled from the active sheet's size, each written as its shortest text
// (100 -> "100", 12.5 -> "12.5"), and the project's unit and machine.
EditMaterialPopup make_material_popup(const core::project_store::Project& project);

// What the window shows for the popup's current texts.
struct MaterialView {
  std::string title;  // "Drawing units" or "Edit material size"
  std::string header_title;
  std::string header_subtitle;
  bool size_rows = false;    // "Width", "Height", "Thickness" and the preview
  bool every_sheet = false;  // the "Use this size for every sheet" switch
  // The preview's size when the height text (trimmed) reads; the width may
  // not, then the area stays empty.
  bool preview_height_reads = false;
  bool preview_width_reads = false;
  float preview_width = 0.0f;
  float preview_height = 0.0f;
  // Lines above the footer in the error colour; empty when none.
  std::string limit_warning;
  std::string size_warning;
  std::string summary;  // the footer's
  bool save_enabled = true;
};
MaterialView material_view(const EditMaterialPopup& popup, const core::project_store::Project& project);

// The user picked `unit` (0 or 1) in the Units row: the project is converted
// at once, the texts rewritten from the converted size, the toolpath store
// rebuilt from the project with the toolpaths it held that the project does
// not (yet) keep scaled and put back, the generation caches cleared and the
// canvas and toolpath views asked to refresh. Picking the unit the popup
// already has changes nothing.
void change_unit(EditMaterialPopup& popup, int unit, core::project_store::ProjectStore& store,
                 toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory);

// Save. Router projects: the three texts as typed must read, else nothing
// happens and false comes back; a size that is over the limit, 0, negative
// or not finite is refused the same way (the window has Save disabled for
// those). The size goes to the active sheet or, with "every sheet", to all
// of them, and the models are refitted, and the toolpaths are made again.
// Every project: the unit is stored and the project marked changed. True
// when saved.
bool save_material(const EditMaterialPopup& popup, core::project_store::ProjectStore& store,
                   ui_memory::UiMemory& memory);

// After Cancel or Save: the dialog flags removed, both openers' flags
// cleared and both stored popup states dropped.
void close_material_popup(ui_memory::UiMemory& memory);

}  // namespace app::material_popup

/*
 * Edits the stock's size and unit as texts and works out what the window shows for them. The
 * project is reached by two ways: `change_unit` converts it and its toolpaths at once, while
 * `save_material` writes the typed sizes and the unit only on Save. The view and Save use the same
 * form check, so they agree on what is allowed. Closing drops the popup's stored state.
 */
#include "app/model/menus/material_popup.hpp"

#include <utility>
#include <vector>

#include "app/model/base/number_text.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/model/welcome/new_project_form.hpp"
#include "core/document/project/unit_conversion.hpp"

namespace app::material_popup {

using core::project_store::Project;
using core_types::machine::MachineType;
using core_types::units::Unit;

namespace {

// Index 1 is inch, matching `make_material_popup`; every other index falls back to millimetres, so
// callers check the range themselves.
Unit unit_of(int index) { return index == 1 ? Unit::Inch : Unit::Millimeter; }

// Puts the texts in the shape of the new project form, so that `check_form` applies its limits to
// this popup as well.
new_project_screen::FormValues form_of(const EditMaterialPopup& popup) {
  new_project_screen::FormValues form;
  form.width = popup.width;
  form.height = popup.height;
  form.thickness = popup.thickness;
  form.unit = popup.unit;
  return form;
}

// Used on opening and again after a unit change, where it replaces sizes that were typed but not
// saved.
void write_size_texts(EditMaterialPopup& popup, const Project& project) {
  popup.width = number_text::shortest_text(project.width());
  popup.height = number_text::shortest_text(project.height());
  popup.thickness = number_text::shortest_text(project.thickness());
}

}  // namespace

EditMaterialPopup make_material_popup(const Project& project) {
  EditMaterialPopup popup;
  write_size_texts(popup, project);
  popup.unit = project.unit == Unit::Inch ? 1 : 0;
  popup.laser = project.machine_type == MachineType::LaserCutter;
  return popup;
}

MaterialView material_view(const EditMaterialPopup& popup, const Project& project) {
  MaterialView view;
  const bool several_sheets = project.sheet_count() >= 2;
  if (popup.laser) {
    view.title = "Drawing units";
    view.header_title = "Units for drawing";
    view.header_subtitle = "Laser projects take their size from the machine's work area.";
    return view;  // no size rows, no limit, an empty summary, Save enabled
  }
  view.title = "Edit material size";
  view.header_title = "Stock size";
  view.header_subtitle = several_sheets
                             ? "The material " + project.sheet_name(project.active_index()).value_or("") + " is cut from."
                             : "The material your design is cut from.";
  view.size_rows = true;
  // Depends on the number of sheets alone. Whether Save writes all of them is decided by
  // `popup.every_sheet`.
  view.every_sheet = several_sheets;

  // The width is read only once the height has been. With a blank height and a width of 300, both
  // flags stay false and no width is passed on.
  if (const std::optional<float> h = number_text::read_trimmed_number(popup.height)) {
    view.preview_height_reads = true;
    view.preview_height = *h;
    if (const std::optional<float> w = number_text::read_trimmed_number(popup.width)) {
      view.preview_width_reads = true;
      view.preview_width = *w;
    }
  }

  // Unlike the preview, this check is also given the thickness and the unit. Its `create_enabled`
  // is tested again in `save_material`.
  const new_project_screen::FormCheck check = new_project_screen::check_form(form_of(popup));
  view.limit_warning = check.limit_warning;
  view.size_warning = check.size_warning;
  const std::string limit = number_text::trim_number(new_project_screen::size_limit(popup.unit));
  view.summary =
      "Up to " + limit + " \u00d7 " + limit + " " + new_project_screen::unit_suffix(popup.unit);
  view.save_enabled = check.create_enabled;
  return view;
}

void change_unit(EditMaterialPopup& popup, int unit, core::project_store::ProjectStore& store,
                 toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory) {
  // Leaving early for an unknown or already chosen unit matters: going on would overwrite typed
  // sizes and mark the project as edited for nothing.
  if (unit != 0 && unit != 1) return;
  if (unit == popup.unit) return;
  popup.unit = unit;
  Project& project = store.project;
  const Unit to = unit_of(unit);
  // Taken before the conversion below, because it depends on the unit the project has now.
  const float factor = core::project_store::unit_factor(project.unit, to);

  // The toolpaths the interface holds that the project does not keep yet.
  std::vector<std::pair<std::string, toolpath_model::Toolpath>> unsaved;
  // These are copies, since the sync further down works on the same store. If the project has A
  // and the interface has A and B, only B is set aside.
  for (const auto& [name, toolpath] : toolpaths.toolpaths) {
    if (project.toolpaths().count(name) == 0) unsaved.emplace_back(name, toolpath);
  }

  // The order counts: the project is converted first, so that the texts and the synced toolpaths
  // are taken from the new values.
  store.convert_material_dimensions(to);
  write_size_texts(popup, store.project);
  toolpath_sync::sync_project_toolpaths(store, toolpaths);
  // The conversion works on the project, which does not have these toolpaths, so each is scaled
  // here by the same factor and put back under its name. Moving them out is fine because `unsaved`
  // is not used again.
  for (auto& [name, toolpath] : unsaved) {
    toolpath.scale_project_units(to == Unit::Inch, factor);
    toolpaths.toolpaths.edit().insert_or_assign(name, std::move(toolpath));
  }
  toolpath_sync::clear_toolpath_generation_caches();
  // Comes after the toolpaths are back in place, so the edit is closed on the finished state.
  project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
  memory.set<bool>(slots::reset_canvas_view_requested, true);
}

bool save_material(const EditMaterialPopup& popup, core::project_store::ProjectStore& store,
                   ui_memory::UiMemory& memory) {
  Project& project = store.project;
  // A laser project may leave these empty, as nothing below uses their values for it.
  const std::optional<float> w = number_text::read_number(popup.width);
  const std::optional<float> h = number_text::read_number(popup.height);
  const std::optional<float> t = number_text::read_number(popup.thickness);
  if (!popup.laser) {
    // The edit below dereferences all three, so each must have a value by then.
    if (!w || !h || !t) return false;
    // Repeats the check behind the view's `save_enabled`, so the limits hold even if this is
    // called while Save is shown as disabled.
    if (!new_project_screen::check_form(form_of(popup)).create_enabled) return false;
  }
  // The stock's size is what the toolpaths are cut from; a laser project
  // takes the unit alone.
  const project_screen::Changed changed = popup.laser ? project_screen::Changed::project : project_screen::Changed::toolpaths;
  // The checks above all come before the edit starts, so a refused Save returns false without
  // touching the project.
  return project_screen::edit_project(project, memory, changed, [&] {
    if (!popup.laser) {
      if (popup.every_sheet) {
        project.set_size_for_all_sheets(*w, *h, *t);
      } else {
        // The same accessors `write_size_texts` reads from, so the sizes go back to where the
        // texts came from.
        project.width() = *w;
        project.height() = *h;
        project.thickness() = *t;
      }
      // Follows both branches, because the models must be fitted to the sizes just written and not
      // to the old ones.
      project.refit_models_to_sheets();
    }
    // Only assigned, with no conversion: the sizes above are taken as typed, and converting is the
    // work of `change_unit`. For a laser project this is the only value written.
    project.unit = unit_of(popup.unit);
    return true;
  });
}

// The popup can be open under two slots. Both are closed and the state below each is removed,
// whichever was in use, so no typed texts stay behind under either.
void close_material_popup(ui_memory::UiMemory& memory) {
  memory.remove(slots::edit_material_dialog_open);
  memory.remove(slots::show_material_size_dialog);
  memory.set<bool>(slots::edit_material_popup, false);
  memory.set(slots::toolpaths_tab_material_popup, false);
  memory.remove(slots::popup_state<EditMaterialPopup>.below(slots::edit_material_popup.id()));
  memory.remove(slots::popup_state<EditMaterialPopup>.below(slots::toolpaths_tab_material_popup.id()));
}

}  // namespace app::material_popup

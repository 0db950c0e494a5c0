/*
 * Turns the popup's picked index into a reference point and stores it where the machine type wants
 * it. A laser project's point goes to the matching machine profile in the settings, while a router
 * project's shapes are moved and the project itself takes the point. The overload with the
 * toolpath store does the moving itself and leaves every other case to the plain one.
 */
#include "app/model/menus/reference_point_popup.hpp"

#include "app/model/drawing_ops/reference_point_change.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "core/shapes/shape.hpp"

namespace app::reference_point_popup {

using core::project_store::Project;
using core_types::machine::MachineType;
using core_types::units::ReferencePoint;

EditReferencePointPopup make_reference_point_popup(const Project& project) {
  const ReferencePoint point =
      project.machine_type == MachineType::LaserCutter ? ReferencePoint::TopLeft : project.reference_point;
  // The enum's value doubles as the picker's index; point_of turns it back.
  return {static_cast<int>(point), point};
}

ReferencePoint point_of(int selected) {
  if (selected < 0 || selected > 4) return ReferencePoint::Center;
  return static_cast<ReferencePoint>(selected);
}

bool save_reference_point(const EditReferencePointPopup& popup, Project& project, ui_memory::UiMemory& memory,
                          core::settings::AppSettings& settings) {
  const ReferencePoint chosen = point_of(popup.selected);
  if (project.machine_type == MachineType::LaserCutter) {
    if (!project.laser_machine_id) return false;
    for (core::settings::LaserMachineProfile& profile : settings.installed_laser_machines) {
      if (profile.id != *project.laser_machine_id) continue;
      profile.reference_point = chosen;
      return true;
    }
    return false;
  }
  if (chosen != popup.previous) {
    // The move starts from the point the popup opened with, so that one is put back first.
    project.reference_point = popup.previous;
    drawing_ops::change_reference_point(project, chosen);
  }
  // Reached with an unchanged point too: nothing moves then, but the edit is still finished and
  // the project marked.
  project.reference_point = chosen;
  project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
  return false;
}

bool save_reference_point(const EditReferencePointPopup& popup, core::project_store::ProjectStore& store,
                          toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory,
                          core::settings::AppSettings& settings) {
  const ReferencePoint chosen = point_of(popup.selected);
  // Neither case moves a shape, so the toolpath store isn't needed.
  if (store.project.machine_type == MachineType::LaserCutter || chosen == popup.previous) {
    return save_reference_point(popup, store.project, memory, settings);
  }
  store.project.reference_point = popup.previous;
  drawing_ops::change_reference_point(store, toolpaths, chosen);
  project_screen::finish_edit(store.project, memory, project_screen::Changed::toolpaths);
  return false;
}

}  // namespace app::reference_point_popup

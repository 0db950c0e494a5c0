#include "app/model/menus/reference_point_popup.hpp"

#include <cstddef>

#include "app/model/drawing_ops/reference_point_change.hpp"
#include "core/shapes/shape.hpp"

namespace app::reference_point_popup {

using core::project_store::Project;
using core_types::machine::MachineType;
using core_types::units::ReferencePoint;

namespace {

// Every sheet's undo and redo steps hold positions measured from the old
// origin; they go when the point moves.
void clear_every_history(Project& project) {
  (void)project.for_each_sheet([&](std::size_t) {
    project.undo_manager().undo_stack.clear();
    project.undo_manager().redo_stack.clear();
  });
}

}  // namespace

EditReferencePointPopup make_reference_point_popup(const Project& project) {
  const ReferencePoint point =
      project.machine_type == MachineType::LaserCutter ? ReferencePoint::TopLeft : project.reference_point;
  return {static_cast<int>(point), point};
}

ReferencePoint point_of(int selected) {
  if (selected < 0 || selected > 4) return ReferencePoint::Center;
  return static_cast<ReferencePoint>(selected);
}

bool save_reference_point(const EditReferencePointPopup& popup, Project& project,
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
    project.reference_point = popup.previous;
    drawing_ops::change_reference_point(project, chosen);
    clear_every_history(project);
  }
  project.has_unsaved_changes = true;
  project.reference_point = chosen;
  return false;
}

bool save_reference_point(const EditReferencePointPopup& popup, core::project_store::ProjectStore& store,
                          toolpath_sync::ToolpathStore& toolpaths, core::settings::AppSettings& settings) {
  const ReferencePoint chosen = point_of(popup.selected);
  if (store.project.machine_type == MachineType::LaserCutter || chosen == popup.previous) {
    return save_reference_point(popup, store.project, settings);
  }
  store.project.reference_point = popup.previous;
  drawing_ops::change_reference_point(store, toolpaths, chosen);
  clear_every_history(store.project);
  store.project.has_unsaved_changes = true;
  return false;
}

}  // namespace app::reference_point_popup

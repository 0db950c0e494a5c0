#pragma once
// The reference point popup without the toolkit: which point of the
// material is X0 Y0. Saving a new point in a router project moves every
// sheet's shapes so that they keep their place on the material.

#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/document/settings/app_settings.hpp"
#include "core_types/units.hpp"

namespace app::reference_point_popup {

struct EditReferencePointPopup {
  int selected = 2;  // top left, top right, centre, bottom left, bottom right
  core_types::units::ReferencePoint previous = core_types::units::ReferencePoint::Center;
};

// Both fields from the project's point; a laser project starts at top left.
EditReferencePointPopup make_reference_point_popup(const core::project_store::Project& project);

// The picker's index as a point; an index out of range counts as the centre.
core_types::units::ReferencePoint point_of(int selected);

// Save. Router projects: every sheet's shapes, and the toolpaths' world
// points, move by their sheet's offset (the drawing's reference point
// change); the sheet that was active stays active, the project takes the
// new point and is marked changed, and the toolpaths are made again. Each
// sheet's history gets the move as one step, which undo takes back before
// any older step. Laser projects: the point goes to the settings' profile
// of the project's laser machine (nothing when none matches); the project
// is not changed. True when the settings changed and need saving.
bool save_reference_point(const EditReferencePointPopup& popup, core::project_store::Project& project,
                          ui_memory::UiMemory& memory, core::settings::AppSettings& settings);
// The same with the interface's toolpaths kept in step: what the store
// holds is written into the project before the move (tabs, bridges and
// island rings move with their shapes) and the store is rebuilt after it.
bool save_reference_point(const EditReferencePointPopup& popup, core::project_store::ProjectStore& store,
                          toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory,
                          core::settings::AppSettings& settings);

}  // namespace app::reference_point_popup

#pragma once
// Changing a project between millimetres and inches. Every stored length of
// every sheet is rescaled so that the drawing, the material and the toolpath
// settings keep their physical size; toolpath bodies are emptied and every
// shape gets a new geometry revision, as all of them were made in the old
// unit. The undo histories of all sheets are cleared: their recorded shapes
// and toolpaths are in the old unit and would come back at the wrong size.

#include "core/document/project/project.hpp"
#include "core_types/units.hpp"

namespace core::project_store {

// The factor that takes lengths in `from` to `to` (1 for the same unit).
float unit_factor(core_types::units::Unit from, core_types::units::Unit to);

// Converts the whole project to `unit`. Nothing at all happens when the
// project is in `unit` already; otherwise the store's change counter grows by
// one and the project counts as changed.
void convert_material_dimensions(ProjectStore& store, core_types::units::Unit unit);

}  // namespace core::project_store

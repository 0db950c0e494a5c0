#pragma once
// Between the interface toolpath (one flat record of every kind) and the
// project's stored toolpath (a tagged record per kind with its enumerated
// settings as texts). None of these fails: texts that are not recognised
// read as fixed fallbacks and fields a kind does not store come back with
// fixed load defaults.

#include <optional>
#include <string>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core/document/toolpath/toolpath.hpp"

namespace app::toolpath_model {

// The interface tool as stored: a V-bit gets its included angle and
// clearance step-over filled in, other tools drop both; a drill stores no
// feed or step-over.
core::project_store::ToolInfo core_tool_from_sidebar(const ToolInfo& tool);

// The stored tool for the interface. `is_imperial` is the project's unit,
// `display_is_imperial` the tool's own; `factor` takes project-unit values
// to the tool's unit for the display copies. `hint` is the kind given where
// the stored data cannot tell it.
ToolInfo sidebar_tool_from_core(const core::project_store::ToolInfo& tool, bool is_imperial,
                                bool display_is_imperial, ToolType hint, float factor);

// The stored form of the toolpath, with a copy of its body.
core::project_store::Toolpath project_toolpath_from_ui(const Toolpath& toolpath);
// The same with `body` as the stored body.
core::project_store::Toolpath core_toolpath_from_sidebar_with_gcode(const Toolpath& toolpath,
                                                                    core_types::SharedText body);

// The interface form of a stored toolpath that will sit under `store_name`
// in the store; the project gives its unit and the tool-unit flag of that
// name.
Toolpath sidebar_toolpath_from_project(const std::string& store_name, const core::project_store::Toolpath& stored,
                                       const core::project_store::Project& project);

// The interface form of the laser image toolpath kept with a raster image
// shape; none when the stored toolpath is not a laser one.
std::optional<Toolpath> sidebar_laser_toolpath_from_core(const core::project_store::Toolpath& stored);

}  // namespace app::toolpath_model

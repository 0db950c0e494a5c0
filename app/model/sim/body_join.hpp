#pragma once
// The one text a simulator load reads: each toolpath's body, prepared for
// the simulator, after the comment lines that tell the reader which cutter
// and which laser settings apply to it.

#include <span>
#include <string>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core/document/toolpath/toolpath.hpp"

namespace app::sim {

// Stored toolpath i and interface toolpath i are the same toolpath (the
// stored one carries the generated body); pairs are taken up to the shorter
// list.
std::string simulator_concat_toolpath_bodies_for_parse(std::span<const core::project_store::Toolpath> stored,
                                                       std::span<const toolpath_model::Toolpath> interface_toolpaths,
                                                       const core::project_store::Project& project,
                                                       bool project_is_inch, bool machine_is_router,
                                                       float plunge_height);

// The comment line that names the cutter of a non-laser pair.
std::string simulator_tool_line(const core::project_store::Toolpath& stored,
                                const toolpath_model::Toolpath& interface_toolpath);

// The plunge height a load passes: the project's when set, else 2 mm in the
// project unit; 0 on a laser machine.
float simulator_plunge_height(const core::project_store::Project& project);

}  // namespace app::sim

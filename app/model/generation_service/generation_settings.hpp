#pragma once
// The settings every milling generator reads, made from an interface
// toolpath and the open project: the tool's feeds and cutter width, the
// unit's decimals and length defaults, and what the partner of a pocket
// pair adds (the larger roughing tool a finishing pass cleans up after, the
// bevel of a V-bit pair).

#include <optional>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/geometry/stable_hash.hpp"

namespace app::generation_settings {

using toolpath_model::Toolpath;

// The generation settings of the toolpath in the project.
core::gcode::gcode::GCodeConfig gcode_config_for_toolpath(const Toolpath& toolpath,
                                                          const core::project_store::Project& project);

// Whether the pair partner functions below may read the project's stored
// toolpaths for this toolpath: only pockets have pair partners, and for any
// other toolpath they answer from the toolpath alone.
bool reads_pocket_partner(const Toolpath& toolpath);

// The rest diameter of a pocket: its own when larger than its tool, else for
// a pocket without area clearing the diameter of its roughing partner's
// tool when that is larger than its own tool; else its own.
float finishing_rest_from_tool_diameter(const Toolpath& toolpath, const core::project_store::Project& project);

// For the roughing half of a pocket pair whose finishing partner cuts with a
// V-bit: the tangent of half that V-bit's angle; 0 otherwise.
float pocket_rough_bevel_tan(const Toolpath& toolpath, const core::project_store::Project& project);

// For the V-bit finishing half of a pocket pair: the slope of its V-bit and
// the step-down, left stock and depth of its roughing partner.
std::optional<core::gcode::gcode::RestBevel> pocket_rest_bevel(const Toolpath& toolpath,
                                                               const core::project_store::Project& project);

// The end-mill roughing half of a pair whose finishing half is a V-bit.
bool is_vbit_pair_roughing(const Toolpath& toolpath, const core::project_store::Project& project);

// Feeds the bevel values of the toolpath's pair into the hasher, so that a
// change of a partner changes the keys of the other half.
void hash_pocket_pair_bevel(const Toolpath& toolpath, const core::project_store::Project& project,
                            core::geometry::StableHasher64& hasher);

}  // namespace app::generation_settings

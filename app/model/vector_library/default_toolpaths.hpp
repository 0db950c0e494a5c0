#pragma once
// The first toolpath of shapes placed from the vector library: an on-line
// profile in a CNC project, a laser line operation in a laser project, both
// selecting every shape from `first` to the end of the active sheet and
// named after the icon (or numbered when the name is blank).

#include <cstddef>
#include <string_view>

namespace core::project_store {
class Project;
}
namespace app::toolpath_sync {
struct ToolpathStore;
}

namespace app::importers {

// Adds the profile to the interface's toolpaths; nothing in a laser project
// or when no shape is new. The import that added the shapes finishes the
// edit.
void ensure_default_cnc_profile_for_imported_shapes(core::project_store::Project& project,
                                                    toolpath_sync::ToolpathStore& store, std::size_t first,
                                                    std::string_view preferred_name);

// Adds the line operation; nothing outside a laser project or when no shape
// is new.
void ensure_default_laser_outline_for_imported_shapes(core::project_store::Project& project,
                                                      toolpath_sync::ToolpathStore& store, std::size_t first,
                                                      std::string_view preferred_name);

}  // namespace app::importers

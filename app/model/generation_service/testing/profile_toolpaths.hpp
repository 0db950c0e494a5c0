#pragma once
// Test help: a one-pass profile with a 2 mm cutter, and storing a toolpath
// in a project as the project file keeps it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"

namespace app::generation_service::testing {

// A one-pass outside or inside profile with a 2 mm cutter.
inline toolpath_model::Toolpath cnc(std::string name, toolpath_model::ProfileType type,
                                    std::vector<std::uint64_t> shapes) {
  toolpath_model::Toolpath t =
      toolpath_model::Toolpath::new_for_unit(std::move(name), core_types::units::Unit::Millimeter);
  t.profile_type = type;
  t.shape_indices = std::move(shapes);
  t.tool.diameter = 2.0f;
  t.tool.step_over = 0.8f;
  t.tool.step_down = 3.0f;
  t.start_depth = 0.0f;
  t.finish_depth = 2.0f;  // one pass
  return t;
}

inline void store(core::project_store::Project& project, const toolpath_model::Toolpath& t) {
  project.toolpaths().insert_or_assign(t.name, toolpath_model::project_toolpath_from_ui(t));
}

}  // namespace app::generation_service::testing

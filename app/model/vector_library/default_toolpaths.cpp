/*
 * Builds one toolpath for a run of newly added shapes and files it in the toolpath store under a
 * name not yet taken. The CNC and laser entry points exclude each other by machine type, so a
 * caller may call both and get at most one toolpath. Each checks machine and range first, settles
 * the name, builds the record and hands it to insert, which fills in the shape indices. The shapes
 * must already be in the drawing, since the end of the run is read from its shape count.
 */
#include "app/model/vector_library/default_toolpaths.hpp"

#include <string>
#include <utility>
#include <vector>

#include "app/model/toolpath_model/toolpath_names.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core_types/blank_text.hpp"
#include "core_types/units.hpp"

namespace app::importers {

namespace {

using core_types::machine::MachineType;
using toolpath_model::Toolpath;

// `count` is the end of the range, not its length: first 2 and count 5 give 2, 3, 4. A first at or
// past count gives an empty list.
std::vector<std::uint64_t> batch(std::size_t first, std::size_t count) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = first; i < count; ++i) out.push_back(i);
  return out;
}

// "Profile n": one more than the CNC toolpaths whose name starts with
// "Profile" (so "Profile", "Profile 3" and "Profiles" all count).
std::string next_profile_name(const toolpath_model::ToolpathMap& store) {
  // Names are counted and their numbers are not read, so a lone "Profile 7" gives "Profile 2". The
  // result may already be taken, which the caller settles with generate_unique_toolpath_name.
  std::size_t n = 1;
  for (const auto& [name, toolpath] : store) {
    if (!toolpath.is_laser() && name.starts_with("Profile")) ++n;
  }
  return "Profile " + std::to_string(n);
}

void insert(core::project_store::Project& project, toolpath_sync::ToolpathStore& store, Toolpath toolpath,
            std::size_t first) {
  toolpath.shape_indices = batch(first, project.drawing().shapes().size());
  toolpath.gcode = core_types::SharedText();
  // The key is copied before the record is moved from, which keeps map key and record name equal.
  // An entry under the same key would be replaced, so callers pass a unique name.
  std::string key = toolpath.name;
  store.toolpaths.edit().insert_or_assign(std::move(key), std::move(toolpath));
}

}  // namespace

void ensure_default_cnc_profile_for_imported_shapes(core::project_store::Project& project,
                                                    toolpath_sync::ToolpathStore& store, std::size_t first,
                                                    std::string_view preferred_name) {
  if (project.machine_type == MachineType::LaserCutter) return;
  if (first >= project.drawing().shapes().size()) return;
  const std::string_view trimmed = core_types::blank_text::trim(preferred_name);
  const std::string base = trimmed.empty() ? next_profile_name(store.toolpaths) : std::string(trimmed);
  Toolpath toolpath =
      Toolpath::new_for_unit(toolpath_model::generate_unique_toolpath_name(store.toolpaths, base), project.unit);
  toolpath.profile_type = toolpath_model::ProfileType::OnLine;
  insert(project, store, std::move(toolpath), first);
}

void ensure_default_laser_outline_for_imported_shapes(core::project_store::Project& project,
                                                      toolpath_sync::ToolpathStore& store, std::size_t first,
                                                      std::string_view preferred_name) {
  if (project.machine_type != MachineType::LaserCutter) return;
  if (first >= project.drawing().shapes().size()) return;
  const std::string_view trimmed = core_types::blank_text::trim(preferred_name);
  const std::string base = trimmed.empty() ? toolpath_model::next_default_laser_toolpath_name(store.toolpaths, "Line")
                                           : std::string(trimmed);
  Toolpath toolpath = Toolpath::new_laser(toolpath_model::generate_unique_toolpath_name(store.toolpaths, base), "Line");
  // new_laser is not told the project's unit, so its speeds and line spacing are converted here:
  // 6000 becomes about 236.22. The values below that are assigned outright replace the defaults
  // instead of scaling them.
  if (project.unit == core_types::units::Unit::Inch) {
    toolpath.cut_speed /= core_types::units::kMillimetresPerInch<float>;
    toolpath.travel_speed /= core_types::units::kMillimetresPerInch<float>;
    toolpath.laser_raster_line_spacing /= core_types::units::kMillimetresPerInch<float>;
    toolpath.laser_tab_size = 0.02f;
    toolpath.laser_tab_spacing = 2.0f;
    toolpath.pocket_finishing_allowance = 0.019685f;
  }
  insert(project, store, std::move(toolpath), first);
}

}  // namespace app::importers

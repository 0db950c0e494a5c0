#pragma once
// The save dialog's choice of post-processor: which definitions are offered
// for the machine kind and how they are labelled, how a stale choice is
// repaired, the chosen definition with its file extensions and short facts,
// and importing a user's definition file. Every function takes the locked
// registry; the dialog locks POST_PROCESSOR_MANAGER() around each call.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/text/post_processor_types.hpp"
#include "core_types/machine.hpp"
#include "core_types/result.hpp"

namespace app::save_toolpaths {

using core::gcode::post_processor::manager::PostProcessorManager;
using core::gcode::post_processor::types::PostProcessor;
using core_types::machine::MachineType;

struct PostProcessorSelectorState {
  std::string selected_name;
  bool import_requested = false;
};

// One entry of the combo's popup.
struct SelectorEntry {
  std::string name;
  std::string label;  // the name, or "{} (custom)" for a user definition
  std::string hover;  // description, vendor, version when known, extensions
};

// The definitions offered for the machine kind, sorted by name in byte order.
std::vector<SelectorEntry> selector_entries(const PostProcessorManager& registry, MachineType machine);

// Keeps `selected_name` when it is offered; otherwise the preferred name when
// offered, else "GRBL 1.1" (router) or "GRBL 1.1 Laser" (laser) when offered,
// else the first offered name. Nothing offered leaves it alone.
void repair_selection(PostProcessorSelectorState& state, const PostProcessorManager& registry, MachineType machine,
                      const std::optional<std::string>& preferred);

// A copy of the chosen definition, or of the registry's default.
PostProcessor get_selected_post_processor(const PostProcessorManager& registry,
                                          const PostProcessorSelectorState& state);
// The chosen definition's extensions; {"gcode"} when nothing has the name.
std::vector<std::string> get_selected_file_extensions(const PostProcessorManager& registry,
                                                      const PostProcessorSelectorState& state);
// ".nc .tap", "Arcs" or "Arcs as lines", then for non-laser definitions
// "Feed max {}" and "Spindle max {}" when set; empty when nothing has the name.
std::vector<std::string> selected_post_processor_facts(const PostProcessorManager& registry,
                                                       const PostProcessorSelectorState& state);

// Copies the file into the registry's user folder (when it has one) and
// registers it; the definition's name, or "Failed to import post-processor:
// {}" with the registry's reason.
core_types::Result<std::string> import_post_processor(PostProcessorManager& registry,
                                                      const std::filesystem::path& file);

// The name a laser project's dialog starts with: "GRBL 1.1 Laser" when
// offered, else the first laser definition; none when there is none.
std::optional<std::string> laser_default_post_name(const PostProcessorManager& registry);

}  // namespace app::save_toolpaths

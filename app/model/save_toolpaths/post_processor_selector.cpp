/*
 * Answers the save dialog's questions about post-processors from the registry, with the chosen
 * name as the only link between calls. Listing, repair and the laser default start from the
 * definitions available for one machine kind, while the getters look the name up in the whole
 * registry. A name that the current machine is not offered can therefore still resolve there, so
 * repair_selection has to run after the machine kind changes. Results are returned by value, so no
 * registry pointer leaves a call.
 */
#include "app/model/save_toolpaths/post_processor_selector.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace app::save_toolpaths {

namespace types = core::gcode::post_processor::types;

namespace {

// The separator goes in only once `out` holds text, so {"nc", "tap"} with ", " gives "nc, tap" and
// an empty list gives "".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

std::vector<std::string> offered_names(const PostProcessorManager& registry, MachineType machine) {
  std::vector<std::string> names;
  for (const types::PostProcessor* post : registry.get_available_for_machine(machine)) names.push_back(post->meta.name);
  return names;
}

// Rounds before the cast, which alone would cut the fraction off: 2499.6 gives "2500", not "2499".
// The value must be finite and fit a long long.
std::string whole_number_text(float value) {
  const double rounded = std::round(static_cast<double>(value));
  return std::to_string(static_cast<long long>(rounded));
}

}  // namespace

std::vector<SelectorEntry> selector_entries(const PostProcessorManager& registry, MachineType machine) {
  std::vector<SelectorEntry> entries;
  for (const types::PostProcessor* post : registry.get_available_for_machine(machine)) {
    SelectorEntry entry;
    entry.name = post->meta.name;
    // The test goes by name alone, so a user definition that takes a built-in's name gets no
    // suffix. `name` stays bare because lookups use it, not the label.
    entry.label = PostProcessorManager::is_builtin(entry.name) ? entry.name : entry.name + " (custom)";
    entry.hover = post->meta.description + "\nVendor: " + post->meta.vendor;
    if (post->meta.version) entry.hover += "\nVersion: " + *post->meta.version;
    entry.hover += "\nExtensions: " + joined(post->meta.file_extensions, ", ");
    entries.push_back(std::move(entry));
  }
  return entries;
}

void repair_selection(PostProcessorSelectorState& state, const PostProcessorManager& registry, MachineType machine,
                      const std::optional<std::string>& preferred) {
  const std::vector<std::string> names = offered_names(registry, machine);
  // Also guards names.front() below, which needs at least one element.
  if (names.empty()) return;
  const auto offered = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  // Tested before the preference, so calling this again never overrides a choice that is still
  // offered.
  if (offered(state.selected_name)) return;
  if (preferred && offered(*preferred)) {
    state.selected_name = *preferred;
    return;
  }
  const std::string standard = machine == MachineType::LaserCutter ? "GRBL 1.1 Laser" : "GRBL 1.1";
  state.selected_name = offered(standard) ? standard : names.front();
}

PostProcessor get_selected_post_processor(const PostProcessorManager& registry,
                                          const PostProcessorSelectorState& state) {
  // The copy stays usable after the registry is unlocked or changed.
  if (const types::PostProcessor* post = registry.get_by_name(state.selected_name)) return *post;
  return registry.get_default();
}

std::vector<std::string> get_selected_file_extensions(const PostProcessorManager& registry,
                                                      const PostProcessorSelectorState& state) {
  if (const types::PostProcessor* post = registry.get_by_name(state.selected_name)) return post->meta.file_extensions;
  return {"gcode"};
}

std::vector<std::string> selected_post_processor_facts(const PostProcessorManager& registry,
                                                       const PostProcessorSelectorState& state) {
  const types::PostProcessor* post = registry.get_by_name(state.selected_name);
  if (post == nullptr) return {};
  std::vector<std::string> facts;
  std::vector<std::string> dotted;
  for (const std::string& extension : post->meta.file_extensions) dotted.push_back("." + extension);
  facts.push_back(joined(dotted, " "));
  facts.push_back(post->capabilities.arcs ? "Arcs" : "Arcs as lines");
  // Only a pure laser target drops the limits; a definition for both machine kinds still shows
  // those it sets.
  if (post->meta.target != types::PostProcessorTarget::Laser) {
    if (post->safety.max_feed_rate) facts.push_back("Feed max " + whole_number_text(*post->safety.max_feed_rate));
    if (post->safety.max_spindle_speed) facts.push_back("Spindle max " + std::to_string(*post->safety.max_spindle_speed));
  }
  return facts;
}

core_types::Result<std::string> import_post_processor(PostProcessorManager& registry,
                                                      const std::filesystem::path& file) {
  auto imported = registry.import_from_file(file, true);
  if (!imported) return core_types::Error("Failed to import post-processor: " + imported.message());
  return imported.value();
}

std::optional<std::string> laser_default_post_name(const PostProcessorManager& registry) {
  const std::vector<std::string> names = offered_names(registry, MachineType::LaserCutter);
  if (names.empty()) return std::nullopt;
  // Same order as repair_selection for a laser without a preference, so both settle on the same
  // name.
  if (std::find(names.begin(), names.end(), "GRBL 1.1 Laser") != names.end()) return std::string("GRBL 1.1 Laser");
  return names.front();
}

}  // namespace app::save_toolpaths

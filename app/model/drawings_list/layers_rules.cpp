/*
 * Applies layer and keep-out edits so that the project, the toolpath store and the panel's working
 * lists stay in step. Where the project does the work on layers, the working lists are written
 * into it first if it needs them, and are reloaded or adjusted afterwards. Toolpaths refer to
 * layers by index, so deleting or moving a layer also renumbers the choices held in the store.
 * Edits that the project refuses return false before the store is touched.
 */
#include "app/model/drawings_list/layers_rules.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app/model/base/number_text.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "core/document/project/layers.hpp"
#include "core_types/number_text.hpp"

namespace app::drawings_list {

namespace ps = core::project_store;
using ui_memory::Id;

// Starting above the layer count usually hits a free name at once. With "Layer 1" and "Layer 3"
// the count suggests 3, which is taken, so the result is "Layer 4". The loop ends because the list
// of names is finite.
std::string next_layer_name(const std::vector<std::string>& names) {
  for (std::size_t n = names.size() + 1;; ++n) {
    std::string candidate = fmt::format("Layer {}", n);
    if (std::find(names.begin(), names.end(), candidate) == names.end()) return candidate;
  }
}

// Only ever lengthens the two lists: flags already set keep their values, and a longer list is not
// cut.
void extend_layer_flags(ps::Project& project, std::size_t count) {
  if (project.layer_visibility.size() < count) project.layer_visibility.resize(count, ps::kPaddedLayerVisible);
  if (project.layer_locked.size() < count) project.layer_locked.resize(count, ps::kPaddedLayerLocked);
}

// WorkingLayers is passed by value but holds references, so the changes reach the caller's lists.
// Of the project only the flags change here; the names and colours get there when the working
// lists are written.
void add_layer(WorkingLayers working, ps::Project& project, core::settings::Theme theme, ui_memory::UiMemory& memory) {
  extend_layer_flags(project, working.names.size());
  working.names.push_back(next_layer_name(working.names));
  // Fills missing colours for the older layers first, so that the new colour lands at the new
  // layer's index. With 3 layers and 1 colour, the list grows to 3 and the push puts the new one
  // at index 3.
  if (working.colors.size() < working.names.size() - 1) {
    working.colors.resize(working.names.size() - 1, state::default_layer_color(theme));
  }
  working.colors.push_back(state::default_layer_color(theme));
  extend_layer_flags(project, working.names.size());
  working.current = working.names.size() - 1;
  drawing_ops::selection_records::request_focus_on_last_layer(memory, working.names.size());
}

void write_working_layers(const WorkingLayers& working, ps::Project& project) {
  project.layers = working.names;
  project.layer_colors = working.colors;
  project.current_layer = working.current;
}

// The project may hold fewer colours than layers or a current layer out of range; both are mended
// on the way out. With 3 layers a current layer of 7 becomes 2, and with none it becomes 0.
void reload_working_layers(WorkingLayers working, const ps::Project& project, core::settings::Theme theme) {
  working.names = project.layers;
  working.colors = project.layer_colors;
  if (working.colors.size() < working.names.size()) {
    working.colors.resize(working.names.size(), state::default_layer_color(theme));
  }
  const std::size_t last = working.names.empty() ? 0 : working.names.size() - 1;
  // Compared in 64 bits before the cast, so a large stored value is clamped and not cut short.
  working.current = static_cast<std::size_t>(std::min<std::uint64_t>(project.current_layer, last));
}

bool delete_layer_everywhere(ps::ProjectStore& project, toolpath_sync::ToolpathStore& store, WorkingLayers working,
                             std::size_t index) {
  // The project decides first; on a refusal the store and the working lists are still as they
  // were.
  if (!project.delete_layer(index)) return false;
  // The project's toolpaths dropped the layer from their choices; the
  // store's must too, or writing the store back would bring the old
  // numbers back.
  toolpath_model::ToolpathMap& toolpaths = store.toolpaths.edit();
  for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it) {
    ps::drop_deleted_layer(it.value().vector_selected_layers, index);
  }
  // Names and colours are checked apart, since either working list may be too short to hold this
  // index.
  if (index < working.names.size()) working.names.erase(working.names.begin() + static_cast<std::ptrdiff_t>(index));
  if (index < working.colors.size()) working.colors.erase(working.colors.begin() + static_cast<std::ptrdiff_t>(index));
  // Deleting layer 1 turns a current layer of 2 into 1, the same layer under its new index.
  // Deleting the current layer selects the one before it, and 0 stays 0.
  if (working.current >= index && working.current > 0) --working.current;
  return true;
}

bool move_layer_everywhere(ps::ProjectStore& project, toolpath_sync::ToolpathStore& store, WorkingLayers working,
                           core::settings::Theme theme, std::size_t from, std::size_t to) {
  // The project moves its own lists, so it must first hold the panel's latest names and colours;
  // otherwise the reload at the end would overwrite them with older ones. This comes before the
  // range check, so it happens for a refused move too.
  write_working_layers(working, project.project);
  const std::size_t count = working.names.size();
  if (from >= count || to >= count) return false;
  if (!project.move_layer(from, to)) return false;
  const std::vector<std::size_t> moved = ps::layer_move_new_indices(count, from, to);
  toolpath_model::ToolpathMap& toolpaths = store.toolpaths.edit();
  for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it) {
    for (std::uint64_t& layer : it.value().vector_selected_layers) {
      // The old index looks up the new one: with a map of {2, 0, 1}, a choice of 0 becomes 2.
      if (layer < moved.size()) layer = moved[static_cast<std::size_t>(layer)];
    }
  }
  reload_working_layers(working, project.project, theme);
  return true;
}

// --- keep-out zones ---------------------------------------------------------------

std::string keep_out_zone_count_text(std::size_t zones) {
  if (zones == 0) return "Draw on the Keep-out layer. Its shapes are never cut.";
  if (zones == 1) return "1 zone";
  return fmt::format("{} zones", zones);
}

std::string zone_height_text(std::optional<float> clearance) {
  std::string text;
  if (!clearance || !core_types::number_text::append_fixed(text, *clearance, 3)) return {};
  // Without a point the zeros belong to the number: "100" would shrink to "1".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

bool apply_zone_height_text(ps::Project& project, ui_memory::UiMemory& memory, std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::optional<float> height;
  if (!text.empty()) {
    height = number_text::read_number(text);
    // NaN passes the test for negative values, so the finite check has to stand beside it.
    if (!height || !std::isfinite(*height) || *height < 0.0f) return false;
  }
  // Compares optionals: clearing a height that is not set changes nothing, while typing 0 where
  // none is set does, since no height and zero differ.
  if (project.keep_out_clearance == height) return false;
  // The height is checked against every toolpath the simulator loads.
  return project_screen::edit_project(project, memory, project_screen::Changed::toolpaths, [&] {
    project.keep_out_clearance = height;
    return true;
  });
}

// The working lists go in before the switch and come back after it, so the panel's edits survive
// and any change the project makes to its layers shows up in them.
void set_keep_out_zones(ps::ProjectStore& project, WorkingLayers working, core::settings::Theme theme, bool on,
                        ui_memory::UiMemory& memory, std::optional<std::size_t>& edited_shape) {
  write_working_layers(working, project.project);
  (void)project.set_keep_out_enabled(on);
  reload_working_layers(working, project.project, theme);
  if (on) return;
  const std::vector<std::size_t> zones = project.project.keep_out_shape_indices();
  drawing_ops::selection_records::drop_from_selection(memory, zones);
  // An edit of a shape outside the zones goes on undisturbed.
  if (edited_shape && std::find(zones.begin(), zones.end(), *edited_shape) != zones.end()) edited_shape.reset();
}

// --- moving shapes to a layer ----------------------------------------------------

std::vector<std::pair<std::size_t, std::string>> move_to_layer_items(const ps::Project& project) {
  const std::optional<std::size_t> keep_out = project.keep_out_layer();
  std::vector<std::pair<std::size_t, std::string>> items;
  for (std::size_t i = 0; i < project.layers.size(); ++i) {
    if (keep_out && *keep_out == i && !project.keep_out_enabled) continue;
    items.emplace_back(i, project.layers[i]);
  }
  return items;
}

// Counts the layers on offer, not those that exist: two layers of which one is a switched-off
// keep-out layer leave one choice, and the entry stays hidden.
bool move_to_layer_offered(const ps::Project& project, std::size_t shape_count) {
  return shape_count > 0 && move_to_layer_items(project).size() >= 2;
}

bool move_shapes_to_layer(ps::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                          ui_memory::UiMemory& memory, const std::vector<std::size_t>& shapes, std::size_t layer) {
  // An empty optional equals no index, so a project without a keep-out layer takes the plain path.
  const bool onto_keep_out = project.project.keep_out_layer() == layer;
  // Moving onto the keep-out layer takes the shapes out of the project's
  // toolpaths, which must then be the store's.
  if (onto_keep_out) toolpath_sync::save_toolpaths_to_project(project, store);
  if (project.set_shapes_layer(shapes, layer) == 0) return false;
  // Brings the project's reduced toolpaths back to the store. Without the save above, this would
  // replace the store's newer toolpaths with the project's older ones.
  if (onto_keep_out) toolpath_sync::sync_project_toolpaths(project, store);
  project_screen::finish_edit(project.project, memory, project_screen::Changed::toolpaths);
  return true;
}

}  // namespace app::drawings_list

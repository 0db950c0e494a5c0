#pragma once
// The layers section of the Drawings view without a window: naming a new
// layer, reading and showing the keep-out zones' height, and the steps that
// delete or move a layer so that the project, the interface's toolpath
// store and the interface's working layer lists all follow.
//
// The working lists (names, colours, current layer) are the interface's
// copies, edited by the panel and written into the project by its caller;
// visibility, lock, keep-out, deletion and moves go straight to the project.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/document/settings/app_settings.hpp"

namespace app::drawings_list {

using core::project_store::LayerColor;

// The interface's working copies of the layer list.
struct WorkingLayers {
  std::vector<std::string>& names;
  std::vector<LayerColor>& colors;
  std::size_t& current;
};

// "Layer n" with the first n from (number of layers + 1) up that no layer
// is called yet.
std::string next_layer_name(const std::vector<std::string>& names);

// Visibility and lock lists padded to `count` entries (shown, unlocked).
void extend_layer_flags(core::project_store::Project& project, std::size_t count);

// Add layer: the new name with the theme's layer colour becomes the current
// layer, and its name field is asked to take the focus.
void add_layer(WorkingLayers working, core::project_store::Project& project, core::settings::Theme theme,
               ui_memory::UiMemory& memory);

// The working lists into the project (names, colours, current layer) and
// back out of it.
void write_working_layers(const WorkingLayers& working, core::project_store::Project& project);
void reload_working_layers(WorkingLayers working, const core::project_store::Project& project,
                           core::settings::Theme theme);

// Deletes layer `index` from the project. On success the store's toolpaths
// drop it from their layer choices by the project's rule (the layers above
// it move down), and it leaves the working names and colours, a current
// layer at or after it moving down by one. False (nothing changed) when the
// project refuses.
bool delete_layer_everywhere(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                             WorkingLayers working, std::size_t index);

// Moves layer `from` to `to` after the working lists were written into the
// project; the store's toolpaths follow the project's old-to-new map (layer
// choices outside it stay) and the working lists are reloaded. False when
// nothing moved.
bool move_layer_everywhere(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                           WorkingLayers working, core::settings::Theme theme, std::size_t from, std::size_t to);

// --- keep-out zones ---------------------------------------------------------------

// The hint on an entry that moves shapes to the Keep-out layer.
inline constexpr std::string_view kKeepOutLayerHint =
    "Keep-out zones are never cut, and they come out of any toolpath.";

// "Draw on the Keep-out layer. Its shapes are never cut.", "1 zone", "{} zones".
std::string keep_out_zone_count_text(std::size_t zones);

// The stored zone height as the field shows it: three decimals, trailing
// zeros and point removed ("12.5", "3"); empty when none is set.
std::string zone_height_text(std::optional<float> clearance);

// A typed zone height: trimmed empty clears the height; a finite value of
// at least 0 is stored when it differs; anything else is ignored. Returns
// whether the project changed (then it is marked modified and the toolpaths
// are checked again).
bool apply_zone_height_text(core::project_store::Project& project, ui_memory::UiMemory& memory,
                            std::string_view text);

// Keep-out switched on or off through the project store, the working lists
// around it; switching off drops the keep-out shapes from the canvas
// selection and ends the edit of one of them.
void set_keep_out_zones(core::project_store::ProjectStore& project, WorkingLayers working,
                        core::settings::Theme theme, bool on, ui_memory::UiMemory& memory,
                        std::optional<std::size_t>& edited_shape);

// --- moving shapes to a layer ----------------------------------------------------

// The layers a shape can be moved to, as (index, name): every layer but the
// keep-out layer while keep-out is off.
std::vector<std::pair<std::size_t, std::string>> move_to_layer_items(const core::project_store::Project& project);
// Whether the "Move to layer" entry shows: shapes and at least two layers.
bool move_to_layer_offered(const core::project_store::Project& project, std::size_t shape_count);

// Puts the shapes on `layer` as one undo step. When something changed:
// onto the keep-out layer the store is rebuilt from the project (the
// toolpaths lost those shapes), and the toolpaths are marked updated.
bool move_shapes_to_layer(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                          ui_memory::UiMemory& memory, const std::vector<std::size_t>& shapes, std::size_t layer);

}  // namespace app::drawings_list

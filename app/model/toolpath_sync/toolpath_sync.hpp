#pragma once
// The interface's copy of the open project's toolpaths and the steps that
// keep it in step with the project: emptied whenever a project is opened or
// made, rebuilt from the project's stored toolpaths, written back into the
// project when the two differ; and the toolpath side of shape edits
// (deleting, restoring, pasting and duplicating shapes), which keeps every
// toolpath's shape indices and a raster image's laser toolpath right.

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_model/stored_toolpaths.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_model/toolpath_store.hpp"
#include "core/document/project/project.hpp"

namespace app::toolpath_sync {

// Set when the toolpaths changed behind the simulator's back (a shape
// deletion left a toolpath without shapes, the home position moved); the
// simulator exchanges it for false once a frame and reloads when it was set.
inline std::atomic<bool> SIMULATOR_RELOAD_REQUESTED{false};

// --- keeping store and project in step ---------------------------------------

// What a laser toolpath of the store carries that its stored form may lack
// or hold older: the image settings, the operation label and the raster
// images with their bounds. Kept by name during one rebuild only.
struct PreservedLaserRuntime {
  std::string laser_ui_operation;
  std::optional<std::array<float, 4>> laser_raster_world_bounds;
  std::optional<core::project_store::PersistedLaserLuma> laser_raster_preview;
  std::optional<core::project_store::PersistedLaserLuma> laser_raster_image;
  float laser_image_gamma = 1.0f;
  bool laser_image_invert = false;
  core::image_dither::ImageDitherMode laser_image_dither = core::image_dither::ImageDitherMode::Greyscale;
  core::image_adjust::ImageAdjust laser_image_adjust;
  float laser_image_white_threshold = 0.12f;
  bool laser_raster_overscan_enabled = true;
  bool laser_raster_crosshatch = false;
  bool laser_image_fast_travel = true;
  float laser_raster_overscan_percent = 0.0f;
};

// Why the store is rebuilt. After an undo or redo the project holds exactly
// what the history put back, and after an edit made in the project once the
// store was written into it the project holds the newest state: nothing of
// the store's laser state may override it then. Any other rebuild keeps what
// the store's laser toolpaths had.
enum class Rebuild { keep_laser_runtime, from_project };

// The toolpath panel's selection as a fresh project has it: the vector
// selection "manual" with no layers, start point picking switched off and
// the panel's other keys removed.
void reset_toolpath_panel_selection(ui_memory::UiMemory& memory);

// After a project was opened or made: the store is emptied, the toolpath
// panel closed and its selection reset as above.
void reset_toolpaths_sync_state(ui_memory::UiMemory& memory, ToolpathStore& store);

// Rebuilds the store from the active sheet's stored toolpaths, in order,
// each converted to the interface's form under its key; the body each
// carries is put where generation looks for it. Laser toolpaths the store
// held keep their runtime state as `rebuild` allows.
void sync_project_toolpaths(const core::project_store::ProjectStore& project, ToolpathStore& store,
                            Rebuild rebuild = Rebuild::keep_laser_runtime);

// Whether writing the store into the project would change the project:
// another count, another order, an unknown name, a toolpath that differs
// after both sides are normalised, or (only when the project records any)
// another tool unit.
bool toolpaths_differ_from_project(const core::project_store::Project& project,
                                   const toolpath_model::ToolpathMap& store);

// Asked by the close guard before it offers to save.
bool has_unsaved_toolpaths(const core::project_store::ProjectStore& project, const ToolpathStore& store);

// When the store differs from the active sheet's stored toolpaths, they are
// replaced by the store's, in its order, with each tool's unit recorded; the
// visibility of names no longer present goes with them, and the project is
// marked changed. Equal contents leave the project and its mark alone.
void save_toolpaths_to_project(core::project_store::ProjectStore& project, const ToolpathStore& store);

// The store in the project's form: each toolpath converted under its key,
// in the store's order.
core::project_store::ToolpathMap project_form(const ToolpathStore& store);

// Forgets every generated toolpath body, plan and answer kept for reuse.
void clear_toolpath_generation_caches();

// Empties the simulator's state: its load dialog and job, the simulator
// itself (cleared in place when present), the material removal and the
// loaded segments.
void clear_toolpath_simulator(ui_memory::UiMemory& memory);

// --- toolpaths after shape edits -------------------------------------------------

// Deletes shape `index` with one undo step. Toolpath shape indices above it
// move down; a toolpath left without shapes loses its body; a raster image
// takes its laser toolpath along. The step holds the toolpaths as they were,
// so that undo gives each its shapes, body and place back. An index that
// names no shape changes nothing.
void delete_drawing_shape_at_index(core::project_store::ProjectStore& project, std::size_t index,
                                   ToolpathStore& store);

// The store's half of a deletion; requests a simulator reload when a
// toolpath lost its last shape.
void update_global_toolpath_store_after_shape_deletion(std::size_t index, ToolpathStore& store);

// Before a redo removes a shape again: its laser toolpath goes and the
// toolpaths' indices follow, as for a deletion.
void apply_toolpath_store_updates_before_shape_remove_redo(core::project_store::ProjectStore& project,
                                                           ToolpathStore& store);

// Removes the named toolpath from store and project (with its visibility
// and tool-unit entries); the others keep their order.
void remove_laser_image_toolpath_from_project_and_global_store(core::project_store::ProjectStore& project,
                                                               const std::string& name, ToolpathStore& store);

// After undo put `shape` back at `index` with a step that did not record the
// toolpaths: indices at or above it move up; a companion goes back in, or,
// without one, an empty toolpath named like the shape gets it back.
void update_toolpaths_after_shape_restored(core::project_store::ProjectStore& project, std::size_t index,
                                           const core::drawing::Shape& shape,
                                           const std::optional<core::project_store::Toolpath>& companion,
                                           ToolpathStore& store);

// Appends `shape`; a raster image copied from the shape named `source_name`
// gets a copy of that shape's laser toolpath, named like the new shape and
// moved onto its bounds, recorded in the undo step.
void add_shape_maybe_duplicating_raster_toolpath(core::project_store::ProjectStore& project,
                                                 const std::string& source_name, core::drawing::Shape shape,
                                                 ToolpathStore& store);

// Puts a raster image's laser toolpath into project and store for the shape
// at `index` (replacing one of its name where it stands, else at
// `position` of the cut order, else at the end).
void insert_laser_image_toolpath_for_appended_shape(core::project_store::ProjectStore& project,
                                                    core::project_store::Toolpath companion, std::size_t index,
                                                    ToolpathStore& store,
                                                    std::optional<std::size_t> position = std::nullopt);

// Makes canvas indices the open toolpath panel's vector selection: whole
// vector groups, ascending; a V-carve panel leaves out what it cannot carve
// and notes open lines; a laser image panel keeps one image.
void apply_indices_to_toolpath_vector_selection(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                                const std::vector<std::size_t>& indices);

// Whether a V-carve can use the shape.
bool shape_can_be_vcarved(const core::drawing::Shape& shape);

}  // namespace app::toolpath_sync

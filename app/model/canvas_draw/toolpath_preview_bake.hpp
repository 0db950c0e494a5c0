#pragma once
// The toolpath preview bake: the preview pass run on a background thread,
// so that generating and stroking many toolpaths never holds up a frame.
// At most one bake runs at a time. It works on copies (project, toolpaths,
// view, visibility, the canvas's four toolpath caches and the toolpaths'
// warnings) and hands the caches and warnings it leaves behind back through
// a shared slot. A result is used only while the process-wide cancel
// generation still holds the value the bake started under; the canvas
// raises it whenever previews stop being valid.
//
// While a bake runs the canvas draws toolpaths from its caches only: a
// toolpath drawn before keeps its old mesh, one never drawn shows nothing.
//
// The thread is owned here, never detached: a new bake first joins the one
// that finished, and `shutdown_toolpath_preview_bake` cancels and joins the
// running one when the program ends (the pass stops between toolpaths once
// cancelled).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/canvas_draw/toolpath_preview_pass.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas_draw {

// The thread's name; Linux keeps 15 characters of it.
inline constexpr const char* kBakeThreadName = "toolpath-previe";

ToolpathPreviewCaches copy_toolpath_preview_caches(const GfxCanvas& canvas);

using ToolpathPreviewBakeSlot = PreviewBakeSlot;
using BakeSlot = std::shared_ptr<PreviewBakeSlot>;

// The slot kept in interface memory, made empty on first use.
BakeSlot toolpath_preview_bake_result_slot(ui_memory::UiMemory& memory);

struct ToolpathPreviewBakeJob {
  core::project_store::Project project;
  std::vector<toolpath_model::Toolpath> toolpaths;  // in name order
  canvas::GfxCoordinateTransformer transformer;
  ToolpathPreviewCaches caches;
  std::map<std::string, bool> visibility;
  BakeSlot slot;
  std::uint32_t zoom_bucket = 0;
  PreviewService* service = nullptr;  // none: the generation service
};

// Starts a bake unless one runs; true when one was started.
bool try_spawn_toolpath_preview_background_bake(const GfxCanvas& canvas, const core::project_store::Project& project,
                                                const toolpath_model::ToolpathMap& store,
                                                const canvas::GfxCoordinateTransformer& transformer,
                                                const std::map<std::string, bool>& visibility,
                                                std::uint32_t zoom_bucket, BakeSlot slot,
                                                PreviewService* service = nullptr);

// The body of the bake thread. Whatever happens inside, the running flag
// is false when it returns, and nothing escapes it.
void run_toolpath_preview_bake(ToolpathPreviewBakeJob job) noexcept;

// Takes the slot's result: installed into the canvas when its generation
// is still current (true), otherwise dropped.
bool take_toolpath_preview_bake_result(GfxCanvas& canvas, ToolpathPreviewBakeSlot& slot);

// Appends the toolpath's cached mesh whatever its stamps; false without one.
bool try_append_stale_cached_gcode_toolpath_preview_mesh(const GfxCanvas& canvas,
                                                         const toolpath_model::Toolpath& toolpath,
                                                         TessellatedMesh& out);

// Draws toolpaths from the canvas caches only (while a bake runs): nothing
// is generated, read or stroked. The first hands the meshes on in drawing
// order, the second copies them into `out`. The first takes the toolpaths
// already in name order (toolpaths_sorted_by_name).
std::size_t collect_deferred_toolpath_previews(GfxCanvas& canvas, const core::project_store::Project& project,
                                               const std::map<std::string, bool>& visibility, PreviewMeshes& out,
                                               std::uint8_t layer, std::span<const toolpath_model::Toolpath> sorted,
                                               PreviewService* service = nullptr);
std::size_t append_deferred_toolpath_previews(GfxCanvas& canvas, const core::project_store::Project& project,
                                              const std::map<std::string, bool>& visibility, TessellatedMesh& out,
                                              std::uint8_t layer, const toolpath_model::ToolpathMap& store,
                                              PreviewService* service = nullptr);

// Waits for the bake thread, if any, to end.
void join_toolpath_preview_bake();
// Cancels a running bake and waits for its thread.
void shutdown_toolpath_preview_bake();

// The delay every bake waits before it starts, from QUARN_TEST_SLOW_BAKE
// (milliseconds), read once; 0 when unset or not a whole number.
std::uint32_t toolpath_preview_bake_test_delay_ms();
std::uint32_t bake_delay_from(const char* value);

}  // namespace app::canvas_draw

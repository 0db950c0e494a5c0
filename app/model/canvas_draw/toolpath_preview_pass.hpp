#pragma once
// The toolpath preview pass: each working toolpath drawn over (laser fills
// under) the shapes from its preview body. For every toolpath the pass
// decides whether and how it is drawn, reuses the canvas's cached mesh
// while its stamps still match, and otherwise asks the generation service
// for the body, reads it back, strokes it and caches the result. Pocket
// bodies, which can be very large, are read and stroked section by section
// so that a section whose cut is unchanged keeps its mesh.
//
// Each body it asks for also gives the toolpath's warnings (the shapes left
// out, worded as the save report words them), kept by name beside the
// meshes; a V-carve, which has no preview body, gets them from its region
// plan.
//
// Layer 0 holds laser fills, layer 1 everything else. The interface thread
// runs a pass on copies of the store's toolpaths; the background bake runs
// the same pass on a fresh canvas and hands its caches back.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/canvas_draw/mesh.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas_draw {

inline constexpr float kPreviewTolerance = 0.08f;
inline constexpr std::uint8_t kPreviewFormat = 8;
inline constexpr std::size_t kChunkCacheLimit = 256;
inline constexpr Rgba kMillingPreviewColor{0.0f, 0.5f, 1.0f, 1.0f};

// What the pass asks of the generation service. The program uses
// `generation_preview_service()`; tests hand in their own.
class PreviewService {
 public:
  virtual ~PreviewService() = default;
  virtual std::uint64_t preview_key(const toolpath_model::Toolpath& toolpath,
                                    const core::project_store::Project& project) = 0;
  // The preview body; empty when generation failed for this key.
  virtual generation_service::Body canvas_preview(const toolpath_model::Toolpath& toolpath,
                                                  const core::project_store::Project& project) = 0;
  virtual bool is_vbit_pair_roughing(const toolpath_model::Toolpath& toolpath,
                                     const core::project_store::Project& project) = 0;
  // The lines a V-carve's program writes for the shapes it leaves out
  // (its preview body is empty); empty for other kinds.
  virtual std::string vcarve_left_out_lines(const toolpath_model::Toolpath& toolpath,
                                            const core::project_store::Project& project) = 0;
};
PreviewService& generation_preview_service();

// What the interface adds to a pass run on its own thread: the transform
// tool's rotate drag and its live QR scale (none in the bake).
struct PreviewPassUi {
  bool rotate_handle_dragged = false;
  std::optional<float> qr_scale;
};

// Counts of one pass, for tests and the profile line.
struct PreviewPassStats {
  std::size_t generated = 0;     // bodies asked of the service
  std::size_t parsed = 0;        // bodies or chunks read back
  std::size_t chunk_meshes_reused = 0;
  std::size_t chunk_meshes_made = 0;
};

struct PreviewPassInputs {
  const core::project_store::Project* project = nullptr;
  canvas::GfxCoordinateTransformer transformer;
  std::map<std::string, bool> toolpath_visibility;
  bool reuse_cached_previews = false;
  const PreviewPassUi* ui = nullptr;  // none in the bake
  std::uint8_t layer = 1;
  std::uint32_t zoom_bucket = 0;
  PreviewService* service = nullptr;  // none: the generation service
  // The toolpaths' preview keys by name, made with the same service for the
  // same project (toolpath_preview_keys), looked up rather than made again.
  // None, or a name missing: the service is asked.
  const std::map<std::string, std::uint64_t>* preview_keys = nullptr;
  // Asked between toolpaths; true ends the pass early (the bake's cancel).
  std::function<bool()> stop;
};

// The preview colour: blue for milling and laser lines, and for laser
// fills a grey-blue that darkens with the power.
Rgba toolpath_preview_color(const toolpath_model::Toolpath& toolpath);
// Laser fills are drawn in layer 0, all else in layer 1.
std::uint8_t toolpath_preview_layer(const toolpath_model::Toolpath& toolpath);
// Toolpaths the canvas never previews: V-carves, V-bit pockets and the
// roughing half of a V-bit pocket pair.
bool has_no_canvas_preview(const toolpath_model::Toolpath& toolpath, const core::project_store::Project& project,
                           PreviewService& service);

// A pocket body cut at every "(Pocket clearing" but the first.
std::vector<std::string_view> split_pocket_chunks(std::string_view body);
// The key a pocket chunk's segments are cached under: its cutting lines,
// where each run of them starts, the level comments and resets, and the
// markers that decide mirroring. Rapids and comments that change none of
// these leave it as it is.
std::uint64_t pocket_chunk_content_key(std::string_view chunk);

// Toolpath names with the key of their preview body, for the scene
// signature.
std::map<std::string, std::uint64_t> toolpath_preview_keys(const toolpath_model::ToolpathMap& store,
                                                           const core::project_store::Project& project,
                                                           PreviewService* service = nullptr);

// Whether a bake is worth starting at all: a raster image among the shapes,
// a laser fill with a stored image, or an end-mill pocket with shapes.
bool toolpath_previews_worth_baking(const core::project_store::Project& project,
                                    const toolpath_model::ToolpathMap& store, PreviewService* service = nullptr);
// Whether some previewed toolpath's cached mesh is not current.
// `preview_keys` as in PreviewPassInputs.
bool toolpath_previews_need_bake(const GfxCanvas& canvas, const core::project_store::Project& project,
                                 const toolpath_model::ToolpathMap& store,
                                 const std::map<std::string, bool>& visibility, std::uint32_t zoom_bucket,
                                 PreviewService* service = nullptr,
                                 const std::map<std::string, std::uint64_t>* preview_keys = nullptr);

// The warnings the canvas shows: those the caches hold for the store's
// toolpaths that are not hidden, in the store's order.
std::vector<std::string> shown_toolpath_warnings(const GfxCanvas& canvas, const toolpath_model::ToolpathMap& store,
                                                 const std::map<std::string, bool>& visibility);

// The toolpaths in name order (bytes, a prefix first), copied.
std::vector<toolpath_model::Toolpath> toolpaths_sorted_by_name(const toolpath_model::ToolpathMap& store);

// The meshes a pass draws, in drawing order: the cached ones shared with
// the canvas's caches, not copied.
using PreviewMeshes = std::vector<std::shared_ptr<const TessellatedMesh>>;

// One pass over toolpaths already in name order that hands the meshes it
// draws to `out` in turn; returns how many toolpaths were drawn.
std::size_t collect_toolpath_previews_sorted(GfxCanvas& canvas, std::span<const toolpath_model::Toolpath> toolpaths,
                                             const PreviewPassInputs& inputs, PreviewMeshes& out,
                                             PreviewPassStats* stats = nullptr);

// One pass over toolpaths already in name order; returns how many were
// drawn into `out`.
std::size_t tessellate_toolpaths_inner_sorted(GfxCanvas& canvas, std::span<const toolpath_model::Toolpath> toolpaths,
                                              const PreviewPassInputs& inputs, TessellatedMesh& out,
                                              PreviewPassStats* stats = nullptr);

}  // namespace app::canvas_draw

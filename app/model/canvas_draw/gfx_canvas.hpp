#pragma once
// The 2D canvas's scene: one triangle mesh in world units holding every
// shape outline, draft ghost and selection highlight of the frame, and the
// caches it is rebuilt from. `GfxCanvas::tessellate_shapes` runs once a
// frame; it rebuilds only when the signature of its inputs changed or a
// view, unit or drag change asks for forced rebuilds, so an unchanged frame
// costs one pass of hashing.
//
// The finished scene is a list of meshes drawn in turn: the toolpath
// previews under the shapes, the shapes in runs, the scene's own mesh of
// operation previews and ghosts, the previews over the shapes, then the
// selection highlight. The previews are the caches' own meshes, handed on
// rather than copied. A run joins the meshes of up to `shape_run_length`
// consecutive shapes once and is handed on while every mesh it was joined
// from is still the one drawn, so a rebuild (a new highlight, a frame of
// shapes made over several frames) copies only the runs that changed. A published scene
// is shared and never changed afterwards: the GPU side uploads it when
// `cpu_mesh_serial` moves and may keep drawing an older one while the next
// is built. The runs of shapes in it let go of their vertices and indices
// once the GPU holds them (ShapeRun).
//
// Toolpath previews come from the four toolpath caches, filled by the
// preview pass (toolpath_preview_pass.hpp) or by its background bake, which
// fill the toolpaths' warnings beside them.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/model/base/stamped_digest.hpp"
#include "app/model/canvas_draw/keep_out_overlay.hpp"
#include "app/model/canvas_draw/kept_preview_keys.hpp"
#include "app/model/canvas_draw/mesh.hpp"
#include "app/model/canvas_draw/preview_parser.hpp"
#include "app/model/canvas_draw/shape_tessellator.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/shapes/qr_payload.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/bounds.hpp"
#include "core_types/units.hpp"

namespace core::project_store {
class Project;
}
namespace app::canvas::transform_tool {
struct TransformState;
}

namespace app::canvas_draw {

class PreviewService;
struct PreviewBakeSlot;

using canvas::GfxCoordinateTransformer;
using LayerColor = std::array<std::uint8_t, 4>;
using QrCodeGroups = std::unordered_map<std::uint32_t, core::qr_code::StoredQrCode>;

// The scene once published. Never changed after it is made.
using GfxCpuMesh = SceneMesh;

// A shape's mesh as last made. Once drawn it lies in the mesh of the run
// of shapes it was joined into, which `mesh` then holds and `slice` points
// into, so that a shape's vertices are kept once rather than in a mesh of
// their own beside the run's. Once that run lets go of its vertices
// (ShapeRun) the entry still tells that the shape is drawn as it is, and
// the mesh is made again when the run is joined again.
struct CachedShapeMesh {
  std::shared_ptr<const TessellatedMesh> mesh;
  MeshSlice slice;
  // Tells one making of the mesh from another; moving it into a run keeps it.
  std::uint64_t serial = 0;
  std::uint64_t geometry_revision = 0;
  std::uint64_t style_key = 0;
  std::uint32_t zoom_bucket = 0;
};
static_assert(sizeof(CachedShapeMesh) <= 64, "one entry a shape: kept small");

// The shapes' meshes as last made, by shape index. Indices run from 0 up
// to the shape count, so the entries lie in lists of a fixed length, a
// shape's at its index, rather than in a hash map whose nodes and buckets
// would weigh more than the entries themselves on a drawing of a million
// lines. A list is made when its first entry is, so a drawing that has just
// arrived costs no more than the meshes made so far, and an entry never
// moves once made.
// The few texts whose glyphs were cut to a box keep the box beside their
// entry, not in every entry.
class ShapeMeshCache {
 public:
  using Box = core_types::bounds::BoundingBox2D;
  static constexpr std::size_t kBlockLength = 4096;

  // Room for the entries of every shape below `count`. Entries never move,
  // so references to them stay valid while others are added.
  void reserve_shapes(std::size_t count) {
    if (held_.size() < count) {
      held_.resize(count, false);
      blocks_.resize((count + kBlockLength - 1) / kBlockLength);
    }
  }
  // The shape's entry; none when the cache holds none.
  CachedShapeMesh* find(std::size_t shape_index) {
    return contains(shape_index) ? &entry(shape_index) : nullptr;
  }
  // The shape's entry; throws std::out_of_range when the cache holds none.
  const CachedShapeMesh& at(std::size_t shape_index) const {
    if (!contains(shape_index)) throw std::out_of_range("no mesh kept for the shape");
    return (*blocks_[shape_index / kBlockLength])[shape_index % kBlockLength];
  }
  // The shape's entry, made empty when the cache holds none.
  CachedShapeMesh& operator[](std::size_t shape_index) {
    reserve_shapes(shape_index + 1);
    std::unique_ptr<Block>& block = blocks_[shape_index / kBlockLength];
    if (!block) block = std::make_unique<Block>();
    if (!held_[shape_index]) {
      held_[shape_index] = true;
      ++held_count_;
    }
    return entry(shape_index);
  }
  bool contains(std::size_t shape_index) const { return shape_index < held_.size() && held_[shape_index]; }
  std::size_t count(std::size_t shape_index) const { return contains(shape_index) ? 1 : 0; }
  void erase(std::size_t shape_index) {
    if (!contains(shape_index)) return;
    held_[shape_index] = false;
    entry(shape_index) = CachedShapeMesh{};
    drawn_boxes_.erase(shape_index);
    --held_count_;
  }
  // The box a text's glyphs were cut to (ShapeTessellator::drawn_box) when
  // some were left out: the shape's mesh serves while the view stays inside
  // it. None: every glyph is in it, or the cache holds no entry for it.
  const Box* drawn_box(std::size_t shape_index) const {
    if (drawn_boxes_.empty()) return nullptr;
    const auto found = drawn_boxes_.find(shape_index);
    return found != drawn_boxes_.end() && contains(shape_index) ? &found->second : nullptr;
  }
  void set_drawn_box(std::size_t shape_index, const std::optional<Box>& box) {
    if (box) {
      drawn_boxes_.insert_or_assign(shape_index, *box);
    } else {
      drawn_boxes_.erase(shape_index);
    }
  }
  // Drops the entries of shape `count` and beyond, and the room they took
  // once it is more than the rest.
  void erase_from(std::size_t count) {
    if (count >= held_.size()) return;
    for (std::size_t i = count; i < held_.size(); ++i) {
      if (held_[i]) {
        entry(i) = CachedShapeMesh{};
        --held_count_;
      }
    }
    std::erase_if(drawn_boxes_, [count](const auto& box) { return box.first >= count; });
    held_.resize(count);
    blocks_.resize((count + kBlockLength - 1) / kBlockLength);
    if (count < held_.capacity() / 2) {
      held_.shrink_to_fit();
      blocks_.shrink_to_fit();
    }
  }
  // Drops every entry and the room they took.
  void clear() {
    std::vector<std::unique_ptr<Block>>().swap(blocks_);
    std::vector<bool>().swap(held_);
    drawn_boxes_.clear();
    held_count_ = 0;
  }
  // How many shapes have an entry.
  std::size_t size() const { return held_count_; }

 private:
  using Block = std::array<CachedShapeMesh, kBlockLength>;
  CachedShapeMesh& entry(std::size_t shape_index) {
    return (*blocks_[shape_index / kBlockLength])[shape_index % kBlockLength];
  }

  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<bool> held_;
  std::unordered_map<std::size_t, Box> drawn_boxes_;
  std::size_t held_count_ = 0;
};

// One toolpath's preview as last made, stamped with what it was made from
// and at: it is reused while the stamps still match.
using PreviewSegments = std::shared_ptr<const std::vector<PreviewSegment>>;
struct CachedToolpathMesh {
  PreviewSegments segments;  // the parsed body; none for pockets and QR bitmaps
  std::uint64_t preview_key = 0;
  std::shared_ptr<const TessellatedMesh> mesh;
  std::uint32_t zoom_bucket = 0;
  float tolerance = 0.0f;
  std::uint8_t format = 0;
  std::uint8_t arrows = 0;  // 1 with arrowheads, 0 without, 2 a QR bitmap (never matches)
};
// The warnings of one toolpath as the canvas last made them (what its body
// says it left out, worded as the save report words them; none is kept
// too), stamped with the preview key they were made for. Kept apart from
// the mesh entry, which goes when nothing is drawn: exactly when every
// shape was left out.
struct CachedToolpathWarnings {
  std::uint64_t preview_key = 0;
  std::vector<std::string> messages;
};
struct CachedLaserFillRegions {
  std::uint64_t preview_key = 0;
  std::vector<std::vector<PointF32>> rings;
};

// The drafts the drafting tools hold this frame, each present while drawn.
struct SceneDrafts {
  std::optional<state::SquareDraft> square;
  std::optional<state::CircleDraft> circle;
  std::optional<state::EllipseDraft> ellipse;
  std::optional<state::PolygonDraft> polygon;
  std::optional<state::StarDraft> star;
  std::optional<std::vector<PointF32>> polyline;
  std::optional<state::TextDraftState> text;
};

// A text shape drawn other than stored: with the values its text panel has
// not applied yet and, while the panel's font picker hovers a font, in that
// font. `geometry` is what to draw; `hover_font` names the hovered font.
struct LiveText {
  std::size_t shape_index = 0;
  core::drawing::ShapeGeometry geometry;
  std::optional<core::fonts::FontType> hover_font;
};

// At this many entries the meshes of texts in hovered fonts are dropped
// before the next one is kept.
inline constexpr std::size_t kFontPreviewCacheLimit = 48;

// A QR code being placed: centre x, centre y, width, height (world units).
using QrPreviewRect = std::array<float, 4>;

// Everything the scene depends on, read by the caller from the project,
// the interface state and the interface memory.
struct SceneInputs {
  const std::vector<core::drawing::Shape>* shapes = nullptr;  // the active sheet's; none reads as empty
  // The stamp of the drawing `shapes` belongs to (Drawing::shapes_stamp):
  // while it stays, the frame does not look at every shape to tell whether
  // one changed. None: it does, every frame.
  std::optional<std::uint64_t> shapes_stamp;
  const QrCodeGroups* qr_code_groups = nullptr;
  std::uint64_t document_generation = 0;
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;
  GfxCoordinateTransformer transformer;
  std::vector<LayerColor> layer_colors;
  std::vector<bool> layer_visibility;
  std::optional<std::size_t> primary_shape;
  std::vector<std::size_t> highlighted;  // shape indices, any order, repeats allowed
  bool toolpath_panel_open = false;
  std::map<std::string, bool> toolpath_visibility;
  // Toolpath names with their preview keys, by name, as toolpath_preview_keys
  // makes them for `toolpaths`, `project` and `preview_service`: the
  // signature takes their digest and the rebuild looks keys up here rather
  // than making them again. None reads as no toolpaths.
  SharedPreviewKeys toolpath_preview_keys;
  SceneDrafts drafts;
  std::uint64_t current_layer = 0;
  bool shape_drag_active = false;
  bool light_theme = false;
  // The transform tool: on; dragging its rotate handle; the live scale of
  // a QR code its box resizes (the QR fill previews are drawn at it).
  bool transform_tool_active = false;
  bool transform_rotate_dragged = false;
  std::optional<float> transform_qr_live_scale;
  std::vector<QrPreviewRect> qr_code_preview_rects;
  // The shape the text-wrap picker hovers while it is picking.
  std::optional<std::size_t> text_wrap_host;
  // Live previews of the open operation panels and of the fillet being
  // placed: shapes left out of the scene and geometry drawn in their place,
  // in the colour of the first hidden shape's layer (else the current
  // layer's). A new `preview_key` rebuilds the scene; 0 with no preview.
  std::vector<std::size_t> hidden_shapes;
  std::vector<core::drawing::ShapeGeometry> preview_geometry;
  std::uint64_t preview_key = 0;
  // Toolpath previews: the project their bodies are made from, the working
  // toolpaths, the slot a background bake hands its result through (none:
  // previews are made on this thread) and the service bodies come from
  // (none: the generation service). Without a project or toolpaths no
  // toolpath is drawn.
  const core::project_store::Project* project = nullptr;
  const toolpath_model::ToolpathMap* toolpaths = nullptr;
  std::shared_ptr<PreviewBakeSlot> bake_slot;
  PreviewService* preview_service = nullptr;
  // A font picker hovers a font: toolpath previews are drawn from the
  // caches as they are, and no bake starts. The key stands for the hovered
  // fonts (0 with none): a new one rebuilds the scene.
  bool font_hover_preview = false;
  std::uint64_t font_hover_key = 0;
  // Text shapes drawn from their panel's values (at most one each).
  std::vector<LiveText> live_texts;
};

// What one call did, for the profile line and tests.
struct SceneStats {
  bool rebuilt = false;
  bool view_changed = false;
  std::uint32_t cache_hits = 0;
  std::uint32_t cache_misses = 0;
  std::size_t highlighted_drawn = 0;
  std::size_t toolpaths_drawn = 0;
  bool previews_deferred = false;  // drawn from the caches as they were
  bool bake_started = false;
  bool bake_taken = false;  // a finished bake was installed
  // Shapes whose meshes were left for later frames (drawn once made).
  std::size_t shapes_deferred = 0;
  // Runs of shapes joined again, and the vertices they copied.
  std::size_t shape_runs_joined = 0;
  std::size_t shape_vertices_joined = 0;
};

// Consecutive shapes whose meshes are drawn as one part of the scene: the
// serial of the mesh drawn for each (0 for a shape hidden or waiting for
// its mesh) and the meshes joined. Once the GPU holds a run none of whose
// shapes waits, the joined mesh lets go of its vertices and indices
// (`released`) and stays in the scene as it is; a change to one of its
// shapes makes its other shapes' meshes again rather than copying them.
struct ShapeRun {
  // The view a shape's mesh was made for, from the run's shape `from` on
  // (counted within the run), so that a mesh made again is made as it was.
  struct MadeFor {
    std::uint32_t from = 0;
    float pixel_size = 0.0f;  // ShapeTessellator::pixel_size
    float tolerance = 0.0f;   // ShapeTessellator::tolerance
  };
  std::vector<std::uint64_t> serials;
  std::shared_ptr<TessellatedMesh> mesh;
  std::vector<MadeFor> made_for;  // by `from`, rising
  std::size_t index_count = 0;    // the joined mesh's, kept when they go
  bool waiting = false;           // some shape waited for its mesh
  bool released = false;
};

// What the GPU side tells a canvas of its uploads: the serial of the
// canvas's scene whose parts it holds (none: it holds none of them), and
// whether it went without parts whose vertices had gone (its buffers were
// made again, another canvas's scene took their place, or a part was not
// among those it held); the canvas then joins those runs again.
struct SceneUploadNote {
  std::optional<std::uint64_t> held_serial;
  bool lost = false;
};

// How a published scene follows the one published before it when it only
// draws more after it: the scene of serial `after_serial` is this one's
// parts before `part` and the first `index` indices of part `part`, which
// begins with that scene's last part as it was (0: none of it).
struct SceneAppended {
  std::uint64_t after_serial = 0;
  std::size_t part = 0;
  std::uint32_t index = 0;
  bool operator==(const SceneAppended&) const = default;
};

// How many shape meshes one frame makes at most, and for how long it goes
// on making them: a sheet of many new shapes is drawn over several frames,
// the made ones first, so that the window keeps drawing.
struct ShapeMeshBudget {
  std::size_t meshes = 50000;
  double milliseconds = 40.0;
};

inline constexpr std::uint64_t kNoSignature = ~std::uint64_t{0};
inline constexpr std::uint8_t kNoUnit = 2;
inline constexpr std::size_t kHighlightLimit = 2048;
inline constexpr float kHaloWidthFactor = 3.5f;
inline constexpr float kSmallestDraftSize = 0.05f;
inline constexpr float kDraftGhostAlpha = 180.0f / 255.0f;

// The selection blue and its halo alpha for the theme.
Rgba selection_blue(bool light_theme);
float halo_alpha(bool light_theme);
// The colour a shape on an unnamed layer gets.
LayerColor default_layer_color(bool light_theme);

// The world box the canvas rectangle shows; none when a corner is not a
// finite number.
std::optional<core_types::bounds::BoundingBox2D> visible_world_box(const GfxCoordinateTransformer& transformer);
// The box long texts are drawn for: the visible box with half its width
// and height added on every side, so that panning by up to half a view
// keeps the scene.
core_types::bounds::BoundingBox2D drawn_box_around(const core_types::bounds::BoundingBox2D& visible);

// Process-wide: whether a toolpath preview bake runs, and the generation a
// bake's result must still match to be taken.
std::atomic<bool>& toolpath_preview_bake_running();
std::atomic<std::uint64_t>& toolpath_preview_bake_cancel();

struct GfxCanvas {
  std::optional<std::uint64_t> document_generation;
  // The scene's own two meshes (shapes, previews and ghosts; the highlight),
  // filled again in place by the next rebuild once no published scene
  // holds them.
  std::array<std::shared_ptr<TessellatedMesh>, 2> own_meshes;
  std::optional<std::int32_t> zoom_level;
  ShapeMeshCache shape_mesh_cache;
  // Text shapes in the fonts hovered for them, by font_preview_cache_key.
  std::unordered_map<std::uint64_t, TessellatedMesh> font_preview_mesh_cache;
  std::unordered_map<std::string, CachedToolpathMesh> toolpath_mesh_cache;
  std::unordered_map<std::string, CachedLaserFillRegions> laser_fill_region_cache;
  std::unordered_map<std::uint64_t, std::shared_ptr<const TessellatedMesh>> chunk_mesh_cache;
  std::unordered_map<std::uint64_t, PreviewSegments> chunk_segment_cache;
  std::unordered_map<std::string, CachedToolpathWarnings> toolpath_warning_cache;
  std::array<float, 4> view_size{};  // material rect width, height in pixels; material width, height
  // The boxes the scene's texts were cut to: the scene is made again once
  // the view leaves one of them.
  std::vector<core_types::bounds::BoundingBox2D> scene_drawn_boxes;
  std::shared_ptr<const GfxCpuMesh> cpu_mesh;
  std::uint64_t scene_signature = kNoSignature;
  std::uint64_t cpu_mesh_serial = 0;
  // What `cpu_mesh` draws after the scene published before it, when it
  // only draws more (shapes arriving over several frames); none otherwise.
  std::optional<SceneAppended> cpu_mesh_appended;
  // The parts of the last published scene, to tell the next one's kept
  // parts by; empty in place of the scene's own meshes, which are filled
  // again where they are. None before the first scene and after a frame
  // without one.
  std::optional<std::vector<std::weak_ptr<const TessellatedMesh>>> published_parts;
  bool shape_drag_active = false;
  std::uint8_t scene_unit = kNoUnit;
  std::uint8_t forced_rebuilds = 0;
  // The draft ghosts as last made, with the key of what they were made from.
  std::shared_ptr<const TessellatedMesh> ghost_mesh;
  std::uint64_t ghost_mesh_key = kNoSignature;
  // The keep-out zones painted over the scene, kept with it between frames.
  canvas::KeepOutOverlayCache keep_out_overlay;
  // The toolpaths' preview keys the frame's inputs carry, kept with it
  // between frames.
  KeptPreviewKeys kept_preview_keys;
  // 1 when the drawing holds a 3D model, else 0, by the shapes' stamp: the
  // canvas asks every frame, and a drawing of a million lines is not
  // looked through again until its shapes change.
  StampedDigest models_present;
  // What one frame may spend on shape meshes; the scene is published with
  // the shapes made so far and made again next frame until none is left.
  ShapeMeshBudget shape_mesh_budget;
  // The shapes as the last scene drew them: run k holds shapes from
  // k × shape_run_length on.
  std::vector<ShapeRun> shape_runs;
  // Shared with the GPU side through the paint callback. None: the runs
  // keep their vertices (a canvas that more than one set of GPU resources
  // draws).
  std::shared_ptr<SceneUploadNote> upload_note = std::make_shared<SceneUploadNote>();
  std::size_t shape_run_length = 4096;
  // The digest of the shapes' revisions and layers, by the shapes' stamp.
  StampedDigest shapes_digest;
  // Every shape whose mesh the cache keeps lies below this index.
  std::size_t shape_mesh_bound = 0;
  // The serial the last mesh made took.
  std::uint64_t shape_mesh_serial = 0;
  // The first shape the last scene left waiting for its mesh, and the
  // signature that scene was made for: the next scene for the same inputs
  // keeps the runs before that shape's run as they are, without looking at
  // their shapes again.
  std::optional<std::size_t> waiting_from;
  std::uint64_t waiting_signature = kNoSignature;

  // One frame of the scene. Returns whether another frame should follow
  // soon (forced rebuilds were pending, shapes wait for their meshes or a
  // bake runs). Without a view
  // (transformer.has_view() false) the frame has no scene: the mesh is
  // dropped and nothing else changes.
  bool tessellate_shapes(const SceneInputs& inputs, SceneStats* stats = nullptr);

  // Drops one shape's mesh and forces the next frame to rebuild (text
  // edits change a shape's look without a new revision).
  void forget_shape_mesh(std::size_t shape_index);
};

// What the scene takes from the transform tool: nothing while it is off.
void take_transform_tool_state(SceneInputs& inputs, const canvas::transform_tool::TransformState& state);

// The shapes the scene highlights: the open toolpath panel's shapes while
// it is open, else the canvas selection, else the primary shape alone.
std::vector<std::size_t> scene_highlight(bool toolpath_panel_open, const std::vector<std::size_t>& panel_shapes,
                                         const std::vector<std::size_t>& canvas_selection,
                                         std::optional<std::size_t> primary_shape);

// The zoom level for a scale of `s` pixels per unit, with 6 % hysteresis
// about the previous level.
std::int32_t zoom_level_for_scale(double s, std::optional<std::int32_t> previous);

// What the scene takes from each shape (its revision and layer), as one
// digest over all of them.
std::uint64_t scene_shapes_digest(const std::vector<core::drawing::Shape>& shapes);

// The signature of everything the scene draws, with the shapes given by
// their digest; the zoom bucket and whether rebuilds are forced come from
// the canvas.
std::uint64_t scene_signature(const SceneInputs& inputs, std::uint32_t zoom_bucket, bool forced,
                              std::uint64_t shapes_digest);

// Whether timing lines go to standard error: a value set and not empty
// nor "0" once white space is trimmed. `canvas_profile_enabled` reads
// GCODE_CANVAS_PROFILE once per process.
bool profile_switch_from(const char* value);
bool canvas_profile_enabled();

}  // namespace app::canvas_draw

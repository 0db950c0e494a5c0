#include "app/model/canvas_draw/gfx_canvas.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>
#include <variant>

#include "app/model/base/word_hasher.hpp"
#include "app/model/canvas_draw/canvas_geometry.hpp"
#include "app/model/canvas_draw/filleted_outlines.hpp"
#include "app/model/canvas_draw/shape_tessellator.hpp"
#include "app/model/canvas_draw/toolpath_preview_bake.hpp"
#include "app/model/canvas_draw/toolpath_preview_pass.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/slots/transform_state.hpp"
#include "app/model/theme/theme_style.hpp"
#include "core/geometry/sip_hash.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"

namespace app::canvas_draw {
namespace {

namespace d = core::drawing;
using Clock = std::chrono::steady_clock;

constexpr float kViewTolerance = 0.1f;
constexpr double kZoomHysteresis = 1.06;
constexpr std::int64_t kZoomBucketOffset = 600;

// Numbers in native byte order, strings followed by 0xFF. The bytes are
// gathered first and hashed in one pass.
class SceneHasher {
 public:
  template <class T>
  void put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t at = bytes_.size();
    bytes_.resize(at + sizeof(T));
    std::memcpy(bytes_.data() + at, &value, sizeof(T));
  }
  void reserve(std::size_t n) { bytes_.reserve(n); }
  void u8(std::uint8_t v) { put(v); }
  void u64(std::uint64_t v) { put(v); }
  void f32(float v) { put(v); }
  void str(std::string_view s) {
    const auto view = std::as_bytes(std::span<const char>(s.data(), s.size()));
    bytes_.insert(bytes_.end(), view.begin(), view.end());
    u8(0xFF);
  }
  std::uint64_t finish() const { return core::geometry::sip_hash_1_3(bytes_); }

 private:
  std::vector<std::byte> bytes_;
};

void hash_font(SceneHasher& h, const core::fonts::FontType& font) {
  h.u64(font.index());
  if (const auto* system = std::get_if<core::fonts::SystemFont>(&font)) {
    h.str(system->family);
    h.u8(system->path ? 1 : 0);
    if (system->path) h.str(system->path->generic_string());
    h.u8(static_cast<std::uint8_t>(system->face));
  }
}

void hash_drafts(SceneHasher& h, const SceneDrafts& drafts) {
  if (const auto& s = drafts.square) {
    h.u8(1);
    for (float v : {s->center_x, s->center_y, s->width, s->height}) h.f32(v);
  } else {
    h.u8(0);
  }
  if (const auto& c = drafts.circle) {
    h.u8(2);
    for (float v : {c->center_x, c->center_y, c->radius}) h.f32(v);
    h.u8(c->use_diameter ? 1 : 0);
  } else {
    h.u8(0);
  }
  if (const auto& e = drafts.ellipse) {
    h.u8(5);
    for (float v : {e->center_x, e->center_y, e->radius_x, e->radius_y}) h.f32(v);
  } else {
    h.u8(0);
  }
  if (const auto& p = drafts.polygon) {
    h.u8(3);
    for (float v : {p->center_x, p->center_y, p->radius}) h.f32(v);
    h.u64(p->sides);
    h.u8(p->use_diameter ? 1 : 0);
  } else {
    h.u8(0);
  }
  if (const auto& s = drafts.star) {
    h.u8(7);
    for (float v : {s->center_x, s->center_y, s->outer_radius}) h.f32(v);
    h.u64(s->points);
    h.f32(s->inner_radius);
    h.f32(s->rotation);
  } else {
    h.u8(0);
  }
  if (const auto& points = drafts.polyline) {
    h.u8(4);
    h.u64(points->size());
    // Every point: a ghost changes with any of them.
    for (const PointF32& p : *points) {
      h.f32(p.x);
      h.f32(p.y);
    }
  } else {
    h.u8(0);
  }
  if (const auto& t = drafts.text) {
    h.u8(6);
    h.u8(t->anchored ? 1 : 0);
    h.str(t->text);
    hash_font(h, t->font);
    for (float v : {t->size, t->letter_spacing, t->line_height, t->anchor.x, t->anchor.y, t->center.x, t->center.y}) {
      h.f32(v);
    }
    h.u64(t->caret);
  } else {
    h.u8(0);
  }
}

bool layer_hidden(const SceneInputs& in, std::uint64_t layer) {
  return layer < in.layer_visibility.size() && !in.layer_visibility[layer];
}

Rgba to_rgba(LayerColor c) { return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f}; }

LayerColor display_color(const SceneInputs& in, std::uint64_t layer) {
  const LayerColor stored = layer < in.layer_colors.size() ? in.layer_colors[layer] : default_layer_color(in.light_theme);
  const theme::Color32 shown = theme::gfx_shape_display_color(in.light_theme, {stored[0], stored[1], stored[2], stored[3]});
  return {shown.r, shown.g, shown.b, shown.a};
}

std::uint64_t style_key(std::uint64_t layer, LayerColor colour) {
  SceneHasher h;
  h.u8(0);
  h.u64(layer);
  for (std::uint8_t b : colour) h.u8(b);
  return h.finish();
}

// The ghosts of the drafts and of the QR codes being placed, in `ghost`.
TessellatedMesh draft_ghosts(ShapeTessellator& tess, const SceneInputs& in, const Rgba& ghost) {
  TessellatedMesh out;
  const SceneDrafts& drafts = in.drafts;
  if (const auto& sq = drafts.square; sq && sq->width >= kSmallestDraftSize && sq->height >= kSmallestDraftSize) {
    out.append(tess.tessellate_square(sq->center_x, sq->center_y, sq->width, sq->height, 0.0f, ghost, false));
  }
  if (const auto& c = drafts.circle; c && c->radius >= kSmallestDraftSize) {
    out.append(tess.tessellate_circle(c->center_x, c->center_y, c->radius, ghost, false));
  }
  if (const auto& e = drafts.ellipse; e && (e->radius_x >= kSmallestDraftSize || e->radius_y >= kSmallestDraftSize)) {
    out.append(tess.tessellate_ellipse(e->center_x, e->center_y, e->radius_x, e->radius_y, 0.0f, ghost, false));
  }
  if (const auto& p = drafts.polygon; p && p->radius >= kSmallestDraftSize) {
    out.append(tess.tessellate_polygon(p->sides, p->center_x, p->center_y, p->radius, 0.0f, ghost, false));
  }
  // A star being drafted, or the star open in its editor (the draft follows
  // the form there); its inner radius is a share of the outer one.
  if (const auto& s = drafts.star; s && s->outer_radius >= kSmallestDraftSize) {
    const std::vector<PointF32> outline = drawing_ops::star_polyline_points_from_params(
        {s->points, s->center_x, s->center_y, s->outer_radius, s->inner_radius, s->rotation});
    out.append(tess.tessellate_polyline(outline, ghost, false));
  }
  if (const auto& points = drafts.polyline; points && !points->empty()) {
    out.append(tess.tessellate_polyline(*points, ghost, false));
  }
  if (const auto& text = drafts.text; text && text->anchored && !text->text.empty()) {
    core::fonts::text_layout::TextLayoutParams params;
    params.text = text->text;
    params.font_type = text->font;
    params.font_size = text->size;
    params.center_x = text->anchor.x;
    params.center_y = text->anchor.y;
    params.letter_spacing = text->letter_spacing;
    params.line_height = text->line_height;
    out.append(tess.tessellate_text(params, ghost, false));
  }
  for (const QrPreviewRect& r : in.qr_code_preview_rects) {
    out.append(tess.tessellate_square(r[0], r[1], r[2], r[3], 0.0f, ghost, false));
  }
  return out;
}

// What the draft ghosts are made from: the drafts, the placement
// rectangles, their colour and the tessellator's view (the pixel size and
// the shape count it sizes its tolerance by).
std::uint64_t ghost_key(const SceneInputs& in, const Rgba& ghost, ViewScale scale, std::size_t shape_count) {
  SceneHasher h;
  hash_drafts(h, in.drafts);
  h.u64(in.qr_code_preview_rects.size());
  for (const QrPreviewRect& r : in.qr_code_preview_rects) {
    for (float v : r) h.f32(v);
  }
  for (float v : ghost) h.f32(v);
  h.f32(scale.pixels_per_unit_x);
  h.f32(scale.pixels_per_unit_y);
  h.u64(shape_count);
  return h.finish();
}

void print_profile_line(double total_ms, double shapes_ms, double drafts_ms, double toolpaths_ms,
                        const SceneStats& stats, std::size_t entries, bool drag, const GfxCpuMesh& mesh) {
  std::fprintf(stderr,
               "[canvas] tessellate_shapes: total=%.2fms (shapes_loop=%.2fms drafts+boolean=%.2fms toolpaths=%.2fms) "
               "cache_hit=%u miss=%u entries=%zu view_changed=%s skip_tp_regen=%s tp_skip_mesh=%s tp_meshes=%zu "
               "verts=%zu idx=%zu\n",
               total_ms, shapes_ms, drafts_ms, toolpaths_ms, stats.cache_hits, stats.cache_misses, entries,
               stats.view_changed ? "true" : "false", drag ? "true" : "false",
               stats.previews_deferred ? "true" : "false", stats.toolpaths_drawn, mesh.vertex_count(),
               mesh.index_count());
}

const LiveText* live_text_of(const SceneInputs& in, std::size_t shape_index) {
  for (const LiveText& live : in.live_texts) {
    if (live.shape_index == shape_index) return &live;
  }
  return nullptr;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool box_within(const core_types::bounds::BoundingBox2D& inner, const core_types::bounds::BoundingBox2D& outer) {
  return inner.min_x >= outer.min_x && inner.max_x <= outer.max_x && inner.min_y >= outer.min_y &&
         inner.max_y <= outer.max_y;
}

}  // namespace

std::optional<core_types::bounds::BoundingBox2D> visible_world_box(const GfxCoordinateTransformer& t) {
  const canvas::Point a = t.to_world({t.canvas_rect.left, t.canvas_rect.top});
  const canvas::Point b = t.to_world({t.canvas_rect.right, t.canvas_rect.bottom});
  for (float v : {a.x, a.y, b.x, b.y}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return core_types::bounds::BoundingBox2D{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                           std::max(a.y, b.y)};
}

core_types::bounds::BoundingBox2D drawn_box_around(const core_types::bounds::BoundingBox2D& visible) {
  const float dx = visible.width() / 2.0f, dy = visible.height() / 2.0f;
  return {visible.min_x - dx, visible.min_y - dy, visible.max_x + dx, visible.max_y + dy};
}

Rgba selection_blue(bool light) {
  return light ? Rgba{0.0f, 112 / 255.0f, 224 / 255.0f, 1.0f} : Rgba{96 / 255.0f, 165 / 255.0f, 250 / 255.0f, 1.0f};
}

float halo_alpha(bool light) { return light ? 0.22f : 0.30f; }

LayerColor default_layer_color(bool light) {
  return light ? LayerColor{12, 16, 28, 255} : LayerColor{100, 213, 240, 255};
}

std::atomic<bool>& toolpath_preview_bake_running() {
  static std::atomic<bool> running{false};
  return running;
}

std::atomic<std::uint64_t>& toolpath_preview_bake_cancel() {
  static std::atomic<std::uint64_t> generation{0};
  return generation;
}

void take_transform_tool_state(SceneInputs& inputs, const canvas::transform_tool::TransformState& state) {
  inputs.transform_tool_active = state.active;
  inputs.transform_rotate_dragged =
      state.active && state.active_handle == canvas::transform_tool::TransformHandle::Rotate;
  inputs.transform_qr_live_scale = state.active ? state.qr_live_scale : std::nullopt;
}

std::vector<std::size_t> scene_highlight(bool toolpath_panel_open, const std::vector<std::size_t>& panel_shapes,
                                         const std::vector<std::size_t>& canvas_selection,
                                         std::optional<std::size_t> primary_shape) {
  if (toolpath_panel_open) return panel_shapes;
  if (!canvas_selection.empty()) return canvas_selection;
  if (primary_shape) return {*primary_shape};
  return {};
}

std::int32_t zoom_level_for_scale(double s, std::optional<std::int32_t> previous) {
  // A scale that is not a number counts as the smallest.
  if (!(s >= 1e-12)) s = 1e-12;
  const double candidate_raw = std::floor(std::log2(s));
  const std::int32_t candidate = static_cast<std::int32_t>(std::clamp(candidate_raw, -1000.0, 1000.0));
  if (!previous || *previous == candidate) return candidate;
  const std::int32_t level = *previous;
  if (candidate > level) return s >= std::ldexp(1.0, level + 1) * kZoomHysteresis ? candidate : level;
  return s <= std::ldexp(1.0, level) / kZoomHysteresis ? candidate : level;
}

std::uint64_t scene_shapes_digest(const std::vector<d::Shape>& shapes) {
  WordHasher words;
  words.add(shapes.size());
  for (const d::Shape& shape : shapes) {
    words.add(shape.geometry_revision);
    words.add(shape.layer_index);
  }
  return words.state;
}

std::uint64_t scene_signature(const SceneInputs& in, std::uint32_t zoom_bucket, bool forced,
                              std::uint64_t shapes_digest) {
  static const std::vector<d::Shape> kNoShapes;
  const std::vector<d::Shape>& shapes = in.shapes ? *in.shapes : kNoShapes;
  SceneHasher h;
  h.reserve(256 + in.highlighted.size() * 8);
  h.u64(12);
  h.u64(64);
  h.f32(tolerance_for_shape_count(shapes.size()));
  h.u8(8);
  h.u8(static_cast<std::uint8_t>(in.unit));
  h.put(zoom_bucket);
  // The view itself: the GPU maps by it, but ghosts and highlights that
  // depend on pixel sizes must follow it too.
  const GfxCoordinateTransformer& t = in.transformer;
  for (float v : {t.material_rect.width(), t.material_rect.height(), t.material_width, t.material_height}) h.f32(v);

  h.u64(shapes.size());
  h.u64(shapes_digest);
  h.u64(in.layer_visibility.size());
  for (bool v : in.layer_visibility) h.u8(v ? 1 : 0);
  h.u64(in.layer_colors.size());
  for (const LayerColor& c : in.layer_colors) {
    for (std::uint8_t b : c) h.u8(b);
  }
  h.u64(in.primary_shape ? 1 : 0);
  if (in.primary_shape) h.u64(*in.primary_shape);
  h.u64(in.highlighted.size());
  for (std::size_t i : in.highlighted) h.u64(i);
  h.u8(in.toolpath_panel_open ? 1 : 0);
  for (const auto& [name, shown] : in.toolpath_visibility) {
    h.str(name);
    h.u64(1);
    h.u8(shown ? 1 : 0);
  }
  h.u8(0xFD);  // between the visibility map and the store's keys
  h.u64(in.toolpath_preview_keys ? in.toolpath_preview_keys->digest() : 0);
  h.u8(in.shape_drag_active ? 1 : 0);
  h.u64(in.current_layer);
  h.u8(in.light_theme ? 1 : 0);
  hash_drafts(h, in.drafts);
  h.u8(in.transform_tool_active ? 1 : 0);
  h.u8(forced ? 1 : 0);

  SceneHasher second;
  second.u64(h.finish());
  second.u64(in.qr_code_preview_rects.size());
  for (const QrPreviewRect& r : in.qr_code_preview_rects) {
    for (float v : r) second.f32(v);
  }
  second.u64(in.text_wrap_host ? 1 : 0);
  if (in.text_wrap_host) second.u64(*in.text_wrap_host);
  second.u64(in.hidden_shapes.size());
  for (std::size_t i : in.hidden_shapes) second.u64(i);
  second.u64(in.preview_geometry.size());
  second.u64(in.preview_key);
  second.u64(in.font_hover_key);
  return second.finish();
}

void GfxCanvas::forget_shape_mesh(std::size_t shape_index) {
  shape_mesh_cache.erase(shape_index);
  // Its meshes in hovered fonts were made from the values that changed too.
  font_preview_mesh_cache.clear();
  scene_signature = kNoSignature;
  waiting_from.reset();
}

bool GfxCanvas::tessellate_shapes(const SceneInputs& in, SceneStats* stats_out) {
  const Clock::time_point started = Clock::now();
  SceneStats stats;
  static const std::vector<d::Shape> kNoShapes;
  static const QrCodeGroups kNoGroups;
  const std::vector<d::Shape>& shapes = in.shapes ? *in.shapes : kNoShapes;
  const QrCodeGroups& qr_groups = in.qr_code_groups ? *in.qr_code_groups : kNoGroups;
  const GfxCoordinateTransformer& t = in.transformer;

  // Runs whose vertices the GPU went without are joined again from their
  // shapes. Once the GPU holds the published scene, its runs none of whose
  // shapes waits let go of their vertices and indices: the GPU draws them
  // from its own buffers, and a change joins a run again from its shapes.
  SceneUploadNote none;
  SceneUploadNote& note = upload_note ? *upload_note : none;
  if (note.lost) {
    note.lost = false;
    for (ShapeRun& run : shape_runs) {
      if (!run.released) continue;
      run.serials.clear();
      scene_signature = kNoSignature;
      waiting_from.reset();
    }
  }
  if (cpu_mesh && note.held_serial == cpu_mesh_serial) {
    for (ShapeRun& run : shape_runs) {
      if (run.released || run.waiting || !run.mesh || run.mesh->empty()) continue;
      std::vector<ShapeVertex>().swap(run.mesh->vertices);
      std::vector<std::uint32_t>().swap(run.mesh->indices);
      run.released = true;
    }
  }

  // No view: nothing can be mapped or sized, so there is no scene.
  if (!t.has_view()) {
    cpu_mesh.reset();
    cpu_mesh_appended.reset();
    published_parts.reset();
    scene_signature = kNoSignature;
    waiting_from.reset();
    if (stats_out) *stats_out = stats;
    return false;
  }

  // A finished bake: installed while its generation holds, else dropped.
  if (in.bake_slot && take_toolpath_preview_bake_result(*this, *in.bake_slot)) {
    scene_signature = kNoSignature;
    stats.bake_taken = true;
  }

  // Invalidation: document, drag end, unit, view, removed shapes.
  auto drop_toolpath_caches = [this] {
    toolpath_mesh_cache.clear();
    laser_fill_region_cache.clear();
    chunk_mesh_cache.clear();
    chunk_segment_cache.clear();
    toolpath_warning_cache.clear();
  };
  if (document_generation != in.document_generation) {
    toolpath_preview_bake_cancel().fetch_add(1);
    drop_toolpath_caches();
    shape_mesh_cache.clear();
    shape_mesh_bound = 0;
    shape_runs.clear();
    waiting_from.reset();
    font_preview_mesh_cache.clear();
    ghost_mesh.reset();
    scene_signature = kNoSignature;
    zoom_level.reset();
    document_generation = in.document_generation;
  }
  const bool drag_ended = shape_drag_active && !in.shape_drag_active;
  shape_drag_active = in.shape_drag_active;
  if (drag_ended && forced_rebuilds == 0) forced_rebuilds = 2;
  const std::uint8_t unit = static_cast<std::uint8_t>(in.unit);
  if (unit != scene_unit) {
    toolpath_preview_bake_cancel().fetch_add(1);
    drop_toolpath_caches();
    scene_unit = unit;
    scene_signature = kNoSignature;
    forced_rebuilds = 2;
  }
  const std::array<float, 4> view{t.material_rect.width(), t.material_rect.height(), t.material_width,
                                  t.material_height};
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::fabs(view[i] - view_size[i]) > kViewTolerance) stats.view_changed = true;
  }
  if (stats.view_changed) {
    toolpath_preview_bake_cancel().fetch_add(1);
    view_size = view;
    if (forced_rebuilds == 0) forced_rebuilds = 2;
  }

  // Zoom level and pixel size.
  const double sx = std::max(std::fabs(double(view[0]) / view[2]), 1e-12);
  const double sy = std::max(std::fabs(double(view[1]) / view[3]), 1e-12);
  const double s = std::max(std::sqrt(sx * sy), 1e-12);
  zoom_level = zoom_level_for_scale(s, zoom_level);
  const std::int64_t bucket_wide = std::int64_t{*zoom_level} + kZoomBucketOffset;
  const std::uint32_t zoom_bucket = bucket_wide < 0 ? std::numeric_limits<std::uint32_t>::max()
                                                    : static_cast<std::uint32_t>(bucket_wide);

  // The world the canvas shows; a view that left a box the scene's texts
  // were cut to needs their other glyphs.
  const std::optional<core_types::bounds::BoundingBox2D> visible = visible_world_box(t);
  const auto shows_within = [&](const core_types::bounds::BoundingBox2D& box) {
    return visible && box_within(*visible, box);
  };
  const bool left_drawn_box = !std::all_of(scene_drawn_boxes.begin(), scene_drawn_boxes.end(), shows_within);

  // Deciding.
  const std::uint64_t digest = shapes_digest.of(in.shapes_stamp, [&] { return scene_shapes_digest(shapes); });
  const std::uint64_t signature = canvas_draw::scene_signature(in, zoom_bucket, forced_rebuilds != 0, digest);
  if (signature == this->scene_signature && cpu_mesh && forced_rebuilds == 0 && !left_drawn_box) {
    if (stats_out) *stats_out = stats;
    return toolpath_preview_bake_running().load(std::memory_order_acquire);
  }

  // Rebuild. Meshes of removed shapes go first; the shape count is in the
  // signature, so a removal always gets here.
  if (shape_mesh_bound > shapes.size()) {
    shape_mesh_cache.erase_from(shapes.size());
    shape_mesh_bound = shapes.size();
  }
  shape_mesh_cache.reserve_shapes(shapes.size());
  stats.rebuilt = true;
  const bool was_forced = forced_rebuilds != 0;
  // The last scene left shapes waiting and this one draws the same: the
  // shapes before the first waiting one draw what they drew then (their
  // meshes stay in the cache), unless texts among them were cut to a box.
  std::size_t resume_at = 0;
  if (waiting_from && waiting_signature == signature && !was_forced && scene_drawn_boxes.empty() &&
      !left_drawn_box) {
    resume_at = *waiting_from;
  }
  waiting_from.reset();
  ShapeTessellator tess;
  const canvas_draw::ViewScale scale{static_cast<float>(sx), static_cast<float>(sy)};
  tess.set_view(scale, 1.0f, shapes.size());
  scene_drawn_boxes.clear();
  const std::optional<core_types::bounds::BoundingBox2D> drawn =
      visible ? std::optional(drawn_box_around(*visible)) : std::nullopt;
  // Meshes made while `drawn` cut texts record it when they left glyphs out.
  const auto made_in_drawn_box = [&](const std::function<void()>& make) {
    tess.drawn_box = drawn;
    const std::uint64_t before = tess.glyphs_left_out;
    make();
    tess.drawn_box.reset();
    if (tess.glyphs_left_out == before) return std::optional<core_types::bounds::BoundingBox2D>{};
    scene_drawn_boxes.push_back(*drawn);
    return drawn;
  };
  // The scene's own meshes are filled again where they are once nothing
  // else holds them (a frame on the GPU side keeps its scene while it
  // draws); otherwise fresh ones are made and the held ones stay as they are.
  if (cpu_mesh.use_count() == 1) cpu_mesh.reset();
  for (std::shared_ptr<TessellatedMesh>& own : own_meshes) {
    if (!own || own.use_count() != 1) own = std::make_shared<TessellatedMesh>();
    own->vertices.clear();
    own->indices.clear();
  }
  TessellatedMesh& out = *own_meshes[0];
  TessellatedMesh& highlight = *own_meshes[1];
  PreviewMeshes under_shapes;
  PreviewMeshes over_shapes;
  GfxCpuMesh scene_shapes;

  // Laser fill previews (layer 0), under the shapes. Previews are drawn
  // from the caches as they are while a bake runs or rebuilds are forced;
  // otherwise a bake starts when some preview is missing and worth it.
  const bool with_toolpaths = in.project != nullptr && in.toolpaths != nullptr;
  const std::map<std::string, std::uint64_t>* preview_keys =
      in.toolpath_preview_keys ? &in.toolpath_preview_keys->by_name() : nullptr;
  bool deferred =
      toolpath_preview_bake_running().load(std::memory_order_acquire) || was_forced || in.font_hover_preview;
  if (with_toolpaths && !deferred && !in.shape_drag_active && in.bake_slot &&
      toolpath_previews_worth_baking(*in.project, *in.toolpaths, in.preview_service) &&
      toolpath_previews_need_bake(*this, *in.project, *in.toolpaths, in.toolpath_visibility, zoom_bucket,
                                  in.preview_service, preview_keys) &&
      try_spawn_toolpath_preview_background_bake(*this, *in.project, *in.toolpaths, t, in.toolpath_visibility,
                                                 zoom_bucket, in.bake_slot, in.preview_service)) {
    deferred = true;
    stats.bake_started = true;
  }
  stats.previews_deferred = with_toolpaths && deferred;
  PreviewPassUi pass_ui;
  pass_ui.rotate_handle_dragged = in.transform_rotate_dragged;
  pass_ui.qr_scale = in.transform_qr_live_scale;
  PreviewPassInputs pass;
  pass.ui = &pass_ui;
  if (with_toolpaths) {
    pass.project = in.project;
    pass.transformer = t;
    pass.toolpath_visibility = in.toolpath_visibility;
    pass.reuse_cached_previews = in.shape_drag_active;
    pass.zoom_bucket = zoom_bucket;
    pass.service = in.preview_service;
    pass.preview_keys = preview_keys;
  }
  // The records in name order, sorted once for both layers.
  const std::vector<toolpath_model::Toolpath> sorted =
      with_toolpaths ? toolpaths_sorted_by_name(*in.toolpaths) : std::vector<toolpath_model::Toolpath>{};
  auto toolpath_layer = [&](std::uint8_t layer, PreviewMeshes& meshes) {
    if (!with_toolpaths) return;
    pass.layer = layer;
    stats.toolpaths_drawn += deferred ? collect_deferred_toolpath_previews(*this, *in.project, in.toolpath_visibility,
                                                                           meshes, layer, sorted, in.preview_service)
                                      : collect_toolpath_previews_sorted(*this, sorted, pass, meshes);
  };
  toolpath_layer(0, under_shapes);

  // Shapes. Meshes to make beyond the frame's budget wait for the next
  // frames; the shapes they stand for are left out until then.
  const Clock::time_point shapes_started = Clock::now();
  std::size_t meshes_made = 0;
  const auto budget_spent = [&] {
    if (meshes_made >= shape_mesh_budget.meshes) return true;
    return meshes_made % 64 == 0 && meshes_made > 0 && ms_since(shapes_started) >= shape_mesh_budget.milliseconds;
  };
  // The colour and style key of each layer, found once a rebuild.
  std::unordered_map<std::uint64_t, std::pair<LayerColor, std::uint64_t>> layer_styles;
  const auto layer_style = [&](std::uint64_t layer) -> const std::pair<LayerColor, std::uint64_t>& {
    auto found = layer_styles.find(layer);
    if (found == layer_styles.end()) {
      const LayerColor colour = display_color(in, layer);
      found = layer_styles.emplace(layer, std::pair{colour, style_key(layer, colour)}).first;
    }
    return found->second;
  };
  // The mesh each shape draws, or none (serial 0): a hidden shape, or one
  // whose mesh waits for a later frame. Meshes in hovered fonts are copied
  // out of their cache, which may drop them before the runs are joined, and
  // take a new serial each time.
  struct Drawn {
    MeshPiece piece;
    std::uint64_t serial = 0;
    CachedShapeMesh* entry = nullptr;
  };
  std::deque<std::shared_ptr<const TessellatedMesh>> loose_meshes;
  const auto loose = [&](std::shared_ptr<const TessellatedMesh> mesh) {
    const TessellatedMesh& kept = *loose_meshes.emplace_back(std::move(mesh));
    return Drawn{{&kept, whole_mesh(kept)}, ++shape_mesh_serial, nullptr};
  };
  const auto from_entry = [](CachedShapeMesh& entry) {
    return Drawn{{entry.mesh.get(), entry.slice}, entry.serial, &entry};
  };
  std::optional<std::size_t> first_waiting;
  std::size_t all_wait_from = std::numeric_limits<std::size_t>::max();
  // Makes shape i's mesh and keeps it in the cache; with `made_for`, for
  // that pixel size and tolerance rather than the view's.
  const auto make_shape_mesh = [&](std::size_t i, const ShapeRun::MadeFor* made_for = nullptr) -> Drawn {
    const d::Shape& shape = shapes[i];
    const auto& style = layer_style(shape.layer_index);
    const LiveText* live = live_text_of(in, i);
    ++meshes_made;
    ++stats.cache_misses;
    const float view_pixel_size = tess.pixel_size;
    const float view_tolerance = tess.tolerance;
    if (made_for != nullptr) tess.set_pixel_size(made_for->pixel_size, tess.width_factor, made_for->tolerance);
    std::shared_ptr<const TessellatedMesh> mesh;
    const std::optional<core_types::bounds::BoundingBox2D> cut = made_in_drawn_box([&] {
      mesh = std::make_shared<const TessellatedMesh>(tessellate_shape_geometry_for_canvas(
          tess, t, live != nullptr ? live->geometry : shape.geometry, to_rgba(style.first), false));
    });
    if (made_for != nullptr) tess.set_pixel_size(view_pixel_size, tess.width_factor, view_tolerance);
    // The cache's entries stay where they are while others are added, so
    // the reference holds for this rebuild.
    CachedShapeMesh& entry = shape_mesh_cache[i];
    const MeshSlice whole = whole_mesh(*mesh);
    entry =
        CachedShapeMesh{std::move(mesh), whole, ++shape_mesh_serial, shape.geometry_revision, style.second, zoom_bucket};
    shape_mesh_cache.set_drawn_box(i, cut);
    shape_mesh_bound = std::max(shape_mesh_bound, i + 1);
    return from_entry(entry);
  };
  const auto mesh_drawn_for = [&](std::size_t i) -> Drawn {
    const d::Shape& shape = shapes[i];
    if (layer_hidden(in, shape.layer_index)) return {};
    if (std::find(in.hidden_shapes.begin(), in.hidden_shapes.end(), i) != in.hidden_shapes.end()) return {};
    // Plain references, not a structured binding: clang 14 cannot capture
    // one in the mesh lambda below.
    const auto& style = layer_style(shape.layer_index);
    const auto& colour = style.first;
    const auto& key = style.second;
    const LiveText* live = live_text_of(in, i);
    if (live != nullptr && live->hover_font) {
      const std::uint64_t preview_key =
          font_preview_cache_key(i, shape.geometry_revision, *live->hover_font, key, zoom_bucket);
      if (const auto hit = font_preview_mesh_cache.find(preview_key); hit != font_preview_mesh_cache.end()) {
        ++stats.cache_hits;
        return loose(std::make_shared<const TessellatedMesh>(hit->second));
      }
      ++stats.cache_misses;
      if (font_preview_mesh_cache.size() >= kFontPreviewCacheLimit) font_preview_mesh_cache.clear();
      TessellatedMesh mesh = tessellate_shape_geometry_for_canvas(tess, t, live->geometry, to_rgba(colour), false);
      const Drawn made = loose(std::make_shared<const TessellatedMesh>(mesh));
      font_preview_mesh_cache.emplace(preview_key, std::move(mesh));
      return made;
    }
    CachedShapeMesh* const cached = shape_mesh_cache.find(i);
    const core_types::bounds::BoundingBox2D* const cached_box = shape_mesh_cache.drawn_box(i);
    if (cached != nullptr && cached->geometry_revision == shape.geometry_revision && cached->style_key == key &&
        cached->zoom_bucket == zoom_bucket && cached->mesh && (cached_box == nullptr || shows_within(*cached_box))) {
      ++stats.cache_hits;
      if (cached_box != nullptr) scene_drawn_boxes.push_back(*cached_box);
      return from_entry(*cached);
    }
    if (budget_spent()) {
      if (!first_waiting) {
        first_waiting = i;
        // Past every shape with a kept mesh or a live text, each shape
        // would wait too (or is hidden): those are not looked at.
        all_wait_from = std::max(i + 1, shape_mesh_bound);
        for (const LiveText& text : in.live_texts) all_wait_from = std::max(all_wait_from, text.shape_index + 1);
      }
      ++stats.shapes_deferred;
      return {};
    }
    return make_shape_mesh(i);
  };
  // The runs: one kept while each of its shapes draws the mesh it was
  // joined from, else joined again from the shapes' meshes, which then
  // point into the joined one.
  const std::size_t run_length = std::max<std::size_t>(shape_run_length, 1);
  const std::size_t run_count = (shapes.size() + run_length - 1) / run_length;
  shape_runs.resize(run_count);
  std::vector<Drawn> run_drawn;
  std::vector<MeshPiece> joining;
  std::vector<ShapeRun::MadeFor> made_for;
  // Runs joined again only with shapes after those they drew (a run whose
  // shapes' meshes arrive over several frames): the new mesh begins with
  // the old one as it was.
  struct GrownRun {
    const TessellatedMesh* mesh = nullptr;
    std::weak_ptr<const TessellatedMesh> was;
    std::size_t was_indices = 0;
  };
  std::vector<GrownRun> grown_runs;
  const std::size_t runs_kept = std::min(resume_at / run_length, run_count);
  const auto add_run = [&](const ShapeRun& run) {
    if (run.released) {
      scene_shapes.add_held(run.mesh);
    } else {
      scene_shapes.add(run.mesh);
    }
  };
  for (std::size_t run = 0; run < runs_kept; ++run) add_run(shape_runs[run]);
  for (std::size_t run = runs_kept; run < run_count; ++run) {
    const std::size_t first = run * run_length;
    const std::size_t end = std::min(shapes.size(), first + run_length);
    const std::size_t deferred_before = stats.shapes_deferred;
    run_drawn.clear();
    for (std::size_t i = first; i < end; ++i) {
      if (i >= all_wait_from) {
        ++stats.shapes_deferred;
        run_drawn.emplace_back();
      } else {
        run_drawn.push_back(mesh_drawn_for(i));
      }
    }
    ShapeRun& kept = shape_runs[run];
    kept.waiting = stats.shapes_deferred != deferred_before;
    bool same = kept.mesh != nullptr && kept.serials.size() == run_drawn.size();
    for (std::size_t k = 0; same && k < run_drawn.size(); ++k) same = kept.serials[k] == run_drawn[k].serial;
    if (!same) {
      // The old mesh joined the shapes with a serial up to its last one;
      // the new one begins with it when each of those draws the same and
      // it still holds its vertices.
      const auto last_drawn = std::find_if(kept.serials.rbegin(), kept.serials.rend(),
                                           [](std::uint64_t serial) { return serial != 0; });
      const std::size_t drawn_before = static_cast<std::size_t>(kept.serials.rend() - last_drawn);
      bool grows = kept.mesh != nullptr && !kept.released && drawn_before <= run_drawn.size();
      for (std::size_t k = 0; grows && k < drawn_before; ++k) grows = kept.serials[k] == run_drawn[k].serial;
      std::optional<GrownRun> grown;
      if (grows) grown = GrownRun{nullptr, kept.mesh, kept.index_count};
      // What each shape's mesh was made for: the old run's record for one
      // drawn from it, else the view. A shape whose mesh lies in the old
      // run after it let go of its vertices gets its mesh made again for
      // the same.
      made_for.clear();
      const ShapeRun::MadeFor view{0, tess.pixel_size, tess.tolerance};
      auto old_made_for = kept.made_for.begin();
      for (std::size_t k = 0; k < run_drawn.size(); ++k) {
        const std::uint32_t at = static_cast<std::uint32_t>(k);
        while (old_made_for != kept.made_for.end() && std::next(old_made_for) != kept.made_for.end() &&
               std::next(old_made_for)->from <= at) {
          ++old_made_for;
        }
        const Drawn& shape = run_drawn[k];
        if (shape.serial == 0) continue;
        const bool in_old_run = kept.mesh != nullptr && shape.piece.mesh == kept.mesh.get();
        const bool recorded = old_made_for != kept.made_for.end() && old_made_for->from <= at;
        ShapeRun::MadeFor made = in_old_run && recorded ? *old_made_for : view;
        const MeshSlice& slice = shape.piece.slice;
        const bool gone = shape.piece.mesh != nullptr &&
                          (std::size_t{slice.first_vertex} + slice.vertex_count > shape.piece.mesh->vertices.size() ||
                           std::size_t{slice.first_index} + slice.index_count > shape.piece.mesh->indices.size());
        if (gone && shape.entry != nullptr) run_drawn[k] = make_shape_mesh(first + k, &made);
        made.from = at;
        if (made_for.empty() || made_for.back().pixel_size != made.pixel_size ||
            made_for.back().tolerance != made.tolerance) {
          made_for.push_back(made);
        }
      }
      kept.made_for = made_for;
      kept.serials.clear();
      joining.clear();
      for (const Drawn& shape : run_drawn) {
        kept.serials.push_back(shape.serial);
        if (shape.serial != 0) joining.push_back(shape.piece);
      }
      auto joined = std::make_shared<TessellatedMesh>();
      const std::vector<MeshSlice> placed = append_pieces(*joined, joining);
      ++stats.shape_runs_joined;
      stats.shape_vertices_joined += joined->vertices.size();
      kept.index_count = joined->indices.size();
      kept.released = false;
      kept.mesh = std::move(joined);
      if (grown) {
        grown->mesh = kept.mesh.get();
        grown_runs.push_back(std::move(*grown));
      }
      std::size_t at = 0;
      for (const Drawn& shape : run_drawn) {
        if (shape.serial == 0) continue;
        if (shape.entry != nullptr) {
          shape.entry->mesh = kept.mesh;
          shape.entry->slice = placed[at];
        }
        ++at;
      }
    }
    add_run(kept);
  }
  // Previews, in place of the shapes they hide.
  if (!in.preview_geometry.empty()) {
    const std::uint64_t layer = !in.hidden_shapes.empty() && in.hidden_shapes.front() < shapes.size()
                                    ? shapes[in.hidden_shapes.front()].layer_index
                                    : in.current_layer;
    const Rgba colour = to_rgba(display_color(in, layer));
    for (const d::ShapeGeometry& geometry : in.preview_geometry) {
      out.append(tessellate_shape_geometry_for_canvas(tess, t, geometry, colour, false));
    }
  }
  const double shapes_ms = ms_since(shapes_started);

  // Draft ghosts, in the current layer's colour: made again only when what
  // they are made from changed.
  const Clock::time_point drafts_started = Clock::now();
  Rgba ghost = to_rgba(display_color(in, in.current_layer));
  ghost[3] = kDraftGhostAlpha;
  const std::uint64_t ghosts_key = ghost_key(in, ghost, scale, shapes.size());
  if (!ghost_mesh || ghost_mesh_key != ghosts_key) {
    ghost_mesh = std::make_shared<const TessellatedMesh>(draft_ghosts(tess, in, ghost));
    ghost_mesh_key = ghosts_key;
  }
  out.append(*ghost_mesh);
  const double drafts_ms = ms_since(drafts_started);

  // The other toolpath previews (layer 1), over the shapes.
  const Clock::time_point toolpaths_started = Clock::now();
  toolpath_layer(1, over_shapes);
  const double toolpaths_ms = ms_since(toolpaths_started);

  if (was_forced && forced_rebuilds > 0) --forced_rebuilds;

  // Selection highlight: a wide faint halo, then a core line.
  std::vector<std::size_t> highlighted = in.highlighted;
  std::sort(highlighted.begin(), highlighted.end());
  highlighted.erase(std::unique(highlighted.begin(), highlighted.end()), highlighted.end());
  if (highlighted.size() > kHighlightLimit) highlighted.resize(kHighlightLimit);
  const Rgba blue = selection_blue(in.light_theme);
  auto outline = [&](std::size_t i, Rgba colour) {
    const d::Shape& shape = shapes[i];
    if (core::qr_code::is_qr_code_shape(shape, qr_groups)) {
      if (in.transform_tool_active) return;
      const core_types::bounds::BoundingBox2D box = shape.bounding_box();
      highlight.append(tess.tessellate_square((box.min_x + box.max_x) / 2.0f, (box.min_y + box.max_y) / 2.0f,
                                              box.width(), box.height(), 0.0f, colour, true));
      return;
    }
    const LiveText* live = live_text_of(in, i);
    highlight.append(
        tessellate_shape_geometry_for_canvas(tess, t, live != nullptr ? live->geometry : shape.geometry, colour, true));
  };
  for (const std::size_t i : highlighted) {
    if (i >= shapes.size() || layer_hidden(in, shapes[i].layer_index)) continue;
    ++stats.highlighted_drawn;
    Rgba halo = blue;
    halo[3] = halo_alpha(in.light_theme);
    (void)made_in_drawn_box([&] {
      tess.set_view(scale, kHaloWidthFactor, shapes.size());
      outline(i, halo);
      tess.set_view(scale, 1.0f, shapes.size());
      outline(i, blue);
    });
  }

  // Publishing.
  auto scene = std::make_shared<GfxCpuMesh>();
  scene->parts.reserve(under_shapes.size() + scene_shapes.parts.size() + over_shapes.size() + 2);
  for (auto& mesh : under_shapes) scene->add(std::move(mesh));
  for (auto& mesh : scene_shapes.parts) scene->add_held(std::move(mesh));
  scene->add(own_meshes[0]);
  for (auto& mesh : over_shapes) scene->add(std::move(mesh));
  scene->add(own_meshes[1]);
  // The new scene only draws more after the last one when that one's parts
  // lead it, its last one perhaps as the beginning of a run joined again.
  cpu_mesh_appended.reset();
  // One mesh, told by its owner: a mesh gone since cannot pass for a new
  // one made where it lay.
  const auto same_part = [](const auto& was, const auto& now) {
    return !was.owner_before(now) && !now.owner_before(was);
  };
  if (published_parts) {
    const std::vector<std::weak_ptr<const TessellatedMesh>>& was = *published_parts;
    std::size_t kept_parts = 0;
    while (kept_parts < was.size() && kept_parts < scene->parts.size() &&
           same_part(was[kept_parts], scene->parts[kept_parts])) {
      ++kept_parts;
    }
    if (kept_parts == was.size()) {
      cpu_mesh_appended = SceneAppended{cpu_mesh_serial, kept_parts, 0};
    } else if (kept_parts + 1 == was.size() && kept_parts < scene->parts.size()) {
      for (const GrownRun& run : grown_runs) {
        if (run.mesh == scene->parts[kept_parts].get() && same_part(run.was, was[kept_parts]) &&
            run.was_indices <= std::numeric_limits<std::uint32_t>::max()) {
          cpu_mesh_appended = SceneAppended{cpu_mesh_serial, kept_parts, static_cast<std::uint32_t>(run.was_indices)};
        }
      }
    }
  }
  published_parts.emplace();
  published_parts->reserve(scene->parts.size());
  for (const auto& part : scene->parts) {
    const bool own = part == own_meshes[0] || part == own_meshes[1];
    published_parts->push_back(own ? std::weak_ptr<const TessellatedMesh>() : part);
  }
  cpu_mesh = std::move(scene);
  // A scene still missing shapes is made again by the next frame.
  this->scene_signature = stats.shapes_deferred > 0 ? kNoSignature : signature;
  if (first_waiting) {
    waiting_from = first_waiting;
    waiting_signature = signature;
  }
  ++cpu_mesh_serial;
  if (canvas_profile_enabled()) {
    print_profile_line(ms_since(started), shapes_ms, drafts_ms, toolpaths_ms, stats, shape_mesh_cache.size(),
                       in.shape_drag_active, *cpu_mesh);
  }
  if (stats_out) *stats_out = stats;
  return was_forced || stats.shapes_deferred > 0 || toolpath_preview_bake_running().load(std::memory_order_acquire);
}

bool profile_switch_from(const char* value) {
  if (!value) return false;
  std::string_view v(value);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!v.empty() && blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && blank(v.back())) v.remove_suffix(1);
  return !v.empty() && v != "0";
}

bool canvas_profile_enabled() {
  static const bool enabled = profile_switch_from(std::getenv("GCODE_CANVAS_PROFILE"));
  return enabled;
}

}  // namespace app::canvas_draw

/*
 * Turns toolpaths into canvas meshes while reusing as much earlier work as the cache stamps allow.
 * For each toolpath in the requested layer the pass tries an image or QR picture, then a cached
 * mesh, then cached segments stroked again, and only after that generates a body, parses it and
 * strokes it. Pocket bodies are cut into chunks with caches of their own, so an unchanged chunk
 * need not be parsed or stroked again. Warnings from the bodies are kept beside the meshes. Two
 * queries tell a caller whether a bake is worthwhile or needed, and they must agree with the pass
 * on what has a preview and what is current.
 */
#include "app/model/canvas_draw/toolpath_preview_pass.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <variant>
#include <type_traits>
#include <utility>

#include "app/model/canvas_draw/laser_image_preview.hpp"
#include "app/model/canvas_draw/preview_meshes.hpp"
#include "app/model/canvas_draw/preview_parser.hpp"
#include "app/model/canvas_draw/shape_tessellator.hpp"
#include "app/model/generation_service/generation_keys.hpp"
#include "app/model/generation_service/generation_settings.hpp"
#include "app/model/toolpath_model/toolpath_kind.hpp"
#include "app/model/toolpath_model/toolpath_list.hpp"
#include "core/gcode/laser/qr_fill.hpp"
#include "core/gcode/saving/export_issues.hpp"
#include "core/geometry/sip_hash.hpp"

namespace app::canvas_draw {
namespace {

namespace ps = core::project_store;
using toolpath_model::kind_of;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathKind;

// Forwards to the generation code and holds no state of its own, which is why one shared instance
// is enough.
class GenerationPreviewService final : public PreviewService {
 public:
  std::uint64_t preview_key(const Toolpath& t, const ps::Project& project) override {
    return generation_service::hash_toolpath_gfx_preview_key(t, project);
  }
  generation_service::Body canvas_preview(const Toolpath& t, const ps::Project& project) override {
    return generation_service::generate_toolpath_canvas_preview(t, project);
  }
  bool is_vbit_pair_roughing(const Toolpath& t, const ps::Project& project) override {
    return generation_settings::is_vbit_pair_roughing(t, project);
  }
  std::string vcarve_left_out_lines(const Toolpath& t, const ps::Project& project) override {
    return generation_service::vcarve_left_out_lines(t, project);
  }
};

// Gathers bytes and hashes them at the end, so the order of the calls is part of the key: swapping
// two of them changes the result.
class KeyBytes {
 public:
  template <class T>
  void put(T value) {
    // The value's raw bytes are hashed. A struct with padding would pass this check yet could give
    // different keys for equal values, so put in scalars one at a time.
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t at = bytes_.size();
    bytes_.resize(at + sizeof(T));
    std::memcpy(bytes_.data() + at, &value, sizeof(T));
  }
  void text(std::string_view s) {
    const auto view = std::as_bytes(std::span<const char>(s.data(), s.size()));
    bytes_.insert(bytes_.end(), view.begin(), view.end());
    // The end mark keeps neighbouring texts apart: without it `X1` then `2` would hash like `X`
    // then `12`. The byte 0xFF does not occur in valid UTF-8.
    put(std::uint8_t{0xFF});
  }
  std::uint64_t finish() const { return core::geometry::sip_hash_1_3(bytes_); }

 private:
  std::vector<std::byte> bytes_;
};

// A fixed set rather than std::isspace, whose answer depends on the locale and which is undefined
// for negative char values.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view first_word(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && !is_blank(line[n])) ++n;
  return line.substr(0, n);
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool is_pocket(const Toolpath& t) { return t.profile_type == core::gcode::tool_compensation::ProfileType::Pocket; }

// Removes one entry when the map is full, before a new key goes in.
template <class Map>
void make_room(Map& map, typename Map::key_type key) {
  // A key already present is overwritten in place and needs no room. The entry dropped is
  // whichever the map lists first, regardless of how recently it was used.
  if (map.size() >= kChunkCacheLimit && !map.contains(key)) map.erase(map.begin());
}

// Copies the meshes into `out` in turn, growing it once.
void append_preview_meshes(TessellatedMesh& out, const PreviewMeshes& meshes) {
  std::vector<const TessellatedMesh*> parts;
  parts.reserve(meshes.size());
  for (const auto& mesh : meshes) parts.push_back(mesh.get());
  append_meshes(out, parts);
}

// Dash and gap are given in pixels, so a mesh suits the zoom it was stroked at. The segments do
// not depend on the zoom and can be stroked again for another.
std::shared_ptr<const TessellatedMesh> make_mesh(std::span<const PreviewSegment> segments,
                                                 const canvas::GfxCoordinateTransformer& t, bool arrows, Rgba colour) {
  ShapeTessellator tess;
  tess.width_factor = 1.0f;
  tess.dash_length_pixels = 6.0f;
  tess.gap_length_pixels = 4.0f;
  return std::make_shared<const TessellatedMesh>(
      merge_tessellated_meshes(draw_parsed_gcode_segments(tess, segments, t, arrows, colour)));
}

bool has_mesh(const CachedToolpathMesh& entry) { return entry.mesh && !entry.mesh->empty(); }

// The toolpath's preview key: the one given with the inputs, else the
// service's.
std::uint64_t preview_key_of(const Toolpath& t, const ps::Project& project, PreviewService& service,
                             const std::map<std::string, std::uint64_t>* known) {
  // Keys worked out beforehand save hashing the toolpath again; a name missing from the map falls
  // back to the service.
  if (known) {
    if (const auto it = known->find(t.name); it != known->end()) return it->second;
  }
  return service.preview_key(t, project);
}

// Keeps the warnings of the body made under `key`, with the save report's
// wording.
void keep_warnings(GfxCanvas& canvas, const Toolpath& t, std::uint64_t key, std::string_view body) {
  // Stored even when there are no messages. For a V-carve the entry and its key record that the
  // planning was done, so `keep_vcarve_warnings` can return early next time.
  canvas.toolpath_warning_cache[t.name] =
      CachedToolpathWarnings{key, core::gcode::format_toolpaths_for_saving::body_warning_messages(t.name, body)};
}

// A V-carve's warnings: planned again only when the key moved, and not
// while a drag reuses what the canvas has.
void keep_vcarve_warnings(GfxCanvas& canvas, const Toolpath& t, const PreviewPassInputs& in, PreviewService& service) {
  const std::uint64_t key = preview_key_of(t, *in.project, service, in.preview_keys);
  if (const auto it = canvas.toolpath_warning_cache.find(t.name);
      it != canvas.toolpath_warning_cache.end() && (it->second.preview_key == key || in.reuse_cached_previews)) {
    return;
  }
  keep_warnings(canvas, t, key, service.vcarve_left_out_lines(t, *in.project));
}

// Adds what else shapes the stroked mesh to the chunk's content key. One chunk seen at zoom
// buckets 600 and 700 thus has two mesh entries but shares a single segment entry.
std::uint64_t chunk_mesh_key(std::uint64_t content, std::uint32_t zoom_bucket, std::uint8_t arrows, Rgba colour) {
  KeyBytes h;
  h.put(content);
  h.put(zoom_bucket);
  h.put(arrows);
  h.put(kPreviewTolerance);
  h.put(kPreviewFormat);
  h.put(colour[0]);
  h.put(colour[1]);
  h.put(colour[2]);
  h.put(1.0f);
  return h.finish();
}

std::optional<double> word_number(std::string_view rest) {
  // from_chars does not accept a leading plus sign, so one is removed first.
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  // The whole text has to be used up, so `12abc` gives no number. from_chars also reads `inf` and
  // `nan`, which the finite test turns away.
  if (ec != std::errc{} || end != rest.data() + rest.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The QR bitmap preview of a laser fill; false when there is none.
bool try_qr_bitmap_preview(GfxCanvas& canvas, const Toolpath& t, const PreviewPassInputs& in, std::uint64_t key,
                           PreviewMeshes& out) {
  const core::drawing::Drawing& drawing = in.project->drawing();
  // While the rotate handle is dragged the cached picture is shown whatever its key, instead of
  // building the bitmap again for every change of angle.
  if (in.ui && in.reuse_cached_previews && in.ui->rotate_handle_dragged) {
    if (const auto it = canvas.toolpath_mesh_cache.find(t.name);
        it != canvas.toolpath_mesh_cache.end() && has_mesh(it->second)) {
      out.push_back(it->second.mesh);
      return true;
    }
  }
  if (const auto it = canvas.toolpath_mesh_cache.find(t.name);
      it != canvas.toolpath_mesh_cache.end() && it->second.preview_key == key && has_mesh(it->second)) {
    out.push_back(it->second.mesh);
    return true;
  }
  const bool scaled = in.ui && in.ui->qr_scale.has_value();
  const auto bitmap =
      core::laser::qr_fill::try_qr_bitmap_for_fill_scaled(drawing, t.shape_indices, scaled, scaled ? *in.ui->qr_scale : 1.0f);
  // No bitmap sends the caller on to the ordinary checks, so the toolpath can still get a stroked
  // preview.
  if (!bitmap) return false;
  TessellatedMesh mesh = tessellate_laser_image_grayscale_preview_mesh(
      bitmap->width, bitmap->height, bitmap->luma, {bitmap->min_x, bitmap->min_y, bitmap->max_x, bitmap->max_y},
      false, true, 1.0f, 1.0f);
  // The mesh is laid out on the bitmap's bounds and then turned about their centre: bounds of 10
  // to 30 by 0 to 20 turn about (20, 10). The angle comes from the first shape, and the index is
  // checked because the list may name a shape the drawing does not have.
  if (!t.shape_indices.empty() && t.shape_indices.front() < drawing.shapes().size()) {
    const auto* region = std::get_if<core::drawing::Region>(&drawing.shapes()[t.shape_indices.front()].geometry);
    if (region && std::isfinite(region->rotation) && std::fabs(region->rotation) > 0.001f) {
      rotate_mesh_vertices(mesh, region->rotation, (bitmap->min_x + bitmap->max_x) / 2.0f,
                           (bitmap->min_y + bitmap->max_y) / 2.0f);
    }
  }
  if (mesh.empty()) return false;
  auto shared = std::make_shared<const TessellatedMesh>(std::move(mesh));
  out.push_back(shared);
  // Stroked meshes carry an arrows byte of 0 or 1, so the 2 keeps the pass's stamp comparison from
  // taking this picture for one. No segments are stored since a picture is not stroked, and the
  // lookup above goes by key alone, whatever the zoom.
  canvas.toolpath_mesh_cache[t.name] =
      CachedToolpathMesh{nullptr, key, shared, 0, kPreviewTolerance, kPreviewFormat, std::uint8_t{2}};
  return true;
}

}  // namespace

PreviewService& generation_preview_service() {
  static GenerationPreviewService service;
  return service;
}

Rgba toolpath_preview_color(const Toolpath& t) {
  if (kind_of(t) != ToolpathKind::laser_fill) return kMillingPreviewColor;
  // Colour darkens with power: 0 gives (195, 212, 232) out of 255, 50 gives (97.5, 120, 147) and
  // 100 gives (0, 28, 62). Values outside that range are clamped; NaN needs its own test because
  // clamp would pass it through.
  const float p = std::isnan(t.power) ? 0.0f : std::clamp(t.power / 100.0f, 0.0f, 1.0f);
  return {(195.0f - p * 195.0f) / 255.0f, (212.0f - p * 184.0f) / 255.0f, (232.0f - p * 170.0f) / 255.0f, 1.0f};
}

std::uint8_t toolpath_preview_layer(const Toolpath& t) { return kind_of(t) == ToolpathKind::laser_fill ? 0 : 1; }

bool has_no_canvas_preview(const Toolpath& t, const ps::Project& project, PreviewService& service) {
  if (t.is_vcarve()) return true;
  if (t.machining == toolpath_model::Machining::mill && is_pocket(t)) {
    using toolpath_model::ToolInfo;
    using toolpath_model::ToolType;
    // The name outranks the type: a tool typed as a V-bit but named like an end mill still gets a
    // preview.
    const bool vbit = !ToolInfo::name_looks_like_end_mill(t.tool.name) &&
                      (t.tool.tool_type == ToolType::v_bit || t.tool.tool_type == ToolType::tapered_ball_nose ||
                       ToolInfo::name_looks_like_vbit(t.tool.name));
    if (vbit) return true;
  }
  return service.is_vbit_pair_roughing(t, project);
}

// The first mark is not a cut, so what comes before it stays in the first chunk. Marks at 50, 300
// and 700 give chunks 0 to 300, 300 to 700 and 700 to the end; with one mark or none the body is a
// single chunk. The chunks are views, so the body's text must outlive them.
std::vector<std::string_view> split_pocket_chunks(std::string_view body) {
  constexpr std::string_view kMark = "(Pocket clearing";
  std::vector<std::size_t> cuts;
  std::size_t at = body.find(kMark);
  if (at != std::string_view::npos) at = body.find(kMark, at + 1);
  while (at != std::string_view::npos) {
    cuts.push_back(at);
    at = body.find(kMark, at + 1);
  }
  std::vector<std::string_view> chunks;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    chunks.push_back(body.substr(from, cut - from));
    from = cut;
  }
  chunks.push_back(body.substr(from));
  return chunks;
}

// Builds a key from the parts of a chunk that matter to its drawing: certain comments, each line
// that is not blank, comment or rapid, and the place where each run of such lines starts. Rapids
// are not hashed as text; they count only through the next start and the end of a level. Two
// chunks with equal keys share cached segments and meshes, so anything new that the parser draws
// from must also be hashed here.
std::uint64_t pocket_chunk_content_key(std::string_view chunk) {
  KeyBytes h;
  h.put(std::uint8_t{8});
  h.put(preview_first_pass_flags(chunk));
  // The last X and Y words seen: where the next run of cuts starts.
  std::string_view last_x, last_y;
  // The position as numbers, used for the distance test only; the hash takes the words as written.
  double px = 0.0, py = 0.0;
  // `in_run` means the start of the current cuts is already hashed, `level_set` that a level
  // comment is in force, and `pending` that no cut with a position has followed that comment yet.
  bool in_run = false, level_set = false, pending = false;
  std::size_t from = 0;
  while (from <= chunk.size()) {
    const std::size_t nl = chunk.find('\n', from);
    const std::string_view line =
        trim(chunk.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
    // Without a further newline this moves past the size, which is what ends the loop after the
    // last line.
    from = nl == std::string_view::npos ? chunk.size() + 1 : nl + 1;
    if (line.empty()) continue;
    if (line.front() == '(' || line.front() == ';') {
      if (contains(line, "Level") || contains(line, "OnLine") || contains(line, "Pocket finishing contour") ||
          contains(line, "Finishing pass - Inside profile with fillets")) {
        h.put(std::uint8_t{'C'});
        h.text(line);
        // Narrower than the test above: `Level` needs a following space to open a level, and the
        // finishing comments enter the key without opening one.
        if (contains(line, "Level ") || contains(line, "OnLine")) level_set = pending = true;
      }
      continue;
    }
    const std::string_view word = first_word(line);
    const bool rapid = word == "G0" || word == "G00" || word == "g0" || word == "g00";
    std::optional<double> nx, ny;
    std::string_view x_word, y_word;
    std::size_t i = 0;
    // Splits at blanks and relies on them: `X10 Y5` gives two words. If a letter comes twice on a
    // line, the last one counts.
    while (i < line.size()) {
      while (i < line.size() && is_blank(line[i])) ++i;
      const std::size_t start = i;
      while (i < line.size() && !is_blank(line[i])) ++i;
      const std::string_view w = line.substr(start, i - start);
      if (w.empty()) continue;
      if (w.front() == 'X') {
        x_word = w;
        nx = word_number(w.substr(1));
      } else if (w.front() == 'Y') {
        y_word = w;
        ny = word_number(w.substr(1));
      }
    }
    auto remember_words = [&] {
      // An axis the line does not name keeps its earlier word, since G-code positions carry over
      // from line to line.
      if (!x_word.empty()) last_x = x_word;
      if (!y_word.empty()) last_y = y_word;
    };
    if (rapid) {
      in_run = false;
      const double tx = nx.value_or(px), ty = ny.value_or(py);
      // Once a level has been cut, a rapid longer than 1 closes it: from (0, 0), a move to (0.6,
      // 0.6) is about 0.85 and stays in the level, one to (1, 1) is about 1.41 and ends it. While
      // `pending` holds, the approach to the first cut does not count.
      if (level_set && !pending && std::hypot(tx - px, ty - py) > 1.0) {
        h.put(std::uint8_t{'R'});  // the level ends here
        level_set = false;
      }
      px = tx;
      py = ty;
      remember_words();
      continue;
    }
    if (!in_run) {
      // Where this run of cuts starts.
      h.put(std::uint8_t{'S'});
      // Hashed before this line's own words are remembered, so it is the point the tool stood at,
      // not the one it cuts to. The same cuts begun elsewhere get another key.
      h.text(last_x);
      h.text(last_y);
      in_run = true;
    }
    h.text(line);
    remember_words();
    // The first cut with a position ends the approach, so the next long rapid may close the level.
    if (nx || ny) pending = false;
    px = nx.value_or(px);
    py = ny.value_or(py);
  }
  return h.finish();
}

std::map<std::string, std::uint64_t> toolpath_preview_keys(const toolpath_model::ToolpathMap& store,
                                                           const ps::Project& project, PreviewService* service_in) {
  PreviewService& service = service_in ? *service_in : generation_preview_service();
  std::map<std::string, std::uint64_t> out;
  // Filed under the store's key but looked up later by `t.name`, so the two have to be equal for
  // the entry to be found.
  for (const auto& [name, t] : store) out.emplace(name, service.preview_key(t, project));
  return out;
}

// Looks at the drawing and the kinds of toolpath, not at the caches: a raster image, a laser fill
// with one, or a milled pocket that gets a preview answers true. Whether such a preview is already
// current is the question of `toolpath_previews_need_bake`.
bool toolpath_previews_worth_baking(const ps::Project& project, const toolpath_model::ToolpathMap& store,
                                    PreviewService* service_in) {
  PreviewService& service = service_in ? *service_in : generation_preview_service();
  for (const core::drawing::Shape& shape : project.drawing().shapes()) {
    if (std::holds_alternative<core::drawing::RasterImage>(shape.geometry)) return true;
  }
  using toolpath_model::ToolInfo;
  using toolpath_model::ToolType;
  for (const auto& [name, t] : store) {
    if (kind_of(t) == ToolpathKind::laser_fill && t.laser_raster_image) return true;
    if (t.machining != toolpath_model::Machining::mill || !is_pocket(t) || t.shape_indices.empty()) continue;
    if (service.is_vbit_pair_roughing(t, project)) continue;
    // The exact opposite of the V-bit test in `has_no_canvas_preview`, as a pocket without a
    // preview gives a bake nothing to do. Change both together.
    if (ToolInfo::name_looks_like_end_mill(t.tool.name) ||
        (t.tool.tool_type != ToolType::v_bit && t.tool.tool_type != ToolType::tapered_ball_nose &&
         !ToolInfo::name_looks_like_vbit(t.tool.name))) {
      return true;
    }
  }
  return false;
}

bool toolpath_previews_need_bake(const GfxCanvas& canvas, const ps::Project& project,
                                 const toolpath_model::ToolpathMap& store, const std::map<std::string, bool>& visibility,
                                 std::uint32_t zoom_bucket, PreviewService* service_in,
                                 const std::map<std::string, std::uint64_t>* preview_keys) {
  PreviewService& service = service_in ? *service_in : generation_preview_service();
  const core::drawing::Drawing& drawing = project.drawing();
  // Any order answers: no copy, no sort.
  for (const auto& [name, t] : store) {
    if (const auto v = visibility.find(t.name); v != visibility.end() && !v->second) continue;
    if (toolpath_model::suppresses_gfx_toolpath_preview(t, drawing) && kind_of(t) != ToolpathKind::laser_line) continue;
    if (has_no_canvas_preview(t, project, service) || t.shape_indices.empty()) continue;
    const auto it = canvas.toolpath_mesh_cache.find(t.name);
    const std::uint8_t arrows = t.is_laser() ? 0 : 1;
    // These stamps have to match the reuse test in the pass. One demanded here but not renewed
    // there would keep asking for a bake after each bake had finished.
    const bool current = it != canvas.toolpath_mesh_cache.end() &&
                         it->second.preview_key == preview_key_of(t, project, service, preview_keys) &&
                         it->second.arrows == arrows &&
                         it->second.zoom_bucket == zoom_bucket && it->second.tolerance == kPreviewTolerance &&
                         it->second.format == kPreviewFormat && it->second.mesh && !it->second.mesh->vertices.empty();
    if (!current) return true;
  }
  return false;
}

// The keys are not compared, so messages from an older body stay visible until the pass replaces
// them. Looping over the store leaves out entries whose toolpath is gone.
std::vector<std::string> shown_toolpath_warnings(const GfxCanvas& canvas, const toolpath_model::ToolpathMap& store,
                                                 const std::map<std::string, bool>& visibility) {
  std::vector<std::string> out;
  if (canvas.toolpath_warning_cache.empty()) return out;
  for (const auto& [name, t] : store) {
    if (const auto v = visibility.find(name); v != visibility.end() && !v->second) continue;
    const auto it = canvas.toolpath_warning_cache.find(name);
    if (it == canvas.toolpath_warning_cache.end()) continue;
    out.insert(out.end(), it->second.messages.begin(), it->second.messages.end());
  }
  return out;
}

// Returns copies, so the list stays valid when the store changes and can travel with a bake job to
// its thread.
std::vector<Toolpath> toolpaths_sorted_by_name(const toolpath_model::ToolpathMap& store) {
  std::vector<Toolpath> out;
  out.reserve(store.size());
  for (const auto& [name, t] : store) out.push_back(t);
  std::sort(out.begin(), out.end(), [](const Toolpath& a, const Toolpath& b) { return a.name < b.name; });
  return out;
}

// Updates the canvas's caches and warnings as it goes. Each toolpath counted in the return value
// has added exactly one mesh to `out`, in the order of `toolpaths`.
std::size_t collect_toolpath_previews_sorted(GfxCanvas& canvas, std::span<const Toolpath> toolpaths,
                                             const PreviewPassInputs& in, PreviewMeshes& out,
                                             PreviewPassStats* stats_out) {
  PreviewPassStats stats;
  PreviewService& service = in.service ? *in.service : generation_preview_service();
  const ps::Project& project = *in.project;
  const core::drawing::Drawing& drawing = project.drawing();
  auto& cache = canvas.toolpath_mesh_cache;
  auto& warnings = canvas.toolpath_warning_cache;
  std::set<std::string, std::less<>> seen;
  std::size_t drawn = 0;
  bool stopped = false;

  for (const Toolpath& t : toolpaths) {
    // Marked before the visibility and layer tests, so a hidden toolpath, or one in the other
    // layer, keeps its entries through the sweep at the end.
    seen.insert(t.name);
    if (in.stop && in.stop()) {
      stopped = true;
      break;
    }
    if (const auto v = in.toolpath_visibility.find(t.name); v != in.toolpath_visibility.end() && !v->second) continue;
    if (toolpath_preview_layer(t) != in.layer) continue;
    // A picture comes from no generated body, so warnings left from an earlier one are removed.
    if (auto picture = laser_image_preview_mesh(canvas, t, drawing.shapes(), in.toolpath_visibility)) {
      out.push_back(std::make_shared<const TessellatedMesh>(std::move(*picture)));
      warnings.erase(t.name);
      ++drawn;
      continue;
    }
    if (kind_of(t) == ToolpathKind::laser_fill && std::fabs(t.laser_raster_angle) <= 0.001f &&
        core::laser::qr_fill::qr_fill_uses_bitmap_raster(drawing, t.shape_indices, t.laser_raster_angle)) {
      if (try_qr_bitmap_preview(canvas, t, in, preview_key_of(t, project, service, in.preview_keys), out)) {
        warnings.erase(t.name);
        ++drawn;
        continue;
      }
    }
    if (toolpath_model::suppresses_gfx_toolpath_preview(t, drawing) && kind_of(t) != ToolpathKind::laser_line) {
      // The deferred functions look meshes up by name alone, so an entry left here could still be
      // drawn while a bake runs.
      cache.erase(t.name);
      warnings.erase(t.name);
      continue;
    }
    if (has_no_canvas_preview(t, project, service)) {
      cache.erase(t.name);
      // A V-carve has no mesh here but can still leave shapes out, so its warnings are planned
      // separately.
      if (t.is_vcarve()) {
        keep_vcarve_warnings(canvas, t, in, service);
      } else {
        warnings.erase(t.name);
      }
      continue;
    }
    if (t.shape_indices.empty()) {
      warnings.erase(t.name);
      continue;
    }

    const std::uint64_t key = preview_key_of(t, project, service, in.preview_keys);
    const bool arrows = !t.is_laser();
    const std::uint8_t arrows_byte = arrows ? 1 : 0;
    const Rgba colour = toolpath_preview_color(t);

    // Reuse.
    if (const auto it = cache.find(t.name); it != cache.end()) {
      CachedToolpathMesh& entry = it->second;
      // With `reuse_cached_previews` the key is waived, so a drag can go on showing what was drawn
      // before the change.
      const bool qualifies = entry.preview_key == key || in.reuse_cached_previews;
      if (qualifies && entry.arrows == arrows_byte && entry.zoom_bucket == in.zoom_bucket &&
          entry.tolerance == kPreviewTolerance && entry.format == kPreviewFormat && has_mesh(entry)) {
        out.push_back(entry.mesh);
        ++drawn;
        continue;
      }
      // Mostly a change of zoom: an entry stamped 600 in a pass at 700 is stroked again from its
      // segments without generating. The key is left alone, so an entry accepted only through the
      // waiver still counts as outdated afterwards.
      if (qualifies && entry.segments && !entry.segments->empty()) {
        entry.mesh = make_mesh(*entry.segments, in.transformer, arrows, colour);
        entry.zoom_bucket = in.zoom_bucket;
        entry.tolerance = kPreviewTolerance;
        entry.format = kPreviewFormat;
        entry.arrows = arrows_byte;
        out.push_back(entry.mesh);
        ++drawn;
        continue;
      }
      // Pocket meshes and QR pictures keep no segments. During reuse they are shown as they were
      // made rather than generated again.
      if (in.reuse_cached_previews && has_mesh(entry)) {
        out.push_back(entry.mesh);
        ++drawn;
        continue;
      }
    }

    // Generation.
    ++stats.generated;
    // Kept for the rest of this iteration because the pocket chunks below are views into its text.
    const generation_service::Body body = service.canvas_preview(t, project);
    if (!body || body->empty()) {
      cache.erase(t.name);
      warnings.erase(t.name);
      continue;
    }
    // Before the mesh: a body that left every shape out draws nothing, and
    // its warnings are all there is to show.
    keep_warnings(canvas, t, key, *body);
    if (!is_pocket(t)) {
      ++stats.parsed;
      auto segments = std::make_shared<const std::vector<PreviewSegment>>(parse_gcode_for_visualization(*body));
      if (segments->empty()) {
        cache.erase(t.name);
        continue;
      }
      auto mesh = make_mesh(*segments, in.transformer, arrows, colour);
      out.push_back(mesh);
      ++drawn;
      cache[t.name] = CachedToolpathMesh{std::move(segments), key, std::move(mesh), in.zoom_bucket,
                                         kPreviewTolerance, kPreviewFormat, arrows_byte};
      continue;
    }
    PreviewMeshes chunks;
    bool any_chunk = false;
    for (std::string_view chunk : split_pocket_chunks(*body)) {
      if (trim(chunk).empty()) continue;
      const std::uint64_t content = pocket_chunk_content_key(chunk);
      // The mesh is looked up by content and zoom, the segments by content alone. After a zoom
      // change the first lookup misses, the second can still hit, and the chunk is stroked without
      // being parsed.
      const std::uint64_t mesh_key = chunk_mesh_key(content, in.zoom_bucket, arrows_byte, colour);
      if (const auto hit = canvas.chunk_mesh_cache.find(mesh_key); hit != canvas.chunk_mesh_cache.end() && hit->second) {
        ++stats.chunk_meshes_reused;
        any_chunk = any_chunk || !hit->second->empty();
        chunks.push_back(hit->second);
        continue;
      }
      PreviewSegments segments;
      if (const auto hit = canvas.chunk_segment_cache.find(content);
          hit != canvas.chunk_segment_cache.end() && hit->second) {
        segments = hit->second;
      } else {
        ++stats.parsed;
        auto parsed = std::make_shared<const std::vector<PreviewSegment>>(parse_gcode_for_visualization(chunk));
        if (parsed->empty()) continue;
        make_room(canvas.chunk_segment_cache, content);
        canvas.chunk_segment_cache[content] = parsed;
        segments = std::move(parsed);
      }
      if (segments->empty()) continue;
      ++stats.chunk_meshes_made;
      auto mesh = make_mesh(*segments, in.transformer, arrows, colour);
      make_room(canvas.chunk_mesh_cache, mesh_key);
      canvas.chunk_mesh_cache[mesh_key] = mesh;
      // Even an empty mesh is cached, which saves stroking it again, but it does not make the
      // toolpath count as drawn.
      any_chunk = any_chunk || !mesh->empty();
      chunks.push_back(std::move(mesh));
    }
    if (!any_chunk) {
      // The warnings stored above stay, as they explain why nothing is drawn.
      cache.erase(t.name);
      continue;
    }
    TessellatedMesh whole;
    append_preview_meshes(whole, chunks);
    auto shared = std::make_shared<const TessellatedMesh>(std::move(whole));
    out.push_back(shared);
    ++drawn;
    // Stored without segments, so another zoom goes back through generation; the chunk caches then
    // spare the parsing.
    cache[t.name] = CachedToolpathMesh{nullptr, key, std::move(shared), in.zoom_bucket, kPreviewTolerance,
                                       kPreviewFormat, arrows_byte};
  }

  // A stopped pass has not marked the rest of the list, and sweeping then would discard entries of
  // toolpaths that still exist. The chunk caches have no names to sweep by and are bounded by
  // `make_room` instead.
  if (!stopped) {
    std::erase_if(cache, [&](const auto& entry) { return !seen.contains(entry.first); });
    std::erase_if(canvas.laser_fill_region_cache, [&](const auto& entry) { return !seen.contains(entry.first); });
    std::erase_if(warnings, [&](const auto& entry) { return !seen.contains(entry.first); });
  }
  if (stats_out) *stats_out = stats;
  return drawn;
}

std::size_t tessellate_toolpaths_inner_sorted(GfxCanvas& canvas, std::span<const Toolpath> toolpaths,
                                              const PreviewPassInputs& in, TessellatedMesh& out,
                                              PreviewPassStats* stats) {
  PreviewMeshes meshes;
  const std::size_t drawn = collect_toolpath_previews_sorted(canvas, toolpaths, in, meshes, stats);
  // Only here are vertices copied; the collecting pass hands on shared pointers to cached meshes.
  append_preview_meshes(out, meshes);
  return drawn;
}

}  // namespace app::canvas_draw

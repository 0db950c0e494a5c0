/*
 * Turns the raster image of a laser toolpath into a mesh of flat coloured cells that previews the
 * engraving. The stored pixels are first turned and mirrored to match the placed image, then
 * adjusted, then dithered unless the mode is greyscale, and last cut into cells and rotated about
 * the image's centre. Adjusted and dithered pictures are kept in one process-wide cache behind a
 * mutex, each under a name and a key hashed from what it was made from. A setting that alters
 * either picture must therefore be part of its key, or an old picture would be shown.
 */
#include "app/model/canvas_draw/laser_image_preview.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <numbers>
#include <type_traits>
#include <utility>

#include "app/model/toolpath_model/toolpath_names.hpp"
#include "core/document/toolpath/image_dither.hpp"
#include "core/gcode/laser/image_grid.hpp"
#include "core/geometry/sip_hash.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas_draw {
namespace {

namespace d = core::drawing;

// Gathers the raw bytes of the values put into it and hashes them in one go. Order and type both
// count: the same number put as 32 or 64 bits gives different bytes, and no separators are added
// between values.
class KeyBytes {
 public:
  template <class T>
  void put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t at = bytes_.size();
    bytes_.resize(at + sizeof(T));
    std::memcpy(bytes_.data() + at, &value, sizeof(T));
  }
  std::uint64_t finish() const { return core::geometry::sip_hash_1_3(bytes_); }

 private:
  std::vector<std::byte> bytes_;
};

// Holds one picture per name next to the key it was made for. The transparent comparison lets a
// lookup by string_view go ahead without building a string.
struct DitherCache {
  std::mutex mutex;
  std::map<std::string, std::pair<std::uint64_t, LaserRasterPreview>, std::less<>> entries;
};

// A function-local static is built on first use, and the language makes that safe when several
// threads arrive at once.
DitherCache& dither_cache() {
  static DitherCache cache;
  return cache;
}

// Halves go up, so 2.5 gives 3. The value must be non-negative and fit 32 bits, as converting
// anything else is undefined.
std::uint32_t round_away_u32(double v) { return static_cast<std::uint32_t>(std::round(v)); }

// Corners as min x, min y, max x, max y, before the image's rotation is applied.
std::array<float, 4> rect_of(const d::RasterImage& image) {
  return {image.min_x, image.min_y, image.min_x + image.width, image.min_y + image.height};
}

std::pair<std::uint32_t, std::uint32_t> oriented_size(const core::project_store::PersistedLaserLuma& stored,
                                                      const d::RasterImage& image) {
  // An odd number of quarter turns swaps the sides: 400 by 300 becomes 300 by 400.
  if (image.quarter_turns % 2 == 1) return {stored.height(), stored.width()};
  return {stored.width(), stored.height()};
}

// The part both keys begin with. The pixels are represented by their id, so a key costs the same
// however large the image is.
void put_image_head(KeyBytes& h, const core::project_store::PersistedLaserLuma& stored, const d::RasterImage& image) {
  const auto [w, h_] = oriented_size(stored, image);
  h.put(std::uint64_t{1});
  h.put(stored.pixels_id());
  h.put(w);
  h.put(h_);
  h.put(image.quarter_turns);
  h.put(static_cast<std::uint8_t>(image.mirrored ? 1 : 0));
}

}  // namespace

// Gives nothing when the name is absent or was stored for another key. The result is a copy, so
// the caller may move from it without touching the cache.
std::optional<LaserRasterPreview> dither_preview_cache_get(std::string_view name, std::uint64_t key) {
  DitherCache& cache = dither_cache();
  std::lock_guard lock(cache.mutex);
  const auto it = cache.entries.find(name);
  if (it == cache.entries.end() || it->second.first != key) return std::nullopt;
  return it->second.second;
}

// Replaces whatever the name held before, so an outdated picture goes as soon as its successor is
// stored.
void dither_preview_cache_put(std::string_view name, std::uint64_t key, const LaserRasterPreview& preview) {
  LaserRasterPreview copy = preview;  // copied before the lock is taken
  DitherCache& cache = dither_cache();
  std::lock_guard lock(cache.mutex);
  cache.entries.insert_or_assign(std::string(name), std::make_pair(key, std::move(copy)));
}

// Makes one quad per cell, with no more cells than pixels, from luma laid out row by row. A
// rectangle that is not finite, or is thinner than 1e-9 either way, yields an empty mesh.
TessellatedMesh tessellate_laser_image_grayscale_preview_mesh(std::uint32_t width, std::uint32_t height,
                                                              std::span<const std::uint8_t> luma,
                                                              std::array<float, 4> rect, bool invert,
                                                              bool skip_white, float gamma, float opacity) {
  TessellatedMesh mesh;
  const double spanx = std::fabs(double(rect[2]) - rect[0]);
  const double spany = std::fabs(double(rect[3]) - rect[1]);
  if (!std::isfinite(spanx) || !std::isfinite(spany) || spanx < 1e-9 || spany < 1e-9) return mesh;
  const std::uint32_t w = std::max<std::uint32_t>(width, 1);
  const std::uint32_t h = std::max<std::uint32_t>(height, 1);
  // Capped at 1, so small images are not enlarged. An image twice the limit on its longer side
  // gets 0.5, about one cell for every two pixels each way.
  const double s = std::min(double(kLaserPreviewLongestSide) / double(std::max(w, h)), 1.0);
  // The lower bound matters for long thin images, whose short side could otherwise round to no
  // cells at all.
  const std::uint32_t cols = std::clamp<std::uint32_t>(round_away_u32(w * s), 1, w);
  const std::uint32_t rows = std::clamp<std::uint32_t>(round_away_u32(h * s), 1, h);
  // NaN is tested separately because clamp would pass it through.
  const double g = std::isnan(gamma) ? 1.0 : std::clamp(double(gamma), 0.05, 20.0);
  const float alpha = static_cast<float>((std::isnan(opacity) ? 0.0 : std::clamp(double(opacity), 0.0, 1.0)) * 0.92);
  const double cw = spanx / cols;
  const double ch = spany / rows;
  // Taking the smaller corner keeps cells inside the rectangle even if its corners come swapped.
  const double ox = std::min(rect[0], rect[2]);
  const double oy = std::min(rect[1], rect[3]);
  mesh.vertices.reserve(std::size_t{cols} * rows * 4);
  mesh.indices.reserve(std::size_t{cols} * rows * 6);
  for (std::uint32_t i = 0; i < rows; ++i) {
    // Spreads the samples so that the first and last cells land on the first and last pixel rows.
    // With 100 pixel rows and 50 cell rows, cell 1 reads row 2 and cell 49 reads row 99. A single
    // row is handled apart to avoid dividing by zero.
    const std::uint64_t row =
        rows == 1 ? 0 : std::min<std::uint64_t>(round_away_u32(double(i) * (h - 1) / (rows - 1)), h - 1);
    for (std::uint32_t k = 0; k < cols; ++k) {
      const std::uint64_t col =
          cols == 1 ? 0 : std::min<std::uint64_t>(round_away_u32(double(k) * (w - 1) / (cols - 1)), w - 1);
      const std::uint64_t at = row * w + col;
      // A buffer shorter than width times height reads as white past its end.
      const std::uint8_t pixel = at < luma.size() ? luma[at] : 255;
      if (skip_white && pixel >= 254) continue;
      const double darkness = invert ? pixel / 255.0 : std::max((255.0 - pixel) / 255.0, 0.0);
      // Gamma bends darkness, not brightness. Pixel 51 has darkness 0.8; with gamma 2 that becomes
      // 0.64 and the grey 0.36. Inverted, its darkness is 0.2 and the grey 0.96.
      const float grey = static_cast<float>(std::clamp(1.0 - std::pow(std::min(darkness, 1.0), g), 0.0, 1.0));
      const float x = static_cast<float>(ox + k * cw);
      const float y = static_cast<float>(oy + i * ch);
      const float x1 = static_cast<float>(ox + k * cw + cw);
      const float y1 = static_cast<float>(oy + i * ch + ch);
      const Rgba colour{grey, grey, grey, alpha};
      // Taken before the four corners are added, so the indices below point at this cell. Cells
      // share no vertices, which keeps each one a single flat colour.
      const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
      mesh.vertices.push_back({{x, y}, colour});
      mesh.vertices.push_back({{x1, y}, colour});
      mesh.vertices.push_back({{x1, y1}, colour});
      mesh.vertices.push_back({{x, y1}, colour});
      for (std::uint32_t v : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + v);
    }
  }
  return mesh;
}

// A toolpath without a stored image still gets keys, made from an empty one. Opacity and rotation
// are in neither key, because they are applied after the cached pictures are fetched.
LaserImagePreviewKeys laser_image_preview_keys(const toolpath_model::Toolpath& t, const d::RasterImage& image) {
  static const core::project_store::PersistedLaserLuma kNone;
  const core::project_store::PersistedLaserLuma& stored = t.laser_raster_image ? *t.laser_raster_image : kNone;
  const core::image_adjust::ImageAdjust& adjust = t.laser_image_adjust;
  LaserImagePreviewKeys keys;
  {
    KeyBytes h;
    put_image_head(h, stored, image);
    h.put(std::uint64_t{3});
    for (float v : {adjust.brightness, adjust.contrast, adjust.sharpen}) h.put(v);
    keys.adjust = h.finish();
  }
  {
    KeyBytes h;
    put_image_head(h, stored, image);
    h.put(static_cast<std::uint64_t>(t.laser_image_dither));
    h.put(static_cast<std::uint8_t>(t.laser_image_invert ? 1 : 0));
    h.put(std::uint64_t{3});
    // The dithered picture is made from the adjusted one, so the adjustments must be in this key
    // as well.
    for (float v : {adjust.brightness, adjust.contrast, adjust.sharpen}) h.put(v);
    for (float v : {t.laser_raster_line_spacing, t.laser_image_gamma, t.laser_image_white_threshold}) h.put(v);
    // The rectangle and the line spacing together decide the dither grid, so resizing the image
    // has to miss the cache.
    for (float v : rect_of(image)) h.put(v);
    keys.dither = h.finish();
  }
  return keys;
}

// A positive angle carries +x towards +y: at 90 degrees a point one unit right of the centre ends
// one unit along +y from it.
void rotate_mesh_vertices(TessellatedMesh& mesh, float degrees, float cx, float cy) {
  const double a = double(degrees) * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  for (ShapeVertex& v : mesh.vertices) {
    // Both offsets are read before the position is overwritten, since each new coordinate needs
    // both old ones.
    const double dx = double(v.position[0]) - cx, dy = double(v.position[1]) - cy;
    v.position = {static_cast<float>(cx + dx * c - dy * s), static_cast<float>(cy + dx * s + dy * c)};
  }
}

std::optional<TessellatedMesh> laser_image_preview_mesh(GfxCanvas& canvas, const toolpath_model::Toolpath& t,
                                                        const std::vector<d::Shape>& shapes,
                                                        const std::map<std::string, bool>& visibility) {
  if (!t.is_laser()) return std::nullopt;
  // A toolpath with no entry in the map counts as shown.
  if (const auto shown = visibility.find(t.name); shown != visibility.end() && !shown->second) return std::nullopt;
  if (toolpath_model::canonical_laser_operation_stored(t.laser_ui_operation) != "Image") return std::nullopt;
  if (!t.laser_raster_image) return std::nullopt;
  // The first raster image among the toolpath's shapes is used; indices past the end of the list
  // are skipped.
  const d::RasterImage* image = nullptr;
  for (std::uint64_t index : t.shape_indices) {
    if (index < shapes.size()) {
      image = std::get_if<d::RasterImage>(&shapes[index].geometry);
      if (image) break;
    }
  }
  if (!image) return std::nullopt;
  // Reached after the early returns, so a toolpath turned away above keeps its entry in this
  // cache.
  canvas.toolpath_mesh_cache.erase(t.name);

  const core::project_store::PersistedLaserLuma& stored = *t.laser_raster_image;
  const std::array<float, 4> rect = rect_of(*image);
  LaserRasterPreview picture;
  // Whole turns count as none, so four quarter turns without mirroring take the stored pixels as
  // they are.
  if (image->quarter_turns % 4 != 0 || image->mirrored) {
    d::OrientedLuma turned =
        d::orient_raster_luma(stored.width(), stored.height(), stored.luma(), image->quarter_turns, image->mirrored);
    picture = {turned.width, turned.height, std::move(turned.luma)};
  } else {
    picture = {stored.width(), stored.height(), stored.luma()};
  }
  const LaserImagePreviewKeys keys = laser_image_preview_keys(t, *image);
  const core::image_adjust::ImageAdjust& adjust = t.laser_image_adjust;
  if (adjust.brightness != 0.0f || adjust.contrast != 0.0f || adjust.sharpen != 0.0f) {
    // The suffix gives the adjusted picture an entry of its own. Under the bare name it and the
    // dithered picture would keep pushing each other out.
    const std::string adjust_name = t.name + "#adjust";
    if (auto cached = dither_preview_cache_get(adjust_name, keys.adjust)) {
      picture = std::move(*cached);
    } else {
      picture.luma = adjust.apply(picture.width, picture.height, picture.luma);
      dither_preview_cache_put(adjust_name, keys.adjust, picture);
    }
  }
  bool invert = t.laser_image_invert;
  float gamma = t.laser_image_gamma;
  if (t.laser_image_dither != core::image_dither::ImageDitherMode::Greyscale) {
    if (auto cached = dither_preview_cache_get(t.name, keys.dither)) {
      picture = std::move(*cached);
    } else {
      const auto [cols, rows] = core::laser::image_engrave::image_grid_for_line_interval(
          rect, picture.width, picture.height, t.laser_raster_line_spacing);
      // The 1 in the maximum keeps the division sound when the grid comes back empty.
      const double s = std::min(double(kLaserPreviewLongestSide) / double(std::max({cols, rows, 1u})), 1.0);
      const std::uint32_t pw = std::max<std::uint32_t>(round_away_u32(cols * s), 1);
      const std::uint32_t ph = std::max<std::uint32_t>(round_away_u32(rows * s), 1);
      std::vector<std::uint8_t> resampled =
          core::laser::image_engrave::resample_luma_area(picture.width, picture.height, picture.luma, pw, ph);
      auto dithered = core::image_dither::dither_luma(pw, ph, resampled, t.laser_image_dither, t.laser_image_invert,
                                                      t.laser_image_gamma, t.laser_image_white_threshold);
      picture = {pw, ph, dithered ? std::move(*dithered) : std::move(resampled)};
      dither_preview_cache_put(t.name, keys.dither, picture);
    }
    // The dither step was already handed inversion and gamma, so they are neutralised here; the
    // tessellator would otherwise apply them a second time.
    invert = false;
    gamma = 1.0f;
  }
  const float opacity = std::isnan(image->opacity) ? 0.0f : std::clamp(image->opacity, 0.0f, 1.0f);
  // White cells are drawn too, as skip_white is false, so the preview covers the whole rectangle.
  TessellatedMesh mesh = tessellate_laser_image_grayscale_preview_mesh(picture.width, picture.height, picture.luma,
                                                                       rect, invert, false, gamma, opacity);
  if (std::isfinite(image->rotation) && std::fabs(image->rotation) > 1e-4f) {
    rotate_mesh_vertices(mesh, image->rotation, (rect[0] + rect[2]) / 2.0f, (rect[1] + rect[3]) / 2.0f);
  }
  if (mesh.empty()) return std::nullopt;
  return mesh;
}

}  // namespace app::canvas_draw

#pragma once
// Laser image toolpaths are previewed as the grey picture the laser will
// burn, laid over the image shape they engrave: one grey quad a cell, at
// most 800 × 800 cells. Adjusting and dithering a large image takes far
// longer than a frame, so their results are kept per toolpath name in a
// process-wide cache shared with the background bake.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/canvas_draw/mesh.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas_draw {

inline constexpr std::uint32_t kLaserPreviewLongestSide = 800;

// A grey image, one byte a pixel, row after row, 0 black to 255 white.
struct LaserRasterPreview {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> luma;
  bool operator==(const LaserRasterPreview&) const = default;
};

// The cached image under the name when its key is `key`, copied out.
std::optional<LaserRasterPreview> dither_preview_cache_get(std::string_view name, std::uint64_t key);
// Stores a copy under the name, replacing what the name held.
void dither_preview_cache_put(std::string_view name, std::uint64_t key, const LaserRasterPreview& preview);

// The grey quads of an image over the world rectangle (x0, y0, x1, y1):
// empty for a rectangle without extent on either axis. Cells at or above
// 254 are left out under `skip_white`.
TessellatedMesh tessellate_laser_image_grayscale_preview_mesh(std::uint32_t width, std::uint32_t height,
                                                              std::span<const std::uint8_t> luma,
                                                              std::array<float, 4> rect, bool invert,
                                                              bool skip_white, float gamma, float opacity);

// The cache keys of an image toolpath over its image shape. Both are made
// from the stored image's pixel number, which no other image takes, never
// from where its bytes happen to lie.
struct LaserImagePreviewKeys {
  std::uint64_t adjust = 0;
  std::uint64_t dither = 0;
};
LaserImagePreviewKeys laser_image_preview_keys(const toolpath_model::Toolpath& toolpath,
                                               const core::drawing::RasterImage& image);

// The grey preview of a laser image toolpath, with its line preview entry
// dropped. None for any other toolpath, a hidden one, one without a stored
// image or without an image shape among its shapes, and for an empty mesh.
std::optional<TessellatedMesh> laser_image_preview_mesh(GfxCanvas& canvas, const toolpath_model::Toolpath& toolpath,
                                                        const std::vector<core::drawing::Shape>& shapes,
                                                        const std::map<std::string, bool>& visibility);

// Turns the mesh's vertices by `degrees` (counter-clockwise, y up) about
// the point.
void rotate_mesh_vertices(TessellatedMesh& mesh, float degrees, float cx, float cy);

}  // namespace app::canvas_draw

#pragma once
// Pictures in laser projects: a decoded picture becomes 8-bit grey on
// white, is kept as a full image and a small preview (both bottom row
// first), placed on the material, and installed as a raster image shape
// with an "Image" laser toolpath that owns the pixels. When the shape moves
// or is resized the toolpath's rectangle and its body follow.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/result.hpp"

namespace app::importers {

// One byte a pixel, 0 black to 255 white, row by row.
struct GrayImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  bool operator==(const GrayImage&) const = default;
};

// A decoded picture: 8-bit samples, `channels` a pixel (1 grey, 2 grey and
// alpha, 3 red green blue, 4 red green blue alpha), rows from the top.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 1;
  std::vector<std::uint8_t> samples;
};

// The grey of a colour by the BT.709 weights, rounded.
std::uint8_t luma_of_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The picture as grey composited on white: transparent pixels are white.
GrayImage luma8_on_white(const DecodedImage& image);

// The rows in reverse order (bottom row first); a zero side gives 1 × 1 white.
GrayImage build_laser_raster_image_from_gray(const GrayImage& gray);

// A copy of at most 2560 pixels on the longer side and 600,000 pixels,
// nearest sampling, bottom row first; never enlarged.
GrayImage build_laser_raster_preview_from_gray(const GrayImage& gray);

struct RasterLaserImportPrepared {
  std::string body;  // empty: the generation service makes it later
  GrayImage preview;
  GrayImage image;
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
};

using ImportProgress = std::function<void(std::string_view message, float fraction)>;

inline constexpr std::string_view kImageZeroSize = "Image has zero size.";
inline constexpr std::string_view kRasterNotSupported = "Raster image import is not supported.";

// Builds both grey images and fits the picture into `fit_fraction` of the
// material around the centre, times the user's scale.
core_types::Result<RasterLaserImportPrepared> prepare_raster_laser_import_from_luma8(
    const GrayImage& gray, float material_width, float material_height, float fit_fraction, float user_scale,
    float centre_x, float centre_y, const ImportProgress& progress);

// Adds the raster image shape and its "Image" laser toolpath (store and
// project); returns the toolpath's name. Laser projects only.
core_types::Result<std::string> install_prepared_raster_laser_toolpath(
    core::project_store::Project& project, toolpath_sync::ToolpathStore& store, float cut_speed,
    float travel_speed, std::uint32_t max_power_value, bool dynamic_power, const RasterLaserImportPrepared& prepared);

// Prepare and install at once, centred on the material with 92% fit.
core_types::Result<std::string> insert_laser_fill_toolpath_from_luma8(core::project_store::Project& project,
                                                                     toolpath_sync::ToolpathStore& store,
                                                                     const GrayImage& gray, float user_scale);

}  // namespace app::importers

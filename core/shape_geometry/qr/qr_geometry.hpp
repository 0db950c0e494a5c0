#pragma once
// QR codes as geometry: the module matrix of a payload, the rectangles of its
// dark modules, the region shape a placed code is, its grey bitmap for laser
// engraving, and the settings recovered from a placed, moved or scaled code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shapes/shape.hpp"
#include "core/shapes/stored_qr_code.hpp"
#include "core_types/result.hpp"

namespace core::qr_code {

inline constexpr std::uint8_t kQuietZoneModules = 4;

struct QrCodeOptions {
  std::string payload;  // already resolved
  float total_size_mm = 0.0f;  // side of the square the dark modules span
  float center_x = 0.0f;
  float center_y = 0.0f;
  QrEcLevel ecc = QrEcLevel::Medium;
  std::uint8_t quiet_zone_modules = kQuietZoneModules;
};

// Rows from the top of the code as read, true for a dark module; the symbol
// sits inside a light border of the quiet zone's width.
using QrMatrix = std::vector<std::vector<bool>>;

// One run of dark modules of a row.
struct QrSquare {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const QrSquare&) const = default;
};

// One byte a module, 0 dark and 255 light; the first row is the bottom row
// of the code. The bounds are the bitmap's outer edges, quiet zone included.
struct QrLumaBitmap {
  std::vector<std::uint8_t> luma;
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The smallest standard QR code that holds the payload at exactly the given
// level (never raised), with the quiet zone around it.
core_types::Result<QrMatrix> encode_matrix(std::string_view payload, QrEcLevel ecc, std::uint8_t quiet_zone);

// The dark runs of every row, scaled so that the dark modules span the size
// and centred on the centre. A code without dark modules gives no squares.
core_types::Result<std::vector<QrSquare>> generate_qr_squares(const QrCodeOptions& options);

// Every point of every ring turned by `degrees` about the centre; angles that
// are not finite or at most 1e-6 in magnitude change nothing.
void rotate_region_components_about(std::vector<core::drawing::RegionComponent>& components, float center_x,
                                    float center_y, float degrees);

// The region of a QR code: one closed five-point component a square, turned
// when the rotation exceeds 0.001°; the region keeps the rotation given.
core_types::Result<core::drawing::ShapeGeometry> rebuild_qr_region_geometry(const StoredQrCode& code,
                                                                          float center_x, float center_y,
                                                                          float total_size, float rotation);

// The side of one module of a region laid out the way a QR code's region is:
// every component a hole-free rectangle (four corners, closed) one module
// across and a whole number of modules long, all of them running the same
// way and all of one module size (within 0.1 %). None for any other region.
// Moving, turning, mirroring and scaling evenly keep the layout; stretching
// one way does not.
std::optional<float> qr_region_module_size(const core::drawing::Region& region);

// The size of a placed code from its box: the larger side, once the code is
// known to encode with a dark module.
core_types::Result<float> recover_total_size_mm_from_dark_bbox(const StoredQrCode& code, std::uint8_t quiet_zone,
                                                                float width, float height);

// The options to redraw or engrave a placed QR shape: its box centre, and its
// size from the box (or from the record when the shape is turned);
// `scale` multiplies the size of turned shapes when `apply_scale` is set.
core_types::Result<QrCodeOptions> qr_options_from_stored_and_shape_scaled(const StoredQrCode& code,
                                                                          const core::drawing::Shape& shape,
                                                                          bool apply_scale, float scale);

core_types::Result<QrLumaBitmap> qr_luma_bitmap_from_options(const QrCodeOptions& options);

}  // namespace core::qr_code

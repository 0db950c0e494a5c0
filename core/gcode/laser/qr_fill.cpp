/*
 * Engraves a single QR code as a bitmap of its modules. try_generate_qr_fill_toolpath_gcode first
 * checks the toolpath's label, operation and angle, then rebuilds the code's bitmap from the
 * drawing, collects the output settings and has the image engraver write the raster body. Each
 * refusal along the way is an empty optional rather than an error, which leaves the caller free to
 * fill the shape another way. No state is kept between calls.
 */
#include "core/gcode/laser/qr_fill.hpp"

#include <algorithm>
#include <cmath>

#include "core/gcode/laser/image_engrave.hpp"
#include "core/gcode/laser/overscan.hpp"

namespace core::laser::qr_fill {
namespace {

// Within 0.001° of a whole turn, either side.
bool unturned(float degrees) {
  // fmod keeps the sign of its input, so negative angles are moved up by a turn first: -0.0005
  // becomes 359.9995, which is 0.0005 short of a whole turn and passes.
  float r = std::fmod(degrees, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return std::fmin(r, 360.0f - r) <= 0.001f;
}

}  // namespace

std::optional<qr_code::QrLumaBitmap> try_qr_bitmap_for_fill_scaled(const core::drawing::Drawing& drawing,
                                                                   std::span<const std::uint64_t> shape_indices,
                                                                   bool apply_scale, float scale) {
  // The index is checked against the drawing before it is used, so a selection that points at a
  // shape no longer there gives no bitmap.
  if (shape_indices.size() != 1 || shape_indices[0] >= drawing.shapes().size()) return std::nullopt;
  const auto& shape = drawing.shapes()[shape_indices[0]];
  const auto* region = std::get_if<core::drawing::Region>(&shape.geometry);
  // The group id is the only link from a region to its QR code, so a region without one cannot be
  // told from any other shape.
  if (region == nullptr || !shape.vector_group_id) return std::nullopt;
  const auto code = drawing.qr_code_groups.find(*shape.vector_group_id);
  if (code == drawing.qr_code_groups.end()) return std::nullopt;
  if (!unturned(region->rotation)) return std::nullopt;
  auto options = qr_code::qr_options_from_stored_and_shape_scaled(code->second, shape, apply_scale, scale);
  if (!options.ok()) return std::nullopt;
  auto bitmap = qr_code::qr_luma_bitmap_from_options(options.value());
  if (!bitmap.ok()) return std::nullopt;
  return std::move(bitmap).value();
}

std::optional<qr_code::QrLumaBitmap> try_qr_bitmap_for_fill(const core::drawing::Drawing& drawing,
                                                            std::span<const std::uint64_t> shape_indices,
                                                            float scale) {
  return try_qr_bitmap_for_fill_scaled(drawing, shape_indices, false, scale);
}

bool qr_fill_uses_bitmap_raster(const core::drawing::Drawing& drawing, std::span<const std::uint64_t> shape_indices,
                                float raster_angle_degrees) {
  // The angle is tested first because the next step builds the whole bitmap just to learn whether
  // one can be made.
  if (std::fabs(raster_angle_degrees) > 0.001f) return false;
  return try_qr_bitmap_for_fill_scaled(drawing, shape_indices, false, std::fabs(raster_angle_degrees)).has_value();
}

std::optional<LaserOutputSettings> laser_config_from_toolpath(const project_store::Toolpath& toolpath,
                                                              core_types::units::Unit unit) {
  const auto* laser = std::get_if<project_store::LaserParams>(&toolpath.params);
  if (laser == nullptr) return std::nullopt;
  const bool inch = unit == core_types::units::Unit::Inch;
  LaserOutputSettings s;
  s.unit_text = inch ? "in" : "mm";
  s.decimals = inch ? 4 : 3;
  s.power_percent = laser->power;
  s.max_power_value = laser->max_power_value;
  s.cut_feed = laser->cut_speed;
  s.travel_feed = laser->travel_speed;
  s.passes = laser->passes;
  s.kerf_compensation = laser->kerf_compensation;
  // The overscan comes back in project units, the same as the feeds copied above.
  s.overscan_distance = overscan::raster_overscan_distance(toolpath, *laser, unit);
  s.operation = laser->operation;
  s.cnc_climb = false;
  s.cnc_sharp_corners = false;
  s.laser_mode = true;
  s.air_assist = laser->air_assist;
  s.dynamic_power = laser->dynamic_power;
  s.spare_switch = false;
  return s;
}

std::string generate_qr_bitmap_fill_gcode(const qr_code::QrLumaBitmap& bitmap, const LaserOutputSettings& settings) {
  const auto* raster = std::get_if<core_types::machine::RasterEngrave>(&settings.operation);
  // The lower bound keeps a zero or negative spacing from breaking the division below. An
  // operation other than RasterEngrave has no spacing, so 0.1 is used.
  const float interval = raster != nullptr ? std::fmax(raster->line_spacing, 0.0001f) : 0.1f;
  // Counting at least one module each way keeps the divisions by height and by width × height
  // valid for an empty bitmap.
  const std::uint64_t width = std::max<std::uint32_t>(bitmap.width, 1);
  const std::uint64_t height = std::max<std::uint32_t>(bitmap.height, 1);
  const float row_height =
      std::fmax(std::fabs(bitmap.max_y - bitmap.min_y) / static_cast<float>(height), 0.000000001f);

  // Scan lines a module row, within the grid cell limit.
  const float wanted = std::fmax(std::ceil(row_height / interval), 1.0f);
  // For a code of 29 × 29 modules, 64,000,000 / 841 allows up to 76,099 lines a module row.
  const std::uint64_t limit =
      std::max<std::uint64_t>(1, static_cast<std::uint64_t>(image_engrave::kMaxGridCells) / (width * height));
  // The comparison comes before the cast because converting a float too large for the integer type
  // is undefined; such a value takes the limit instead.
  const std::uint64_t repeat =
      !(wanted < static_cast<float>(limit)) ? limit : static_cast<std::uint64_t>(wanted);

  // Declared outside the branch because cells is only a view: the copied rows must live until the
  // engraver has read them.
  std::vector<std::uint8_t> repeated;
  std::span<const std::uint8_t> cells = bitmap.luma;
  if (repeat >= 2) {
    repeated.reserve(static_cast<std::size_t>(width * height * repeat));
    const std::size_t n = bitmap.luma.size();
    // Stops at the end of the luma data, so rows missing altogether are not added; only a row that
    // has begun is filled up to the full width.
    for (std::uint64_t r = 0; r < height && r * width < n; ++r) {
      const auto begin = bitmap.luma.begin() + static_cast<std::ptrdiff_t>(r * width);
      const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(width, n - r * width));
      for (std::uint64_t k = 0; k < repeat; ++k) {
        repeated.insert(repeated.end(), begin, begin + static_cast<std::ptrdiff_t>(have));
        repeated.insert(repeated.end(), static_cast<std::size_t>(width - have), 255);  // a cut-off row reads white
      }
    }
    cells = repeated;
  }

  image_engrave::ImageBodySettings body;
  body.scan.max_power_value = std::max<std::uint32_t>(settings.max_power_value, 1);
  // The modules are already plain burn or no burn, so invert, gamma and threshold are set to
  // values that leave them unchanged.
  body.scan.invert = false;
  body.scan.power_percent = settings.power_percent;
  body.scan.gamma = 1.0f;
  body.scan.threshold = 0.0f;
  body.scan.cut_feed = settings.cut_feed;
  body.scan.travel_feed = settings.travel_feed;
  body.scan.overscan = settings.overscan_distance;
  body.dynamic_power = settings.dynamic_power;
  body.fast_travel_gap = 0.0f;
  // The bounds passed on stay those of the bitmap while the row count grows, so 29 module rows at
  // 3 lines each become 87 thinner rows over the same height.
  const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(height * repeat, 0xFFFFFFFFu));
  return image_engrave::generate_laser_image_gcode_in_bounds_from_luma(
      {bitmap.width, rows, cells, {bitmap.min_x, bitmap.min_y, bitmap.max_x, bitmap.max_y}}, body);
}

std::optional<std::string> try_generate_qr_fill_toolpath_gcode(const project_store::Toolpath& toolpath,
                                                               const core::drawing::Drawing& drawing,
                                                               core_types::units::Unit unit) {
  const auto* laser = std::get_if<project_store::LaserParams>(&toolpath.params);
  if (laser == nullptr || !toolpath.laser_ui_operation) return std::nullopt;
  // The labels "Image", "Bitmap" and "Raster Image" are turned away here, even when the stored
  // operation is RasterEngrave.
  if (*toolpath.laser_ui_operation != "Fill" && *toolpath.laser_ui_operation != "Raster Engrave") {
    return std::nullopt;
  }
  const auto* raster = std::get_if<core_types::machine::RasterEngrave>(&laser->operation);
  // Written as a negated comparison so that an angle that is not a number is refused too.
  if (raster == nullptr || !(std::fabs(raster->angle) <= 0.001f)) return std::nullopt;

  const auto bitmap =
      try_qr_bitmap_for_fill_scaled(drawing, toolpath.shape_indices, false, std::fabs(raster->angle));
  if (!bitmap) return std::nullopt;
  const auto settings = laser_config_from_toolpath(toolpath, unit);
  if (!settings) return std::nullopt;

  std::string text;
  // M8 and M9 must stay a pair around the body, so that the air switched on for this fill is off
  // again after it.
  if (settings->air_assist) text += "M8\n";
  text += generate_qr_bitmap_fill_gcode(*bitmap, *settings);
  if (settings->air_assist) text += "M9\n";
  return text;
}

}  // namespace core::laser::qr_fill

/*
 * Turns a decoded picture into an engraving in a laser project. The picture is flattened to grey
 * on white, then copied twice with the bottom row first: in full for engraving and reduced for
 * display. Both copies travel with a rectangle on the material in a prepared value, and installing
 * that value adds a shape and a toolpath record under one shared name. Preparing leaves the
 * project untouched, so it can run apart from the install, which changes the project and the
 * store.
 */
#include "app/model/importers/raster_laser_import.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/model/importers/import_steps.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_names.hpp"
#include "core/gcode/laser/image_white_gate.hpp"
#include "core_types/units.hpp"

namespace app::importers {

namespace ps = core::project_store;
using core_types::machine::MachineType;
using core_types::units::Unit;

namespace {

constexpr std::uint32_t kPreviewLongSide = 2560;
constexpr double kPreviewPixels = 600000.0;

GrayImage white_pixel() { return GrayImage{1, 1, {255}}; }

bool zero_sided(const GrayImage& gray) { return gray.width == 0 || gray.height == 0; }

// Rounds halves away from zero, kept within 1 … limit.
std::uint32_t scaled_side(std::uint32_t side, float s) {
  const float v = std::round(static_cast<float>(side) * s);
  // A thin picture can round to nothing: 1 pixel at scale 0.0256 gives 0, raised here to 1. The
  // side must not be 0, or the clamp's bounds would be reversed; the preview builder rules that
  // out first.
  const double clamped = std::clamp(static_cast<double>(v), 1.0, static_cast<double>(side));
  return static_cast<std::uint32_t>(clamped);
}

ps::PersistedLaserLuma persisted(const GrayImage& gray) { return {gray.width, gray.height, gray.pixels}; }

}  // namespace

std::uint8_t luma_of_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // The weights add up to 10000, so white stays exactly 255 and the result fits a byte. Adding
  // 5000, half the divisor, rounds to nearest: pure red gives 547130 / 10000 = 54.
  const std::uint32_t weighted = 2126u * r + 7152u * g + 722u * b;
  return static_cast<std::uint8_t>((weighted + 5000u) / 10000u);
}

GrayImage luma8_on_white(const DecodedImage& image) {
  GrayImage gray{image.width, image.height, {}};
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  const std::size_t channels = image.channels;
  // An unknown channel count or too few samples gives a white picture of the stated size, which
  // keeps the loop below from reading past the samples.
  if (channels < 1 || channels > 4 || image.samples.size() < count * channels) {
    gray.pixels.assign(count, 255);
    return gray;
  }
  gray.pixels.resize(count);
  const std::uint8_t* s = image.samples.data();
  for (std::size_t i = 0; i < count; ++i, s += channels) {
    const std::uint32_t luma = channels >= 3 ? luma_of_rgb(s[0], s[1], s[2]) : s[0];
    // Two and four channels carry alpha last. The pixel is mixed with white in whole numbers, and
    // 127 rounds to nearest: black at alpha 128 gives (0 + 127 × 255 + 127) / 255 = 127.
    if (channels == 2 || channels == 4) {
      const std::uint32_t a = s[channels - 1];
      gray.pixels[i] = static_cast<std::uint8_t>((a * luma + (255u - a) * 255u + 127u) / 255u);
    } else {
      gray.pixels[i] = static_cast<std::uint8_t>(luma);
    }
  }
  return gray;
}

GrayImage build_laser_raster_image_from_gray(const GrayImage& gray) {
  if (zero_sided(gray)) return white_pixel();
  GrayImage out{gray.width, gray.height, {}};
  out.pixels.reserve(static_cast<std::size_t>(gray.width) * gray.height);
  for (std::uint32_t j = 0; j < gray.height; ++j) {
    // Output row 0 takes the last source row. The pixels must hold width × height bytes, as
    // nothing here checks it.
    const std::size_t row = static_cast<std::size_t>(gray.height - 1 - j) * gray.width;
    const auto first = gray.pixels.begin() + static_cast<std::ptrdiff_t>(row);
    out.pixels.insert(out.pixels.end(), first, first + gray.width);
  }
  return out;
}

GrayImage build_laser_raster_preview_from_gray(const GrayImage& gray) {
  if (zero_sided(gray)) return white_pixel();
  const double w = gray.width;
  const double h = gray.height;
  // The strictest of three limits becomes the scale: the longer side, the pixel count and 1, which
  // prevents enlarging. The root is there because the scale acts on both sides. For 4000 × 3000
  // the side allows 0.64 but the area 0.2236, giving 894 × 671.
  const double by_side = static_cast<double>(kPreviewLongSide) / std::max(w, h);
  const float by_area = static_cast<float>(std::min(std::sqrt(kPreviewPixels / (w * h)), 1.0));
  const float s = std::min({static_cast<float>(by_side), by_area, 1.0f});
  GrayImage out{scaled_side(gray.width, s), scaled_side(gray.height, s), {}};
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  // The source column of each output column is worked out once and reused for each row.
  std::vector<std::uint32_t> columns(out.width);
  for (std::uint32_t k = 0; k < out.width; ++k) {
    // Samples at the centre of the output pixel: halving 5120 columns, output column 0 reads (0.5
    // / 2560) × 5120 = 1. The minimum below keeps a rounded-up result inside the last column.
    const auto c = static_cast<std::uint64_t>((k + 0.5) / out.width * w);
    columns[k] = static_cast<std::uint32_t>(std::min<std::uint64_t>(c, gray.width - 1));
  }
  for (std::uint32_t j = 0; j < out.height; ++j) {
    // This row is counted from the bottom of the source; the next line turns it into an offset
    // from the top, which flips the preview the same way as the full image.
    const auto r = std::min<std::uint64_t>(static_cast<std::uint64_t>((j + 0.5) / out.height * h), gray.height - 1);
    const std::size_t source = static_cast<std::size_t>(gray.height - 1 - r) * gray.width;
    std::uint8_t* target = out.pixels.data() + static_cast<std::size_t>(j) * out.width;
    for (std::uint32_t k = 0; k < out.width; ++k) target[k] = gray.pixels[source + columns[k]];
  }
  return out;
}

namespace {

RasterLaserImportPrepared place(GrayImage preview, GrayImage image, std::uint32_t width, std::uint32_t height,
                                float material_width, float material_height, float fraction, float user_scale,
                                float centre_x, float centre_y) {
  // The smaller ratio wins, so the whole picture fits. With 2000 × 1000 pixels on 400 × 300 at
  // 0.92, the ratios are 0.184 and 0.276, giving 368 × 184. The floor keeps the scale above zero
  // for a material without size. Width and height must not be 0, which the callers check.
  const float base = std::max(std::min(fraction * material_width / static_cast<float>(width),
                                       fraction * material_height / static_cast<float>(height)),
                              1e-9f);
  // The user's scale applies after the fit, so a value above 1 can carry the picture past the
  // material's edges.
  const float factor = base * std::clamp(user_scale, 0.05f, 20.0f);
  const float half_w = static_cast<float>(width) * factor / 2.0f;
  const float half_h = static_cast<float>(height) * factor / 2.0f;
  return RasterLaserImportPrepared{{},
                                   std::move(preview),
                                   std::move(image),
                                   centre_x - half_w,
                                   centre_y - half_h,
                                   centre_x + half_w,
                                   centre_y + half_h};
}

}  // namespace

core_types::Result<RasterLaserImportPrepared> prepare_raster_laser_import_from_luma8(
    const GrayImage& gray, float material_width, float material_height, float fit_fraction, float user_scale,
    float centre_x, float centre_y, const ImportProgress& progress) {
  const auto report = [&](std::string_view message, float fraction) {
    // Calling an empty std::function throws, so a caller without a callback simply gets no
    // reports.
    if (progress) progress(message, fraction);
  };
  report("Computing engrave layout…", 0.06f);
  if (zero_sided(gray)) return core_types::make_error(std::string(kImageZeroSize));
  report("Building preview…", 0.25f);
  GrayImage preview = build_laser_raster_preview_from_gray(gray);
  report("Preparing image data…", 0.55f);
  GrayImage image = build_laser_raster_image_from_gray(gray);
  report("Finishing…", 1.0f);
  return place(std::move(preview), std::move(image), gray.width, gray.height, material_width, material_height,
               std::clamp(fit_fraction, 0.05f, 1.0f), user_scale, centre_x, centre_y);
}

core_types::Result<std::string> install_prepared_raster_laser_toolpath(ps::Project& project,
                                                                       toolpath_sync::ToolpathStore& store,
                                                                       float cut_speed, float travel_speed,
                                                                       std::uint32_t max_power_value,
                                                                       bool dynamic_power,
                                                                       const RasterLaserImportPrepared& prepared) {
  // Checked before anything is changed, so a refusal leaves project and store as they were.
  if (project.machine_type != MachineType::LaserCutter) {
    return core_types::make_error(std::string(kRasterNotSupported));
  }
  // One name serves as the shape's name and as the key in the store and the project's maps.
  const std::string name = toolpath_model::generate_unique_toolpath_name(
      store.toolpaths, toolpath_model::next_default_laser_toolpath_name(store.toolpaths, "Image"));

  core::drawing::RasterImage geometry;
  geometry.min_x = prepared.min_x;
  geometry.min_y = prepared.min_y;
  geometry.width = prepared.max_x - prepared.min_x;
  geometry.height = prepared.max_y - prepared.min_y;
  core::drawing::Shape shape(name, project.current_layer, geometry);

  // Speeds arrive in millimetres and are divided by 25.4 for inch projects, so 6000 becomes about
  // 236.2. The rectangle is stored as it comes, already in the units of the material size.
  const bool inch = project.unit == Unit::Inch;
  toolpath_model::Toolpath record = toolpath_model::Toolpath::new_laser(name, "Image");
  if (inch) {
    record.laser_tab_size = 0.02f;
    record.laser_tab_spacing = 2.0f;
  }
  record.max_power_value = max_power_value;
  record.cut_speed = inch ? cut_speed / core_types::units::kMillimetresPerInch<float> : cut_speed;
  record.travel_speed = inch ? travel_speed / core_types::units::kMillimetresPerInch<float> : travel_speed;
  record.dynamic_power = dynamic_power;
  record.laser_raster_line_spacing = inch ? 0.004f : 0.1f;
  record.laser_raster_world_bounds = std::array{prepared.min_x, prepared.min_y, prepared.max_x, prepared.max_y};
  record.laser_raster_preview = persisted(prepared.preview);
  record.laser_raster_image = persisted(prepared.image);
  // Judged on the full image, with the invert, gamma and power that the new record started with.
  record.laser_image_white_threshold = core::laser::image_engrave::suggested_laser_image_white_threshold(
      prepared.image.pixels, record.laser_image_invert, record.laser_image_gamma, record.power);
  record.gcode = core_types::SharedText(prepared.body);
  // Read before the shape is added: the present count is the index the appended shape will get.
  const std::size_t index = project.drawing().shapes().size();
  record.shape_indices = {static_cast<std::uint64_t>(index)};

  // Converted while the record is still whole, as it is moved into the store below. The result is
  // passed on without a move here because the project's map needs it too.
  ps::Toolpath stored = toolpath_model::core_toolpath_from_sidebar_with_gcode(record, record.gcode);
  project.drawing().add_shape_with_laser_companion(std::move(shape), project.undo_manager(), stored);

  store.toolpaths.edit().insert_or_assign(name, std::move(record));
  project.toolpaths().insert_or_assign(name, std::move(stored));
  // Unlike the assignments above, this keeps a visibility or unit flag already held under the
  // name.
  project.toolpath_visibility().try_emplace(name, true);
  project.toolpath_tool_is_imperial().try_emplace(name, false);
  return name;
}

core_types::Result<std::string> insert_laser_fill_toolpath_from_luma8(ps::Project& project,
                                                                     toolpath_sync::ToolpathStore& store,
                                                                     const GrayImage& gray, float user_scale) {
  if (project.machine_type != MachineType::LaserCutter) {
    return core_types::make_error(std::string(kRasterNotSupported));
  }
  // Tested before placing, which divides by the width and height.
  if (zero_sided(gray)) return core_types::make_error(std::string(kImageZeroSize));
  const Point centre = material_centre(project);
  RasterLaserImportPrepared prepared =
      place(build_laser_raster_preview_from_gray(gray), build_laser_raster_image_from_gray(gray), gray.width,
            gray.height, project.width(), project.height(), 0.92f, user_scale, centre.x, centre.y);
  return install_prepared_raster_laser_toolpath(project, store, 6000.0f, 12000.0f, 1000, true, prepared);
}

}  // namespace app::importers

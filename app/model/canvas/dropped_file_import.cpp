/*
 * Places a dropped PNG in the project from the first 24 bytes of the file. The import checks the
 * extension, reads the header, lets png_size validate it, and converts the pixel size to project
 * units around the material's centre. Each refusal returns its message before the project is
 * touched; nullopt means the shape was added.
 */
#include "app/model/canvas/dropped_file_import.hpp"

#include <array>
#include <fstream>

#include "core/shapes/shape.hpp"

namespace app::canvas_image_drop {
namespace {

using core_types::units::ReferencePoint;

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr float kPixelsPerInch = 96.0f;
// Signature 8, chunk length 4, chunk type 4, width 4 and height 4 bytes.
constexpr std::size_t kHeaderBytes = 24;

// Needs at least four bytes. Each is widened to 32 unsigned bits before the shift, because a high
// byte shifted by 24 as a plain int could run into the sign bit.
std::uint32_t big_endian(std::span<const std::uint8_t> b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// Gives the extension without its dot and with A to Z lowered, whatever the locale: "Logo.PNG"
// gives "png", a name without an extension gives "".
std::string lowered_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The world point at the material's centre for the reference point.
std::pair<float, float> material_centre(ReferencePoint reference, float width, float height) {
  // World y grows upwards, so from a top corner the centre has a negative y. A 300 × 200 material
  // gives (150, -100) for TopLeft and (150, 100) for BottomLeft.
  switch (reference) {
    case ReferencePoint::TopLeft: return {width / 2.0f, -height / 2.0f};
    case ReferencePoint::TopRight: return {-width / 2.0f, -height / 2.0f};
    case ReferencePoint::Center: return {0.0f, 0.0f};
    case ReferencePoint::BottomLeft: return {width / 2.0f, height / 2.0f};
    case ReferencePoint::BottomRight: return {-width / 2.0f, height / 2.0f};
  }
  return {0.0f, 0.0f};
}

}  // namespace

core_types::Result<PictureSize> png_size(std::span<const std::uint8_t> bytes) {
  const std::string not_png = "The file is not a PNG picture.";
  // This must come first: the checks below read up to byte 23 without testing the length again.
  if (bytes.size() < kHeaderBytes) return core_types::Result<PictureSize>::fail(not_png);
  if (!std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
    return core_types::Result<PictureSize>::fail(not_png);
  }
  // The first chunk has to be IHDR, whose data is 13 bytes long.
  if (big_endian(bytes.subspan(8, 4)) != 13 || bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' ||
      bytes[15] != 'R') {
    return core_types::Result<PictureSize>::fail(not_png);
  }
  const std::uint32_t width = big_endian(bytes.subspan(16, 4));
  const std::uint32_t height = big_endian(bytes.subspan(20, 4));
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    return core_types::Result<PictureSize>::fail("The PNG picture has no valid size.");
  }
  return PictureSize{width, height};
}

std::optional<std::string> PicturePlacementImport::dispatch_file_import(const std::filesystem::path& path) {
  const std::string ext = lowered_extension(path);
  if (ext != "png") return "Importing " + upper(ext) + " files is not available in this program yet.";
  std::array<std::uint8_t, kHeaderBytes> header{};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
  // A read that ends before 24 bytes also fails the stream, so a very short file gets this message
  // and never reaches png_size.
  if (!in) return "The picture " + path.filename().string() + " could not be read.";
  const core_types::Result<PictureSize> size = png_size(header);
  if (!size) return size.message();
  // Pixels per project unit: 96 for inches, about 3.78 for millimetres. A width of 192 pixels
  // becomes 2 inches or 50.8 mm.
  const float per_unit = project_.unit == core_types::units::Unit::Inch ? kPixelsPerInch : kPixelsPerInch / 25.4f;
  const float width = static_cast<float>(size->width) / per_unit;
  const float height = static_cast<float>(size->height) / per_unit;
  const auto [cx, cy] = material_centre(project_.reference_point, project_.width(), project_.height());
  std::string name = path.stem().string();
  if (name.empty()) name = "Image";
  core::drawing::Shape shape(std::move(name), project_.current_layer,
                             core::drawing::RasterImage{.min_x = cx - width / 2.0f,
                                                        .min_y = cy - height / 2.0f,
                                                        .width = width,
                                                        .height = height});
  project_.drawing().add_shape(std::move(shape), project_.undo_manager());
  project_.has_unsaved_changes = true;
  return std::nullopt;
}

}  // namespace app::canvas_image_drop

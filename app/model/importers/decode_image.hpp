#pragma once
// Reading a picture file: PNG, JPEG, GIF, TIFF, WebP or BMP, chosen by the
// file's extension. The size the picture declares is checked before any
// pixel is decoded, so a small file cannot ask for gigabytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/model/importers/raster_laser_import.hpp"
#include "core_types/result.hpp"

namespace app::importers {

enum class ImageFormat { Png, Jpeg, Gif, Tiff, Webp, Bmp };

// The format of a lower- or upper-case extension without its point: png,
// jpg, jpeg, gif, tif, tiff, webp or bmp.
std::optional<ImageFormat> image_format_for_extension(std::string_view extension);

// Pictures of more pixels than this are refused unread.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 28;
// Picture files larger than this are not read.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{256} << 20;

// The picture held by `bytes`; a failure's message is the reason alone
// ("image too large", the decoder's own words).
core_types::Result<DecodedImage> decode_image_bytes(std::string_view bytes, ImageFormat format);

// The picture file read and decoded; the message of a failure is the reason
// alone, as above, or the file reader's reason.
core_types::Result<DecodedImage> decode_image(const std::filesystem::path& path);

namespace detail {
// Whether a picture declaring `width` × `height` pixels is refused unread,
// and the failure every decoder then gives.
bool declared_too_large(std::uint64_t width, std::uint64_t height);
core_types::Error too_large();

// The BMP decoder, kept in a file of its own.
core_types::Result<DecodedImage> decode_bmp(std::string_view bytes);
}  // namespace detail

}  // namespace app::importers

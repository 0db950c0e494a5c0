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

// Pictures of more pixels than this (8192 × 8192) are refused unread. A
// trace works on the picture fitted to 2000 pixels a side; a laser image
// keeps every pixel, and 8192 of them at 0.1 mm a line span 819 mm. Photos
// of the largest cameras (61 million pixels) and A4 scans at 600 dpi fit.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;
// Picture files larger than this are not read.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{256} << 20;

// The picture held by `bytes`; a failure's message is the reason alone (the
// decoder's own words), or for a picture of more pixels than the limit a
// sentence naming its size and the limit.
core_types::Result<DecodedImage> decode_image_bytes(std::string_view bytes, ImageFormat format);

// The picture file read and decoded; the message of a failure is the reason
// alone, as above, or the file reader's reason.
core_types::Result<DecodedImage> decode_image(const std::filesystem::path& path);

// Whether a failure's message is a sentence to be shown as it is (the size
// refusal) rather than a reason to follow the caller's own words.
bool failure_is_sentence(std::string_view message);

namespace detail {
// The failure every decoder gives, unread, for a picture declaring
// `width` × `height` pixels when that is more than the limit; none when the
// size is within it.
std::optional<core_types::Error> size_refusal(std::uint64_t width, std::uint64_t height);

// The BMP decoder, kept in a file of its own.
core_types::Result<DecodedImage> decode_bmp(std::string_view bytes);
}  // namespace detail

}  // namespace app::importers

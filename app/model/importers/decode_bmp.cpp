// stb_image compiled for BMP files only; the other formats go to their own
// libraries.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS (1 << 24)
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>

#include "app/model/importers/decode_image.hpp"

namespace app::importers::detail {
namespace {

// Bytes past the end read as zero, as the decoder reads them.
std::uint64_t little_endian(std::string_view bytes, std::size_t at, int size) {
  std::uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) {
    const std::size_t k = at + static_cast<std::size_t>(i);
    v = v << 8 | (k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u);
  }
  return v;
}

// The fewest bytes a file of `w` × `h` pixels can hold: the headers, and
// rows padded to four bytes each but the last. The decoder takes only
// uncompressed rows (it refuses the run-length and embedded kinds) and
// reads missing bytes as black, so a short file would otherwise be decoded
// to its full declared size, whatever it holds. A file cut off inside its
// headers is measured all the same, at one bit a pixel at least.
std::uint64_t least_file_bytes(std::string_view bytes, std::uint64_t w, std::uint64_t h) {
  constexpr std::uint64_t kFileHeader = 14;
  const std::uint64_t info_header = little_endian(bytes, 14, 4);
  // The oldest header keeps its bits per pixel at byte 24, the others at 28.
  const std::uint64_t bits = std::max<std::uint64_t>(1, little_endian(bytes, info_header == 12 ? 24 : 28, 2));
  const std::uint64_t row = (w * bits + 7) / 8;
  const std::uint64_t padded = (w * bits + 31) / 32 * 4;
  return kFileHeader + std::min<std::uint64_t>(info_header, 124) + padded * (h - 1) + row;
}

}  // namespace

core_types::Result<DecodedImage> decode_bmp(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return core_types::make_error("file too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_memory(data, size, &w, &h, &channels) == 0) {
    const char* reason = stbi_failure_reason();
    return core_types::make_error(std::string("BMP: ") + (reason ? reason : "unreadable"));
  }
  if (w <= 0 || h <= 0) return core_types::make_error("BMP: image has no pixels");
  if (auto refused = size_refusal(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h))) return *refused;
  if (bytes.size() < least_file_bytes(bytes, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h))) {
    return core_types::make_error("BMP: the file is shorter than the pixels it declares");
  }
  stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 0);
  if (pixels == nullptr) {
    const char* reason = stbi_failure_reason();
    return core_types::make_error(std::string("BMP: ") + (reason ? reason : "unreadable"));
  }
  DecodedImage image{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                     static_cast<std::uint32_t>(channels), {}};
  image.samples.assign(pixels, pixels + static_cast<std::size_t>(w) * h * channels);
  stbi_image_free(pixels);
  return image;
}

}  // namespace app::importers::detail

// stb_image compiled for BMP files only; the other formats go to their own
// libraries.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS (1 << 24)
#include <stb/stb_image.h>

#include "app/model/importers/decode_image.hpp"

namespace app::importers::detail {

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
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxImagePixels) {
    return core_types::make_error("image too large");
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

// libFuzzer entry: any bytes handed to every picture decoder in turn (each
// first checks its own signature and the declared size). Nothing may
// crash, hang, allocate past the size limit or read out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/model/importers/decode_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using app::importers::ImageFormat;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Gif, ImageFormat::Tiff,
                                   ImageFormat::Webp, ImageFormat::Bmp}) {
    (void)app::importers::decode_image_bytes(bytes, format);
  }
  return 0;
}

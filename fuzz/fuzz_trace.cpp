// libFuzzer entry: small grey bitmaps traced into outlines. The first byte
// gives the width (1 to 64), the second the switches and the speckle size,
// the third the threshold; the rest are the pixels, rows from the top, at
// most 64 rows. Nothing may crash, hang or read out of bounds, and every
// outline must have finite points.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/model/importers/bitmap_trace.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace bt = app::importers::bitmap_trace;
  if (size < 3) return 0;
  const std::uint32_t width = 1u + data[0] % 64u;
  bt::TraceSettings settings;
  settings.invert = (data[1] & 1u) != 0;
  settings.smooth = (data[1] & 2u) != 0;
  settings.speckle = (data[1] >> 2) % 8u;
  settings.threshold = data[2];
  const std::size_t rest = size - 3;
  const std::uint32_t height = static_cast<std::uint32_t>(std::min<std::size_t>(rest / width, 64));
  bt::TraceImage picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(data + 3, data + 3 + static_cast<std::size_t>(width) * height);
  const auto outlines = bt::trace_outlines(picture, settings);
  if (outlines.ok()) {
    for (const bt::Outline& outline : outlines.value()) {
      for (const bt::Point& p : outline) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
      }
    }
  }
  return 0;
}

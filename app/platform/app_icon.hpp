#pragma once
// The window icon: pixel helpers for turning a rendered picture into the
// straight-alpha RGBA the window system expects.

#include <cstdint>
#include <span>

namespace app::app_icon {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// Premultiplied to straight alpha: each colour channel divided by alpha/255
// (32-bit float), capped at 255 and truncated. A pixel whose alpha is too
// small to divide by comes out black; alpha itself is kept.
Rgba unpremultiply(Rgba premultiplied);

// The same for a buffer of RGBA bytes, in place; a trailing partial pixel is
// left alone.
void unpremultiply_rgba(std::span<std::uint8_t> bytes);

// Where a picture drawn at `scale` of its own size sits when centred on a
// canvas of that size: the offset of its top-left corner, which is also the
// transparent margin left on each side.
struct Placement {
  float scale = 1.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
};
Placement centred_placement(std::uint32_t width, std::uint32_t height, float scale);

}  // namespace app::app_icon

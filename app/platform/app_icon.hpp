#pragma once
// The window icon: the program's SVG icon rendered to the straight-alpha
// RGBA pixels the window system expects.

#include <cstdint>
#include <span>
#include <vector>

#include "core_types/result.hpp"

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

// Pixels, rows top to bottom, four bytes each (red, green, blue, alpha, not
// premultiplied).
struct IconImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Renders an SVG document on a transparent canvas of the document's own size
// (its view box, rounded to whole pixels), drawn at `scale` of that size and
// centred (centred_placement), and returns the straight-alpha pixels.
// Fails when the bytes are not an SVG document or its size is zero.
core_types::Result<IconImage> rasterize_svg(std::span<const std::uint8_t> svg, float scale);

// Renders an SVG document fitted into a transparent `side` x `side` canvas:
// its size (each side at least 1) scaled by side / its longer side and
// centred, with straight-alpha pixels. The bytes are read on their own, so
// nothing they refer to outside is loaded. Fails when they are not an SVG
// document or `side` is 0 or above 4096.
core_types::Result<IconImage> render_svg_fitted(std::span<const std::uint8_t> svg, std::uint32_t side);

// The program's icon: an SVG document with a 512 x 512 view box.
std::span<const std::uint8_t> embedded_svg();

// The welcome screen's logo: an SVG document with a 512 x 512 view box,
// drawn at scale 1.
std::span<const std::uint8_t> welcome_logo_svg();

// The window icon's scale: the artwork fills 13/16 of the icon.
inline constexpr float kWindowIconScale = 0.8125f;

}  // namespace app::app_icon

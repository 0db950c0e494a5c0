/*
 * Does the pixel and placement arithmetic of the icon, without drawing anything itself.
 */
#include "app/platform/app_icon.hpp"

#include <algorithm>

namespace app::app_icon {
namespace {

std::uint8_t straight(std::uint8_t channel, float alpha) {
  // The cap comes before the cast because converting a float beyond 255 to a byte is undefined.
  const float value = std::min(static_cast<float>(channel) / alpha, 255.0f);
  return static_cast<std::uint8_t>(value);
}

}  // namespace

Rgba unpremultiply(Rgba p) {
  const float alpha = static_cast<float>(p.a) / 255.0f;
  // The smallest nonzero alpha, 1/255, is far above this limit, so only alpha 0 ends here.
  if (alpha <= 1.1920929e-7f) return Rgba{0, 0, 0, p.a};
  return Rgba{straight(p.r, alpha), straight(p.g, alpha), straight(p.b, alpha), p.a};
}

void unpremultiply_rgba(std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const Rgba out = unpremultiply(Rgba{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    bytes[i] = out.r;
    bytes[i + 1] = out.g;
    bytes[i + 2] = out.b;
  }
}

Placement centred_placement(std::uint32_t width, std::uint32_t height, float scale) {
  // For width 512 and scale 0.8125 this is 512 * 0.1875 / 2 = 48.
  return Placement{scale, static_cast<float>(width) * (1.0f - scale) / 2.0f,
                   static_cast<float>(height) * (1.0f - scale) / 2.0f};
}

}  // namespace app::app_icon

#include "app/model/base/window_size.hpp"

#include <algorithm>
#include <cmath>

namespace app {

PixelSize initial_window_size(std::span<const PixelSize> displays) {
  if (displays.empty()) return kFallbackWindowSize;
  const PixelSize& first = displays.front();
  // Computed in double and rounded, so that 0.7 x 1080 gives 756 and not 755.
  const double width = std::max(0.6 * first.width, double(kMinimumWindowSize.width));
  const double height = std::max(0.7 * first.height, double(kMinimumWindowSize.height));
  return PixelSize{int(std::lround(width)), int(std::lround(height))};
}

}  // namespace app

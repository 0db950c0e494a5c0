#pragma once
// The size of the main window when the program opens.

#include <span>

namespace app {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

inline constexpr PixelSize kFallbackWindowSize{1152, 756};
inline constexpr PixelSize kMinimumWindowSize{800, 600};

// 60% of the first display's width and 70% of its height, at least
// 800 x 600; 1152 x 756 when no display is known.
PixelSize initial_window_size(std::span<const PixelSize> displays);

}  // namespace app

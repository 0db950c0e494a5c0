#pragma once
// The white gate of a grey image and the white threshold suggested for a
// newly imported one. Both work on the 256-bin histogram of the image.

#include <array>
#include <cstdint>
#include <span>

namespace core::laser::image_white_gate {

using Histogram = std::array<std::uint32_t, 256>;

// When enabled, luma values below `level` form the dark class of a clearly
// two-toned image: the scan lets them burn even under the white threshold.
struct WhiteGate {
  bool enabled = false;
  std::uint8_t level = 0;
  bool operator==(const WhiteGate&) const = default;
};

Histogram luma_histogram(std::span<const std::uint8_t> luma);

// Otsu's split of the histogram into a dark and a light class; disabled
// under invert, for fewer than two cells, for a flat image and when the
// classes separate poorly (between-class variance under 1.2% of the total).
WhiteGate white_snap_otsu_gate_hist(const Histogram& histogram, bool invert);

}  // namespace core::laser::image_white_gate

namespace core::laser::image_engrave {

// A starting white threshold for an imported image, between 0.03 and 0.18:
// the darkness of the image's paper white (its 93rd or 99th percentile, or
// the white gate's level) through the power and gamma curve, plus 12%.
// 0.12 when no white level can be found, for an empty image and under invert.
float suggested_laser_image_white_threshold(std::span<const std::uint8_t> luma, bool invert, float gamma,
                                            float power_percent);

}  // namespace core::laser::image_engrave

/*
 * Estimates where the paper white of a grey image lies and turns it into a white threshold.
 * Everything works on a 256-bin histogram, so the position of the cells plays no part. The
 * threshold takes its white level from percentiles when enough of the image is bright, and
 * otherwise may fall back on the level of the Otsu gate; that level then passes through gamma and
 * power.
 */
#include "core/gcode/laser/image_white_gate.hpp"

#include <algorithm>
#include <cmath>

namespace core::laser::image_white_gate {

Histogram luma_histogram(std::span<const std::uint8_t> luma) {
  Histogram h{};
  for (const std::uint8_t v : luma) ++h[v];
  return h;
}

WhiteGate white_snap_otsu_gate_hist(const Histogram& h, bool invert) {
  if (invert) return {};
  double n = 0.0, sum = 0.0;
  for (int i = 0; i < 256; ++i) {
    n += h[i];
    sum += static_cast<double>(i) * h[i];
  }
  if (n <= 1.0) return {};
  const double mean = sum / n;
  double variance = 0.0;
  for (int i = 0; i < 256; ++i) variance += (i - mean) * (i - mean) * h[i];
  variance /= n;
  if (variance <= 1e-9) return {};

  double best = 0.0;
  int split = 0;
  double w0 = 0.0, s0 = 0.0;
  // The sums of the dark class grow bin by bin, so each split is scored without another pass. Only
  // a strictly better score replaces the split: across a run of empty bins the scores tie and the
  // lowest split stays.
  for (int t = 0; t <= 254; ++t) {
    w0 += h[t];
    s0 += static_cast<double>(t) * h[t];
    if (w0 == 0.0) continue;
    const double w1 = n - w0;
    if (w1 <= 0.0) break;
    const double gap = s0 / w0 - (sum - s0) / w1;
    const double between = w0 * w1 * gap * gap / (n * n);
    if (between > best) {
      best = between;
      split = t;
    }
  }
  const double separability = best / variance;
  if (!std::isfinite(separability) || separability < 0.012) return {};

  double dark_n = 0.0, dark_s = 0.0;
  for (int i = 0; i <= split; ++i) {
    dark_n += h[i];
    dark_s += static_cast<double>(i) * h[i];
  }
  const double light_n = n - dark_n;
  if (dark_n == 0.0 || light_n == 0.0) return {};
  if (!(dark_s / dark_n < (sum - dark_s) / light_n)) return {};
  // The level is the first luma of the light class, so a value burns as dark when it is below the
  // level, not equal to it.
  return {true, static_cast<std::uint8_t>(std::min(split + 1, 255))};
}

}  // namespace core::laser::image_white_gate

namespace core::laser::image_engrave {

float suggested_laser_image_white_threshold(std::span<const std::uint8_t> luma, bool invert, float gamma,
                                            float power_percent) {
  using namespace image_white_gate;
  constexpr float kDefault = 0.12f;
  if (luma.empty() || invert) return kDefault;
  const Histogram h = luma_histogram(luma);
  const double n = static_cast<double>(luma.size());
  if (n <= 1.0) return kDefault;

  const float g = std::clamp(gamma, 0.05f, 20.0f);
  const float f = std::fmax(std::clamp(power_percent / 100.0f, 0.0f, 1.0f), 0.000001f);

  // The lowest luma whose cumulative count reaches the share; 255 when
  // rounding keeps it from ever being reached.
  const auto percentile = [&](double share) {
    double cumulative = 0.0;
    for (int i = 0; i < 256; ++i) {
      cumulative += h[i];
      if (cumulative >= share * n) return i;
    }
    return 255;
  };
  const int p93 = percentile(0.93);
  const int p99 = percentile(0.99);
  double bright = 0.0;
  for (int i = 220; i < 256; ++i) bright += h[i];
  const double bright_share = bright / n;

  float d = 0.0f;
  if (bright_share < 0.35 || p93 < 218) {
    if (p93 < 235) {
      const WhiteGate gate = white_snap_otsu_gate_hist(h, false);
      if (!gate.enabled || gate.level < 200) return kDefault;
      d = static_cast<float>(255 - gate.level) / 255.0f;
    } else {
      // Reached when more than 7% of the cells are at 235 or above but fewer than 35% are at 220
      // or above, as in a dark picture with some clear white.
      d = static_cast<float>(255 - p93) / 255.0f;
    }
  } else {
    d = static_cast<float>(255 - std::max(p93, p99)) / 255.0f;
  }
  d = std::clamp(d, 0.0f, 1.0f);
  // With white at 220, half power and gamma 1 this gives 0.5 × 35 / 255 × 1.12, about 0.077. Pure
  // white has darkness 0 and is lifted to 0.03.
  return std::clamp(f * std::pow(d, g) * 1.12f, 0.03f, 0.18f);
}

}  // namespace core::laser::image_engrave

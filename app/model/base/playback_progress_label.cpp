/*
 * Builds the label from a clamped fraction, adding elapsed and total time only for a usable
 * estimate; the elapsed part is the estimate times the same fraction, so both halves of the text
 * agree.
 */
#include "app/model/base/playback_progress_label.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/gcode/text/time_estimate.hpp"

namespace app::simulator_toolbar {
namespace {

// Decimal digits, with a leading 0 below 10 when `two_digits`.
std::string number(std::uint64_t n, bool two_digits = false) {
  // Room enough for the 20 digits of the largest 64-bit number, so the conversion cannot fail.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  return (two_digits && n < 10 ? "0" : "") + std::string(buf, end);
}

std::string clock_text(float seconds) {
  // Capped where a whole count of seconds would overflow.
  const auto n = static_cast<std::uint64_t>(std::round(std::min<double>(seconds, 1.8e19)));
  if (n < 3600) return number(n / 60) + ":" + number(n % 60, true);
  return number(n / 3600) + ":" + number((n / 60) % 60, true) + ":" + number(n % 60, true);
}

}  // namespace

std::string progress_label(std::optional<float> estimate_seconds, float fraction) {
  // NaN is caught first because clamp would pass it on, and converting it to an integer is
  // undefined.
  const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  const std::string percent = number(static_cast<std::uint64_t>(std::round(f * 100.0f))) + "%";
  if (!estimate_seconds || !(*estimate_seconds > 0.0f) || std::isinf(*estimate_seconds)) return percent;
  const float total = *estimate_seconds;
  const float elapsed = std::max(total * f, 0.0f);
  return percent + " \u00B7 " + clock_text(elapsed) + " of " + core::gcode::time_estimate::format_duration(total);
}

}  // namespace app::simulator_toolbar

#include "core/geometry/precision.hpp"

#include <cmath>
#include <limits>

namespace core::geometry {

namespace {
thread_local double tls_clipper_multiplier = kMillimeterClipperMultiplier;
}

double clipper_multiplier() { return tls_clipper_multiplier; }

double clipper_multiplier_for_unit_text(std::string_view unit_text) {
  return unit_text == "in" ? kInchClipperMultiplier : kMillimeterClipperMultiplier;
}

double clipper_multiplier_for_unit(core_types::units::Unit unit) {
  return clipper_multiplier_for_unit_text(core_types::units::short_name(unit));
}

ClipperMultiplierScope::ClipperMultiplierScope(double multiplier) : previous_(tls_clipper_multiplier) {
  tls_clipper_multiplier = multiplier;
}

ClipperMultiplierScope::~ClipperMultiplierScope() { tls_clipper_multiplier = previous_; }

std::int64_t to_clipper_coordinate(double value, double multiplier) {
  double scaled = value * multiplier;
  if (std::isnan(scaled)) return 0;
  // 2^63 is exact in a double; anything at or beyond it does not fit, and
  // converting it directly would be undefined.
  constexpr double limit = 9223372036854775808.0;
  if (scaled >= limit) return std::numeric_limits<std::int64_t>::max();
  if (scaled <= -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(scaled);  // truncates toward zero
}

IntPoint to_clipper_point(const PointF64& p, double multiplier) {
  return {to_clipper_coordinate(p.x, multiplier), to_clipper_coordinate(p.y, multiplier)};
}

PointF64 from_clipper_point(const IntPoint& p, double multiplier) {
  return {static_cast<double>(p.x) / multiplier, static_cast<double>(p.y) / multiplier};
}

}  // namespace core::geometry

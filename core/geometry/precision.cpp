#include "core/geometry/precision.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core::geometry {

namespace {
thread_local double tls_clipper_multiplier = kMillimeterClipperMultiplier;
thread_local double tls_grid_refinement = 1.0;

// Relative distance from an integer within which a scaled value counts as
// that integer: far above the rounding of a division and a multiplication
// (about 1e-16), far below any coordinate meant to lie between two units.
constexpr double kIntegerSnap = 1e-12;
}

double clipper_multiplier() { return tls_clipper_multiplier; }

double clipper_grid_refinement() { return tls_grid_refinement; }

double clipper_unit_multiplier() { return tls_clipper_multiplier / tls_grid_refinement; }

double clipper_multiplier_for_unit_text(std::string_view unit_text) {
  return unit_text == "in" ? kInchClipperMultiplier : kMillimeterClipperMultiplier;
}

double clipper_multiplier_for_unit(core_types::units::Unit unit) {
  return clipper_multiplier_for_unit_text(core_types::units::short_name(unit));
}

ClipperMultiplierScope::ClipperMultiplierScope(double multiplier, double refinement)
    : previous_(tls_clipper_multiplier), previous_refinement_(tls_grid_refinement) {
  tls_clipper_multiplier = multiplier;
  tls_grid_refinement = refinement;
}

ClipperMultiplierScope::~ClipperMultiplierScope() {
  tls_clipper_multiplier = previous_;
  tls_grid_refinement = previous_refinement_;
}

std::int64_t to_clipper_coordinate(double value, double multiplier) {
  double scaled = value * multiplier;
  if (std::isnan(scaled)) return 0;
  // 2^63 is exact in a double; anything at or beyond it does not fit, and
  // converting it directly would be undefined.
  constexpr double limit = 9223372036854775808.0;
  if (scaled >= limit) return std::numeric_limits<std::int64_t>::max();
  if (scaled <= -limit) return std::numeric_limits<std::int64_t>::min();
  // A value that came from an integer point (X / m) scales back to X give or
  // take a few units in the last place, often just below it. Truncating that
  // would move every result handed back for more clipping by one unit toward
  // zero, and a chain of offsets would walk away; such values go to the
  // integer they came from. Everything else truncates toward zero.
  const double nearest = std::round(scaled);
  if (std::fabs(scaled - nearest) <= kIntegerSnap * std::max(1.0, std::fabs(nearest))) {
    return static_cast<std::int64_t>(nearest);
  }
  return static_cast<std::int64_t>(scaled);  // truncates toward zero
}

IntPoint to_clipper_point(const PointF64& p, double multiplier) {
  return {to_clipper_coordinate(p.x, multiplier), to_clipper_coordinate(p.y, multiplier)};
}

PointF64 from_clipper_point(const IntPoint& p, double multiplier) {
  return {static_cast<double>(p.x) / multiplier, static_cast<double>(p.y) / multiplier};
}

}  // namespace core::geometry

/*
 * Computes how far the head runs on beyond a burning span. A raster toolpath uses its set
 * percentage of the speed, or else the braking distance from the machine's current acceleration
 * limits, which is worked out in millimetres and converted for inch projects.
 */
#include "core/gcode/laser/overscan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/gcode/text/time_estimate.hpp"
#include "core_types/units.hpp"

namespace core::laser::overscan {

float auto_distance_mm(float feed_mm_per_min, float angle_degrees) {
  if (!(std::isfinite(feed_mm_per_min) && feed_mm_per_min > 0.0f)) return 0.0f;
  const auto limits = core::gcode::time_estimate::current_machine_limits();
  const float ax = limits.acceleration[0];
  const float ay = limits.acceleration[1];
  const float theta = angle_degrees * 0.017453292f;
  const float c = std::fabs(std::cos(theta));
  const float s = std::fabs(std::sin(theta));
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The axis that reaches its limit first bounds the acceleration along the line. An axis that
  // barely moves gets infinity, which drops it from the minimum and avoids dividing by zero.
  const float along_x = c <= 0.000001f ? kInf : ax / c;
  const float along_y = s <= 0.000001f ? kInf : ay / s;
  const float a = std::fmax(std::fmin(along_x, along_y), 1.0f);
  const float v = feed_mm_per_min / 60.0f;
  // At 3000 mm/min, v is 50 mm/s; with a of 1000 this is 50 × 55 / 2000 = 1.375, rounded up to
  // 1.4.
  const float distance = v * (v * 1.1f) / (2.0f * a);
  return std::fmax(std::ceil(distance * 10.0f) / 10.0f, 0.5f);
}

float raster_overscan_distance(const project_store::Toolpath& toolpath, const project_store::LaserParams& laser,
                               core_types::units::Unit unit) {
  if (!toolpath.laser_raster_overscan_enabled) return 0.0f;
  const float speed = laser.cut_speed;
  const bool usable_speed = std::isfinite(speed) && speed > 0.0f;
  const float percent = toolpath.laser_raster_overscan_percent;
  if (percent > 0.0f && !std::isinf(percent)) {
    return usable_speed ? speed / 60.0f * percent / 100.0f : 0.0f;
  }
  if (!usable_speed) return 0.0f;
  const bool inch = unit == core_types::units::Unit::Inch;
  const float distance = auto_distance_mm(inch ? speed / core_types::units::kInchesPerMillimetre<float> : speed, 0.0f);
  return inch ? distance * core_types::units::kInchesPerMillimetre<float> : distance;
}

}  // namespace core::laser::overscan

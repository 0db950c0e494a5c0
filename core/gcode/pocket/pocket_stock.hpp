#pragma once
// The stock a pocket's roughing leaves on its walls: the finishing allowance
// (never more than one step over) when a finishing pass follows, plus the
// extra stock asked for. NaN settings count as absent.

#include <algorithm>
#include <cmath>

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::pocket {

inline double nan_max(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }
inline double nan_min(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }

inline double pocket_wall_stock(const core::gcode::gcode::GCodeConfig& config) {
  double s = 0.0;
  if (config.pocket_finishing_pass) {
    s = nan_min(nan_max(config.pocket_finishing_allowance, 0.0), nan_max(config.step_over, 0.0));
  }
  return s + nan_max(config.pocket_extra_stock, 0.0);
}

}  // namespace core::gcode::pocket

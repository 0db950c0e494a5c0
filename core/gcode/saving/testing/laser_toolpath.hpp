#pragma once
// Test support for saving: a laser toolpath of the given shapes at 80 %
// power, 1000 mm/min cutting, 3000 mm/min travel and one pass.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"

namespace core::gcode::format_toolpaths_for_saving::testing {

inline project_store::Toolpath laser_toolpath(std::string name, std::vector<std::uint64_t> shapes) {
  project_store::Toolpath t;
  t.name = std::move(name);
  project_store::LaserParams laser;
  laser.power = 80.0f;
  laser.max_power_value = 1000;
  laser.cut_speed = 1000.0f;
  laser.travel_speed = 3000.0f;
  laser.passes = 1;
  t.params = laser;
  t.shape_indices = std::move(shapes);
  return t;
}

}  // namespace core::gcode::format_toolpaths_for_saving::testing

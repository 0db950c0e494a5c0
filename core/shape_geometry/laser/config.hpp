#pragma once
// The output settings of one laser job: what the laser writers and the
// CNC-to-laser bridge read.

#include <cstdint>
#include <string>

#include "core_types/machine.hpp"

namespace core::laser {

struct LaserOutputSettings {
  std::string unit_text = "mm";  // "mm" or "in"; any text but exactly "in" counts as millimetres
  std::uint64_t decimals = 3;    // digits after the point of every number written
  float power_percent = 0.0f;    // power of cut moves, in percent
  std::uint32_t max_power_value = 1000;  // the S value that means full power
  float cut_feed = 0.0f;                 // project units per minute
  float travel_feed = 0.0f;              // project units per minute
  std::uint32_t passes = 1;
  float kerf_compensation = 0.0f;
  float overscan_distance = 0.0f;
  core_types::machine::LaserOperation operation = core_types::machine::CutThrough{};
  // The two switches that the bridge copies into its CNC generation
  // settings: climb milling and sharp corners.
  bool cnc_climb = false;
  bool cnc_sharp_corners = false;
  bool laser_mode = true;  // on in every job this program builds
  bool air_assist = false;
  bool dynamic_power = false;
  bool spare_switch = false;

  bool is_inch() const { return unit_text == "in"; }
};

}  // namespace core::laser

#pragma once
// Numbers of the drilling and fluting bodies: every value, the F word
// included, with 3 decimals in millimetre projects and 4 in inch projects.

#include <cstdint>

namespace core::gcode::fixed_decimals {

// The decimals of a drilling or fluting body in the project's unit.
constexpr std::uint64_t decimals_for(bool inch) { return inch ? 4 : 3; }

}  // namespace core::gcode::fixed_decimals

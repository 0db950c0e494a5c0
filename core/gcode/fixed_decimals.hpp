#pragma once
// Numbers of the drilling and fluting bodies: every value, the F word
// included, with 3 decimals in millimetre projects and 4 in inch projects.

#include <cstdint>
#include <string>

namespace core::gcode::fixed_decimals {

// The decimals of a drilling or fluting body in the project's unit.
constexpr std::uint64_t decimals_for(bool inch) { return inch ? 4 : 3; }

// Appends `value` in the length form with `decimals` digits; a value that
// rounds to zero is written without a sign ("0.000", never "-0.000").
void append(std::string& out, float value, std::uint64_t decimals);

}  // namespace core::gcode::fixed_decimals

/*
 * Formats the value first, then checks only the appended characters and erases a minus followed by
 * nothing but zeros and the point.
 */
#include "core/gcode/fixed_decimals.hpp"

#include "core/gcode/gcode.hpp"

namespace core::gcode::fixed_decimals {

void append(std::string& out, float value, std::uint64_t decimals) {
  const std::size_t at = out.size();
  gcode::append_length(out, value, decimals);
  if (out.size() > at && out[at] == '-' && out.find_first_not_of("0.", at + 1) == std::string::npos) {
    out.erase(at, 1);
  }
}

}  // namespace core::gcode::fixed_decimals

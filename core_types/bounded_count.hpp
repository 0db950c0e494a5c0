#pragma once
// Counts worked out from measures: the pieces an arc is cut into, the steps
// along a line. A shape read from a file can carry numbers that make such a
// count too large for any integer, or no number at all, and converting
// those to an integer is undefined; the count is kept within bounds first.

#include <cmath>
#include <cstdint>

namespace core_types {

// Pieces of one arc: 65,536 pieces of 7.5 degrees go round more than 1,300
// times, more than any drawn arc needs.
inline constexpr std::uint32_t kMaxArcPieces = std::uint32_t{1} << 16;

// ⌈value⌉ kept within `least` … `most`; a value that is not a number gives
// `least`.
inline std::uint32_t ceil_count(double value, std::uint32_t least, std::uint32_t most) {
  if (!(value > static_cast<double>(least))) return least;
  if (!(value < static_cast<double>(most))) return most;
  return static_cast<std::uint32_t>(std::ceil(value));
}

}  // namespace core_types

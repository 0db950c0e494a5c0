#pragma once
// The one way numbers are written with a fixed count of decimals, in
// programs and on screen alike.

#include <cstdint>
#include <string>

namespace core_types::number_text {

// Appends `value` in fixed-point notation with exactly `decimals` digits
// after the point (no point at all for 0 decimals), rounded from the exact
// binary value with ties to even, never with an exponent. A value that
// rounds to zero is written without a sign: -0.0001 with 3 decimals gives
// "0.000", -0.0 with 0 decimals "0". A NaN or an infinity has no such text,
// nor has a count of decimals beyond the range of int: then nothing is
// appended and the answer is false.
[[nodiscard]] bool append_fixed(std::string& out, double value, std::uint64_t decimals);

}  // namespace core_types::number_text

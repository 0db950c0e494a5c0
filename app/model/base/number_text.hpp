#pragma once
// Numbers typed into size fields and written back out, as 32-bit floats.

#include <optional>
#include <string>
#include <string_view>

namespace app::number_text {

// The text read as a 32-bit float when the whole of it is one decimal
// number: an optional sign, digits with an optional fraction, an optional
// exponent. Blanks around it, letters, "inf" and "nan" do not read. A value
// too large for a 32-bit float reads as an infinity of its sign, one too
// small as zero.
std::optional<float> read_number(std::string_view text);

// The same after removing blanks (spaces, tabs, line ends) at both ends.
std::optional<float> read_trimmed_number(std::string_view text);

// The shortest decimal text that reads back as the same 32-bit value,
// without exponent and without a trailing ".0": 100 -> "100",
// 3.937008f -> "3.937008", 0.39370078f -> "0.39370078", -0 -> "0".
std::string shortest_text(float value);

// The value with exactly two decimals (core_types::number_text, so a value
// that rounds to zero has no sign), then trailing zeros and a trailing point
// removed: 100 -> "100", 12.5 -> "12.5", -0.004 -> "0", 3.937008 -> "3.94".
// Empty for a NaN or an infinity.
std::string trim_number(float value);

}  // namespace app::number_text

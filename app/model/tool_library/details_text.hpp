#pragma once
// The texts of the tool details and the add-tool form: numbers shown in a
// tool's own unit, typed numbers cleaned as they are typed, and the line
// that tells why a change was not saved.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::tool_library {

// Decimals of lengths: 3 for millimetre tools, 4 for inch tools.
int length_decimals(bool is_imperial);
// Fixed-point text with `decimals` decimals: 6 -> "6.000".
std::string fixed_text(double value, int decimals);
// v as a share of the diameter in percent with one decimal; empty when the
// diameter is 0 or below.
std::string percent_text(double value, double diameter);

// Keeps the digits and the first decimal point, and at most `decimals`
// digits after the point: "1.2.3" -> "1.23" (2 decimals), "-5e3" -> "53".
std::string clean_number_text(std::string_view text, int decimals);
// A cleaned text as a number: "12." reads 12, ".5" 0.5; "" and "." none.
std::optional<double> read_number_text(std::string_view text);
// Digits only, read as a 32-bit whole number; none when empty or too large.
std::optional<std::uint32_t> read_tool_number_text(std::string& text);

// A typed included angle as stored: within [1, 179].
double stored_angle(double typed);

// The problem line: the refused change's messages, then the tool's own
// problems not among them; "⚠ Not saved:  …" when a change was refused,
// "⚠ …" otherwise, empty when there is nothing to say.
std::string problem_line(const std::vector<std::string>& refused, const std::vector<std::string>& current);

}  // namespace app::tool_library

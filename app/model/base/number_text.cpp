/*
 * Reads decimal text into 32-bit floats and writes floats back as text. Reading strips the sign,
 * checks the whole grammar first and only then converts with std::from_chars, because that
 * function alone would also take "inf" and "nan" or stop early at trailing letters. When it
 * reports a value out of range, `overflows` decides between infinity and zero. The two writers
 * differ in purpose: one keeps the exact value, the other rounds to two decimals.
 */
#include "app/model/base/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core_types/number_text.hpp"

namespace app::number_text {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Digits, an optional fraction (at least one digit on one side of the
// point) and an optional exponent with at least one digit.
bool is_plain_decimal(std::string_view s) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  // Turns away an empty text, a lone "." and "e5".
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == s.size();
}

// Whether a decimal whose value is out of range overflowed (rather than
// underflowed): its exponent, plus the position of its first non-zero
// digit, is positive.
bool overflows(std::string_view s) {
  // For "1e39" this ends at 1, and 39 + 1 is positive, so the value overflowed; for "1e-60" the
  // sum is -59, so it underflowed.
  long position = 0;  // decimal exponent of the first non-zero digit, plus one
  bool seen_point = false;
  bool found = false;
  long leading = 0;
  std::size_t i = 0;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      seen_point = true;
      continue;
    }
    if (!found && s[i] == '0') {
      if (seen_point) --leading;
      continue;
    }
    if (!found) found = true;
    if (!seen_point) ++position;
  }
  if (!found) return false;
  if (position == 0) position = leading + 1;
  long exponent = 0;
  if (i < s.size()) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    for (; i < s.size(); ++i) {
      // Stops growing once it reaches six digits, so a very long exponent cannot overflow the
      // long.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return exponent + position > 0;
}

}  // namespace

std::optional<float> read_number(std::string_view text) {
  bool negative = false;
  // std::from_chars does not accept a leading plus. One sign is removed here; a second, as in
  // "--5", then fails the grammar check.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!is_plain_decimal(text)) return std::nullopt;
  float value = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // On this error std::from_chars leaves `value` untouched, so it has to be set here.
  if (error == std::errc::result_out_of_range) {
    value = overflows(text) ? std::numeric_limits<float>::infinity() : 0.0f;
  } else if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<float> read_trimmed_number(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return read_number(text);
}

std::string shortest_text(float value) {
  if (value == 0.0f) return "0";  // either zero
  char buffer[128];
  // Without a precision this writes the fewest digits that still read back as the same float. The
  // largest finite float has 39 digits before the point, well within the buffer.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return {};
  return std::string(buffer, end);
}

std::string trim_number(float value) {
  std::string text;
  if (!core_types::number_text::append_fixed(text, value, 2)) return {};
  // Zeros are removed only behind a point: "100.00" becomes "100." and then "100", with the zeros
  // of the whole part kept.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

}  // namespace app::number_text

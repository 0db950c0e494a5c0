#pragma once
// Character and number tests shared by the passes that read G-code text
// back. Blanks are those of core_types/blank_text.hpp (the ASCII blanks and
// the Unicode white space), so that every reader splits a line into the same
// words; letters are A–Z and a–z.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core_types/ascii_case.hpp"
#include "core_types/blank_text.hpp"

namespace core::gcode::text {

constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
using core_types::ascii_case::to_upper;

// The length of the blank at byte `i` of `s`, or 0; `s` without the blanks
// at either end or at one; the next byte from `i` that is not (or is) the
// start of a blank.
using core_types::blank_text::blank_at;
using core_types::blank_text::skip_blanks;
using core_types::blank_text::trim;
using core_types::blank_text::trim_end;
using core_types::blank_text::trim_start;
using core_types::blank_text::word_end;

// The value of a plain decimal: an optional "-", then digits with at most
// one point among them, 15 digits at most. Its digits make a whole number
// below 2^53 that one division by an exact power of ten rounds correctly,
// so the value is the one the general reading gives. None for any other
// text; the general reading takes those.
inline std::optional<double> read_plain_decimal(std::string_view text) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) ++i;
  std::uint64_t whole = 0;
  int digits = 0;
  int decimals = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return std::nullopt;
      whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  const double value = static_cast<double>(whole) / kPowersOfTen[decimals];
  return negative ? -value : value;
}

// The same as a float: the plain decimal's double rounded to a float, which
// is the float nearest the text unless the double lies exactly halfway
// between two floats (then none, and the general reading decides).
inline std::optional<float> read_plain_decimal_float(std::string_view text) {
  const std::optional<double> wide = read_plain_decimal(text);
  if (!wide) return std::nullopt;
  const double magnitude = std::fabs(*wide);
  if (magnitude != 0.0 && !(magnitude >= 0x1p-126)) return std::nullopt;  // floats below here are subnormal
  // Halfway between two normal floats: the 29 bits a double has beyond a
  // float's are exactly one half.
  if ((std::bit_cast<std::uint64_t>(*wide) & 0x1FFFFFFFu) == 0x10000000u) return std::nullopt;
  const float narrow = static_cast<float>(*wide);
  return narrow;
}

// The number of a word's value: the whole text must be read, one leading "+"
// is allowed. Only finite numbers read: "nan", "inf" and values beyond the
// type's range are not numbers of a program.
inline std::optional<float> read_float(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  if (const auto plain = read_plain_decimal_float(text)) return plain;
  float value = 0.0f;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The same in 64 bits, for passes that measure geometry read back from text.
inline std::optional<double> read_double(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  if (const auto plain = read_plain_decimal(text)) return plain;
  double value = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Calls `each` with every line of `body`: split at line feeds, a carriage
// return before a feed dropped, no line after a closing feed.
template <class F>
void for_each_line(std::string_view body, F&& each) {
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    const bool has_feed = end != std::string_view::npos;
    if (!has_feed) end = body.size();
    std::string_view line = body.substr(start, end - start);
    if (has_feed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(line);
    start = end + 1;
  }
}

// Calls `each` with every word of `line`: the runs between blanks, in order.
using core_types::blank_text::for_each_word;

}  // namespace core::gcode::text

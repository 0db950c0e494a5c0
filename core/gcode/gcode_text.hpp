#pragma once
// Character and number tests shared by the passes that read G-code text
// back. Blanks are those of core_types/blank_text.hpp (the ASCII blanks and
// the Unicode white space), so that every reader splits a line into the same
// words; letters are A–Z and a–z.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core_types/blank_text.hpp"

namespace core::gcode::text {

constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of the blank at byte `i` of `s`, or 0; `s` without the blanks
// at either end or at one; the next byte from `i` that is not (or is) the
// start of a blank.
using core_types::blank_text::blank_at;
using core_types::blank_text::skip_blanks;
using core_types::blank_text::trim;
using core_types::blank_text::trim_end;
using core_types::blank_text::trim_start;
using core_types::blank_text::word_end;

// The number of a word's value: the whole text must be read, one leading "+"
// is allowed. Only finite numbers read: "nan", "inf" and values beyond the
// type's range are not numbers of a program.
inline std::optional<float> read_float(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  float value = 0.0f;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The same in 64 bits, for passes that measure geometry read back from text.
inline std::optional<double> read_double(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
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

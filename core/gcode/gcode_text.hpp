#pragma once
// Character and number tests shared by the passes that read G-code text
// back. G-code words are ASCII: white space is the six C blanks, letters are
// A–Z and a–z.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

namespace core::gcode::text {

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `s` without the white space at either end.
constexpr std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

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

// Calls `each` with every word of `line`: the runs between blanks (as
// is_space counts them), in order.
template <class F>
void for_each_word(std::string_view line, F&& each) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t begin = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (i > begin) each(line.substr(begin, i - begin));
  }
}

}  // namespace core::gcode::text

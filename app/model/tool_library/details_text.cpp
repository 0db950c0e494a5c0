/*
 * Converts between numbers and the texts of the entry fields. Typed text takes two steps,
 * clean_number_text and then read_number_text, so the reader can expect digits with at most one
 * point; whole tool numbers do both steps in one call. The functions keep no state.
 */
#include "app/model/tool_library/details_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace app::tool_library {

int length_decimals(bool is_imperial) { return is_imperial ? 4 : 3; }

std::string fixed_text(double value, int decimals) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  // A text that wouldn't fit the buffer gives an empty string instead of a cut number.
  return n > 0 && static_cast<std::size_t>(n) < sizeof buf ? std::string(buf, static_cast<std::size_t>(n)) : "";
}

std::string percent_text(double value, double diameter) {
  // Written as a negation so that a NaN diameter also gives an empty text.
  if (!(diameter > 0.0)) return {};
  return fixed_text(value / diameter * 100.0, 1);
}

std::string clean_number_text(std::string_view text, int decimals) {
  std::string out;
  bool point = false;
  int after = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (point) {
        // Surplus decimals are dropped, not rounded: "12.3456" with 3 decimals keeps "12.345".
        if (after >= decimals) continue;
        ++after;
      }
      out.push_back(c);
    } else if (c == '.' && !point) {
      // Also with no decimals wanted: the point stays, nothing after it.
      point = true;
      out.push_back(c);
    }
  }
  return out;
}

std::optional<double> read_number_text(std::string_view text) {
  // Without this check "." would be padded to "0.", trimmed to "0" and read as zero.
  if (text.empty() || text == ".") return std::nullopt;
  std::string padded(text);
  if (padded.front() == '.') padded.insert(padded.begin(), '0');
  if (padded.back() == '.') padded.pop_back();
  double v = 0.0;
  auto [end, ec] = std::from_chars(padded.data(), padded.data() + padded.size(), v);
  if (ec != std::errc() || end != padded.data() + padded.size()) return std::nullopt;
  return v;
}

// Changes the caller's text even when it returns none, so the field shows digits only.
std::optional<std::uint32_t> read_tool_number_text(std::string& text) {
  std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

double stored_angle(double typed) { return std::clamp(typed, 1.0, 179.0); }

std::string problem_line(const std::vector<std::string>& refused, const std::vector<std::string>& current) {
  std::vector<std::string> all = refused;
  for (const auto& m : current) {
    if (std::find(all.begin(), all.end(), m) == all.end()) all.push_back(m);
  }
  if (all.empty()) return {};
  std::string line = "\xE2\x9A\xA0";
  // This piece ends in a space and the next line adds another, hence two spaces after the colon.
  if (!refused.empty()) line += " Not saved: ";
  line += ' ';
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i != 0) line += ' ';
    line += all[i];
  }
  return line;
}

}  // namespace app::tool_library

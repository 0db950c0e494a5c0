#pragma once
// Letter case of ASCII text: file extensions, stored enum words, units,
// schemes of addresses and letters of program words. Only 'A' to 'Z' and
// 'a' to 'z' change case; every other byte, UTF-8 ones included, stays as
// it is, whatever the locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace core_types::ascii_case {

constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `text` with its ASCII capitals in lower case.
inline std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower(c);
  return out;
}

// Whether `a` and `b` are the same text but for the case of ASCII letters.
constexpr bool equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  }
  return true;
}

// Whether `text` starts with `prefix` but for the case of ASCII letters.
constexpr bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal(text.substr(0, prefix.size()), prefix);
}

}  // namespace core_types::ascii_case

/*
 * Recognises blanks in UTF-8 text, forwards from a byte and backwards from an end. The backward
 * search reuses the forward test, so both agree on what a blank is.
 */
#include "core_types/blank_text.hpp"

namespace core_types::blank_text {

bool is_blank_code_point(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::size_t multibyte_blank_at(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 0;
  const std::size_t left = s.size() - i;
  // Lead byte C2 covers U+0080 to U+00BF, where just 85 and A0 complete a blank.
  if (c == 0xC2) return left >= 2 && (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0) ? 2 : 0;
  // The three-byte blanks, U+1680 to U+3000, begin with E1, E2 or E3; a sequence cut short by the
  // end of the text is none.
  if (left < 3 || (c != 0xE1 && c != 0xE2 && c != 0xE3)) return 0;
  const unsigned char c1 = byte(i + 1);
  const unsigned char c2 = byte(i + 2);
  if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) return 0;
  // E3 80 80 gives 3 << 12, which is U+3000.
  const char32_t code = (char32_t{c & 0x0Fu} << 12) | (char32_t{c1 & 0x3Fu} << 6) | char32_t{c2 & 0x3Fu};
  return is_blank_code_point(code) ? 3 : 0;
}

std::size_t blank_before(std::string_view s, std::size_t end) {
  if (end == 0 || end > s.size()) return 0;
  // A blank of more than one byte ends with a continuation byte, so an ASCII
  // byte can only end a blank of its own.
  const auto last = static_cast<unsigned char>(s[end - 1]);
  if (last < 0x80) return last == ' ' || (last >= 0x09 && last <= 0x0D) ? 1 : 0;
  for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
    // Cutting the text at `end` hides later bytes, and the length must match exactly for the blank
    // to finish there.
    if (blank_at(s.substr(0, end), end - length) == length) return length;
  }
  return 0;
}

bool is_blank(std::string_view s) { return skip_blanks(s, 0) == s.size(); }

std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> words;
  // The words are views into `s`, so its text must outlive the result.
  for_each_word(s, [&](std::string_view word) { words.push_back(word); });
  return words;
}

}  // namespace core_types::blank_text

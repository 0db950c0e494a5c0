#pragma once
// Blanks in text: the ASCII blanks and controls \t \n \v \f \r and the
// Unicode white-space characters U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000, in UTF-8. The one rule for
// trimming names and for splitting the lines of programs into words, so that
// every reader of a text agrees on where its words are.

#include <cstddef>
#include <string_view>
#include <vector>

namespace core_types::blank_text {

// Whether the code point is a blank.
bool is_blank_code_point(char32_t c);

// The length of the blank of more than one byte that starts at byte `i` of
// `s`, or 0; blank_at without its ASCII case.
std::size_t multibyte_blank_at(std::string_view s, std::size_t i);

// The length in bytes of the blank that starts at byte `i` of `s`, or 0 (also
// when `i` is at or past the end). Every blank of more than one byte starts
// with a lead byte, so a continuation byte is never taken for one. Readers
// of program text call this for every byte, so the ASCII case is inline.
inline std::size_t blank_at(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) ? 1 : 0;
  return multibyte_blank_at(s, i);
}

// The length in bytes of the blank that ends just before byte `end`, or 0.
std::size_t blank_before(std::string_view s, std::size_t end);

// The first byte at or after `i` that does not start a blank (the size of
// `s` when there is none).
inline std::size_t skip_blanks(std::string_view s, std::size_t i) {
  while (const std::size_t n = blank_at(s, i)) i += n;
  return i < s.size() ? i : s.size();
}

// The first byte at or after `i` that starts a blank (the size of `s` when
// there is none): the end of the word that starts at `i`.
inline std::size_t word_end(std::string_view s, std::size_t i) {
  while (i < s.size() && blank_at(s, i) == 0) ++i;
  return i < s.size() ? i : s.size();
}

// `s` without the blanks at its start, at its end, or at both. Every line of
// a program is trimmed by several readers, so the ASCII case is inline.
inline std::string_view trim_start(std::string_view s) { return s.substr(skip_blanks(s, 0)); }
inline std::string_view trim_end(std::string_view s) {
  while (!s.empty()) {
    const auto last = static_cast<unsigned char>(s.back());
    std::size_t n = 0;
    if (last < 0x80) {
      n = last == ' ' || (last >= 0x09 && last <= 0x0D) ? 1 : 0;
    } else {
      n = blank_before(s, s.size());
    }
    if (n == 0) break;
    s.remove_suffix(n);
  }
  return s;
}
inline std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

// Whether `s` is empty or blanks only.
bool is_blank(std::string_view s);

// Calls `each` with every word of `s`, the runs between blanks, in order.
template <class F>
void for_each_word(std::string_view s, F&& each) {
  for (std::size_t i = skip_blanks(s, 0); i < s.size(); i = skip_blanks(s, i)) {
    const std::size_t end = word_end(s, i);
    each(s.substr(i, end - i));
    i = end;
  }
}

// The words of `s`, none empty.
std::vector<std::string_view> split(std::string_view s);

}  // namespace core_types::blank_text

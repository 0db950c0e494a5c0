/*
 * Scans single lines and words of G-code directly as text, without making blocks, to strip
 * comments and block numbers, read numbers and recognise particular words. Most functions are
 * independent and return views into their argument or plain values, with an empty optional for
 * text that does not fit. Several try a cheap path for short, common input before a general one.
 * The number readers differ in strictness and in result type, so one cannot simply replace
 * another.
 */
#include "core/gcode/text/program_reader_scan.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/gcode/text/gcode_text.hpp"

namespace core::gcode::program_reader::scan {

namespace {

using core_types::blank_text::trim;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Entry n is 10^n, up to 10^15. In written_digits the limits of 9 decimals and 15 digits keep
// every index inside the table.
constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000};

}  // namespace

// Everything from the first comment sign on is dropped, code after a closed parenthesis included:
// "G1 (a) X2" gives "G1". The result is a view into `line`.
std::string_view code_before_comment(std::string_view line) {
  std::string_view code = trim(line);
  if (const std::size_t semicolon = code.find(';'); semicolon != std::string_view::npos) {
    code = trim(code.substr(0, semicolon));
  }
  if (const std::size_t paren = code.find('('); paren != std::string_view::npos) {
    code = trim(code.substr(0, paren));
  }
  return code;
}

// Returns `line` itself when it has no comment sign, otherwise a view of `buffer`, which must then
// outlive the result and stay unchanged. "G1 (a(b)c)X2" gives "G1 X2"; an unclosed parenthesis
// drops the rest of the line.
std::string_view without_nested_comments(std::string_view line, std::string& buffer) {
  if (std::none_of(line.begin(), line.end(), [](char c) { return c == '(' || c == ';'; })) return line;
  buffer.clear();
  int depth = 0;
  for (char c : line) {
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      // A semicolon counts only outside parentheses; inside them it is comment text and must not
      // end the scan.
      if (c == ';') break;
      buffer += c;
    }
  }
  return buffer;
}

// "N10 G1" and "N10G1" both give "G1". The N must be the first byte, so a line with a blank in
// front comes back unchanged.
std::string_view without_block_number(std::string_view line) {
  if (line.size() < 2 || (line[0] != 'N' && line[0] != 'n') || !is_digit(line[1])) return line;
  std::size_t i = 1;
  while (i < line.size() && is_digit(line[i])) ++i;
  i = core_types::blank_text::skip_blanks(line, i);
  return line.substr(i);
}

// A lone "N" also counts, because all_of is true for an empty range.
bool is_block_number_word(std::string_view word) {
  return !word.empty() && (word[0] == 'N' || word[0] == 'n') &&
         std::all_of(word.begin() + 1, word.end(), is_digit);
}

bool is_tape_mark_or_program_number(std::string_view line) {
  const std::string_view trimmed = trim(line);
  if (trimmed == "%") return true;
  return trimmed.size() >= 2 && trimmed[0] == 'O' && is_digit(trimmed[1]);
}

std::optional<double> read_number(std::string_view text) {
  // Most words of a body that are read for their value are short whole
  // numbers (G words); their value needs no division.
  if (!text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), is_digit)) {
    // Nine digits give at most 999999999, which fits in 32 bits and converts to double exactly.
    std::uint32_t whole = 0;
    for (const char c : text) whole = whole * 10 + static_cast<std::uint32_t>(c - '0');
    return static_cast<double>(whole);
  }
  return core::gcode::text::read_double(text);
}

std::optional<float> read_number_float(std::string_view text) { return core::gcode::text::read_float(text); }

bool reads_as_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '+') ++i;
  if (i < text.size() && text[i] == '-') ++i;
  int digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // Zeroing the count sends texts with any other character, such as an exponent, to the full
      // reader below.
      digits = 0;
      break;
    }
  }
  // A plain decimal of up to 15 digits always lies within the range of a double, so its value need
  // not be worked out.
  if (digits > 0 && digits <= 15) return true;
  return read_number(text).has_value();
}

// The plain reader goes first. What it does not take is checked by hand against sign, digits,
// point and optional exponent, since from_chars alone would also take words such as "inf" or stop
// early at trailing text.
std::optional<float> read_coordinate(std::string_view text) {
  if (const auto plain = core::gcode::text::read_plain_decimal_float(text)) return plain;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t mantissa_start = i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  // from_chars accepts no leading plus, so the conversion starts after the sign and a minus is
  // applied at the end.
  const bool negative = text[0] == '-';
  const char* first = text.data() + mantissa_start;
  const char* last = text.data() + text.size();
  float value = 0.0f;
  const auto r = std::from_chars(first, last, value);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a float reads as zero; too large is not a coordinate.
    double wide = 0.0;
    // The range error does not tell too small from too large, so the wider type decides: "1e-50"
    // becomes zero, "1e50" is refused.
    const auto w = std::from_chars(first, last, wide);
    if (w.ec == std::errc{} && std::fabs(wide) < 1.0) {
      value = 0.0f;
    } else {
      return std::nullopt;
    }
  } else if (r.ec != std::errc{} || r.ptr != last) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// Gives the decimal as a whole count of units of 10^-decimals, rounded to nearest, but only when
// the float nearest to the text is sure to round the same way. With three decimals "1.2346" gives
// 1235 units, while "1.2345" lies on a halfway point and gives none. An empty result therefore
// also means "too close to tell", not just malformed text.
std::optional<WrittenDigits> written_digits(std::string_view text, std::uint64_t decimals) {
  if (decimals > 9) return std::nullopt;
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  // At most 15 digits and the point follow the sign: a longer text is no
  // such decimal, and none of the sums below can overflow.
  if (end - p > 16) return std::nullopt;
  // Digits before the point, then the first `decimals` after it (kept),
  // then the ones after those (the rest), each run read on its own.
  const char* const whole_begin = p;
  std::uint64_t whole = 0;
  for (; p != end; ++p) {
    // For a character below '0' the unsigned subtraction wraps to a large value, so the single
    // test against 9 catches non-digits on both sides.
    const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d > 9) break;
    whole = whole * 10 + d;
  }
  const auto whole_digits = static_cast<std::size_t>(p - whole_begin);
  std::uint64_t kept = 0;
  std::uint64_t rest = 0;
  std::size_t fraction_digits = 0;
  std::size_t kept_digits = 0;
  if (p != end) {
    if (*p != '.') return std::nullopt;
    const char* const fraction_begin = ++p;
    // When there are fewer fraction digits than `decimals`, all of them are kept and the rest
    // stays empty.
    const char* const kept_end = static_cast<std::size_t>(end - p) > decimals ? p + decimals : end;
    for (; p != kept_end; ++p) {
      const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d > 9) return std::nullopt;
      kept = kept * 10 + d;
    }
    for (; p != end; ++p) {
      const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d > 9) return std::nullopt;
      rest = rest * 10 + d;
    }
    fraction_digits = static_cast<std::size_t>(end - fraction_begin);
    kept_digits = static_cast<std::size_t>(kept_end - fraction_begin);
  }
  const std::size_t digits = whole_digits + fraction_digits;
  // The bound of 2^24 on the whole part keeps `shift` below from going negative.
  if (digits == 0 || digits > 15 || whole >= (std::uint64_t{1} << 24)) return std::nullopt;
  const std::size_t rest_digits = fraction_digits - kept_digits;
  // The decimal lies below 2^m, its float within 2^(m-25) of it; twice the
  // decimal's distance to the nearest halfway point, in units of its last
  // digit, must be more than twice that: 10^digits * 2^(m-24).
  const int shift = 24 - std::bit_width(whole);
  WrittenDigits written;
  written.negative = negative;
  // Short fractions are scaled up: "1.5" with three decimals gives 1 * 1000 + 5 * 100 = 1500. At
  // most 2^24 * 10^9 is reached, well inside 64 bits.
  written.units = whole * kPowersOfTen[decimals] + kept * kPowersOfTen[decimals - kept_digits];
  // For whole numbers, a * 2^shift > b exactly when a > b >> shift.
  if (rest_digits == 0) {
    // On the grid of written values: half a unit from the nearest halfway.
    if ((kPowersOfTen[decimals] >> shift) != 0) return std::nullopt;
  } else {
    const std::uint64_t step = kPowersOfTen[rest_digits];
    // Twice the distance from the halfway point, in units of the last written digit; doubling
    // avoids a fraction when `step` is halved. For "1.2346" it is 12 - 10 = 2.
    const std::uint64_t twice_distance = rest * 2 > step ? rest * 2 - step : step - rest * 2;
    if (!(twice_distance > (kPowersOfTen[fraction_digits] >> shift))) return std::nullopt;
    // Since the units are one integer, a carry needs no care: "1.9996" goes from 1999 to 2000. The
    // sign is kept apart and stays set even when the units come to 0.
    if (rest * 2 > step) ++written.units;
  }
  return written;
}

std::optional<std::uint32_t> g_word_number(std::string_view word) {
  // Most G words of a body are a G and a digit or two, with nothing to trim.
  if (word.size() >= 2 && word.size() <= 10 && (word[0] == 'G' || word[0] == 'g')) {
    std::uint32_t value = 0;
    std::size_t k = 1;
    for (; k < word.size() && is_digit(word[k]); ++k) value = value * 10 + static_cast<std::uint32_t>(word[k] - '0');
    if (k == word.size()) return value;
  }
  // Most words are not G words; only a blank in front needs the trim.
  if (word.empty() || (word[0] != 'G' && word[0] != 'g' && core_types::blank_text::blank_at(word, 0) == 0)) {
    return std::nullopt;
  }
  word = trim(word);
  if (word.empty() || (word[0] != 'G' && word[0] != 'g')) return std::nullopt;
  std::string_view digits = word.substr(1);
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
  }
  if (digits.size() <= 9) {  // below 10^9: no overflow to check
    std::uint32_t value = 0;
    for (const char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return value;
  }
  std::uint32_t value = 0;
  // Ten digits or more may exceed 32 bits; from_chars reports that, while long runs of leading
  // zeros still read.
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (r.ec != std::errc{} || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The G must be the first byte. One leading zero is dropped from a two-digit number, so "G01X5"
// passes, while "G10" and a bare "G" do not.
bool starts_with_motion(std::string_view content) {
  if (content.empty() || (content[0] != 'G' && content[0] != 'g')) return false;
  std::size_t n = 1;
  while (n < content.size() && is_digit(content[n])) ++n;
  std::string_view number = content.substr(1, n - 1);
  if (number.size() == 2 && number[0] == '0') number.remove_prefix(1);
  return number.size() == 1 && number[0] >= '0' && number[0] <= '3';
}

// Searches from the end, so the last F word wins; an F whose number does not read is passed over
// and the search goes on to its left. The result holds the position of the F, the position just
// past the number, and the value. Comments are not skipped, so callers must pass content without
// them.
std::optional<FeedWord> last_feed_word(std::string_view content) {
  for (std::size_t i = content.size(); i-- > 0;) {
    if (content[i] != 'F' && content[i] != 'f') continue;
    std::size_t j = i + 1;
    if (j >= content.size() || !(content[j] == '+' || content[j] == '-' || is_digit(content[j]))) continue;
    ++j;
    while (j < content.size() && (is_digit(content[j]) || content[j] == '.')) ++j;
    if (auto value = read_number_float(content.substr(i + 1, j - i - 1))) return FeedWord{i, j, *value};
  }
  return std::nullopt;
}

// Takes exactly two blank-separated words, G0 or G00 and a Z word: "G0 Z5" gives 5. "G0Z5" is a
// single word and "G0 Z5 F100" has three, so both give none.
std::optional<double> rapid_to_height(std::string_view content) {
  // Either form of G0 begins "G0".
  if (content.size() < 2 || (content[0] != 'G' && content[0] != 'g') || content[1] != '0') return std::nullopt;
  std::string_view words[3];
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < content.size()) {
    i = core_types::blank_text::skip_blanks(content, i);
    if (i >= content.size()) break;
    const std::size_t j = core_types::blank_text::word_end(content, i);
    // Leaving at the third word keeps the index inside the array however long the line is.
    if (count == 2) return std::nullopt;
    words[count++] = content.substr(i, j - i);
    i = j;
  }
  if (count != 2) return std::nullopt;
  const std::string_view g = words[0];
  const bool g0 = (g.size() == 2 || (g.size() == 3 && g[1] == '0')) && (g[0] == 'G' || g[0] == 'g') && g.back() == '0';
  if (!g0) return std::nullopt;
  const std::string_view z = words[1];
  if (z.empty() || (z[0] != 'Z' && z[0] != 'z')) return std::nullopt;
  return read_number(z.substr(1));
}

}  // namespace core::gcode::program_reader::scan

#include "core/gcode/plunge_height.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "core/gcode/gcode.hpp"
#include "core/gcode/gcode_text.hpp"

namespace core::gcode::plunge_height {

namespace {

using core::gcode::text::is_letter;
using core::gcode::text::upper;

bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

using core::gcode::text::read_double;

// Whether read_double reads the text, without working out its value for
// the usual plain decimal ("-12.345": an optional "+", an optional "-",
// digits with at most one point, 15 digits at most).
bool reads_as_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '+') ++i;
  if (i < text.size() && text[i] == '-') ++i;
  int digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      digits = 0;
      break;
    }
  }
  if (digits > 0 && digits <= 15) return true;
  return read_double(text).has_value();
}

// The line without comments: parenthesised text removed with nesting, and
// everything from a ";" outside parentheses on. A line without either is
// its own answer; otherwise the answer is built in `buffer`.
std::string_view without_comments(std::string_view line, std::string& buffer) {
  if (std::none_of(line.begin(), line.end(), [](char c) { return c == '(' || c == ';'; })) return line;
  buffer.clear();
  int depth = 0;
  for (char c : line) {
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      if (c == ';') break;
      buffer += c;
    }
  }
  return buffer;
}

enum class Motion { None, Rapid, Feed, Arc };

// What one line holds, as far as the rewrite cares.
struct LineWords {
  Motion motion = Motion::None;
  bool own_g1 = false;
  bool machine_move = false;  // G28, G30 or G53
  bool has_m = false;
  bool has_xy = false;
  bool has_other = false;
  std::optional<double> z;
};

bool near(double value, double target) { return std::abs(value - target) <= 1e-6; }

// False when the line holds anything outside the understood subset.
bool classify_g(double value, LineWords& words) {
  const double whole = std::round(value);
  if (std::abs(value - whole) > 1e-6) return near(value, 90.1) || near(value, 91.1) || near(value, 61.1);
  if (whole > 94 || whole < 0) return false;
  switch (static_cast<int>(whole)) {
    case 0: words.motion = Motion::Rapid; words.own_g1 = false; return true;
    case 1: words.motion = Motion::Feed; words.own_g1 = true; return true;
    case 2:
    case 3: words.motion = Motion::Arc; words.own_g1 = false; return true;
    case 4: case 17: case 18: case 19: case 20: case 21: case 40: case 43:
    case 49: case 61: case 64: case 80: case 94:
      return true;
    case 28: case 30: case 53: words.machine_move = true; return true;
    case 90: return true;
    // Relative coordinates anywhere make the body one this rewrite leaves alone.
    case 91: return false;
    default: return false;
  }
}

// `number` is scratch space for the digits of one word.
std::optional<LineWords> read_words(std::string_view cleaned, std::string& number) {
  LineWords words;
  std::size_t i = 0;
  while (i < cleaned.size()) {
    const char c = cleaned[i];
    if (const std::size_t blank = core::gcode::text::blank_at(cleaned, i)) {
      i += blank;
      continue;
    }
    if (c == '%') {
      ++i;
      continue;
    }
    if (!is_letter(c)) return std::nullopt;
    const char letter = upper(c);
    ++i;
    // The number's characters, which blanks may split.
    const std::size_t begin = i;
    while (i < cleaned.size() && is_number_char(cleaned[i])) ++i;
    std::string_view digits = cleaned.substr(begin, i - begin);
    // Blanks after the number usually end the word; the number goes on
    // only when more of its characters follow them.
    const std::size_t after_blanks = core::gcode::text::skip_blanks(cleaned, i);
    if (after_blanks < cleaned.size() && after_blanks > i && !is_number_char(cleaned[after_blanks])) {
      i = after_blanks;
    } else if (after_blanks > i) {
      number.assign(digits);
      while (i < cleaned.size()) {
        if (const std::size_t blank = core::gcode::text::blank_at(cleaned, i)) {
          i += blank;
        } else if (is_number_char(cleaned[i])) {
          number += cleaned[i++];
        } else {
          break;
        }
      }
      digits = number;
    }
    // Only G and Z values matter; any other word needs a number that reads.
    switch (letter) {
      case 'D': case 'E': case 'O': return std::nullopt;
      case 'G': {
        const std::optional<double> value = read_double(digits);
        if (!value || !classify_g(*value, words)) return std::nullopt;
        break;
      }
      case 'Z': {
        const std::optional<double> value = read_double(digits);
        if (!value) return std::nullopt;
        words.z = *value;
        break;
      }
      default:
        if (!reads_as_number(digits)) return std::nullopt;
        if (letter == 'X' || letter == 'Y') {
          words.has_xy = true;
        } else if (letter == 'M') {
          words.has_m = true;
        } else if (letter != 'F' && letter != 'H' && letter != 'N' && letter != 'S' && letter != 'T') {
          words.has_other = true;
        }
        break;
    }
  }
  return words;
}

}  // namespace

std::string rapid_to_plunge_height(std::string_view body, std::uint64_t decimals, float height) {
  const auto unchanged = [&] { return std::string(body); };
  if (!std::isfinite(height) || !(height > 0.0f) || decimals > gcode::kMaxDecimals) return unchanged();
  std::string rapid = "G0 Z";
  gcode::append_length(rapid, height, decimals);
  const std::optional<double> written = read_double(std::string_view(rapid).substr(4));
  if (!written) return unchanged();
  const double low = *written - 0.0001;
  const double high = *written + 0.0001;

  Motion modal = Motion::None;
  bool z_known = false;
  double current_z = 0.0;
  // Lines are copied in runs: everything from `copied` to the line that
  // gets a rapid in front, and the rest at the end. Nothing is copied when
  // no plunge is found.
  std::string out;
  std::size_t copied = 0;
  std::string code_buffer;
  std::string number_buffer;

  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    end = end == std::string_view::npos ? body.size() : end + 1;
    const std::size_t line_start = start;
    const std::string_view line = body.substr(start, end - start);
    start = end;
    std::string_view content = line;
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);

    const std::optional<LineWords> words = read_words(without_comments(content, code_buffer), number_buffer);
    if (!words) return unchanged();
    const bool has_axis = words->has_xy || words->z.has_value();
    if (words->has_m && has_axis) return unchanged();
    if (words->machine_move) {
      if (words->has_xy || words->has_other) return unchanged();
    } else if ((has_axis || words->has_other) &&
               words->motion == Motion::None && modal == Motion::None) {
      return unchanged();
    }
    if (words->motion != Motion::None) modal = words->motion;
    if (words->machine_move) {
      z_known = false;
      continue;
    }
    const bool plunge = words->z && !words->has_xy && !words->has_other && modal == Motion::Feed && z_known &&
                        current_z > high && *words->z < low;
    if (plunge) {
      if (out.empty()) out.reserve(body.size() + body.size() / 8);
      out.append(body.substr(copied, line_start - copied));
      out += rapid;
      out += '\n';
      copied = line_start;
      if (!words->own_g1) {
        out += "G1 ";
        copied += content.size() - core::gcode::text::trim_start(content).size();
      }
    }
    if (words->z) {
      current_z = *words->z;
      z_known = true;
    }
  }
  if (out.empty()) return unchanged();
  out.append(body.substr(copied));
  return out;
}

}  // namespace core::gcode::plunge_height

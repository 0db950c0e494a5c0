#include "core/gcode/passes/plunge_height.hpp"

#include <cmath>
#include <optional>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::plunge_height {

namespace {

namespace scan = program_reader::scan;

using Motion = Rewrite::Motion;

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
bool classify_whole_g(int whole, LineWords& words) {
  switch (whole) {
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

bool classify_g(double value, LineWords& words) {
  const double whole = std::round(value);
  if (std::abs(value - whole) > 1e-6) return near(value, 90.1) || near(value, 91.1) || near(value, 61.1);
  if (whole > 94 || whole < 0) return false;
  return classify_whole_g(static_cast<int>(whole), words);
}

// Takes one word of a line into `words`; false when the line falls outside
// the understood subset. `reads` tells that the number is already known to
// read.
bool take_word(char letter, std::string_view digits, LineWords& words, bool reads = false) {
  // Only G and Z values matter; any other word needs a number that reads.
  switch (letter) {
    case 'D': case 'E': case 'O': return false;
    case 'G': {
      // Most G words are one or two digits: a whole number with nothing to
      // round.
      if (const std::size_t n = digits.size(); n - 1 < 2) {
        const unsigned first = static_cast<unsigned char>(digits[0]) - unsigned{'0'};
        const unsigned last = static_cast<unsigned char>(digits[n - 1]) - unsigned{'0'};
        if (first <= 9 && last <= 9) return classify_whole_g(static_cast<int>(n == 1 ? first : first * 10 + last), words);
      }
      const std::optional<double> value = scan::read_number(digits);
      return value && classify_g(*value, words);
    }
    case 'Z': {
      const std::optional<double> value = scan::read_number(digits);
      if (!value) return false;
      words.z = *value;
      return true;
    }
    default:
      if (!reads && !scan::reads_as_number(digits)) return false;
      if (letter == 'X' || letter == 'Y') {
        words.has_xy = true;
      } else if (letter == 'M') {
        words.has_m = true;
      } else if (letter != 'F' && letter != 'H' && letter != 'N' && letter != 'S' && letter != 'T') {
        words.has_other = true;
      }
      return true;
  }
}

// The letters of the words whose numbers a motion rewrite writes again.
bool is_written_letter(char letter) {
  switch (letter) {
    case 'F': case 'I': case 'J': case 'S': case 'X': case 'Y': case 'Z': return true;
    default: return false;
  }
}

// `number` is scratch space for the digits of one word.
std::optional<LineWords> read_words(std::string_view cleaned, std::string& number) {
  LineWords words;
  const bool read = scan::for_each_spaced_word(
      cleaned, number, [&](char letter, std::string_view digits) { return take_word(letter, digits, words); });
  if (!read) return std::nullopt;
  return words;
}

}  // namespace

Rewrite::Rewrite(std::uint64_t decimals, float height) {
  if (!std::isfinite(height) || !(height > 0.0f) || decimals > gcode::kMaxDecimals) return;
  rapid_ = "G0 Z";
  gcode::append_length(rapid_, height, decimals);
  const std::optional<double> written = scan::read_number(std::string_view(rapid_).substr(4));
  if (!written) {
    rapid_.clear();
    return;
  }
  low_ = *written - 0.0001;
  high_ = *written + 0.0001;
  active_ = true;
}

Rewrite::Step Rewrite::line(std::string_view content, std::span<std::string_view> digits, std::size_t& count,
                            const WrittenNumbers* numbers) {
  Step step;
  count = 0;
  if (!active_) return step;
  LineWords words;
  step.read_whole = scan::for_each_spaced_word(content, number_buffer_, [&](char letter, std::string_view number) {
    bool reads = false;
    if (numbers && is_written_letter(letter)) {
      const std::optional<scan::WrittenDigits> written =
          scan::written_digits(number, letter == 'F' ? numbers->feed_decimals : numbers->decimals);
      reads = written.has_value();
      if (count < numbers->written.size()) numbers->written[count] = written;
    }
    if (!take_word(letter, number, words, reads)) return false;
    if (count < digits.size()) digits[count] = number;
    ++count;
    return true;
  });
  // A line with a comment fails to read as it is, and is read again without
  // its comments.
  std::optional<LineWords> read;
  if (step.read_whole) {
    read = words;
  } else {
    const std::string_view cleaned = scan::without_nested_comments(content, code_buffer_);
    if (cleaned.data() != content.data()) read = read_words(cleaned, number_buffer_);
  }
  const bool has_axis = read && (read->has_xy || read->z.has_value());
  if (!read || (read->has_m && has_axis) || (read->machine_move && (read->has_xy || read->has_other)) ||
      (!read->machine_move && (has_axis || read->has_other) && read->motion == Motion::None &&
       modal_ == Motion::None)) {
    active_ = false;
    step.outside = true;
    return step;
  }
  if (read->motion != Motion::None) modal_ = read->motion;
  if (read->machine_move) {
    z_known_ = false;
    return step;
  }
  step.plunge = read->z && !read->has_xy && !read->has_other && modal_ == Motion::Feed && z_known_ &&
                current_z_ > high_ && *read->z < low_;
  step.own_g1 = read->own_g1;
  if (read->z) {
    current_z_ = *read->z;
    z_known_ = true;
  }
  return step;
}

std::string rapid_to_plunge_height(std::string_view body, std::uint64_t decimals, float height) {
  Rewrite rewrite(decimals, height);
  if (!rewrite.active()) return std::string(body);
  // Lines are copied in runs: everything from `copied` to the line that
  // gets a rapid in front, and the rest at the end. Nothing is copied when
  // no plunge is found.
  std::string out;
  std::size_t copied = 0;
  // Every line is read, or the body is left as it is.
  scan::for_each_line(body, [&](const scan::Line& line) {
    if (!rewrite.active()) return;
    const std::string_view content = scan::without_carriage_returns(line.text);
    std::size_t words = 0;
    const Rewrite::Step step = rewrite.line(content, {}, words);
    if (!step.plunge) return;
    if (out.empty()) out.reserve(body.size() + body.size() / 8);
    out.append(body.substr(copied, line.begin - copied));
    out += rewrite.rapid();
    out += '\n';
    copied = line.begin;
    if (!step.own_g1) {
      out += "G1 ";
      copied += leading_blanks(content);
    }
  });
  if (!rewrite.active() || out.empty()) return std::string(body);
  out.append(body.substr(copied));
  return out;
}

std::size_t leading_blanks(std::string_view content) {
  return content.size() - core_types::blank_text::trim_start(content).size();
}

}  // namespace core::gcode::plunge_height

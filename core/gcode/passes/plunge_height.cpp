#include "core/gcode/passes/plunge_height.hpp"

#include <cmath>
#include <optional>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::plunge_height {

namespace {

namespace scan = program_reader::scan;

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
  const bool read = scan::for_each_spaced_word(cleaned, number, [&](char letter, std::string_view digits) {
    // Only G and Z values matter; any other word needs a number that reads.
    switch (letter) {
      case 'D': case 'E': case 'O': return false;
      case 'G': {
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
        if (!scan::reads_as_number(digits)) return false;
        if (letter == 'X' || letter == 'Y') {
          words.has_xy = true;
        } else if (letter == 'M') {
          words.has_m = true;
        } else if (letter != 'F' && letter != 'H' && letter != 'N' && letter != 'S' && letter != 'T') {
          words.has_other = true;
        }
        return true;
    }
  });
  if (!read) return std::nullopt;
  return words;
}

}  // namespace

std::string rapid_to_plunge_height(std::string_view body, std::uint64_t decimals, float height) {
  const auto unchanged = [&] { return std::string(body); };
  if (!std::isfinite(height) || !(height > 0.0f) || decimals > gcode::kMaxDecimals) return unchanged();
  std::string rapid = "G0 Z";
  gcode::append_length(rapid, height, decimals);
  const std::optional<double> written = scan::read_number(std::string_view(rapid).substr(4));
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

  // Every line is read, or the body is left as it is.
  bool outside = false;
  scan::for_each_line(body, [&](const scan::Line& line) {
    if (outside) return;
    const std::string_view content = scan::without_carriage_returns(line.text);
    // A line with a comment fails to read as it is, and is read again
    // without its comments.
    std::optional<LineWords> words = read_words(content, number_buffer);
    if (!words) {
      const std::string_view cleaned = scan::without_nested_comments(content, code_buffer);
      if (cleaned.data() != content.data()) words = read_words(cleaned, number_buffer);
    }
    const bool has_axis = words && (words->has_xy || words->z.has_value());
    if (!words || (words->has_m && has_axis) || (words->machine_move && (words->has_xy || words->has_other)) ||
        (!words->machine_move && (has_axis || words->has_other) && words->motion == Motion::None &&
         modal == Motion::None)) {
      outside = true;
      return;
    }
    if (words->motion != Motion::None) modal = words->motion;
    if (words->machine_move) {
      z_known = false;
      return;
    }
    const bool plunge = words->z && !words->has_xy && !words->has_other && modal == Motion::Feed && z_known &&
                        current_z > high && *words->z < low;
    if (plunge) {
      if (out.empty()) out.reserve(body.size() + body.size() / 8);
      out.append(body.substr(copied, line.begin - copied));
      out += rapid;
      out += '\n';
      copied = line.begin;
      if (!words->own_g1) {
        out += "G1 ";
        copied += content.size() - core_types::blank_text::trim_start(content).size();
      }
    }
    if (words->z) {
      current_z = *words->z;
      z_known = true;
    }
  });
  if (outside) return unchanged();
  if (out.empty()) return unchanged();
  out.append(body.substr(copied));
  return out;
}

}  // namespace core::gcode::plunge_height

/*
 * Refuses work that is too large or beyond the machine, and says so in the G-code itself. The
 * checks on depth levels and shapes return nothing when the work may go ahead, else a finished
 * comment line made by `skipped_line`. `with_skipped_line` puts such a line after a text, and
 * `skipped_reason` finds it again by its prefix and closing bracket, so writer and reader must
 * keep to one form.
 */
#include "core/gcode/work_limits.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <variant>

#include "core/gcode/comment_text.hpp"
#include "core/gcode/gcode_text.hpp"
#include "core/gcode/line_comments.hpp"

namespace core::gcode::work_limits {

std::string skipped_line(std::string_view reason) {
  std::string out(kSkippedPrefix);
  out += gcode::clean_comment_text(reason);
  out += ")\n";
  return out;
}

std::string with_skipped_line(std::string_view text, std::string_view line) {
  std::string out(text);
  if (!out.empty() && out.back() != '\n') out += '\n';
  out += line;
  return out;
}

namespace {

// Whether the number of a word reaches beyond the machine; one too large for
// a double does.
bool value_beyond_machine(std::string_view value, bool inch) {
  if (const std::optional<double> v = text::read_double(value)) return is_beyond_machine_reach(*v, inch);
  // `from_chars` takes no leading plus, so `+1e999` has to lose its sign here to be seen as out of
  // range.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  double ignored = 0.0;
  return std::from_chars(value.data(), value.data() + value.size(), ignored).ec == std::errc::result_out_of_range;
}

}  // namespace

bool body_reaches_beyond_machine(std::string_view body, bool inch) {
  bool beyond = false;
  const auto check_word = [&](std::string_view word) {
    const char letter = text::upper(word.front());
    // Positions and arc centre offsets are measured; feeds and other words may hold large numbers.
    if (letter != 'X' && letter != 'Y' && letter != 'Z' && letter != 'I' && letter != 'J') return;
    beyond = beyond || value_beyond_machine(word.substr(1), inch);
  };
  text::for_each_line(body, [&](std::string_view line) {
    // The walk over the lines is not broken off, so after a find the remaining lines return at
    // once.
    if (beyond) return;
    // Only a line with a comment is copied to take it out; lines of motion
    // seldom hold one.
    if (line.find('(') == std::string_view::npos && line.find(';') == std::string_view::npos) {
      text::for_each_word(line, check_word);
    } else {
      text::for_each_word(line_comments::strip_comments(line), check_word);
    }
  });
  return beyond;
}

std::optional<std::string> skipped_reason(std::string_view body) {
  // Most bodies hold no refusal: one search of the text tells.
  for (std::size_t at = body.find(kSkippedPrefix); at != std::string_view::npos;
       at = body.find(kSkippedPrefix, at + 1)) {
    const std::size_t begin = body.rfind('\n', at) + 1;  // 0 on the first line
    const std::size_t end = std::min(body.find('\n', at), body.size());
    std::string_view line = text::trim(body.substr(begin, end - begin));
    // The prefix in the middle of a line is no refusal, so the search goes on behind it.
    if (!line.starts_with(kSkippedPrefix) || !line.ends_with(')')) continue;
    line.remove_prefix(kSkippedPrefix.size());
    line.remove_suffix(1);
    return std::string(line);
  }
  return std::nullopt;
}

std::uint64_t depth_level_count(float finish_depth, float step_down) {
  const double depth = std::fabs(static_cast<double>(finish_depth));
  const double step = step_down;
  // Written as a negation so that a step-down that is not a number lands here too, along with zero
  // and negative ones; the work then counts as one level.
  if (!(step_down > 1e-6f) || !std::isfinite(step) || !std::isfinite(depth)) return 1;
  const double levels = std::ceil(depth / step);
  // The bound lies just under 2⁶⁴, about 1.845e19; converting a double beyond that to the integer
  // would be undefined.
  if (!(levels < 1.8e19)) return UINT64_MAX;
  // A depth of 0 still counts as one level; 3.2 deep at a step of 1 gives 4.
  return std::max<std::uint64_t>(static_cast<std::uint64_t>(levels), 1);
}

std::optional<std::string> depth_levels_refusal(float finish_depth, float step_down, std::string_view what) {
  if (depth_level_count(finish_depth, step_down) <= kMaxDepthLevels) return std::nullopt;
  return skipped_line(too_much_work(what, kMaxDepthLevels, "depth levels", "the step-down and the depth"));
}

std::optional<std::string> shape_refusal(const core::drawing::Shape& shape, bool inch) {
  // Every corner is a point of the outline and a line of each pass.
  if (const auto* polygon = std::get_if<core::drawing::Polygon>(&shape.geometry)) {
    if (polygon->sides > kMaxPolygonSides) {
      return skipped_line(too_much_work("polygon", kMaxPolygonSides, "sides", "its number of sides"));
    }
  }
  const auto box = shape.bounding_box();
  for (const float c : {box.min_x, box.min_y, box.max_x, box.max_y}) {
    if (is_beyond_machine_reach(c, inch)) return skipped_line(beyond_machine_reach("shape"));
  }
  return std::nullopt;
}

}  // namespace core::gcode::work_limits

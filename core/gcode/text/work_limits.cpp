/*
 * Writes and finds the comment line that stands for refused work, and decides when work is
 * refused. The refusal functions compare an estimate or a coordinate with a limit and return
 * either nothing or a finished line from skipped_line. with_skipped_line appends such a line to a
 * program, and skipped_reason later recovers the reason through the same kSkippedPrefix.
 * body_reaches_beyond_machine instead scans the words of finished program text.
 */
#include "core/gcode/text/work_limits.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/program_reader.hpp"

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

bool body_reaches_beyond_machine(std::string_view body, bool inch) {
  bool beyond = false;
  program_reader::for_each_line(body, [&](std::string_view line) {
    // Returning leaves only this callback, not the walk over the lines; the flag makes the
    // remaining calls do nothing and keeps a later word from overwriting the result.
    if (beyond) return;
    // An axis word whose number runs straight on into text that is no word
    // ("X1e39") is read by no controller as written: it counts as beyond,
    // so that no reading of it is taken for a coordinate.
    const char* axis_end = nullptr;
    program_reader::for_each_token(line, [&](const program_reader::Token& t) {
      if (beyond) return;
      // Compares addresses within the line: the unknown text must begin at the very byte where the
      // axis word ended. After a gap, or after another token, which resets axis_end, it does not
      // count.
      if (t.kind == program_reader::TokenKind::Unknown && t.written.data() == axis_end) {
        beyond = true;
        return;
      }
      axis_end = nullptr;
      if (t.kind != program_reader::TokenKind::Word) return;
      const char letter = t.word.letter;
      if (letter != 'X' && letter != 'Y' && letter != 'Z' && letter != 'I' && letter != 'J') return;
      // A number too large for a double reaches beyond any machine.
      const std::optional<double> v = t.word.read();
      beyond = !v || is_beyond_machine_reach(*v, inch);
      axis_end = t.written.data() + t.written.size();
    });
  });
  return beyond;
}

std::optional<std::string> skipped_reason(std::string_view body) {
  // Most bodies hold no refusal: one search of the text tells.
  for (std::size_t at = body.find(kSkippedPrefix); at != std::string_view::npos;
       at = body.find(kSkippedPrefix, at + 1)) {
    const std::size_t begin = body.rfind('\n', at) + 1;  // 0 on the first line
    // Without a line feed after the match, find gives npos, and min turns that into the end of the
    // body.
    const std::size_t end = std::min(body.find('\n', at), body.size());
    std::string_view line = text::trim(body.substr(begin, end - begin));
    // The prefix may have been found in the middle of a line, as in "G1 X1 (Skipped: a)"; such a
    // match is passed over and the search goes on one character later.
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
  // Written as a negated comparison so that a NaN step also lands here and counts as one level, as
  // do zero and negative steps.
  if (!(step_down > 1e-6f) || !std::isfinite(step) || !std::isfinite(depth)) return 1;
  // A finish depth of -10 with a step of 3 gives 3.33, rounded up to 4 levels; a depth of 0 gives
  // 0, which the last line raises to 1.
  const double levels = std::ceil(depth / step);
  // The bound lies just below 2^64, about 1.845e19, because casting a double beyond the range of
  // uint64_t is undefined.
  if (!(levels < 1.8e19)) return UINT64_MAX;
  return std::max<std::uint64_t>(static_cast<std::uint64_t>(levels), 1);
}

std::optional<std::string> depth_levels_refusal(float finish_depth, float step_down, std::string_view what) {
  if (depth_level_count(finish_depth, step_down) <= kMaxDepthLevels) return std::nullopt;
  return skipped_line(too_much_work(what, kMaxDepthLevels, "depth levels", "the step-down and the depth"));
}

std::optional<std::string> depth_reach_refusal(std::string_view what, std::initializer_list<DepthSetting> settings,
                                               bool inch) {
  std::string advice;
  for (const DepthSetting& setting : settings) {
    if (!std::isfinite(setting.depth) || !is_beyond_machine_reach(setting.depth, inch)) continue;
    if (!advice.empty()) advice += " and ";
    advice += setting.name;
  }
  if (advice.empty()) return std::nullopt;
  return skipped_line(beyond_machine_reach(what, advice));
}

std::optional<std::string> polygon_lines_refusal(std::uint64_t sides, std::uint64_t levels) {
  // Divides rather than multiplying sides by levels, which could overflow when depth_level_count
  // has saturated. With a limit of 10 and 3 levels the quotient is 3: 3 sides make 9 lines and
  // pass, 4 would make 12 and are refused. The max avoids dividing by zero.
  if (sides <= kMaxBodyLines / std::max<std::uint64_t>(levels, 1)) return std::nullopt;
  return skipped_line(too_much_work("polygon", kMaxBodyLines, "lines", "its number of sides and the step-down"));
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

#include "core/gcode/text/body_warnings.hpp"

#include <algorithm>
#include <iterator>

#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::body_warnings {

namespace {

// The text of a warning line, or an empty view for any other line.
std::string_view warning_text(std::string_view line) {
  const std::string_view trimmed = text::trim(line);
  if (!trimmed.starts_with(kWarningPrefix) || !trimmed.ends_with(')')) return {};
  return trimmed.substr(kWarningPrefix.size(), trimmed.size() - kWarningPrefix.size() - 1);
}

// How a writer's comment says it left a shape, or part of one, out: the
// opening of the line, the closing it must end with when the middle varies
// (a character's number), and the reason, or none when the reason is the
// rest of the comment.
struct SkipComment {
  std::string_view opening;
  std::string_view reason;
  std::string_view closing = {};
};

constexpr SkipComment kSkipComments[] = {
    {"(Profile skipped \xE2\x80\x94 ", {}},
    {"(Pocket skipped \xE2\x80\x94 ", {}},
    {"(V-carve skipped: ", {}},
    {"(Ellipse degenerate \xE2\x80\x94 skipped", "the ellipse has no width or no height"},
    {"(Circle too small for pocket with current tool)", "circle too small for pocket with current tool"},
    {"(Polyline not closed, cannot generate pocket)", "the polyline is not closed, so it has no inside to pocket"},
    {"(Arc not closed, cannot generate pocket)", "the arc is not closed, so it has no inside to pocket"},
    {"(Joined path not closed, cannot generate pocket)", "the joined path is not closed, so it has no inside to pocket"},
    {"(Character ", "tool too large to fit inside a character", " - Skipped: tool too large to fit inside)"},
    {"(Character ", "a character outline too small or overlapping for the tool",
     " - Skipped: Too small or overlapping)"},
};

// The reason of a skip comment, or an empty view for any other line.
std::string_view skip_reason(std::string_view line) {
  const std::string_view trimmed = text::trim(line);
  if (!trimmed.starts_with('(') || !trimmed.ends_with(')')) return {};
  for (const SkipComment& skip : kSkipComments) {
    if (!trimmed.starts_with(skip.opening)) continue;
    if (!skip.closing.empty() && !trimmed.ends_with(skip.closing)) continue;
    if (!skip.reason.empty()) return skip.reason;
    return trimmed.substr(skip.opening.size(), trimmed.size() - skip.opening.size() - 1);
  }
  return {};
}

}  // namespace

std::string skipped_shape_lines(std::string_view shape_body, std::string_view shape_name) {
  std::string out;
  // Most shapes are cut whole: one search per opening tells.
  const bool any = std::any_of(std::begin(kSkipComments), std::end(kSkipComments), [&](const SkipComment& skip) {
    return shape_body.find(skip.opening) != std::string_view::npos;
  });
  if (!any) return out;
  std::vector<std::string_view> reasons;
  program_reader::scan::for_each_line(shape_body, [&](const program_reader::scan::Line& line) {
    const std::string_view reason = skip_reason(line.text);
    if (reason.empty() || std::find(reasons.begin(), reasons.end(), reason) != reasons.end()) return;
    reasons.push_back(reason);
  });
  const std::string who = shape_reference(shape_name);
  for (const std::string_view reason : reasons) out += warning_line(who + " skipped: " + std::string(reason) + ".");
  return out;
}

std::string shape_reference(std::string_view shape_name) {
  if (shape_name.empty()) return "A shape without a name";
  return "Shape \"" + std::string(shape_name) + "\"";
}

std::string warning_line(std::string_view text) {
  std::string out(kWarningPrefix);
  out += gcode::clean_comment_text(text);
  out += ")\n";
  return out;
}

std::string rest_machining_left_out_line(const std::optional<std::string>& shape_name, std::string_view reason) {
  std::string text = "Rest machining";
  if (shape_name) text += " of \"" + *shape_name + "\"";
  text += " was left out. ";
  text += reason;
  return warning_line(text);
}

std::vector<std::string> warnings_of(std::string_view body) {
  std::vector<std::string> out;
  // Most bodies hold no warning: one search of the text tells.
  if (body.find(kWarningPrefix) == std::string_view::npos) return out;
  program_reader::scan::for_each_line(body, [&](const program_reader::scan::Line& line) {
    const std::string_view text = warning_text(line.text);
    if (!text.empty()) out.emplace_back(text);
  });
  return out;
}

std::string without_warning_lines(std::string_view body) {
  if (body.find(kWarningPrefix) == std::string_view::npos) return std::string(body);
  std::string out;
  out.reserve(body.size());
  program_reader::scan::for_each_line(body, [&](const program_reader::scan::Line& line) {
    if (!warning_text(line.text).empty()) return;
    out += line.text;
    if (line.line_feed) out += '\n';
  });
  return out;
}

}  // namespace core::gcode::body_warnings

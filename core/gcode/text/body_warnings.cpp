#include "core/gcode/text/body_warnings.hpp"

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

}  // namespace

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

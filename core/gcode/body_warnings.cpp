#include "core/gcode/body_warnings.hpp"

#include "core/gcode/comment_text.hpp"
#include "core/gcode/gcode_text.hpp"

namespace core::gcode::body_warnings {

namespace {

// The text of a warning line, or an empty view for any other line.
std::string_view warning_text(std::string_view line) {
  const std::string_view trimmed = text::trim(line);
  if (!trimmed.starts_with(kWarningPrefix) || !trimmed.ends_with(')')) return {};
  return trimmed.substr(kWarningPrefix.size(), trimmed.size() - kWarningPrefix.size() - 1);
}

// Calls `f` with each line of the body and whether a line feed ended it.
template <class F>
void each_line(std::string_view body, F&& f) {
  std::size_t start = 0;
  while (start < body.size()) {
    const std::size_t nl = body.find('\n', start);
    if (nl == std::string_view::npos) {
      f(body.substr(start), false);
      return;
    }
    f(body.substr(start, nl - start), true);
    start = nl + 1;
  }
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
  each_line(body, [&](std::string_view line, bool) {
    const std::string_view text = warning_text(line);
    if (!text.empty()) out.emplace_back(text);
  });
  return out;
}

std::string without_warning_lines(std::string_view body) {
  if (body.find(kWarningPrefix) == std::string_view::npos) return std::string(body);
  std::string out;
  out.reserve(body.size());
  each_line(body, [&](std::string_view line, bool ended) {
    if (!warning_text(line).empty()) return;
    out += line;
    if (ended) out += '\n';
  });
  return out;
}

}  // namespace core::gcode::body_warnings

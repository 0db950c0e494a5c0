/*
 * Converts a ToolComment to one comment line and back. Writing picks a prefix by kind and appends
 * its fields, with numbers going through append_number. Reading trims the line, picks the branch
 * by the same prefix constants and fetches each number by its key through number_after. Since both
 * directions share the prefixes, changing one also stops lines already saved with the old text
 * from being recognised.
 */
#include "core/gcode/text/tool_comments.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/gcode_text.hpp"

namespace core::gcode::tool_comments {
namespace {

// The last word of this prefix and of the next, followed by '=', is also the key that
// read_tool_comment looks up ("DIAMETER=", "ANGLE="), so prefix and key must change together.
constexpr std::string_view kFlatPrefix = "(SIM_TOOL_DIAMETER";
constexpr std::string_view kVbitPrefix = "(SIM_VBIT_ANGLE";
constexpr std::string_view kSimulatorPrefix = "(SIM";
constexpr std::string_view kVbitChangePrefix = "(Tool change \xE2\x80\x94 V-bit:";

// Narrowing to float first keeps the text short: a double holding 6.349999904632568 is written as
// 6.35.
void append_number(std::string& out, double value) { gcode::append_feed(out, static_cast<float>(value)); }

// The unsigned decimal right after the first `key` of the line: its digits
// and points, read whole and finite.
std::optional<double> number_after(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(at + key.size());
  std::size_t n = 0;
  while (n < rest.size() && ((rest[n] >= '0' && rest[n] <= '9') || rest[n] == '.')) ++n;
  if (n == 0) return std::nullopt;
  double value = 0.0;
  const auto r = std::from_chars(rest.data(), rest.data() + n, value);
  // The scan accepts any mix of digits and points, so the parse must also use all of it: "1.2.3"
  // stops after "1.2" and is refused, "." has no digits, and a value too large for a double sets
  // r.ec.
  if (r.ec != std::errc() || r.ptr != rest.data() + n || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string write_tool_comment(const ToolComment& tool) {
  std::string line;
  switch (tool.kind) {
    case ToolComment::Kind::Flat:
      line = kFlatPrefix;
      line += '=';
      append_number(line, tool.diameter);
      break;
    case ToolComment::Kind::VBit:
      line = kVbitPrefix;
      line += '=';
      append_number(line, tool.angle_deg);
      line += " TIP=";
      append_number(line, tool.tip_diameter);
      line += " MAX=";
      append_number(line, tool.diameter);
      if (tool.ball) line += " BALL=1";
      break;
    case ToolComment::Kind::VbitChange:
      line = kVbitChangePrefix;
      line += ' ';
      line += gcode::clean_comment_text(tool.tool_name);
      break;
  }
  line += ')';
  return line;
}

std::optional<ToolComment> read_tool_comment(std::string_view line) {
  line = text::trim(line);
  ToolComment tool;
  if (line.starts_with(kVbitPrefix)) {
    tool.ball = line.find(" BALL=1") != std::string_view::npos;
    const auto angle = number_after(line, "ANGLE=");
    const auto tip = tool.ball ? std::optional<double>(0.0) : number_after(line, "TIP=");
    const auto max = number_after(line, "MAX=");
    if (!angle || !tip || !max) return std::nullopt;
    tool.kind = ToolComment::Kind::VBit;
    tool.angle_deg = *angle;
    tool.tip_diameter = *tip;
    tool.diameter = *max;
    return tool;
  }
  if (line.starts_with(kFlatPrefix)) {
    const auto diameter = number_after(line, "DIAMETER=");
    if (!diameter) return std::nullopt;
    tool.kind = ToolComment::Kind::Flat;
    tool.diameter = *diameter;
    return tool;
  }
  if (line.starts_with(kVbitChangePrefix)) {
    std::string_view name = line.substr(kVbitChangePrefix.size());
    if (name.starts_with(' ')) name.remove_prefix(1);
    // Only one ")" is taken off, and none is required, so an unclosed marker still gives its name.
    if (name.ends_with(')')) name.remove_suffix(1);
    tool.kind = ToolComment::Kind::VbitChange;
    tool.tool_name = name;
    return tool;
  }
  return std::nullopt;
}

bool is_simulator_comment(std::string_view line) { return text::trim(line).starts_with(kSimulatorPrefix); }

}  // namespace core::gcode::tool_comments

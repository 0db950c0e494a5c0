#include "core/gcode/post_processor/formatter.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::post_processor::formatter {

namespace {

constexpr float kTwoPi = 6.2831855f;

// The number of places `placeholder` stands in `text`, counted from the
// left without overlaps, as they are replaced.
std::size_t count_of(std::string_view text, std::string_view placeholder) {
  std::size_t count = 0;
  for (std::size_t at = text.find(placeholder); at != std::string_view::npos;
       at = text.find(placeholder, at + placeholder.size())) {
    ++count;
  }
  return count;
}

// Every `placeholder` in `text` replaced by `value`, in one pass; what the
// values bring in is not searched again. Unless the text would then be
// longer than `limit`: then it is left as it was, and the answer is false.
bool replace_all_within(std::string& text, std::string_view placeholder, std::string_view value,
                        std::size_t limit) {
  const std::size_t count = count_of(text, placeholder);
  if (count == 0) return true;
  std::size_t size = text.size() - count * placeholder.size();
  if (value.size() > 0 && (limit < size || (limit - size) / value.size() < count)) return false;
  size += count * value.size();
  std::string out;
  out.reserve(size);
  std::size_t from = 0;
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, from)) {
    out.append(text, from, at - from);
    out.append(value);
    from = at + placeholder.size();
  }
  out.append(text, from);
  text = std::move(out);
  return true;
}

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  (void)replace_all_within(text, placeholder, value, std::numeric_limits<std::size_t>::max());
}

std::string unsigned_text(std::uint32_t value) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string fixed(float value, std::uint64_t decimals) {
  std::string text;
  gcode::append_length(text, value, decimals);
  return text;
}

// The job name as it may stand in a comment line of the definition's style,
// where it must neither end the comment nor bring in placeholders of its own.
std::string clean_job_name(std::string_view name, types::CommentStyle style) {
  std::string cleaned = gcode::clean_comment_text(name, style);
  for (char& c : cleaned) {
    if (c == '{') c = '[';
    if (c == '}') c = ']';
  }
  return cleaned;
}

// The template with every "{name}" replaced by the cleaned job name. Where
// the template itself opened a comment before it on its line (an unclosed
// "(" or a ";"), the name stands there as it is. Anywhere else it would be
// read as program words, so it goes into a comment of the definition's
// style: in parentheses where it stood; after a ";" at the end of its line,
// since a semicolon comment would take in what the template wrote after
// it; and nowhere where the definition writes no comments.
// None when the text would be longer than `limit`.
std::optional<std::string> with_job_name(std::string_view text, std::string_view cleaned, types::CommentStyle style,
                                         std::size_t limit) {
  constexpr std::string_view kPlaceholder = "{name}";
  std::string out;
  out.reserve(std::min(text.size() + cleaned.size(), limit));
  std::string owed;  // the semicolon comment owed at the end of the line
  bool in_parentheses = false;
  bool in_semicolon = false;
  const auto end_line = [&] {
    if (!owed.empty()) {
      const bool carriage_return = !out.empty() && out.back() == '\r';
      if (carriage_return) out.pop_back();
      const std::size_t line_start = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
      if (out.size() > line_start && out.back() != ' ' && out.back() != '\t') out += ' ';
      out += ';';
      out += owed;
      if (carriage_return) out += '\r';
      owed.clear();
    }
    in_parentheses = false;
    in_semicolon = false;
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, kPlaceholder.size()) == kPlaceholder) {
      i += kPlaceholder.size();
      if (in_parentheses || in_semicolon) {
        out += cleaned;
      } else if (style == types::CommentStyle::Parentheses) {
        out += '(';
        out += cleaned;
        out += ')';
      } else if (style == types::CommentStyle::Semicolon) {
        owed += ' ';
        owed += cleaned;
      }
      if (out.size() + owed.size() > limit) return std::nullopt;
      continue;
    }
    const char c = text[i++];
    if (c == '\n') {
      end_line();
    } else if (in_parentheses) {
      in_parentheses = c != ')';
    } else if (!in_semicolon) {
      in_parentheses = c == '(';
      in_semicolon = c == ';';
    }
    out += c;
  }
  end_line();
  if (out.size() > limit) return std::nullopt;
  return out;
}

}  // namespace

std::string current_local_date_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
  return std::string(buf, n);
}

GCodeFormatter::GCodeFormatter(const types::PostProcessor& post)
    : post_(&post), line_number_(post.format.line_number_start) {}

std::string block_too_large_message(const types::PostProcessor& post) {
  return "The post-processor \"" + post.meta.name + "\" writes more than " +
         unsigned_text(static_cast<std::uint32_t>(kMaxBlockBytes >> 20)) +
         " MB for one block of its program; check its header and footer templates.";
}

core_types::Result<std::string> GCodeFormatter::process_template(std::string_view text, const FormatContext& context,
                                                                 std::size_t limit) const {
  const types::PostProcessor& p = *post_;
  const types::CommandMap& cmd = p.commands;
  const std::uint64_t decimals = context.is_inch ? p.format.decimal_places_inch : p.format.decimal_places_mm;
  const std::uint64_t feed_decimals = p.format.feed_decimals ? *p.format.feed_decimals : decimals;
  const std::string speed = unsigned_text(context.spindle_speed);
  const std::uint32_t tool = context.tool_number.value_or(1);
  const std::string tool_text = unsigned_text(tool);

  const auto refused = [&] { return core_types::Result<std::string>::fail(block_too_large_message(p)); };
  if (text.size() > limit) return refused();
  std::string out(text);
  // Each step sees what the steps before it put in, so each is bounded.
  bool within = true;
  const auto fill = [&](std::string_view placeholder, std::string_view value) {
    within = within && replace_all_within(out, placeholder, value, limit);
  };
  fill("{date}", context.date);
  fill("{units}", context.is_inch ? cmd.units_inch : cmd.units_mm);
  fill("{plane_xy}", cmd.plane_xy);
  fill("{absolute}", cmd.absolute);
  fill("{incremental}", cmd.incremental);
  {
    std::string spindle_on = cmd.spindle_cw;
    replace_all(spindle_on, "{speed}", speed);
    fill("{spindle_on}", spindle_on);
  }
  fill("{spindle_off}", cmd.spindle_off);
  fill("{spindle_speed}", speed);
  fill("{speed}", speed);
  fill("{safe_z}", fixed(context.safe_z, decimals));
  fill("{home_x}", fixed(context.home_x, decimals));
  fill("{home_y}", fixed(context.home_y, decimals));
  fill("{home_z}", fixed(context.home_z, decimals));
  const std::string feed = fixed(context.feed_rate, feed_decimals);
  fill("{feed}", feed);
  fill("{feed_rate}", feed);
  fill("{program_end}", cmd.program_end);
  if (cmd.coolant_flood) fill("{coolant_on}", *cmd.coolant_flood);
  if (cmd.coolant_off) fill("{coolant_off}", *cmd.coolant_off);
  fill("{tool_number}", tool_text);
  {
    std::string tool_change;
    if (cmd.tool_change) {
      tool_change = *cmd.tool_change;
      replace_all(tool_change, "{tool_number}", tool_text);
    }
    fill("{tool_change}", tool_change);
  }
  const float start_x = context.start_xy ? context.start_xy->first : context.home_x;
  const float start_y = context.start_xy ? context.start_xy->second : context.home_y;
  fill("{start_x}", fixed(start_x, decimals));
  fill("{start_y}", fixed(start_y, decimals));
  {
    std::string retract;
    for (std::size_t i = 0; i < cmd.tool_change_retract.size(); ++i) {
      if (i > 0) retract += '\n';
      retract += cmd.tool_change_retract[i];
    }
    fill("{tool_change_retract}", retract);
  }
  fill("{tool_length_offset}", tool_length_offset_command(p, tool).value_or(std::string{}));
  fill("{spindle_dwell}", spindle_dwell_command(p).value_or(std::string{}));
  if (context.tool_diameter) fill("{tool_diameter}", fixed(*context.tool_diameter, decimals));
  if (!within) return refused();
  // The name goes in last: only the whole text says whether a comment is
  // open where it stands, since a command may close one or start a line.
  std::optional<std::string> named =
      with_job_name(out, clean_job_name(context.job_name, p.format.comment_style), p.format.comment_style, limit);
  if (!named) return refused();
  return std::move(*named);
}

std::string GCodeFormatter::format_line(std::string_view line) {
  std::string out;
  append_line(out, line);
  return out;
}

void GCodeFormatter::append_line(std::string& out, std::string_view line) {
  if (post_->format.line_numbers) {
    char digits[16];
    digits[0] = 'N';
    char* end = std::to_chars(digits + 1, digits + sizeof digits - 1, next_number()).ptr;
    *end++ = ' ';
    out.append(digits, end);
  }
  out.append(line);
  out += '\n';
}

void GCodeFormatter::skip_lines(std::uint64_t count) {
  if (!post_->format.line_numbers) return;
  for (std::uint64_t k = 0; k < count; ++k) next_number();
}

std::uint32_t GCodeFormatter::next_number() {
  const types::FormatOptions& format = post_->format;
  if (line_number_ > format.line_number_max) line_number_ = format.line_number_start;
  const std::uint32_t number = line_number_;
  const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - line_number_;
  line_number_ += format.line_number_increment < room ? format.line_number_increment : room;
  return number;
}

void GCodeFormatter::append_template_lines(std::string& out, std::string_view expanded) {
  program_reader::scan::for_each_line(expanded, [&](const program_reader::scan::Line& line) {
    const std::string_view piece = line.text;
    if (piece.empty()) return;
    if (program_reader::scan::is_tape_mark_or_program_number(piece)) {
      out.append(piece);
      out += '\n';
    } else {
      append_line(out, piece);
    }
  });
}

core_types::Result<std::string> GCodeFormatter::generate_sequence(const std::vector<std::string>& sequence,
                                                                  const FormatContext& context) {
  std::string out;
  std::size_t expanded = 0;
  for (const std::string& entry : sequence) {
    core_types::Result<std::string> text = process_template(entry, context, kMaxBlockBytes - expanded);
    if (!text) return text;
    expanded += text->size();
    append_template_lines(out, *text);
  }
  return out;
}

core_types::Result<std::string> GCodeFormatter::generate_header(const FormatContext& context) {
  return generate_sequence(post_->header.sequence, context);
}

core_types::Result<std::string> GCodeFormatter::generate_footer(const FormatContext& context) {
  return generate_sequence(post_->footer.sequence, context);
}

std::optional<std::string> spindle_dwell_command(const types::PostProcessor& post) {
  const float seconds = post.safety.spindle_spinup_seconds;
  if (!(seconds > 0.0f)) return std::nullopt;
  std::string command = post.commands.dwell;
  replace_all(command, "{seconds}", fixed(seconds, 1));
  return command;
}

std::optional<std::string> tool_length_offset_command(const types::PostProcessor& post, std::uint32_t tool_number) {
  if (!post.commands.tool_length_offset) return std::nullopt;
  std::string command = *post.commands.tool_length_offset;
  replace_all(command, "{tool_number}", unsigned_text(tool_number));
  return command;
}

std::vector<std::pair<float, float>> linearize_arc(bool clockwise, std::uint32_t segments, float start_x,
                                                   float start_y, float end_x, float end_y, float centre_x,
                                                   float centre_y) {
  const float a0 = std::atan2(start_y - centre_y, start_x - centre_x);
  const float a1 = std::atan2(end_y - centre_y, end_x - centre_x);
  const float dx = start_x - centre_x;
  const float dy = start_y - centre_y;
  const float r = std::sqrt(dx * dx + dy * dy);
  float sweep = a1 - a0;
  if (clockwise && sweep > 0.0f) sweep -= kTwoPi;
  if (!clockwise && sweep < 0.0f) sweep += kTwoPi;

  std::vector<std::pair<float, float>> points;
  points.reserve(static_cast<std::size_t>(segments) + 1);
  for (std::uint32_t k = 0; k <= segments; ++k) {
    const float angle =
        segments == 0 ? a0 : a0 + sweep * static_cast<float>(k) / static_cast<float>(segments);
    points.emplace_back(centre_x + r * std::cos(angle), centre_y + r * std::sin(angle));
    if (k == std::numeric_limits<std::uint32_t>::max()) break;
  }
  return points;
}

}  // namespace core::gcode::post_processor::formatter

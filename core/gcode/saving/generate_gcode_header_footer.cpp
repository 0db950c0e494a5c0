/*
 * Turns the job settings into the header and footer text of an exported program and passes the
 * toolpath text between them through the same formatter. Each header or footer call fills a fresh
 * context from the configuration, has the formatter expand it and appends the result to the
 * caller's string. The formatter is taken by reference because it carries the line count from call
 * to call, so header, body and footer have to go through one formatter in that order.
 */
#include "core/gcode/saving/generate_gcode_header_footer.hpp"

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/post_processor/white_space.hpp"
#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::generate_gcode_header_footer {

namespace white_space = post_processor::white_space;

FormatContext create_format_context(const gcode::GCodeConfig& config, bool is_inch,
                                    std::optional<std::uint32_t> tool_number, std::string_view job_name) {
  // The date is not assigned below, so it stays as the context's own construction leaves it.
  FormatContext context;
  // Blankness only decides about the fallback. A name with other characters keeps its outer
  // spaces, so " Sign " stays " Sign ".
  context.job_name = white_space::is_blank(job_name) ? std::string("Untitled") : std::string(job_name);
  context.tool_number = tool_number;
  // The configuration has a tool_diameter too; with a cutter of 3.175 and a tool of 6 the context
  // gets 3.175.
  context.tool_diameter = config.cutter_diameter;
  context.start_xy = std::nullopt;
  context.safe_z = config.safe_z;
  context.home_x = config.home_x;
  context.home_y = config.home_y;
  context.home_z = config.home_z;
  context.spindle_speed = config.spindle_speed;
  context.feed_rate = config.feed_rate;
  context.is_inch = is_inch;
  return context;
}

core_types::Status generate_gcode_header_with_formatter_and_tool(std::string& out, const gcode::GCodeConfig& config,
                                                                 bool is_inch, GCodeFormatter& formatter,
                                                                 std::optional<std::uint32_t> tool_number,
                                                                 std::optional<std::pair<float, float>> start_xy,
                                                                 std::string_view job_name) {
  FormatContext context = create_format_context(config, is_inch, tool_number, job_name);
  // The shared context has no start point, since a footer has none to give; the header adds its
  // own here.
  context.start_xy = start_xy;
  core_types::Result<std::string> header = formatter.generate_header(context);
  // Leaving before the append keeps `out` as it was when the header fails.
  if (!header) return header.error();
  out += *header;
  return {};
}

core_types::Status generate_gcode_footer_with_formatter(std::string& out, const gcode::GCodeConfig& config,
                                                        bool is_inch, GCodeFormatter& formatter,
                                                        std::string_view job_name) {
  core_types::Result<std::string> footer =
      formatter.generate_footer(create_format_context(config, is_inch, std::nullopt, job_name));
  if (!footer) return footer.error();
  out += *footer;
  return {};
}

std::string format_toolpath_lines_with_formatter(std::string_view body, GCodeFormatter& formatter) {
  std::string out;
  append_toolpath_lines_with_formatter(out, body, formatter);
  return out;
}

void append_toolpath_lines_with_formatter(std::string& out, std::string_view body, GCodeFormatter& formatter) {
  program_reader::scan::for_each_line(body, [&](const program_reader::scan::Line& line) {
    // The view points into `body`, so nothing is copied before the formatter appends the line.
    const std::string_view trimmed =
        white_space::trim(program_reader::scan::without_final_carriage_return(line.text));
    // A blank line never reaches the formatter, so it uses up no line number: the lines around it
    // get N80 and N90, not N80 and N100.
    if (!trimmed.empty()) formatter.append_line(out, trimmed);
  });
}

}  // namespace core::gcode::generate_gcode_header_footer

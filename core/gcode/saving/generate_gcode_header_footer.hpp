#pragma once
// Header, body lines and footer of an exported program, written through one
// template engine so that line numbers run on from header to footer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/gcode/post_processor/formatter.hpp"
#include "core_types/result.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::generate_gcode_header_footer {

using post_processor::formatter::FormatContext;
using post_processor::formatter::GCodeFormatter;

// The job values of a header or footer: safe Z, home X, Y and Z, spindle
// speed, feed and (from the profile cutter diameter) the tool diameter as
// the configuration holds them; no start point; the job name as given, or
// "Untitled" when it is empty or blank; the local time now.
FormatContext create_format_context(const gcode::GCodeConfig& config, bool is_inch,
                                    std::optional<std::uint32_t> tool_number, std::string_view job_name);

// Appends the header for the first tool and the first cut's X and Y;
// appends nothing and fails with the formatter's message when the header
// expands past its bound (formatter::kMaxBlockBytes).
core_types::Status generate_gcode_header_with_formatter_and_tool(std::string& out, const gcode::GCodeConfig& config,
                                                                 bool is_inch, GCodeFormatter& formatter,
                                                                 std::optional<std::uint32_t> tool_number,
                                                                 std::optional<std::pair<float, float>> start_xy,
                                                                 std::string_view job_name);

// Appends the footer, "{tool_number}" giving 1 there; fails as the header
// does.
core_types::Status generate_gcode_footer_with_formatter(std::string& out, const gcode::GCodeConfig& config,
                                                        bool is_inch, GCodeFormatter& formatter,
                                                        std::string_view job_name);

// The body's lines, each trimmed, the empty ones dropped, the others through
// the formatter's line numbering ("%" and "O" lines included).
std::string format_toolpath_lines_with_formatter(std::string_view body, GCodeFormatter& formatter);
// The same, appended to `out`.
void append_toolpath_lines_with_formatter(std::string& out, std::string_view body, GCodeFormatter& formatter);

}  // namespace core::gcode::generate_gcode_header_footer

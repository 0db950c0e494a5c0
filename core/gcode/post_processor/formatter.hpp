#pragma once
// The template engine of post-processor definitions: fills the placeholders
// of header, footer and command templates from the values of one job, and
// numbers the lines of one program (header, bodies and footer in turn) when
// the definition asks for line numbers. Placeholders it does not know are
// left as they are (validation reports them). The one failure is a block
// that would expand past kMaxBlockBytes, which is refused before it is
// written.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/gcode/text/post_processor_types.hpp"
#include "core_types/result.hpp"

namespace core::gcode::post_processor::formatter {

// The local time now as "%Y-%m-%d %H:%M" (2025-03-07 14:05).
std::string current_local_date_time();

// The most text one block of a program (its header, its footer, or one entry
// of either) may expand to. Real blocks are a few hundred bytes, and a
// definition file holds at most 1 MiB, so only a template whose placeholders
// multiply a long value (the job name in thousands of places) comes near it.
inline constexpr std::size_t kMaxBlockBytes = std::size_t{4} << 20;

// "The post-processor "X" writes more than 4 MB for one block of its
// program; check its header and footer templates."
std::string block_too_large_message(const types::PostProcessor& post);

// The values of one job that fill the templates. Lengths are in the job's
// unit as given; nothing is converted.
struct FormatContext {
  std::string job_name = "Untitled";
  std::string date = current_local_date_time();
  std::optional<std::uint32_t> tool_number;  // none: tool 1
  std::optional<float> tool_diameter;
  std::optional<std::pair<float, float>> start_xy;  // none: home X and Y
  float safe_z = 5.0f;
  float home_x = 0.0f;
  float home_y = 0.0f;
  float home_z = 0.0f;
  std::uint32_t spindle_speed = 10000;
  float feed_rate = 500.0f;
  bool is_inch = false;
};

// The template engine of one program. It keeps a reference to the
// definition, which must outlive it, and the running line number, which
// starts at the definition's `line_number_start`.
class GCodeFormatter {
 public:
  explicit GCodeFormatter(const types::PostProcessor& post);
  explicit GCodeFormatter(types::PostProcessor&&) = delete;  // would dangle

  // The template with its placeholders replaced, in a fixed order in which
  // each step also sees what the steps before it inserted. The job name is
  // inserted last, into every "{name}" of the template and of what the
  // steps inserted, cleaned for a comment of the definition's style (see
  // comment_text.hpp) and with its braces as square brackets, so that it
  // stays inside a comment and never brings in placeholders of its own.
  // Where the expanded text puts it outside a comment (a command may close
  // one, or start a new line) it is written as a comment of that style: "(name)" in place, "; name" at the end of its line, or
  // not at all for a definition without comments. May hold several lines,
  // or be empty. Refused (block_too_large_message) when the template or
  // any step of its expansion is longer than `limit` bytes, before that
  // text is made.
  core_types::Result<std::string> process_template(std::string_view text, const FormatContext& context,
                                                   std::size_t limit = kMaxBlockBytes) const;

  // "N<number> " (when numbering is on), the line and a line feed. With
  // numbering on, a number past `line_number_max` first goes back to
  // `line_number_start`, and the count grows by the increment, stopping at
  // 4294967295.
  std::string format_line(std::string_view line);
  // The same, appended to `out`.
  void append_line(std::string& out, std::string_view line);
  // Counts `count` lines as if they had been formatted, without writing them:
  // lines a later pass drops still use up their numbers.
  void skip_lines(std::uint64_t count);

  // An expanded template cut into lines and appended to `out`: empty pieces
  // give no line, "%" and program numbers ("O" followed by a digit) are
  // written without a line number, every other piece as append_line does.
  void append_template_lines(std::string& out, std::string_view expanded);

  // Every entry of the header or footer sequence expanded and appended as
  // append_template_lines does; refused when the entries together expand
  // past kMaxBlockBytes.
  core_types::Result<std::string> generate_header(const FormatContext& context);
  core_types::Result<std::string> generate_footer(const FormatContext& context);

  // The number the next numbered line gets (before any wrap to the start).
  std::uint32_t line_number() const { return line_number_; }

  const types::PostProcessor& post() const { return *post_; }

 private:
  core_types::Result<std::string> generate_sequence(const std::vector<std::string>& sequence,
                                                    const FormatContext& context);
  // The number of the next line, counted.
  std::uint32_t next_number();

  const types::PostProcessor* post_;
  std::uint32_t line_number_;
};

// The dwell that lets the spindle reach its speed: the `dwell` command with
// "{seconds}" as the spin-up time with one decimal; none when the spin-up
// time is not above 0.
std::optional<std::string> spindle_dwell_command(const types::PostProcessor& post);

// The `tool_length_offset` command for this tool, if the definition has one.
std::optional<std::string> tool_length_offset_command(const types::PostProcessor& post, std::uint32_t tool_number);

// Points along the arc from the start to the end about the centre, on the
// circle through the start: `segments` + 1 points from the start angle to the
// end angle. A clockwise arc sweeps down from the start angle, a counter-
// clockwise one up; start and end on the same angle give no sweep. With 0
// segments the list holds the start point alone.
std::vector<std::pair<float, float>> linearize_arc(bool clockwise, std::uint32_t segments, float start_x,
                                                   float start_y, float end_x, float end_y, float centre_x,
                                                   float centre_y);

}  // namespace core::gcode::post_processor::formatter

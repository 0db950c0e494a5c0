/*
 * Joins the pieces of a program into one string while one modal state and one line numbering run
 * through all of them. Formatted text, single lines and the head of a body are compacted line by
 * line. The tail of a body is copied ready-made, and the state it ended in replaces the current
 * one, so pieces must be added in program order.
 */
#include "core/gcode/saving/program_assembly.hpp"

#include "core/gcode/text/program_reader_scan.hpp"
#include "core_types/blank_text.hpp"

namespace core::gcode::format_toolpaths_for_saving {

namespace scan = program_reader::scan;

CompactingProgram::CompactingProgram(std::string& out, post_processor::formatter::GCodeFormatter& formatter)
    : out_(out), formatter_(formatter) {}

void CompactingProgram::add_formatted(std::string_view text) {
  scan::for_each_line(text, [&](const scan::Line& line) {
    modal_feed::append_compacted_line(out_, scan::without_carriage_returns(line.text), state_);
  });
}

void CompactingProgram::add_line(std::string_view line) {
  line_.clear();
  formatter_.append_line(line_, line);
  line_.pop_back();
  modal_feed::append_compacted_line(out_, line_, state_);
}

void CompactingProgram::add_body(std::string_view body, const modal_feed::CompactedBody& compacted) {
  std::uint32_t place = 0;
  scan::for_each_line(body.substr(0, compacted.head_size), [&](const scan::Line& line) {
    const std::string_view trimmed = core_types::blank_text::trim(line.text);
    if (trimmed.empty()) return;
    add_line(trimmed);
    ++place;
  });
  // Without a state after, nothing of the tail is added and the state left by the head stands.
  if (!compacted.state_after) return;
  if (!formatter_.post().format.line_numbers) {
    out_ += compacted.tail;
  } else {
    // Dropped lines still use up their numbers.
    const std::uint32_t* line_place = compacted.tail_places.data();
    scan::for_each_line(compacted.tail, [&](const scan::Line& line) {
      // With 2 lines counted and the next kept line at place 4, two numbers are skipped.
      formatter_.skip_lines(*line_place - place);
      formatter_.append_line(out_, line.text);
      place = *line_place++ + 1;
    });
    formatter_.skip_lines(compacted.lines - place);
  }
  state_ = *compacted.state_after;
}

}  // namespace core::gcode::format_toolpaths_for_saving

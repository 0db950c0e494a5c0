#include "core/gcode/saving/program_assembly.hpp"

#include "core_types/blank_text.hpp"

namespace core::gcode::format_toolpaths_for_saving {

CompactingProgram::CompactingProgram(std::string& out, post_processor::formatter::GCodeFormatter& formatter)
    : out_(out), formatter_(formatter) {}

void CompactingProgram::add_formatted(std::string_view text) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    modal_feed::append_compacted_line(out_, line, state_);
  }
}

void CompactingProgram::add_line(std::string_view line) {
  line_.clear();
  formatter_.append_line(line_, line);
  line_.pop_back();
  modal_feed::append_compacted_line(out_, line_, state_);
}

void CompactingProgram::add_body(std::string_view body, const modal_feed::CompactedBody& compacted) {
  std::uint32_t place = 0;
  const std::string_view head = body.substr(0, compacted.head_size);
  for (std::size_t start = 0; start < head.size();) {
    std::size_t end = head.find('\n', start);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = core_types::blank_text::trim(head.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    add_line(line);
    ++place;
  }
  if (!compacted.state_after) return;
  if (!formatter_.post().format.line_numbers) {
    out_ += compacted.tail;
  } else {
    // Dropped lines still use up their numbers.
    std::size_t start = 0;
    for (const std::uint32_t line_place : compacted.tail_places) {
      const std::size_t end = compacted.tail.find('\n', start);
      formatter_.skip_lines(line_place - place);
      formatter_.append_line(out_, std::string_view(compacted.tail).substr(start, end - start));
      place = line_place + 1;
      start = end + 1;
    }
    formatter_.skip_lines(compacted.lines - place);
  }
  state_ = *compacted.state_after;
}

}  // namespace core::gcode::format_toolpaths_for_saving

#pragma once
// A program put together from pieces in order (header, bodies, the lines
// between them, footer) with its lines numbered by one formatter and
// compacted as compact_posted_motion would compact the whole program. Bodies
// come compacted ahead, on their own (modal_feed::compact_body_ahead); only
// their heads and the few lines between them are compacted here, so the
// work of joining grows with the number of bodies, not with their length.

#include <string>
#include <string_view>

#include "core/gcode/text/modal_feed.hpp"
#include "core/gcode/post_processor/formatter.hpp"

namespace core::gcode::format_toolpaths_for_saving {

class CompactingProgram {
 public:
  // Appends to `out`, numbering through `formatter`; both must outlive it.
  CompactingProgram(std::string& out, post_processor::formatter::GCodeFormatter& formatter);

  // Whole lines the formatter has written already (a header or a footer).
  void add_formatted(std::string_view text);
  // One line to number, as it is.
  void add_line(std::string_view line);
  // A posted body and what compact_body_ahead made of it; every line not
  // blank is numbered, trimmed.
  void add_body(std::string_view body, const modal_feed::CompactedBody& compacted);

 private:
  std::string& out_;
  post_processor::formatter::GCodeFormatter& formatter_;
  modal_feed::CompactionState state_;
  std::string line_;
};

}  // namespace core::gcode::format_toolpaths_for_saving

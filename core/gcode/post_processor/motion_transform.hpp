#pragma once
// Rewriting one toolpath body into the words and number formats of one
// post-processor definition: its motion commands, its decimals, its arc form,
// and straight moves in place of arcs where it cannot take them (or not of
// that radius). Pure text to text: no header, footer, line numbers, units
// conversion or limits. It never fails; lines it cannot read as motion pass
// through unchanged.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/gcode/text/post_processor_types.hpp"
#include "core/gcode/text/program_reader_scan.hpp"

namespace core::gcode::post_processor::motion_transform {

// The body rewritten line by line, every line ended by one line feed.
// Comment-only and blank lines become empty lines. `is_inch` chooses the
// decimals and makes radii count in inches where the definition's maximum
// arc radius and the split of arcs into straight moves count millimetres.
std::string transform_toolpath_body_for_post_processor(std::string_view body, const types::PostProcessor& post,
                                                       bool is_inch);

// A straight move as the rewrite writes it: the definition's rapid or
// linear command, then `words` words, each its separator (the definition's
// coordinate spacing), its letter (X, Y, Z, S or F, in that order) and its
// number, with a final F word when `feed`.
struct WrittenMove {
  bool rapid = false;
  std::uint32_t words = 0;
  bool feed = false;
};

// The same rewrite a line at a time, for a pass that reads the lines itself.
class BodyRewriter {
 public:
  BodyRewriter(const types::PostProcessor& post, bool is_inch);
  ~BodyRewriter();
  BodyRewriter(const BodyRewriter&) = delete;
  BodyRewriter& operator=(const BodyRewriter&) = delete;

  // The next line of the body (without its line feed), rewritten and
  // appended to `out` with a line feed.
  void line(std::string_view line, std::string& out);
  // The same for a line whose code (`code`: trimmed, with no comment) the
  // caller has split into its words at blanks, as
  // program_reader::scan::for_each_word splits it; `words` are views into
  // `code`, at least one. `written`, when not empty, holds beside each word
  // lettered F, I, J, S, X, Y or Z (either case) the written digits of its
  // number (program_reader::scan::written_digits with decimals() for the
  // letter, feed_decimals() for F), read once by the caller.
  void words(std::string_view code, std::span<const std::string_view> words, std::string& out,
             std::span<const std::optional<program_reader::scan::WrittenDigits>> written = {});
  // The digits the rewrite writes after the point: of coordinates and of
  // feeds.
  std::uint64_t decimals() const;
  std::uint64_t feed_decimals() const;
  // What the last line given was written as, when it was one straight move
  // (one line); none for anything else.
  const std::optional<WrittenMove>& written_move() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The number of a G word: "G" or "g", then an unsigned decimal integer (an
// optional "+", one or more digits, at most 4294967295) and nothing else;
// white space around the word is ignored. G1 and g01 give 1; G1.0, G, G-1
// and G1X5 give none.
std::optional<std::uint32_t> parse_leading_g(std::string_view word);

}  // namespace core::gcode::post_processor::motion_transform

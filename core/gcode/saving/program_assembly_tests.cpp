/*
 * Builds each program twice and compares the two texts: once numbered in full and then compacted
 * as a whole, once joined by CompactingProgram from bodies compacted ahead. The whole-program way
 * is the reference, so no expected text is written out by hand. Both ways walk the same list of
 * pieces, each with a formatter of its own, because the numbering moves on with the lines it
 * writes.
 */
#include "core/gcode/saving/program_assembly.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gcode/saving/generate_gcode_header_footer.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace program_assembly_tests {

using post_processor::formatter::GCodeFormatter;

// A piece of a program: text the formatter wrote already, one line to
// number, or a posted body.
struct Piece {
  enum class Kind { Formatted, Line, Body } kind;
  std::string text;
};

Piece formatted(std::string text) { return {Piece::Kind::Formatted, std::move(text)}; }
Piece line(std::string text) { return {Piece::Kind::Line, std::move(text)}; }
Piece body(std::string text) { return {Piece::Kind::Body, std::move(text)}; }

// The program numbered in one go and then compacted as a whole.
std::string compacted_at_once(const std::vector<Piece>& pieces, const post_processor::types::PostProcessor& post) {
  GCodeFormatter formatter(post);
  std::string program;
  for (const Piece& piece : pieces) {
    switch (piece.kind) {
      case Piece::Kind::Formatted: program += piece.text; break;
      case Piece::Kind::Line: program += formatter.format_line(piece.text); break;
      case Piece::Kind::Body:
        generate_gcode_header_footer::append_toolpath_lines_with_formatter(program, piece.text, formatter);
        break;
    }
  }
  // Numbering is finished before anything is dropped, so a dropped line has already taken its
  // number. The joined way has to reach the same numbers by skipping.
  return modal_feed::compact_posted_motion(program);
}

// The same program with every body compacted ahead on its own.
std::string compacted_in_pieces(const std::vector<Piece>& pieces, const post_processor::types::PostProcessor& post) {
  GCodeFormatter formatter(post);
  std::string program;
  CompactingProgram compacting(program, formatter);
  for (const Piece& piece : pieces) {
    switch (piece.kind) {
      case Piece::Kind::Formatted: compacting.add_formatted(piece.text); break;
      case Piece::Kind::Line: compacting.add_line(piece.text); break;
      case Piece::Kind::Body:
        // The flag has to match the post's setting: with numbers on, add_body walks tail_places
        // next to the tail's lines, and with numbers off it copies the tail as it is.
        compacting.add_body(piece.text, modal_feed::compact_body_ahead(piece.text, post.format.line_numbers));
        break;
    }
  }
  return program;
}

TEST(CompactingProgram, BodiesCompactedAheadJoinAsTheWholeProgramCompacts) {
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
  };
  // Most lists put a repeated height or feed where two pieces meet. In the drifting case Z5,
  // Z5.00009 and Z5.00015 lie close one by one while the sum grows, so the result depends on which
  // height the next one is compared with, and both ways must choose alike.
  const Case cases[] = {
      {"a body's first rapid repeats the height in front",
       {formatted("G0 Z5\n"), line("G0 Z5"), body("G0 Z5\nG0 X1 Y1\nG1 Z-1 F100\nG1 X2 F100\n"), line("G0 Z5"),
        body("G0 Z5.000\nG0 X3\nG1 Z-1 F100\n")}},
      {"rapids drifting from the height in front, one by one",
       {line("G0 Z5"), body("G0 Z5.00009\nG0 Z5.00015\nG0 Z5.0002\nG0 X1\nG1 Z-1 F50\n"), line("G0 Z5.0001"),
        body("G0 Z5.00015\nG0 X1\nG1 Z-1 F50\n")}},
      {"the feed of the body before",
       {body("G0 X0\nG1 Z-1 F300\nG1 X5 F300\n"), line("G0 Z5"), body("G1 X6 F300\nG1 X7 F200\nG1 X8 F200\n"),
        body("G2 X1 Y1 I1 J0 F200\nG1 X9 F300\n")}},
      {"a body without a feed word or without anything but rapids",
       {body("G1 X1 F300\n"), body("G0 Z5\nG0 X1 Y1\nG0 Z5\n"), body("G0 Z5\nG1 Z-1 F300\nG1 X4 F300\n"),
        body("G0 X1 Y1\nG0 X2 Y2\n"), body("G1 X3 F300\n")}},
      {"repeats dropped after the head use up their numbers",
       {line("G0 Z5"), body("G0 X1\nG1 Z-1 F100\nG0 Z5\nG0 Z5\nG0 Z5.00001\nG1 X3 F100\nG1 X4 F100\n"),
        line("G0 Z5"), body("G0 Z5\nG0 Z5\nG1 X1 F100\nG0 Z5\nG0 Z5\n")}},
      {"comments, blank lines, carriage returns and block numbers",
       {formatted("%\n(header)\n \nG0 Z5\n"),
        body(" (c)\r\n\n  N5 G1 X1 F300\r\nG0 Z5\nG0 Z5\nN7 G1 X2 F300 \n"), line("(between)"), line(""),
        body("\n(only)\n(comments)\n\n"), body(""), body("G0Z5\nG0 Z5\ng0 z5\nG00 Z5.00004\nG1 X1 f300\n"),
        formatted("G0 Z5\nM5\n%\n")}},
      {"a body whose last line has no line feed",
       {body("G0 Z5\nG1 X1 F20"), body("G1 X2 F20\nG0 Z5"), body("G0 Z5\nG1 X3 F20\n")}},
  };
  post_processor::types::PostProcessor post = testing::builtin_named("GRBL 1.1");
  struct Numbering {
    const char* name;
    bool on;
    std::uint32_t start, increment, max;
  };
  // Without numbers the tail is copied whole; with them it is walked line by line, so both
  // branches of add_body run. A highest number of 3 makes the numbers wrap within a few lines, and
  // skipped lines must wrap just as written ones do.
  const Numbering numberings[] = {
      {"no numbers", false, 10, 10, 99999},
      {"numbers by tens", true, 10, 10, 99999},
      {"numbers wrapping after 3", true, 1, 1, 3},
  };
  for (const Numbering& numbering : numberings) {
    post.format.line_numbers = numbering.on;
    post.format.line_number_start = numbering.start;
    post.format.line_number_increment = numbering.increment;
    post.format.line_number_max = numbering.max;
    for (const Case& c : cases) {
      EXPECT_EQ(compacted_in_pieces(c.pieces, post), compacted_at_once(c.pieces, post))
          << c.name << ", " << numbering.name;
    }
  }
}

}  // namespace program_assembly_tests
}  // namespace core::gcode::format_toolpaths_for_saving

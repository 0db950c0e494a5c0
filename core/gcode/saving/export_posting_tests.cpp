/*
 * Checks that the one-pass posting gives exactly what the separate passes give when run one after
 * the other. The expected text is built by the plunge pass, the removal of warning lines and the
 * motion rewrite in that order, and every body in the table is run against every post-processor
 * definition, with and without plunge height, in both units. Compaction and the change message are
 * then switched on, alone and together, and compared with the same work done on the finished text.
 * A second test covers plunge heights that must leave the body as it was.
 */
#include "core/gcode/saving/export_posting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/text/modal_feed.hpp"
#include "core/gcode/passes/plunge_height.hpp"
#include "core/gcode/post_processor/manager.hpp"
#include "core/gcode/post_processor/motion_transform.hpp"
#include "core/gcode/text/post_processor_types.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace export_posting_tests {

namespace types = post_processor::types;

// Bodies whose lines the one reading takes in every way it can: words it
// hands on read, words it must leave to the motion rewrite's own reading,
// and plunges put in before a line turns out to fall outside.
struct Case {
  // Used only in the failure trace, to tell which body went wrong.
  const char* what;
  std::string_view body;
};

// The bodies put the edge cases of several steps side by side. In "pauses before a tool number",
// for example, M0, M0, T2 has one pause followed by another pause and one followed by the tool
// number, " M0 " and " T2 " need trimming, a blank line parts a later pair, and the last M0 has no
// line after it.
constexpr Case kCases[] = {
    {"plunge with its own G1", "G0 Z5\nG0 X1 Y1\nG1 Z-1 F100\nG1 X5 Y5\n"},
    {"plunge on a modal G1", "G0 Z5\nG1 X1 Y1 F100\nZ-1\nX2 Y3\n"},
    {"indented modal plunge, CR LF", "G0 Z5\r\nG1 X1 Y1 F100\r\n   Z-1\r\nX2\r\n"},
    {"outside after a plunge", "G0 Z5\nG1 X1 Y1 F100\nG1 Z-1\nG91\nG1 X1\n"},
    {"outside before a plunge", "G54\nG0 Z5\nG1 X1 Y1 F100\nG1 Z-1\n"},
    {"M word beside an axis after a plunge", "G0 Z5\nG1 X0 Y0 F100\nG1 Z-1\nM3 X1\nG1 X4\n"},
    {"comments", "G0 Z5 (up)\nG1 X1 Y1 F100 ; on\nG1 Z-1 (down (deep))\n(only a comment)\nG1 X3\n"},
    {"packed words", "G0Z5\nG1X1Y1F100\nG1Z-1\nG1X3Y3\n"},
    {"digits split by blanks", "G0 Z 5\nG1 X1 Y 1 0 F100\nG1 Z- 1\nG1 X 3\n"},
    {"percent signs", "%\nG0 Z5 %\nG1 X1 Y1 F100\nG1 %Z-1\nG4 P2 %\nM5 %\n%\n"},
    {"runs of blanks between words and after them", "G0 Z5\nG1  X1\tY1 F100 \nG1 Z-1  \n\tG1 X2 \t Y2\n"},
    {"blanks beyond ASCII", "G0\u00a0Z5\nG1\u2003X1 Y1 F100\nG1 Z-1\u3000\n\u00a0X2\n"},
    {"lower case", "g0 z5\ng1 x1 y1 f100\ng1 z-1\nx2 y2\n"},
    {"arcs", "G0 Z5\nG0 X0 Y0\nG1 Z-1 F100\nG2 X10 Y0 I5 J0\nG3 X0 Y0 I-5 J0 Z-2\nG2 X0 Y0 I3 J0\n"},
    {"block numbers", "N10 G0 Z5\nN20 G1 X1 Y1 F100\nN30 G1 Z-1\nN40 X2\n"},
    {"more words than a line usually has",
     "G0 Z5\nG1 X1 Y1 F100\nG1 Z-1 F100 S1000 T1 H1 N5 F90 S900 T2 H2 N6 F80 S800\nG1 X1 Y2 Z3 F4 S5 X6 Y7 Z8 F9 S1 "
     "X2 Y3\n"},
    {"warning lines", "(Warning: too deep)\nG0 Z5\nG1 X1 Y1 F100\nG1 Z-1\n(Warning: again)\nG1 X2\n"},
    {"blank lines, no final line feed", "G0 Z5\n\n  \nG1 X1 Y1 F100\n\t\nG1 Z-1"},
    {"numbers the motion rewrite reads the long way",
     "G0 Z5.0000000000000001\nG1 X1e3 Y2 F100\nG1 Z-1.234567890123456789\nG1 X+1 Y.5\nG1 X1. Y-0\n"},
    {"words that do not read", "G0 Z5\nG1 X1 Y1 F100\nG1 Z-1\nG1 X1-2 Y..3\nG1 Xabc\n"},
    {"a feed held over a rapid", "G0 Z5\nG1 X1 Y1 F100\nG0 Z5\nZ-1\nG1 Z-1\n"},
    {"tool lines", "M5\nM0\nT2\nS16000 M3\nG4 P2\nG0 Z5\nG1 X1 Y1 F100\nG1 Z-1\n"},
    {"repeated heights and feeds",
     "G0 Z5\nG0 Z5.00001\nG0 X1 Y1\nG1 Z-1 F100\nG1 X2 F100\nG0 Z5\n\nG0 Z5\nG1 X3 Y3 Z-1 F100.0\nG1 X4 S900 F90\n"
     "G0 Z5 F90\nG0 Z5\nG1 X5 F90\n"},
    {"a head without a feed", "G0 Z5\nG0 X1 Y1\nG0 Z5\nG1 Z-1\n"},
    {"pauses before a tool number",
     "G0 Z5\nG1 X1 Y1 F100\nG0 Z5\nM5\nM0\nT2\nS16000 M3\nG0 X2 Y2\nG1 Z-1 F100\nM0\nM0\nT2\n M0 \n T2 \nM0\n\nT2\n"
     "M0\nG1 X3\nT2\nM0"},
    {"empty", ""},
};

// What the two passes give one after the other.
PlungedAndPosted in_turn(std::string_view body, bool plunge, std::uint64_t decimals, float height,
                         const types::PostProcessor& post, bool inch) {
  // The compacted part stays unset here; the test compares it on its own with expect_same.
  PlungedAndPosted expected;
  std::string plunged = plunge ? plunge_height::rapid_to_plunge_height(body, decimals, height) : std::string(body);
  // Set only when the text really changed, so a body that gets no rapid must give none even with
  // the plunge height switched on.
  if (plunged != body) expected.plunged = plunged;
  // Warning lines go after the plunge pass: the plunged text still holds them, while the posted
  // text does not.
  expected.posted = post_processor::motion_transform::transform_toolpath_body_for_post_processor(
      body_warnings::without_warning_lines(plunged), post, inch);
  return expected;
}

void expect_same(const modal_feed::CompactedBody& read, const modal_feed::CompactedBody& expected) {
  EXPECT_EQ(read.head_size, expected.head_size);
  EXPECT_EQ(read.tail, expected.tail);
  EXPECT_EQ(read.tail_places, expected.tail_places);
  EXPECT_EQ(read.lines, expected.lines);
  // Both sides must agree before the values are read, since the block below dereferences both on
  // the strength of one. A failure here leaves only this helper, and the calling test goes on.
  ASSERT_EQ(read.state_after.has_value(), expected.state_after.has_value());
  if (read.state_after) {
    EXPECT_EQ(read.state_after->last_rapid_z, expected.state_after->last_rapid_z);
    EXPECT_EQ(read.state_after->feed, expected.state_after->feed);
  }
}

// Every built-in definition, and GRBL's with motion commands and spacing
// that a straight move's line does not read as its words alone.
std::vector<std::pair<std::string, types::PostProcessor>> definitions() {
  const post_processor::manager::PostProcessorManager registry;
  // The definitions are copied, so the returned list does not depend on the local registry.
  std::vector<std::pair<std::string, types::PostProcessor>> out(registry.definitions().begin(),
                                                                registry.definitions().end());
  const types::PostProcessor& grbl = *registry.get_by_name("GRBL 1.1");
  // Nine pairs, each used spaced and then packed with line numbers, add 18 definitions to the
  // built-in ones. They include commands of two words, with blanks at either end, in lower case,
  // with a comment attached, and a rapid with no text at all.
  const std::pair<const char*, const char*> commands[] = {
      {"G00", "G01"}, {"N5 G0", "N6 G1"}, {" G0", "G1 "}, {"G0 G90", "G1F"}, {"g0", "g1"}, {"", "X"}, {"G0.", "G1(x)"},
      {"G53", "G17"}, {"N5G0", "(x)G1"},
  };
  for (const auto& [rapid, linear] : commands) {
    // A fresh copy for each pair, so the packed and numbered settings made further down do not
    // carry over to the next one.
    types::PostProcessor post = grbl;
    post.commands.rapid = rapid;
    post.commands.linear = linear;
    out.emplace_back(std::string("GRBL with \"") + rapid + "\" and \"" + linear + "\"", post);
    post.format.coordinate_spacing = false;
    post.format.line_numbers = true;
    out.emplace_back(out.back().first + ", packed, numbered", post);
  }
  return out;
}

TEST(ExportPosting, ReadingOnceGivesWhatThePassesGiveInTurn) {
  for (const auto& [name, post] : definitions()) {
    for (const Case& c : kCases) {
      for (const bool plunge : {false, true}) {
        for (const bool inch : {false, true}) {
          SCOPED_TRACE(name + ", " + c.what + (plunge ? ", plunge height" : "") + (inch ? ", inch" : ""));
          // The decimals follow the unit, as the plunge pass and the rewrite have to write heights
          // alike.
          const std::uint64_t decimals = inch ? post.format.decimal_places_inch : post.format.decimal_places_mm;
          // 0.08 inch is 2.032 mm, so both heights are positive and below the Z5 the bodies start
          // from.
          const float height = inch ? 0.08f : 2.0f;
          const PlungedAndPosted expected = in_turn(c.body, plunge, decimals, height, post, inch);
          const PlungedAndPosted read = plunged_and_posted(c.body, plunge, decimals, height, post, inch);
          EXPECT_EQ(read.plunged, expected.plunged);
          EXPECT_EQ(read.posted, expected.posted);
          EXPECT_FALSE(read.compacted.has_value());
          for (const bool numbered : {false, true}) {
            const PlungedAndPosted compacted = plunged_and_posted(c.body, plunge, decimals, height, post, inch, numbered);
            EXPECT_EQ(compacted.posted, expected.posted);
            // Guards the dereference that follows, and holds for the empty body too: asking for
            // compaction must give a result even when there is nothing to compact.
            ASSERT_TRUE(compacted.compacted.has_value());
            // The reference compacts the finished text in a separate pass, so compacting while
            // writing has to reach the same head, tail, places and final state.
            expect_same(*compacted.compacted, modal_feed::compact_body_ahead(expected.posted, numbered));
          }
          // The message of a V-bit change, and one whose pause and tool
          // number are moves the rewrite writes.
          const ChangeMessage changes[] = {{"(Change to the V-bit)", post.commands.program_stop.value_or("M0"), "T2"},
                                           {"(Odd)", "G1 X1.000 Y1.000", "G0 Z5.000"}};
          for (const ChangeMessage& change : changes) {
            SCOPED_TRACE(change.message);
            const std::string posted = with_change_message(expected.posted, change);
            // Compaction is passed as nullopt only to reach the last parameter; this call checks
            // the message by itself.
            EXPECT_EQ(plunged_and_posted(c.body, plunge, decimals, height, post, inch, std::nullopt, &change).posted,
                      posted);
            for (const bool numbered : {false, true}) {
              const PlungedAndPosted compacted =
                  plunged_and_posted(c.body, plunge, decimals, height, post, inch, numbered, &change);
              EXPECT_EQ(compacted.posted, posted);
              ASSERT_TRUE(compacted.compacted.has_value());
              // The reference is compacted from the text that already holds the message, because
              // the added lines count in the compacted body as well.
              expect_same(*compacted.compacted, modal_feed::compact_body_ahead(posted, numbered));
            }
          }
        }
      }
    }
  }
}

TEST(ExportPosting, HeightsTheRewriteWouldNotWriteLeaveTheBody) {
  const post_processor::manager::PostProcessorManager registry;
  const types::PostProcessor& post = *registry.get_by_name("GRBL 1.1");
  constexpr std::string_view body = "G0 Z5\nG1 X1 Y1 F100\nG1 Z-1\n";
  // Each value slips past a different check: zero and -1 fail a test for more than 0, infinity
  // passes it, and NaN compares false both ways, so a test for 0 or less would let it through.
  for (const float height : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    const PlungedAndPosted read = plunged_and_posted(body, true, 3, height, post, false);
    // Plunge is asked for in the call, so the missing plunged text comes from the height alone.
    EXPECT_FALSE(read.plunged.has_value()) << height;
    // The body has no warning lines, so the rewrite can be run on it directly for the comparison.
    EXPECT_EQ(read.posted, post_processor::motion_transform::transform_toolpath_body_for_post_processor(body, post, false));
  }
}

}  // namespace export_posting_tests
}  // namespace core::gcode::format_toolpaths_for_saving

/*
 * Pins the exact text of the rectangle passes for small cases whose numbers can be worked out by
 * hand. Helpers build a configuration and the parameters for an inside, on-line or outside pass, a
 * test changes what it is about, and the result is compared with the expected lines, either whole
 * or as the block of one corner. Corners are visited after the start corner, which comes last, so
 * the position of a corner in the text depends on the start index and the direction. Feed words
 * are part of the expected text and differ between the passes, so a changed F makes a test fail
 * like a changed coordinate does.
 */
#include "core/gcode/profile/rectangle/rect_cut.hpp"
#include "core_types/units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace core::gcode::profile::rectangle {
namespace rect_cut_tests {

using fillet::FilletType;

// Ends each line with a newline, the last one too, as the passes do; blocks can therefore be
// joined with + to form a longer expected text.
std::string lines(std::initializer_list<const char*> ls) {
  std::string out;
  for (const char* l : ls) (out += l) += '\n';
  return out;
}

// Three decimals round to 0.001, enough for most expected numbers; tests that need more raise it
// themselves. `sharp_corners` keeps its default here, and outside tests that need it set do so on
// their copy.
gcode::GCodeConfig config(float cutter_diameter, std::uint64_t start = 0) {
  gcode::GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000.0f;
  c.cutter_diameter = cutter_diameter;
  c.start_point_index = start;
  return c;
}

// Tool-centre rectangle 13..87 × 23..67 of a 6 mm tool inside the drawn
// rectangle 10..90 × 20..70.
RectCutParams inside(std::array<float, 4> radii, std::array<FilletType, 4> types = {}) {
  // Types that are left out are value-initialised, and so are the internal bits and the rotation;
  // a test sets those it needs afterwards.
  RectCutParams p;
  p.centre_x = 50.0f;
  p.centre_y = 45.0f;
  p.corner_radius = radii;
  // A radius of 5 leaves 2 for the path of the tool centre, while 3 and 2 both leave 0.
  // Not-a-number gives 0 as well, because std::max keeps its first argument when the comparison is
  // false.
  for (std::size_t k = 0; k < 4; ++k) p.tool_centre_radius[k] = std::max(0.0f, radii[k] - 3.0f);
  p.fillet_type = types;
  p.width = 80.0f;
  p.height = 50.0f;
  p.left = 13.0f;
  p.right = 87.0f;
  p.bottom = 23.0f;
  p.top = 67.0f;
  p.tool_radius = 3.0f;
  return p;
}

// ---------------------------------------------------------------------------
// Inside passes
// ---------------------------------------------------------------------------

TEST(InsideCut, RoundedCornersBothWays) {
  // The tool path has radius 5 − 3 = 2. At the top-right corner it runs from (85, 67) about the
  // centre (85, 65), hence J-2, to (87, 65).
  const RectCutParams p = inside({5, 5, 5, 5});
  EXPECT_EQ(clockwise_inside_cut(p, config(6)), lines({
                                                    "G1 X85.000 Y67.000 F1000",
                                                    "G2 X87.000 Y65.000 I0.000 J-2.000",
                                                    "G1 X87.000 Y25.000 F1000",
                                                    "G2 X85.000 Y23.000 I-2.000 J0.000",
                                                    "G1 X15.000 Y23.000 F1000",
                                                    "G2 X13.000 Y25.000 I0.000 J2.000",
                                                    "G1 X13.000 Y65.000 F1000",
                                                    "G2 X15.000 Y67.000 I2.000 J0.000",
                                                }));
  // The walk now begins down the left side with corner 3. The feed word sits elsewhere than in the
  // clockwise text: after the opening line it is on the arcs and not on the lines.
  EXPECT_EQ(anti_clockwise_inside_cut(p, config(6)), lines({
                                                         "G1 X13.000 Y25.000 F1000",
                                                         "G3 X15.000 Y23.000 I2.000 J0.000 F1000",
                                                         "G1 X85.000 Y23.000",
                                                         "G3 X87.000 Y25.000 I0.000 J2.000 F1000",
                                                         "G1 X87.000 Y65.000",
                                                         "G3 X85.000 Y67.000 I-2.000 J0.000 F1000",
                                                         "G1 X15.000 Y67.000",
                                                         "G3 X13.000 Y65.000 I0.000 J-2.000 F1000",
                                                     }));
}

// With nothing to round, a pass is four lines to the corners of the tool-centre rectangle. The
// last ends at the start corner (13, 67), and the feed word appears once, on the first line.
TEST(InsideCut, SharpCornersBothWays) {
  const RectCutParams p = inside({0, 0, 0, 0});
  EXPECT_EQ(clockwise_inside_cut(p, config(6)),
            lines({"G1 X87.000 Y67.000 F1000", "G1 X87.000 Y23.000", "G1 X13.000 Y23.000", "G1 X13.000 Y67.000"}));
  EXPECT_EQ(anti_clockwise_inside_cut(p, config(6)),
            lines({"G1 X13.000 Y23.000 F1000", "G1 X87.000 Y23.000", "G1 X87.000 Y67.000", "G1 X13.000 Y67.000"}));
}

// Radii are given for corner 1 alone, which a clockwise pass from corner 0 visits first, so the
// relief opens the text and picks up the feed word of the first move.
TEST(InsideCut, ReliefAtTheFirstCornerClockwise) {
  struct Case {
    const char* name;
    FilletType type;
    float radius;
    std::string block;
  };
  // The dog-bone with r = 5 is a circle about (86.464, 66.464) that crosses the top edge at x =
  // 82.929. The tool rolls about that crossing with its own radius 3, then follows the relief at
  // radius 5 − 3 = 2. With r = 3 nothing is left to follow, so the two rolling arcs meet at the
  // centre. The T-bones work alike with the circle on an edge: the entry one is centred on (85,
  // 70) and the exit one on (90, 65).
  const Case cases[] = {
      {"dog-bone without tip radius", FilletType::DogBone, 3,
       lines({"G1 X85.757 Y67.000 F1000", "G3 X87.879 Y67.879 I0.000 J3.000", "G3 X87.000 Y65.757 I2.121 J-2.121"})},
      {"dog-bone with tip radius 2", FilletType::DogBone, 5,
       lines({"G1 X82.929 Y67.000 F1000", "G3 X85.050 Y67.879 I0.000 J3.000", "G2 X87.879 Y67.879 I1.414 J-1.414",
              "G2 X87.879 Y65.050 I-1.414 J-1.414", "G3 X87.000 Y62.929 I2.121 J-2.121"})},
      {"T-bone through the entry edge", FilletType::TBoneEntry, 5,
       lines({"G1 X80.000 Y67.000 F1000", "G3 X83.000 Y70.000 I0.000 J3.000", "G2 X85.000 Y72.000 I2.000 J0.000",
              "G2 X87.000 Y70.000 I0.000 J-2.000"})},
      {"T-bone through the exit edge", FilletType::TBoneExit, 5,
       lines({"G1 X90.000 Y67.000 F1000", "G2 X92.000 Y65.000 I0.000 J-2.000", "G2 X90.000 Y63.000 I-2.000 J0.000",
              "G3 X87.000 Y60.000 I0.000 J-3.000"})},
  };
  // The remaining corners are sharp, and their lines carry no feed word after any of these
  // reliefs.
  const std::string sharp_rest = lines({"G1 X87.000 Y23.000", "G1 X13.000 Y23.000", "G1 X13.000 Y67.000"});
  for (const Case& c : cases) {
    const RectCutParams p = inside({0, c.radius, 0, 0}, {FilletType::Regular, c.type});
    EXPECT_EQ(clockwise_inside_cut(p, config(6)), c.block + sharp_rest) << c.name;
  }
}

// The exit edge is named for the clockwise walk, so it is still the right side here although the
// tool now arrives along it. The relief about (90, 65) is entered at its lower end, from (87, 60),
// and left at (90, 67), from where the next line runs back along the top.
TEST(InsideCut, TBoneThroughTheExitEdgeAnticlockwise) {
  const RectCutParams p = inside({0, 5, 0, 0}, {FilletType::Regular, FilletType::TBoneExit});
  EXPECT_EQ(anti_clockwise_inside_cut(p, config(6)),
            lines({"G1 X13.000 Y23.000 F1000", "G1 X87.000 Y23.000", "G1 X87.000 Y60.000",
                   "G2 X90.000 Y63.000 I3.000 J0.000", "G3 X92.000 Y65.000 I0.000 J2.000",
                   "G3 X90.000 Y67.000 I-2.000 J0.000", "G1 X13.000 Y67.000"}));
}

// The first line of a pass carries F in any case, so the corner must not come first if the
// treatment is to show in the text.
TEST(InsideCut, FeedWordOfALaterBlockDependsOnTheTreatment) {
  // The top-right corner is the third visited anticlockwise and the first
  // clockwise; start at corner 3 clockwise to make it the second.
  for (const bool ccw : {false, true}) {
    const auto cut = [&](FilletType t) {
      const RectCutParams p = inside({0, 5, 0, 0}, {FilletType::Regular, t});
      return ccw ? anti_clockwise_inside_cut(p, config(6)) : clockwise_inside_cut(p, config(6, 3));
    };
    const std::string dog = cut(FilletType::DogBone);
    const std::string entry = cut(FilletType::TBoneEntry);
    // The line that leads into a dog-bone repeats the feed word, while the one that leads into an
    // entry T-bone does not. Both points differ with the direction, as the relief is entered from
    // its other end.
    EXPECT_NE(dog.find(ccw ? "G1 X87.000 Y62.929 F1000\n" : "G1 X82.929 Y67.000 F1000\n"), std::string::npos) << dog;
    EXPECT_NE(entry.find(ccw ? "G1 X87.000 Y70.000\n" : "G1 X80.000 Y67.000\n"), std::string::npos) << entry;
  }
}

// An inside pass with tool radius 0 must give the same text as the on-line pass in its direction,
// for rounded, sharp and relieved corners alike.
TEST(InsideCut, WithoutToolRadiusIsTheOnLinePass) {
  RectCutParams p = inside({5, 0, 2, 3}, {FilletType::DogBone, FilletType::Regular, FilletType::TBoneExit});
  // Negative zero compares equal to zero, so it has to select the on-line pass too.
  p.tool_radius = -0.0f;
  EXPECT_EQ(clockwise_inside_cut(p, config(6)), online_cut(false, p, config(6)));
  EXPECT_EQ(anti_clockwise_inside_cut(p, config(6)), online_cut(true, p, config(6)));
  // Guards the two comparisons above: they would prove little if the on-line text were the same in
  // both directions.
  EXPECT_NE(online_cut(true, p, config(6)), online_cut(false, p, config(6)));
}

// Index 5 stands for corner 1 and index 7 for corner 3.
TEST(InsideCut, CornerOrderFollowsTheStartCornerModuloFour) {
  const RectCutParams p = inside({0, 0, 0, 0});
  EXPECT_EQ(clockwise_inside_cut(p, config(6, 5)), clockwise_inside_cut(p, config(6, 1)));
  EXPECT_EQ(anti_clockwise_inside_cut(p, config(6, 7)), anti_clockwise_inside_cut(p, config(6, 3)));
  // From corner 1 the clockwise order is 2, 3, 0, 1; the pass therefore starts with the line to
  // the bottom right and ends at the top right.
  EXPECT_EQ(clockwise_inside_cut(p, config(6, 1)),
            lines({"G1 X87.000 Y23.000 F1000", "G1 X13.000 Y23.000", "G1 X13.000 Y67.000", "G1 X87.000 Y67.000"}));
  // The other way round the order is 0, 3, 2, 1, with the same last corner.
  EXPECT_EQ(anti_clockwise_inside_cut(p, config(6, 1)),
            lines({"G1 X13.000 Y67.000 F1000", "G1 X13.000 Y23.000", "G1 X87.000 Y23.000", "G1 X87.000 Y67.000"}));
}

// Tries radii just below, at and just above the cutter radius of 3, where the choice between
// relief, arc and plain line changes. The tip radius in the names is the radius less 3.
TEST(InsideCut, TreatmentChoiceAtTheEdgeOfTheToolRadius) {
  struct Case {
    const char* name;
    FilletType type;
    std::uint8_t internal;
    float radius;
    std::string block;  // of the top-right corner, visited first
  };
  // A tip radius of 0.0005 is dropped and the dog-bone keeps its three moves, while 0.002 gives
  // the five moves with two tiny arcs. A concave corner does not depend on the cutter: with r = 2
  // its arc has radius 2 about the tool-centre corner (87, 67). Not-a-number fails every
  // comparison with a limit and ends up as a sharp corner.
  const Case cases[] = {
      {"rounded with r = R: line only", FilletType::Regular, 0, 3, lines({"G1 X87.000 Y67.000 F1000"})},
      {"dog-bone with r = R: three moves", FilletType::DogBone, 0, 3,
       lines({"G1 X85.757 Y67.000 F1000", "G3 X87.879 Y67.879 I0.000 J3.000", "G3 X87.000 Y65.757 I2.121 J-2.121"})},
      {"dog-bone with tip radius 0.0005: three moves", FilletType::DogBone, 0, 3.0005f,
       lines({"G1 X85.757 Y67.000 F1000", "G3 X87.879 Y67.879 I0.000 J3.000", "G3 X87.000 Y65.757 I2.121 J-2.121"})},
      {"dog-bone with tip radius 0.002: five moves", FilletType::DogBone, 0, 3.002f,
       lines({"G1 X85.755 Y67.000 F1000", "G3 X87.876 Y67.879 I0.000 J3.000", "G2 X87.879 Y67.879 I0.001 J-0.001",
              "G2 X87.879 Y67.876 I-0.001 J-0.001", "G3 X87.000 Y65.755 I2.121 J-2.121"})},
      {"dog-bone with r < R: no relief", FilletType::DogBone, 0, 2, lines({"G1 X87.000 Y67.000 F1000"})},
      {"T-bone entry with r < R: no relief", FilletType::TBoneEntry, 0, 2, lines({"G1 X87.000 Y67.000 F1000"})},
      {"T-bone exit with r < R: no relief", FilletType::TBoneExit, 0, 2, lines({"G1 X87.000 Y67.000 F1000"})},
      {"internal with r < R still cut", FilletType::Regular, 1, 2,
       lines({"G1 X85.000 Y67.000 F1000", "G3 X87.000 Y65.000 I2.000 J0.000"})},
      {"internal flag ignored under a dog-bone", FilletType::DogBone, 1, 3,
       lines({"G1 X85.757 Y67.000 F1000", "G3 X87.879 Y67.879 I0.000 J3.000", "G3 X87.000 Y65.757 I2.121 J-2.121"})},
      {"not a number: sharp", FilletType::Regular, 0, std::nanf(""), lines({"G1 X87.000 Y67.000 F1000"})},
  };
  for (const Case& c : cases) {
    RectCutParams p = inside({0, c.radius, 0, 0}, {FilletType::Regular, c.type});
    p.internal_corners[1] = c.internal;
    const std::string text = clockwise_inside_cut(p, config(6));
    // The text is compared in two parts, first the treated corner and then the three sharp ones,
    // so a failure shows whether the treatment or what follows it has changed.
    EXPECT_EQ(text.substr(0, c.block.size()), c.block) << c.name << "\n" << text;
    EXPECT_EQ(text.substr(c.block.size()), lines({"G1 X87.000 Y23.000", "G1 X13.000 Y23.000", "G1 X13.000 Y67.000"}))
        << c.name;
  }
}

// The turn is made about (50, 45): the first end point (85, 67) lies (35, 22) from it, which
// becomes (−22, 35) and so (28, 80). The offset (0, −2) is turned as a direction and becomes (2,
// 0).
TEST(InsideCut, TurnedRectangle) {
  RectCutParams p = inside({5, 5, 5, 5});
  p.rotation = 90.0f;
  const std::string text = clockwise_inside_cut(p, config(6));
  // The inner find stops at the first newline and the outer one at the second, so this takes the
  // first two lines with their ends.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            lines({"G1 X28.000 Y80.000 F1000", "G2 X30.000 Y82.000 I2.000 J0.000"}));
}

// Starting at corner 1 puts the two sharp corners first, then the dog-bone at corner 0, and the
// concave start corner last.
TEST(InsideCut, MixedCornersFromCornerOne) {
  RectCutParams p = inside({5, 5, 0, 0}, {FilletType::DogBone, FilletType::Regular});
  p.internal_corners = {0, 1, 0, 0};
  // The dog-bone is entered from the left side at 70 − 7.071 = 62.929. The concave arc keeps the
  // full drawn radius of 5 about (87, 67), so it starts at x = 82 and ends at y = 62, which is
  // where the closed path begins again.
  EXPECT_EQ(clockwise_inside_cut(p, config(6, 1)),
            lines({"G1 X87.000 Y23.000 F1000", "G1 X13.000 Y23.000", "G1 X13.000 Y62.929 F1000",
                   "G3 X12.121 Y65.050 I-3.000 J0.000", "G2 X12.121 Y67.879 I1.414 J1.414",
                   "G2 X14.950 Y67.879 I1.414 J-1.414", "G3 X17.071 Y67.000 I2.121 J2.121",
                   "G1 X82.000 Y67.000 F1000", "G3 X87.000 Y62.000 I5.000 J0.000"}));
}

TEST(InsideCut, ToolWiderThanTheRectangleIsRefused) {
  // A 10 × 10 rectangle and a 12 mm cutter: the tool-centre edges cross.
  RectCutParams p;
  p.centre_x = 5.0f;
  p.centre_y = 5.0f;
  p.width = p.height = 10.0f;
  // Moved inwards by 6, the left edge at 0 becomes 6 and the right edge at 10 becomes 4, and
  // likewise for bottom and top.
  p.left = p.bottom = 6.0f;
  p.right = p.top = 4.0f;
  p.tool_radius = 6.0f;
  for (const std::string& text : {clockwise_inside_cut(p, config(12)), anti_clockwise_inside_cut(p, config(12))}) {
    // The whole result is the comment; a partial path would be worse than none, so no move may
    // come before or after it.
    EXPECT_EQ(text, std::string(kToolTooLargeComment));
    EXPECT_EQ(text.find("G0"), std::string::npos);
    EXPECT_EQ(text.find("G1"), std::string::npos);
  }
  // Crossed in one direction only.
  p.left = 0.0f;
  // Left and right are in order again while bottom is still above top, which has to be enough for
  // the refusal.
  p.right = 10.0f;
  EXPECT_EQ(clockwise_inside_cut(p, config(12)), std::string(kToolTooLargeComment));
  // A tool exactly as wide as the rectangle still cuts (a slot).
  p.bottom = p.top = 5.0f;
  // Equal edges are not crossed, so the limit itself still gives motion. The opening bracket
  // occurs in the comment and not in a move, so its absence shows that the pass was cut.
  EXPECT_EQ(clockwise_inside_cut(p, config(10)).find('('), std::string::npos);
}

// ---------------------------------------------------------------------------
// On-line passes
// ---------------------------------------------------------------------------

// The drawn rectangle 0..10 × 0..5.
RectCutParams on_line(std::array<float, 4> radii, std::array<FilletType, 4> types = {}) {
  // Left and bottom keep their default of 0. The tool radius and the tool-centre radii are not
  // filled in because the on-line pass does not read them.
  RectCutParams p;
  p.centre_x = 5.0f;
  p.centre_y = 2.5f;
  p.corner_radius = radii;
  p.fillet_type = types;
  p.width = 10.0f;
  p.height = 5.0f;
  p.right = 10.0f;
  p.top = 5.0f;
  return p;
}

// The cutter diameter of 6 leaves no trace in the coordinates: the lines end on the drawn corners
// themselves, in the order 3, 2, 1, 0.
TEST(OnLineCut, SharpRectangleAnticlockwise) {
  EXPECT_EQ(online_cut(true, on_line({0, 0, 0, 0}), config(6)),
            lines({"G1 X0.000 Y0.000 F1000", "G1 X10.000 Y0.000", "G1 X10.000 Y5.000", "G1 X0.000 Y5.000"}));
}

TEST(OnLineCut, SharpRectangleClockwiseFromEachStart) {
  EXPECT_EQ(online_cut(false, on_line({0, 0, 0, 0}), config(6)),
            lines({"G1 X10.000 Y5.000 F1000", "G1 X10.000 Y0.000", "G1 X0.000 Y0.000", "G1 X0.000 Y5.000"}));
  // Index 5 is taken modulo 4, so the walk starts from corner 1 and closes there at (10, 5).
  EXPECT_EQ(online_cut(false, on_line({0, 0, 0, 0}), config(6, 5)),
            lines({"G1 X10.000 Y0.000 F1000", "G1 X0.000 Y0.000", "G1 X0.000 Y5.000", "G1 X10.000 Y5.000"}));
}

// The feed word is on the lines into the arcs and not on the arcs, unlike in the anticlockwise
// inside pass above. The radius of the path is the drawn one, here 1.
TEST(OnLineCut, RoundedCornersAnticlockwise) {
  EXPECT_EQ(online_cut(true, on_line({1, 1, 1, 1}), config(6)),
            lines({"G1 X0.000 Y1.000 F1000", "G3 X1.000 Y0.000 I1.000 J0.000", "G1 X9.000 Y0.000 F1000",
                   "G3 X10.000 Y1.000 I0.000 J1.000", "G1 X10.000 Y4.000 F1000", "G3 X9.000 Y5.000 I-1.000 J0.000",
                   "G1 X1.000 Y5.000 F1000", "G3 X0.000 Y4.000 I0.000 J-1.000"}));
}

// The rounded corner is also the start corner and thus comes last. The pass ends where its arc
// ends, at (1, 5), so this is where a caller has to put the tool for a closed path.
TEST(OnLineCut, RoundedCornerClockwise) {
  EXPECT_EQ(online_cut(false, on_line({1, 0, 0, 0}), config(6)),
            lines({"G1 X10.000 Y5.000 F1000", "G1 X10.000 Y0.000", "G1 X0.000 Y0.000", "G1 X0.000 Y4.000 F1000",
                   "G2 X1.000 Y5.000 I1.000 J0.000"}));
}

// Gives one corner a treatment and keeps the others sharp, so that each block can be checked in
// its own place within the full text.
TEST(OnLineCut, CornerTreatmentsAnticlockwise) {
  struct Case {
    const char* name;
    std::size_t corner;
    FilletType type;
    std::uint8_t internal;
    float radius;
    std::string block;
  };
  // A T-bone is a half circle on its edge: the exit one at the bottom right has its centre at (9,
  // 0), the entry one at (10, 1). The dog-bone has its centre at (9.293, 4.293) and touches the
  // corner between two quarter circles. The concave arc turns against the walk, so it is a G2 in
  // an anticlockwise pass.
  const Case cases[] = {
      {"internal top-left", 0, FilletType::Regular, 1, 2,
       lines({"G1 X2.000 Y5.000 F1000", "G2 X0.000 Y3.000 I-2.000 J0.000"})},
      {"T-bone exit bottom-right", 2, FilletType::TBoneExit, 0, 1,
       lines({"G1 X8.000 Y0.000", "G3 X10.000 Y0.000 I1.000 J0.000"})},
      {"T-bone entry bottom-right", 2, FilletType::TBoneEntry, 0, 1,
       lines({"G1 X10.000 Y0.000", "G3 X10.000 Y2.000 I0.000 J1.000"})},
      {"dog-bone top-right", 1, FilletType::DogBone, 0, 1,
       lines({"G1 X10.000 Y3.586 F1000", "G3 X10.000 Y5.000 I-0.707 J0.707", "G3 X8.586 Y5.000 I-0.707 J-0.707"})},
  };
  // Anticlockwise from corner 0: bottom-left, bottom-right, top-right, top-left.
  const std::array<std::string, 4> sharp{"G1 X0.000 Y5.000\n", "G1 X10.000 Y5.000\n", "G1 X10.000 Y0.000\n",
                                         "G1 X0.000 Y0.000 F1000\n"};
  // The sharp lines above are indexed by corner number and not by order of visit; the one for
  // corner 3 has the feed word because it is visited first.
  for (const Case& c : cases) {
    RectCutParams p = on_line({0, 0, 0, 0});
    p.corner_radius[c.corner] = c.radius;
    p.fillet_type[c.corner] = c.type;
    p.internal_corners[c.corner] = c.internal;
    std::string expected;
    // Puts the blocks together in the order of visit, with the treated corner's block in place of
    // its sharp line.
    for (const std::size_t corner : {3u, 2u, 1u, 0u}) expected += corner == c.corner ? c.block : sharp[corner];
    EXPECT_EQ(online_cut(true, p, config(6)), expected) << c.name;
  }
}

// From corner 2 the anticlockwise order is 1, 0, 3, 2.
TEST(OnLineCut, StartCornerTwoAnticlockwise) {
  EXPECT_EQ(online_cut(true, on_line({0, 0, 0, 0}), config(6, 2)),
            lines({"G1 X10.000 Y5.000 F1000", "G1 X0.000 Y5.000", "G1 X0.000 Y0.000", "G1 X10.000 Y0.000"}));
  // Index 6 must fall on the same corner as index 2.
  EXPECT_EQ(online_cut(true, on_line({0, 0, 0, 0}), config(6, 6)), online_cut(true, on_line({0, 0, 0, 0}), config(6, 2)));
}

TEST(OnLineCut, ClockwiseReliefs) {
  // Dog-bone top-left: entry √2·r below the corner, circle centred r·(1/√2,
  // −1/√2) from it; T-bones and internal arcs as half circles and concave
  // arcs.
  RectCutParams p = on_line({1, 1, 1, 2}, {FilletType::DogBone, FilletType::TBoneEntry, FilletType::TBoneExit});
  // Corner 3 has radius 2 and becomes a concave quarter circle about (0, 0), from (2, 0) to (0,
  // 2).
  p.internal_corners[3] = 1;
  // The corners follow as 1, 2, 3 and 0. Both T-bone approaches end where their half circle
  // starts: the entry one at (8, 5), the exit one at the corner (10, 0) itself. Only the entry one
  // has a feed word here because it opens the pass.
  EXPECT_EQ(online_cut(false, p, config(6)),
            lines({"G1 X8.000 Y5.000 F1000", "G2 X10.000 Y5.000 I1.000 J0.000", "G1 X10.000 Y0.000",
                   "G2 X8.000 Y0.000 I-1.000 J0.000", "G1 X2.000 Y0.000 F1000", "G3 X0.000 Y2.000 I-2.000 J0.000",
                   "G1 X0.000 Y3.586 F1000", "G2 X0.000 Y5.000 I0.707 J0.707", "G2 X1.414 Y5.000 I0.707 J-0.707"}));
}

TEST(OnLineCut, TurnedNinetyDegrees) {
  // A single rounded corner, visited last, is enough to see both an end point and an offset
  // turned.
  RectCutParams p = on_line({1, 0, 0, 0});
  p.rotation = 90.0f;
  // (0, 4) turns about (5, 2.5) to (3.5, −2.5), (1, 5) to (2.5, −1.5) and
  // the offset (1, 0) to (0, 1), its I a hair below zero in 32 bits and so
  // written without a sign.
  const std::string text = online_cut(false, p, config(6));
  EXPECT_NE(text.find("G1 X3.500 Y-2.500 F1000\nG2 X2.500 Y-1.500 I0.000 J1.000\n"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------
// Outside passes
// ---------------------------------------------------------------------------

// The drawn rectangle 0..10 × 0..5 cut outside with a 2 mm tool.
RectCutParams outside(std::array<float, 4> radii, std::array<FilletType, 4> types = {}) {
  // The edges lie one tool radius outside the drawn ones, so the tool-centre rectangle is −1..11 ×
  // −1..6.
  RectCutParams p;
  p.centre_x = 5.0f;
  p.centre_y = 2.5f;
  p.corner_radius = radii;
  // Outside, the path radius grows with the tool: a drawn radius of 0 gives 1 and a radius of 2
  // gives 3.
  for (std::size_t k = 0; k < 4; ++k) p.tool_centre_radius[k] = std::max(0.0f, radii[k] + 1.0f);
  p.fillet_type = types;
  p.width = 10.0f;
  p.height = 5.0f;
  p.left = -1.0f;
  p.right = 11.0f;
  p.bottom = -1.0f;
  p.top = 6.0f;
  p.tool_radius = 1.0f;
  return p;
}

// The tool rolls about the drawn corner itself: from (10, 6) the offset (0, −1) leads to (10, 5),
// and the arc ends at (11, 5). Its radius is that of the tool, 1.
TEST(OutsideCut, ZeroRadiiAreRoundedByTheTool) {
  EXPECT_EQ(outside_cut_clockwise(outside({0, 0, 0, 0}), config(2)),
            lines({"G1 X10.000 Y6.000 F1000", "G2 X11.000 Y5.000 I0.000 J-1.000", "G1 X11.000 Y0.000 F1000",
                   "G2 X10.000 Y-1.000 I-1.000 J0.000", "G1 X0.000 Y-1.000 F1000", "G2 X-1.000 Y0.000 I0.000 J1.000",
                   "G1 X-1.000 Y5.000 F1000", "G2 X0.000 Y6.000 I1.000 J0.000"}));
}

TEST(OutsideCut, SharpCornersKeptOnRequest) {
  gcode::GCodeConfig c = config(2);
  c.sharp_corners = true;
  // The pass opens at the start corner and closes on the start corner's
  // approach, one tool radius before it.
  EXPECT_EQ(outside_cut_clockwise(outside({0, 0, 0, 0}), c),
            lines({"G1 X-1.000 Y6.000 F1000", "G1 X11.000 Y6.000 F1000", "G1 X11.000 Y-1.000 F1000",
                   "G1 X-1.000 Y-1.000 F1000", "G1 X-1.000 Y5.000 F1000"}));
  // This way round the start corner is approached along the top tool line, so the last point is
  // (0, 6) instead of (−1, 5). Unlike in the inside pass, each sharp line carries a feed word.
  EXPECT_EQ(outside_cut_anticlockwise(outside({0, 0, 0, 0}), c),
            lines({"G1 X-1.000 Y6.000 F1000", "G1 X-1.000 Y-1.000 F1000", "G1 X11.000 Y-1.000 F1000",
                   "G1 X11.000 Y6.000 F1000", "G1 X0.000 Y6.000 F1000"}));
}

TEST(OutsideCut, DogBoneLobe) {
  // Top-left r = 2, c = 3: u = 2.4142135, v ≈ 4.1951, lobe centre
  // (1.41421, 3.58579); the apex touches the drawn corner (0, 5).
  gcode::GCodeConfig c = config(2, 3);
  // A fourth decimal makes the comparison of these irrational coordinates ten times finer.
  c.decimals = 4;
  // The left tool line is 2.4142 from the lobe centre, so the path circle of radius 3 crosses it
  // √(9 − 5.8284) = 1.7809 below the centre, at y = 1.8049. That is 4.1951 under the tool corner
  // at y = 6. The middle point lies on the outward diagonal, 3 from the centre.
  const std::string expected = lines({"G1 X-1.0000 Y1.8049 F1000", "G2 X-0.7071 Y5.7071 I2.4142 J1.7809",
                                      "G2 X3.1951 Y6.0000 I2.1213 J-2.1213", "G1 X10.0000 Y6.0000 F1000"});
  // Starting from corner 3 makes the top-left corner the first one, so its block and the line
  // after it form the start of the text.
  EXPECT_EQ(outside_cut_clockwise(outside({2, 0, 0, 0}, {FilletType::DogBone}), c).substr(0, expected.size()),
            expected);
}

TEST(OutsideCut, TBoneLobes) {
  gcode::GCodeConfig c = config(2, 3);
  c.decimals = 4;
  // Entry lobe of the top-left corner: centre (0, 3), tool path radius 3,
  // from (−1, 0.17157) on the left tool line to (0, 6) on the top one.
  const std::string entry = outside_cut_clockwise(outside({2, 0, 0, 0}, {FilletType::TBoneEntry}), c);
  // The circle meets the line x = −1 at 3 − √8 = 0.1716 and touches the top line at (0, 6). The
  // middle is taken halfway along the angle travelled: from 250.5 down to 90 degrees gives 170.3,
  // which is (−2.9568, 3.5073). Cutting the text at the next line, to X10, leaves the lobe alone.
  EXPECT_EQ(entry.substr(0, entry.find("G1 X10")),
            lines({"G1 X-1.0000 Y0.1716 F1000", "G2 X-2.9568 Y3.5073 I1.0000 J2.8284",
                   "G2 X0.0000 Y6.0000 I2.9568 J-0.5073"}));
  // Exit lobe anticlockwise from corner 0 (visited last): centre (2, 5),
  // from (4.8284, 6) on the top tool line to (−1, 5) on the left one.
  const std::string exit = outside_cut_anticlockwise(outside({2, 0, 0, 0}, {FilletType::TBoneExit}), config(2));
  // The lobe's corner is visited last, so the last G1 in the text is the line that leads to it.
  EXPECT_EQ(exit.substr(exit.rfind("G1 ")),
            lines({"G1 X4.828 Y6.000 F1000", "G3 X1.493 Y7.957 I-2.828 J-1.000",
                   "G3 X-1.000 Y5.000 I0.507 J-2.957"}));
}

// Compares the notch radius with the tool radius of 1, since this decides how far the tool can go
// into the notch.
TEST(OutsideCut, InternalCorners) {
  struct Case {
    const char* name;
    float radius;
    std::string block;  // of the top-left corner, visited last clockwise
  };
  // The notch ends on the two drawn edges, at distance r from the corner, and the tool rolls about
  // these two points. With r = 2 it also follows the notch between them, at radius 2 − 1 = 1. With
  // r = 1 that middle arc has no length and is left out, so the two rolling arcs meet at the
  // corner (0, 5). With r = 0.5 the tool cannot enter, and they meet at (−0.4114, 5.4114), which
  // is 1 away from both points.
  const Case cases[] = {
      {"tool wider than the notch", 0.5f,
       lines({"G1 X-1.0000 Y4.5000 F1000", "G2 X-0.4114 Y5.4114 I1.0000 J0.0000",
              "G2 X0.5000 Y6.0000 I0.9114 J-0.4114"})},
      {"tool fits the notch", 2.0f,
       lines({"G1 X-1.0000 Y3.0000 F1000", "G2 X0.0000 Y4.0000 I1.0000 J0.0000 F1000",
              "G3 X1.0000 Y5.0000 I0.0000 J1.0000", "G2 X2.0000 Y6.0000 I1.0000 J0.0000"})},
      {"notch as wide as the tool", 1.0f,
       lines({"G1 X-1.0000 Y4.0000 F1000", "G2 X0.0000 Y5.0000 I1.0000 J0.0000 F1000",
              "G2 X1.0000 Y6.0000 I1.0000 J0.0000"})},
  };
  for (const Case& c : cases) {
    RectCutParams p = outside({c.radius, 0, 0, 0});
    p.internal_corners[0] = 1;
    gcode::GCodeConfig cfg = config(2);
    cfg.decimals = 4;
    const std::string text = outside_cut_clockwise(p, cfg);
    // The corner before this one also ends on X-1, but with an arc, so searching for a G1 finds
    // the start of the wanted block.
    EXPECT_EQ(text.substr(text.find("G1 X-1.0000 Y")), c.block) << c.name << "\n" << text;
  }
}

// Passes through the same four points as the clockwise notch with r = 2, in reverse order and with
// G2 and G3 exchanged. The first arc again has a feed word.
TEST(OutsideCut, InternalStartCornerAnticlockwise) {
  RectCutParams p = outside({2, 0, 0, 0});
  p.internal_corners[0] = 1;
  gcode::GCodeConfig c = config(2);
  c.decimals = 4;
  const std::string text = outside_cut_anticlockwise(p, c);
  EXPECT_EQ(text.substr(text.find("G1 X2.0000 Y6.0000")),
            lines({"G1 X2.0000 Y6.0000 F1000", "G3 X1.0000 Y5.0000 I0.0000 J-1.0000 F1000",
                   "G2 X0.0000 Y4.0000 I-1.0000 J0.0000", "G3 X-1.0000 Y3.0000 I0.0000 J-1.0000"}));
}

// Here the notch sits at corner 1, between the points (10, 3) and (8, 5) that the tool rolls
// about. Several offsets have a component of zero; a stray minus sign would change the text
// without changing the path.
TEST(OutsideCut, AnticlockwiseNotchWritesItsZeroOffsetsUnsigned) {
  RectCutParams p = outside({0, 2, 0, 0});
  p.internal_corners[1] = 1;
  const std::string text = outside_cut_anticlockwise(p, config(2));
  EXPECT_NE(text.find(lines({"G1 X11.000 Y3.000 F1000", "G3 X10.000 Y4.000 I-1.000 J0.000",
                             "G2 X9.000 Y5.000 I0.000 J1.000", "G3 X8.000 Y6.000 I-1.000 J0.000"})),
            std::string::npos)
      << text;
}

TEST(OutsideCut, StartCornerTwoFromEitherWalk) {
  gcode::GCodeConfig c = config(2, 2);
  c.sharp_corners = true;
  // The pass opens at the start corner (11, −1) and visits 3, 0 and 1. It closes at (11, 0), one
  // tool radius short of where it opened.
  EXPECT_EQ(outside_cut_clockwise(outside({0, 0, 0, 0}), c),
            lines({"G1 X11.000 Y-1.000 F1000", "G1 X-1.000 Y-1.000 F1000", "G1 X-1.000 Y6.000 F1000",
                   "G1 X11.000 Y6.000 F1000", "G1 X11.000 Y0.000 F1000"}));
  // Index 6 is corner 2 again. The walk now takes 1, 0 and 3 and comes in along the bottom line,
  // so it closes at (10, −1).
  c.start_point_index = 6;
  EXPECT_EQ(outside_cut_anticlockwise(outside({0, 0, 0, 0}), c),
            lines({"G1 X11.000 Y-1.000 F1000", "G1 X11.000 Y6.000 F1000", "G1 X-1.000 Y6.000 F1000",
                   "G1 X-1.000 Y-1.000 F1000", "G1 X10.000 Y-1.000 F1000"}));
}

// With `sharp_corners` set, a radius of 0 must win over the treatment, as a lobe without size has
// nothing to go around.
TEST(OutsideCut, DogBoneWithoutRadiusIsASharpCorner) {
  gcode::GCodeConfig c = config(2, 3);
  c.sharp_corners = true;
  const std::string text = outside_cut_clockwise(outside({0, 0, 0, 0}, {FilletType::DogBone}), c);
  // The first line is the opening move to corner 3, the second the dog-bone corner reduced to a
  // plain line to (−1, 6).
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            lines({"G1 X-1.000 Y-1.000 F1000", "G1 X-1.000 Y6.000 F1000"}));
}

// The corner comes last here, so the closing line is the one under test.
TEST(OutsideCut, ZeroRadiusTBoneStartCornerIsSharp) {
  gcode::GCodeConfig c = config(2);
  c.sharp_corners = true;
  const std::string text = outside_cut_clockwise(outside({0, 0, 0, 0}, {FilletType::TBoneEntry}), c);
  // It runs right to the tool corner (−1, 6), and not to the point one tool radius before it where
  // a regular start corner ends.
  EXPECT_EQ(text.substr(text.rfind("G1 ")), "G1 X-1.000 Y6.000 F1000\n");
  // The lobe arcs are empty for a radius of 0, and absent numbers are written as 0. Had such moves
  // been written, this point would appear in the text.
  EXPECT_EQ(text.find("X0.000 Y0.000"), std::string::npos);
}

// Each kind of pass must let the exception through to its caller instead of returning text with
// some other precision.
TEST(RectanglePasses, TooManyDecimalsIsAFault) {
  gcode::GCodeConfig c = config(6);
  c.decimals = gcode::kMaxDecimals + 1;
  EXPECT_THROW(clockwise_inside_cut(inside({5, 5, 5, 5}), c), std::out_of_range);
  EXPECT_THROW(online_cut(true, on_line({1, 1, 1, 1}), c), std::out_of_range);
  EXPECT_THROW(outside_cut_anticlockwise(outside({0, 0, 0, 0}), c), std::out_of_range);
}

// ---------------------------------------------------------------------------
// Outside T-bone lobe arcs
// ---------------------------------------------------------------------------

TEST(TBoneLobeArcs, WithoutRadiusEverythingIsAbsent) {
  // Zero and a negative radius are both refused, and the start, middle and end come back without
  // any coordinate or offset.
  for (const float e : {0.0f, -1.0f}) {
    const LobeArcs l = tbone_corner_arc_points_outside(false, false, true, true, e, 2, 0, 0, -1, 1);
    for (const auto& m : {l.start, l.middle, l.end}) EXPECT_EQ(m, rotation_transform::MoveTarget{});
  }
}

TEST(TBoneLobeArcs, TopLeftLobeBelowTheCorner) {
  // The lobe centre is (0, −3) and the path radius 3 + 2 = 5. The left tool line x = −2 cuts that
  // circle √(25 − 4) = √21 below the centre, at about y = −7.58.
  const float root21 = std::sqrt(21.0f);
  const LobeArcs a = tbone_corner_arc_points_outside(false, false, true, true, 3, 2, 0, 0, -1, 1);
  EXPECT_FLOAT_EQ(*a.start.x, -2.0f);
  EXPECT_FLOAT_EQ(*a.start.y, -3.0f - root21);
  // The start is reached by a line, so it has no offset.
  EXPECT_FALSE(a.start.i.has_value());
  EXPECT_FLOAT_EQ(*a.middle.i, 2.0f);
  EXPECT_FLOAT_EQ(*a.middle.j, root21);
  EXPECT_FLOAT_EQ(*a.end.x, 0.0f);
  EXPECT_FLOAT_EQ(*a.end.y, 2.0f);
  // The middle lies on the tool path circle, left of the centre (0, −3).
  EXPECT_NEAR(std::hypot(*a.middle.x, *a.middle.y + 3.0f), 5.0f, 1e-5);
  // On the left side of the circle, close to its outermost point at x = −5.
  EXPECT_LT(*a.middle.x, -4.0f);
  // The second arc starts at the middle point, so its offset leads from there back to the same
  // centre.
  EXPECT_NEAR(*a.end.i, -*a.middle.x, 1e-5);
  EXPECT_NEAR(*a.end.j, -3.0f - *a.middle.y, 1e-5);

  // Starts from the top tool line instead, at (0, 2). The first offset is then straight down to
  // the centre, and the path ends where the one before began.
  const LobeArcs b = tbone_corner_arc_points_outside(false, false, false, true, 3, 2, 0, 0, -1, 1);
  EXPECT_FLOAT_EQ(*b.start.x, 0.0f);
  EXPECT_FLOAT_EQ(*b.start.y, 2.0f);
  EXPECT_FLOAT_EQ(*b.middle.i, 0.0f);
  EXPECT_FLOAT_EQ(*b.middle.j, -5.0f);
  EXPECT_FLOAT_EQ(*b.end.y, -3.0f - root21);

  // The other way round the circle: the middle on the far side of the centre.
  const LobeArcs c = tbone_corner_arc_points_outside(false, false, true, false, 3, 2, 0, 0, -1, 1);
  // Travelling anticlockwise from the same start, the path takes the rest of the circle, and
  // halfway along it is near x = 4.9.
  EXPECT_GT(*c.middle.x, 4.0f);
  EXPECT_NEAR(std::hypot(*c.middle.x, *c.middle.y + 3.0f), 5.0f, 1e-5);
}

}  // namespace rect_cut_tests
}  // namespace core::gcode::profile::rectangle

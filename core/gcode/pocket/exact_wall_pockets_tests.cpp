/*
 * Checks which route each pocket generator takes and what text results, by comparing whole
 * programs or searching them for comment lines and G words. The plain routes must equal the output
 * of the general generators called directly with the expected outline. The profile routes are
 * checked through arc directions, start point and the order of clearing and finishing. The refusal
 * cases expect comments without motion. Rectangle tests mostly go through rectangle_pocket, which
 * fixes the grid multiplier and centres the shape on the origin.
 */
#include "core/gcode/pocket/exact_wall_pockets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core/gcode/pocket/pocket_test_config.hpp"
#include "core/gcode/pocket/polyline_pocket.hpp"
#include "core/gcode/profile/polygon_profile.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket {
namespace exact_wall_pockets_tests {

using core::gcode::gcode::GCodeConfig;
using fillet::FilletType;

constexpr std::array<std::uint8_t, 4> kNoCoves{};
// Value-initialised, so the tests rely on FilletType::Regular being the enumerator with value
// zero.
constexpr std::array<FilletType, 4> kRegular{};

// Climb is set explicitly because arc directions and the polygon orientation check depend on it;
// tests of conventional cutting turn it off again.
GCodeConfig pocket_config(float diameter = 6.0f) {
  GCodeConfig c = test_config::pocket_mm_config(diameter);
  c.step_over = 2.0f;
  c.climb = true;
  return c;
}

// Counts occurrences by restarting the search one character after each hit. Callers put a newline
// before the G word so that it matches only at the start of a line.
std::size_t count(const std::string& body, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = body.find(what); at != std::string::npos; at = body.find(what, at + 1)) ++n;
  return n;
}

// Sets the multiplier itself, so results do not depend on what an earlier test left on the thread.
std::string rectangle_pocket(const std::array<float, 4>& radii, const std::array<std::uint8_t, 4>& coves,
                             const std::array<FilletType, 4>& types, const GCodeConfig& config, float width = 40,
                             float height = 30) {
  return core::geometry::with_clipper_multiplier(100.0, [&] {
    return generate_exact_wall_rectangle_pocket_at_contact(radii, coves, types, config, 0, 0, width, height, 0);
  });
}

// Both headers are spelled out here, so a change of wording in the generators fails the exact
// comparisons below.
const std::string kRectangleHeader = "(Clipper2 rectangle pocket \xE2\x80\x94 compare with generate_rectangle_pocket*)\n";
const std::string kPolygonHeader = "(Clipper2 regular polygon pocket \xE2\x80\x94 polyline pocket pipeline)\n";

TEST(PolygonPocketAtContact, TwoSidesWriteOnlyTheHeader) {
  const std::string body =
      generate_exact_wall_polygon_pocket_at_contact(2, {}, {}, pocket_config(), 0, 0, 20, 0);
  EXPECT_EQ(body, kPolygonHeader);
}

TEST(PolygonPocketAtContact, SharpOutlineGoesToThePolylinePocket) {
  const GCodeConfig config = pocket_config();
  const std::string body = generate_exact_wall_polygon_pocket_at_contact(6, {}, {}, config, 5, 5, 20, 0);
  const auto outline =
      profile::polygon_profile::regular_polygon_pocket_outline_closed(6, 0, true, {}, {}, 5, 5, 20, 0);
  ASSERT_TRUE(outline.has_value());
  // Six corners and the repeated first one.
  EXPECT_EQ(outline->points.size(), 7u);
  EXPECT_EQ(body, kPolygonHeader + "(Clipper2: sharp outline \xE2\x80\x94 Strategy: Offset (Spiral))\n" +
                      generate_polyline_pocket(outline->points, config));
  // Guards the equality above against passing on two pockets that both contain no cuts.
  EXPECT_NE(body.find("G1 "), std::string::npos);
}

// The radii 0.00005 and 0.0002 lie on either side of the 1e-4 limit. Exactly one of the two route
// comments must appear, and motion must follow in both cases.
TEST(PolygonPocketAtContact, AnyFilletAboveTheThresholdTakesTheProfile) {
  struct Case {
    float radius;
    bool filleted;
  };
  for (const Case c : {Case{0.00005f, false}, Case{0.0002f, true}, Case{3.0f, true}}) {
    const std::string body =
        generate_exact_wall_polygon_pocket_at_contact(6, {{2, c.radius}}, {}, pocket_config(), 0, 0, 20, 0);
    EXPECT_EQ(body.find("(Clipper2: filleted outline") != std::string::npos, c.filleted) << c.radius;
    EXPECT_EQ(body.find("(Clipper2: sharp outline") != std::string::npos, !c.filleted) << c.radius;
    EXPECT_NE(body.find("G1 "), std::string::npos) << c.radius;
  }
}

TEST(RectanglePocketAtContact, PlainRectangleIsAFivePointOutlinePocket) {
  for (const char* units : {"mm", "in"}) {
    GCodeConfig config = pocket_config();
    config.unit = core::gcode::gcode::unit_of_text(units);
    const double multiplier = core::geometry::clipper_multiplier_for_unit_text(units);
    // Half sizes of 40 x 30, clockwise from the top left, closed by the repeated first corner. The
    // numbers stay the same for inches, since only the grid multiplier and the configuration
    // change with the unit.
    const PolygonF64 outline{{{-20, 15}, {20, 15}, {20, -15}, {-20, -15}, {-20, 15}}, {}};
    const std::string expected = kRectangleHeader +
                                 "(Clipper2: part-outline pocket \xE2\x80\x94 Strategy: Offset (Spiral))\n" +
                                 generate_pocket_gcode_at_precision(multiplier, config, outline);
    // Called from a thread at another precision: the units choose it.
    const std::string body = core::geometry::with_clipper_multiplier(1000.0, [&] {
      return generate_exact_wall_rectangle_pocket_at_contact({}, kNoCoves, kRegular, config, 0, 0, 40, 30, 0);
    });
    EXPECT_EQ(body, expected) << units;
  }
}

// One treated corner out of four is enough to leave the plain outline route, whether it is a
// relief with zero radius or a cove among ordinary corners.
TEST(RectanglePocketAtContact, ReliefOrCoveTakesTheProfileBoundary) {
  const GCodeConfig config = pocket_config();
  const std::string dog_bone =
      rectangle_pocket({}, kNoCoves, {FilletType::DogBone, FilletType::Regular, FilletType::Regular,
                                      FilletType::Regular},
                       config);
  EXPECT_NE(dog_bone.find("(Clipper2: profile-boundary roughing \xE2\x80\x94 Strategy: Offset (Spiral))\n"),
            std::string::npos);
  EXPECT_NE(dog_bone.find("G1 "), std::string::npos);
  const std::string cove = rectangle_pocket({4, 4, 4, 4}, {0, 1, 0, 0}, kRegular, config);
  EXPECT_NE(cove.find("(Clipper2: profile-boundary roughing"), std::string::npos);
}

// The arcs of a cove rectangle's profile: the rings of the clearing are
// straight moves, so every arc of the body belongs to the profile.
TEST(RectanglePocketAtContact, CoveArcTurnsAgainstTheLoop) {
  struct Case {
    bool climb;
    const char* ordinary;
    const char* cove;
  };
  // A climb cut runs counter-clockwise around the pocket, so ordinary corners are G3 and the cove,
  // which bulges into the opening, is G2. Conventional cutting swaps the two.
  for (const Case c : {Case{true, "G3 ", "G2 "}, Case{false, "G2 ", "G3 "}}) {
    GCodeConfig config = pocket_config();
    config.climb = c.climb;
    const std::string body = rectangle_pocket({4, 4, 4, 4}, {0, 1, 0, 0}, kRegular, config);
    // Three ordinary corners and one cove, each cut at every depth level.
    EXPECT_EQ(count(body, std::string("\n") + c.ordinary), 3u * 2u) << c.climb;
    // One cove times two depth levels; a count of zero would mean that the cove was cut as an
    // ordinary corner.
    EXPECT_EQ(count(body, std::string("\n") + c.cove), 1u * 2u) << c.climb;
  }
}

TEST(RectanglePocketAtContact, SegmentProfileStartsAfterTheStartCorner) {
  // Only the tool-centre loop fits (4 mm wide for a 6 mm cutter), so the
  // profile is cut as built, from its own start.
  GCodeConfig config = pocket_config();
  config.start_point_index = 5;  // corner 1
  // Half sizes 8 and 5 less the tool radius 3 give a loop of 5 by 2. Corner 1's radius 2 just
  // equals the largest radius allowed there, so it is not shortened.
  const std::string body = rectangle_pocket({1, 2, 1, 1}, {0, 1, 0, 0}, kRegular, config, 16, 10);
  // The first rapid with an X word is the approach to the profile start; earlier rapids without X
  // are passed over.
  const auto first_rapid = body.find("G0 X");
  ASSERT_NE(first_rapid, std::string::npos) << body;
  // Corner 1's cove ends at (5 − 2, 2) on the top edge of the loop.
  EXPECT_EQ(body.substr(first_rapid, body.find('\n', first_rapid) - first_rapid), "G0 X3.000 Y2.000");
}

// The wall of a rounded rectangle pocket: cut by the clearing when no
// finishing stock is left, by the finishing profile after the clearing
// otherwise. Only the profile has arcs; the clearing's rings are straight.
TEST(RectanglePocketAtContact, WallGoesToTheClearingOrTheFinishingProfile) {
  // Corner 1 is a cove so that the climb profile contains a G2, which the searches below use as
  // the mark of the profile.
  const std::array<std::uint8_t, 4> cove{0, 1, 0, 0};
  GCodeConfig config = pocket_config();
  config.pocket_emit_finishing_contour = true;
  const std::string handed = rectangle_pocket({4, 4, 4, 4}, cove, kRegular, config);
  const std::size_t handed_end = handed.find("(Offset clearing complete");
  ASSERT_NE(handed_end, std::string::npos) << handed;
  EXPECT_EQ(handed.find("(Finishing pass"), std::string::npos);
  // Without a finishing pass the profile is cut as part of the clearing, so its arc comes before
  // the completion comment.
  EXPECT_LT(handed.find("\nG2 "), handed_end);

  // Leaving 0.25 mm of stock moves the wall into a separate pass after the clearing.
  config.pocket_finishing_pass = true;
  config.pocket_finishing_allowance = 0.25f;
  const std::string finished = rectangle_pocket({4, 4, 4, 4}, cove, kRegular, config);
  const std::size_t cleared = finished.find("(Offset clearing complete");
  const std::size_t finishing = finished.find("(Finishing pass - Inside profile with fillets)\n");
  ASSERT_NE(cleared, std::string::npos) << finished;
  ASSERT_NE(finishing, std::string::npos) << finished;
  EXPECT_LT(cleared, finishing);
  // Searching from the beginning and from the finishing heading must find the same G2, which rules
  // out an earlier one.
  EXPECT_EQ(finished.find("\nG2 "), finished.find("\nG2 ", finishing)) << "arcs only in the finishing profile";
}

TEST(RectanglePocketAtContact, CutterTooWideForTheOpeningIsSkipped) {
  struct Case {
    const char* name;
    float width, height, diameter;
    std::array<std::uint8_t, 4> coves;
    std::array<FilletType, 4> types;
  };
  const std::array<FilletType, 4> dog_bone{FilletType::DogBone, FilletType::Regular, FilletType::Regular,
                                           FilletType::Regular};
  // Half size less tool radius: 5 - 6 = -1, then 5 - 5 = 0, then 2.5 - 3 = -0.5 in height, then
  // the same in width. Zero is refused as well, and one failing direction is enough.
  const Case cases[] = {
      {"10 x 10, dog-bone, 12 mm cutter", 10, 10, 12, kNoCoves, dog_bone},
      {"cutter exactly as wide", 10, 10, 10, kNoCoves, dog_bone},
      {"wide but too short", 40, 5, 6, kNoCoves, dog_bone},
      {"cove, too narrow", 5, 40, 6, {1, 0, 0, 0}, kRegular},
  };
  for (const Case& c : cases) {
    const std::string body =
        rectangle_pocket({2, 2, 2, 2}, c.coves, c.types, pocket_config(c.diameter), c.width, c.height);
    // Full equality shows that the refusal comes before the strategy comment and that nothing
    // follows it.
    EXPECT_EQ(body, kRectangleHeader + std::string(kPocketToolTooWideComment)) << c.name;
  }
}

// The hexagon of radius 5 has an inscribed radius of 5 * cos(30 degrees), about 4.33, less than
// the cutter radius of 6. The 1 mm fillet is needed to reach the profile route, where this refusal
// is written.
TEST(PolygonPocketAtContact, FilletedPolygonTooSmallForTheCutterIsSkipped) {
  const std::string body =
      generate_exact_wall_polygon_pocket_at_contact(6, {{0, 1.0f}}, {}, pocket_config(12), 0, 0, 5, 0);
  EXPECT_NE(body.find(kPocketToolTooWideComment), std::string::npos) << body;
  EXPECT_EQ(body.find("G1 "), std::string::npos);
  EXPECT_EQ(body.find("G0 "), std::string::npos);
}

}  // namespace exact_wall_pockets_tests
}  // namespace core::gcode::pocket

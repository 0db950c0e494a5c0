// The shape writers through the per-shape dispatch: whole bodies of small
// shapes, start points that close every pass, and the refusals of tools too
// large for the outline.

#include "core/gcode/output/writers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/gcode/profile/common.hpp"
#include "core/gcode/text/testing/program_lines.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::output {
namespace writers_tests {

using core::drawing::FilletType;
using core::drawing::Shape;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

// The cutter is 6 wide in both diameter fields, so compensated cuts lie 3 from the drawn outline;
// expected coordinates such as 97, 13 and 7 come from that. The default depth 3 and step 1 give
// levels at -1, -2 and -3. Tests that pass depth 1 and step 5 ask for a step deeper than the whole
// cut, so that a single pass is enough to check. Changing a value here shifts the expected texts
// of nearly the whole suite.
GCodeConfig config(ProfileType type, bool climb = false, float depth = 3, float step = 1) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.cutter_diameter = 6;
  c.tool_diameter = 6;
  c.finish_depth = depth;
  c.step_down = step;
  c.profile_type = type;
  c.climb = climb;
  return c;
}

// Keeps only the text of the dispatch result; a test that needs the returned start point calls the
// dispatch itself. The config is taken by value, so the caller's own copy stays as it was.
std::string body_of(const Shape& shape, GCodeConfig c) {
  return cnc_output::generate_cnc_output_for_shape(shape, c).text;
}

using core::gcode::testing::lines_of;

// Each line gets its own newline, the last one too, so blocks can be appended to one another and
// compared with a whole body.
std::string joined(std::initializer_list<const char*> ls) {
  std::string out;
  for (const char* l : ls) (out += l) += '\n';
  return out;
}

// The value of the word `letter` in the line, if any.
std::optional<double> word(const std::string& line, char letter) {
  // Splits on whitespace, so a word counts only as a token of its own: in "G0 X3.000 Y47.000" the
  // letter X gives 3. The first match wins. The length test keeps a bare letter away from
  // std::stod, which throws when it finds no number.
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w.size() > 1 && w[0] == letter) return std::stod(w.substr(1));
  }
  return std::nullopt;
}

// A position in the plane, at the origin until a move sets it.
struct XY {
  double x = 0, y = 0;
};

// Where the tool is in the plane after the last move of the body.
XY last_xy(const std::string& body) {
  // A move may leave out an axis that does not change, so each axis keeps its last value until a
  // later line names it. On arc lines X and Y are the end point, which is where the tool stops.
  XY at;
  for (const std::string& line : lines_of(body)) {
    // Comment lines are skipped because their free text could hold a token that begins with X or Y
    // and is no coordinate.
    if (line.empty() || line[0] != 'G') continue;
    if (auto x = word(line, 'X')) at.x = *x;
    if (auto y = word(line, 'Y')) at.y = *y;
  }
  return at;
}

// rfind with position 0 can match only at the start of the line. The prefix decides what is
// counted: "G0 " takes in height-only retracts such as "G0 Z5.000", while "G0 X" counts just the
// rapids that go to a new place.
std::size_t count_prefix(const std::string& body, const std::string& prefix) {
  std::size_t n = 0;
  for (const std::string& line : lines_of(body)) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// Placed by its centre: 50, 25, 100, 50 spans X 0 to 100 and Y 0 to 50.
Shape rectangle(float cx, float cy, float w, float h) {
  core::drawing::Square sq;
  sq.center_x = cx;
  sq.center_y = cy;
  sq.width = w;
  sq.height = h;
  return Shape("R", 0, sq);
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

TEST(SquareWriter, InsideConventionalAtThreeLevels) {
  // One lap 3 inside the 100 by 50 rectangle, between X 3 and 97 and Y 3 and 47, ending on the
  // start corner. The plunge before it sets F300, so the first cutting move of every level has to
  // set F1000 again; the other three keep it.
  const std::string level_rest = joined({"G1 X97.000 Y47.000 F1000", "G1 X97.000 Y3.000", "G1 X3.000 Y3.000",
                                         "G1 X3.000 Y47.000"});
  // There is one rapid for all three levels: each lap ends above the next plunge, so the tool goes
  // straight down.
  EXPECT_EQ(body_of(rectangle(50, 25, 100, 50), config(ProfileType::Inside)),
            "G0 X3.000 Y47.000 Z5.000\nG1 Z-1.000 F300\n" + level_rest + "G1 Z-2.000 F300\n" + level_rest +
                "G1 Z-3.000 F300\n" + level_rest);
}

// Both expected starts belong to the top left corner (0, 50): by default the point 3 straight
// above it, with sharp corners the point 3 straight to its left. Neither is the mitred corner (-3,
// 53).
TEST(SquareWriter, OutsideClimbStartsAfterTheFirstCorner) {
  const Shape r = rectangle(50, 25, 100, 50);
  EXPECT_EQ(lines_of(body_of(r, config(ProfileType::Outside, true)))[0], "G0 X0.000 Y53.000 Z5.000");
  GCodeConfig sharp = config(ProfileType::Outside, true);
  sharp.sharp_corners = true;
  EXPECT_EQ(lines_of(body_of(r, sharp))[0], "G0 X-3.000 Y50.000 Z5.000");
}

// Every pass must end where the rapid put the tool, or each level would
// start with a jump through the material.
TEST(SquareWriter, EveryPassEndsAtItsStartPoint) {
  // Runs 7 corner sets through 3 sides, 2 directions, 2 corner styles, 2 rotations and 4 start
  // corners, 672 bodies in all, and compares the last position of each with its opening rapid.
  struct Corners {
    const char* name;
    float radius;
    FilletType type;
    bool internal;
  };
  // Radius 8 is larger than the cutter's 3, so an inside pass still has an arc of 5 to run. Radius
  // 2 is smaller and leaves no arc for the cutter's centre, which is the case the last set covers.
  const Corners corner_sets[] = {
      {"sharp", 0, FilletType::Regular, false},       {"rounded", 8, FilletType::Regular, false},
      {"internal", 8, FilletType::Regular, true},     {"dog-bone", 8, FilletType::DogBone, false},
      {"T-bone entry", 8, FilletType::TBoneEntry, false}, {"T-bone exit", 8, FilletType::TBoneExit, false},
      {"small round", 2, FilletType::Regular, false},
  };
  for (const Corners& set : corner_sets) {
    for (ProfileType side : {ProfileType::Inside, ProfileType::Outside, ProfileType::OnLine}) {
      for (bool climb : {false, true}) {
        for (bool sharp : {false, true}) {
          for (float rotation : {0.0f, 30.0f}) {
            for (std::uint64_t corner = 0; corner < 4; ++corner) {
              Shape shape = rectangle(50, 25, 100, 50);
              auto& sq = std::get<core::drawing::Square>(shape.geometry);
              sq.rotation = rotation;
              sq.start_point_index = corner;
              sq.corner_radius.fill(set.radius);
              sq.fillet_type.fill(set.type);
              sq.internal_corners.fill(set.internal);
              GCodeConfig c = config(side, climb, 1, 5);
              c.sharp_corners = sharp;
              const std::string body = body_of(shape, c);
              const auto lines = lines_of(body);
              // Stops here on an empty body, since the first line is read below.
              ASSERT_FALSE(lines.empty());
              const XY end = last_xy(body);
              // The loops share one pair of checks, so the label is what tells which combination
              // failed.
              const std::string label = std::string(set.name) + " side " + std::to_string(static_cast<int>(side)) +
                                        " climb " + std::to_string(climb) + " sharp " + std::to_string(sharp) +
                                        " rotation " + std::to_string(rotation) + " corner " +
                                        std::to_string(corner);
              // Both numbers are printed to 3 decimals and can each be off by 0.0005, so they may
              // differ by 0.001 with no real gap. The tolerance sits just above that.
              EXPECT_NEAR(end.x, *word(lines[0], 'X'), 0.0015) << label << "\n" << body;
              EXPECT_NEAR(end.y, *word(lines[0], 'Y'), 0.0015) << label << "\n" << body;
            }
          }
        }
      }
    }
  }
}

// The width of 5 is below the cutter's 6 while the height of 40 would do: one narrow side is
// enough to refuse. The whole body is compared, so no rapid or plunge may go with the comment.
TEST(SquareWriter, ToolWiderThanTheRectangleCutsNothing) {
  const std::string body = body_of(rectangle(0, 0, 5, 40), config(ProfileType::Inside));
  EXPECT_EQ(body, "(Profile skipped \xE2\x80\x94 tool too large for this rectangle)\n");
}

// Corners are numbered 0 to 3, so 4 is the first bad index. Unlike a tool that is too large, it
// leaves no comment line either.
TEST(SquareWriter, StartCornerOutOfRangeWritesNothing) {
  Shape shape = rectangle(0, 0, 50, 40);
  std::get<core::drawing::Square>(shape.geometry).start_point_index = 4;
  EXPECT_EQ(body_of(shape, config(ProfileType::Inside)), "");
}

// Only the heading is fixed here; the pocket's moves are left open.
TEST(SquareWriter, PocketWritesItsCommentFirst) {
  EXPECT_EQ(lines_of(body_of(rectangle(0, 0, 50, 40), config(ProfileType::Pocket)))[0],
            "(Rectangle pocket \xE2\x80\x94 Clipper2)");
}

// ---------------------------------------------------------------------------
// Circles and ellipses
// ---------------------------------------------------------------------------

Shape circle(float cx, float cy, float r, std::uint64_t start = 0) {
  // The start index counts positions round the circle: the tests below find 0 at the top and 2 at
  // the right.
  return Shape("C", 0, core::drawing::Circle{cx, cy, r, false, start});
}

TEST(CircleWriter, OnLineAtTwoLevels) {
  const std::string body = body_of(circle(50, 50, 10), config(ProfileType::OnLine, false, 2, 1));
  const auto lines = lines_of(body);
  // One rapid, then for each of two levels a plunge and six arcs: 1 + 2 × 7 = 15.
  ASSERT_EQ(lines.size(), 15u) << body;
  EXPECT_EQ(lines[0], "G0 X50.000 Y60.000 Z5.000");
  EXPECT_EQ(lines[1], "G1 Z-1.000 F300");
  EXPECT_EQ(lines[8], "G1 Z-2.000 F300");
  for (std::size_t i : {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14}) EXPECT_EQ(lines[i].substr(0, 3), "G2 ") << i;
  // The sixth arc ends on the rapid's point, so the plunge in the next line goes down in the cut
  // already made. The comparison stops before the arc's centre words.
  EXPECT_EQ(lines[7].substr(0, 19), "G2 X50.000 Y60.000 ");
}

TEST(CircleWriter, StartIndexAndDirection) {
  // Index 2 is the right; conventional Outside runs counter-clockwise.
  const auto lines = lines_of(body_of(circle(0, 0, 10, 2), config(ProfileType::Outside)));
  // Radius 10 plus the cutter's 3, on the right of the centre.
  EXPECT_EQ(lines[0], "G0 X13.000 Y0.000 Z5.000");
  EXPECT_EQ(lines[2].substr(0, 3), "G3 ");
}

TEST(CircleWriter, CutterAsWideAsTheHolePlungesAtTheCentre) {
  // Radius 3 less the cutter's 3 leaves a cut radius of 0, so there are only entries. F300 appears
  // once because no cutting move between the levels changes the feed.
  const std::string body = body_of(circle(10, 20, 3), config(ProfileType::Inside));
  EXPECT_EQ(body, joined({"G0 X10.000 Y20.000 Z5.000", "G1 Z-1.000 F300", "G1 Z-2.000", "G1 Z-3.000"}));
  // Ramps and leads have no contour to run along: the tool stays on the centre.
  GCodeConfig ramped = config(ProfileType::Inside);
  // With a ramp and a lead of 5 switched on, any sideways move would show as an X or Y away from
  // the centre. Lines without these words move only in height and are passed over.
  ramped.ramp_mode = ramp::RampMode::Ramp;
  ramped.lead_in_enabled = true;
  ramped.lead_length = 5;
  for (const std::string& line : lines_of(body_of(circle(10, 20, 3), ramped))) {
    if (auto x = word(line, 'X')) { EXPECT_NEAR(*x, 10.0, 1e-9) << line; }
    if (auto y = word(line, 'Y')) { EXPECT_NEAR(*y, 20.0, 1e-9) << line; }
  }
}

// The hole is 5 wide and the cutter 6, so the cut radius would be -0.5.
TEST(CircleWriter, CutterWiderThanTheHoleIsRefused) {
  EXPECT_EQ(body_of(circle(10, 20, 2.5f), config(ProfileType::Inside)),
            "(Profile skipped \xE2\x80\x94 tool too large for this circle)\n");
}

// The name holds parentheses on purpose: a closing one would end a G-code comment early, so the
// comments are expected to show it as E[1].
Shape ellipse(float rx, float ry, std::uint64_t start = 0, float rotation = 0) {
  core::drawing::Ellipse e;
  e.center_x = 100;
  e.center_y = 50;
  e.radius_x = rx;
  e.radius_y = ry;
  e.rotation = rotation;
  e.start_point_index = start;
  return Shape("E(1)", 0, e);
}

// Each radius is brought close to zero in turn, on different cut sides, so neither axis may be
// left unchecked.
TEST(EllipseWriter, DegenerateEllipseWritesOnlyItsComment) {
  EXPECT_EQ(body_of(ellipse(1e-6f, 20), config(ProfileType::OnLine)),
            "(Ellipse degenerate \xE2\x80\x94 skipped: E[1])\n");
  EXPECT_EQ(body_of(ellipse(30, 1e-6f), config(ProfileType::Outside)),
            "(Ellipse degenerate \xE2\x80\x94 skipped: E[1])\n");
}

TEST(EllipseWriter, OnLineBiarcsCloseAtTheAnchor) {
  for (std::uint64_t start : {0u, 2u, 5u}) {
    for (bool climb : {false, true}) {
      const std::string body = body_of(ellipse(30, 20, start, 25), config(ProfileType::OnLine, climb, 1, 5));
      const auto lines = lines_of(body);
      EXPECT_EQ(lines[0], "(Ellipse profile \xE2\x80\x94 biarc G2/G3)");
      const XY end = last_xy(body);
      EXPECT_NEAR(end.x, *word(lines[1], 'X'), 0.0015) << start;
      EXPECT_NEAR(end.y, *word(lines[1], 'Y'), 0.0015) << start;
    }
  }
}

TEST(EllipseWriter, OffsetRingStartsNearTheChosenAnchor) {
  // Start index 2 is the right end of the x axis; outside, 3 further out.
  const std::string body = body_of(ellipse(30, 20, 2), config(ProfileType::Outside, false, 1, 5));
  const auto lines = lines_of(body);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "(Ellipse profile \xE2\x80\x94 Clipper-offset polyline)");
  // 100 + 30 + 3 = 133. The ring starts at a point near the anchor, so Y may be off by 0.5. X can
  // be held much tighter because the outline runs upright there: with a curve radius of about
  // 16.3, a step of 0.5 in Y moves X by less than 0.008.
  EXPECT_NEAR(*word(lines[1], 'X'), 133.0, 0.01);
  EXPECT_NEAR(*word(lines[1], 'Y'), 50.0, 0.5);
  EXPECT_EQ(count_prefix(body, "G0 "), 1u);
  const XY end = last_xy(body);
  EXPECT_NEAR(end.x, *word(lines[1], 'X'), 0.0015);
  EXPECT_NEAR(end.y, *word(lines[1], 'Y'), 0.0015);
}

// The ellipse is 4 high and the cutter 6 wide, so the inside offset is empty. The heading is
// already written by then, which is why both lines are expected.
TEST(EllipseWriter, InsideOffsetThatVanishesSaysTheProfileIsSkipped) {
  EXPECT_EQ(body_of(ellipse(30, 2), config(ProfileType::Inside)),
            "(Ellipse profile \xE2\x80\x94 Clipper-offset polyline)\n"
            "(Profile skipped \xE2\x80\x94 tool too large for this ellipse)\n");
}

// ---------------------------------------------------------------------------
// Regions, text, arcs
// ---------------------------------------------------------------------------

core::drawing::Ring square_ring(float x0, float y0, float size) {
  // Four corners counter-clockwise from the lower left, without repeating the first. Code that
  // needs the closing edge has to join the last corner to the first itself.
  return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

TEST(RegionWriter, CommentCountsTheIslands) {
  core::drawing::Region region;
  // The squares are 50 wide and 100 apart, so outside cuts 3 from each stay separate and three
  // rapids can be expected.
  for (float x : {0.0f, 100.0f, 200.0f}) region.components.push_back({square_ring(x, 0, 50), {}});
  const std::string body = body_of(Shape("Reg", 0, region), config(ProfileType::Outside, false, 1, 5));
  EXPECT_EQ(lines_of(body)[0], "(Region ctx.shape \xE2\x80\x94 3 island[s]: Reg)");
  EXPECT_EQ(count_prefix(body, "G0 X"), 3u);
}

TEST(RegionWriter, PartTooNarrowForTheToolSaysItIsSkipped) {
  constexpr const char* kSkipped = "(Profile skipped \xE2\x80\x94 tool too large for this part of the region)";
  struct Case {
    const char* name;
    std::vector<float> part_sizes;  // squares side by side, 100 apart
    ProfileType side;
    std::size_t skipped;
    std::size_t rings;
  };
  // The squares of 4 are narrower than the cutter and vanish inside, while 6.5 leaves a ring 0.5
  // across. The mixed case shows that a part that is skipped must not stop its neighbour from
  // being cut.
  const Case cases[] = {
      {"only part narrower than the tool", {4}, ProfileType::Inside, 1, 0},
      {"narrow part beside a wide one", {50, 4}, ProfileType::Inside, 1, 1},
      {"tool just fits", {6.5f}, ProfileType::Inside, 0, 1},
      {"outside never vanishes", {4}, ProfileType::Outside, 0, 1},
  };
  for (const Case& c : cases) {
    core::drawing::Region region;
    float x = 0;
    for (float size : c.part_sizes) {
      region.components.push_back({square_ring(x, 0, size), {}});
      x += 100;
    }
    const std::string body = body_of(Shape("Reg", 0, region), config(c.side, false, 1, 5));
    const auto lines = lines_of(body);
    // Counts whole lines equal to the message, so a part reported twice fails as well as one not
    // reported.
    EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), kSkipped)), c.skipped)
        << c.name << "\n" << body;
    EXPECT_EQ(count_prefix(body, "G0 X"), c.rings) << c.name << "\n" << body;
  }
}

TEST(RegionWriter, HoleIsASecondRingAfterARetract) {
  core::drawing::Region region;
  region.components.push_back({square_ring(0, 0, 100), {square_ring(30, 30, 40)}});
  const std::string body = body_of(Shape("Reg", 0, region), config(ProfileType::Inside, false, 1, 5));
  const auto lines = lines_of(body);
  std::vector<std::size_t> rapids;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("G0 X", 0) == 0) rapids.push_back(i);
  }
  ASSERT_EQ(rapids.size(), 2u) << body;
  // The line before the second rapid has to lift the tool to the safe height; without it the move
  // to the hole's ring would run through the material.
  EXPECT_EQ(lines[rapids[1] - 1], "G0 Z5.000");
  // The outer ring runs 3 inside the exterior, the hole's ring 3 outside it
  // (rounded at the hole's corners).
  EXPECT_NEAR(*word(lines[rapids[0]], 'X'), 97.0, 0.01);
  EXPECT_NEAR(*word(lines[rapids[0]], 'Y'), 97.0, 0.01);
  // The hole spans 30 to 70, and its ring starts 3 below it at 27. X is not checked, as the
  // rounded corners decide where along that side it starts.
  EXPECT_NEAR(*word(lines[rapids[1]], 'Y'), 27.0, 0.01);
}

TEST(TextWriter, NamesTheShapeThenCutsTheLetters) {
  core::drawing::Text text;
  text.text = "Hi";
  text.font_size = 10;
  const std::string body = body_of(Shape("T)1", 0, text), config(ProfileType::Outside, false, 1, 1));
  // The body must begin with these two lines, the writer's own and then the one from the text's
  // toolpaths. The closing parenthesis in the shape's name has to be replaced in both.
  EXPECT_EQ(body.rfind("(Text ctx.shape: T]1)\n(Text: 'T]1' - \"Hi\")\n", 0), 0u) << body;
  // Makes sure that cutting moves follow, since the comments alone would pass the check above.
  EXPECT_NE(body.find("\nG1 X"), std::string::npos) << body;
}

TEST(TextWriter, GeneratesAtTheUnitsPrecisionAndPutsTheThreadsBack) {
  core::drawing::Text text;
  text.text = "I";
  text.font_size = 10;
  const Shape shape("T", 0, text);
  for (const char* units : {"mm", "in"}) {
    for (bool fault : {false, true}) {
      GCodeConfig c = config(ProfileType::Pocket);
      c.unit = core::gcode::gcode::unit_of_text(units);
      std::string out;
      // The writer appends to the string handed over here, so it can be read after the call.
      ShapeEmissionContext ctx{out, shape, c, {}, 0, 0, 0, 0, 0, 0, 0, false};
      std::vector<double> seen;
      // Called in the middle of the generation, so it records the precision in force at that
      // moment, which cannot be seen from outside. In the fault round it throws from the same
      // place.
      const TextPocket pocket = [&](double, const GCodeConfig&, const core::geometry::PolygonF64&) {
        seen.push_back(core::geometry::clipper_multiplier());
        if (fault) throw std::runtime_error("pocket fault");
        return std::string("(pocket)\n");
      };
      // 7 is the precision of neither unit, so finding it again afterwards proves that it was put
      // back and not just left at a unit's value.
      core::geometry::ClipperMultiplierScope callers(7.0);
      if (fault) {
        // The exception must reach the caller, and the precision must be restored on the way out
        // as well as on a normal return.
        EXPECT_THROW(write_text_with_pocket(ctx, pocket), std::runtime_error);
      } else {
        write_text_with_pocket(ctx, pocket);
        EXPECT_EQ(out, "(Text ctx.shape: T)\n(Text: 'T' - \"I\")\n(Text fill 0 - Pocket)\n(pocket)\n");
      }
      ASSERT_EQ(seen.size(), 1u) << units;
      EXPECT_EQ(seen[0], std::string_view(units) == "in" ? 2539.9999618530273 : 100.0) << units;
      EXPECT_EQ(core::geometry::clipper_multiplier(), 7.0) << units << (fault ? " after a fault" : "");
    }
  }
}

// A quarter turn of radius 10 from (10, 0) to (0, 10). The two ends lie on different axes, so the
// start point shows at once which end was chosen.
Shape arc(bool clockwise) {
  core::drawing::Arc a;
  a.center_x = 0;
  a.center_y = 0;
  a.radius = 10;
  a.start_angle = 0;
  a.end_angle = 1.5707964f;
  a.clockwise = clockwise;
  return Shape("A", 0, a);
}

TEST(ArcWriter, StartAngleChosenBySideAndDirection) {
  struct Case {
    ProfileType side;
    bool climb;
    bool clockwise;
    double x, y;  // where the cut starts
  };
  // The distance from the centre shows the side: 13 outside, 7 inside, 10 on the line. Outside,
  // the cut starts at the end angle when climb and clockwise agree and at the start angle when
  // they differ. The inside rows, where they differ, start at the end angle.
  const Case cases[] = {
      {ProfileType::Outside, true, true, 0, 13},  {ProfileType::Outside, true, false, 13, 0},
      {ProfileType::Outside, false, true, 13, 0}, {ProfileType::Inside, true, false, 0, 7},
      {ProfileType::Inside, false, true, 0, 7},   {ProfileType::OnLine, false, true, 10, 0},
  };
  for (const Case& c : cases) {
    const auto lines = lines_of(body_of(arc(c.clockwise), config(c.side, c.climb, 1, 5)));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "G0 Z5.000");
    EXPECT_NEAR(*word(lines[1], 'X'), c.x, 1e-3) << static_cast<int>(c.side) << c.climb << c.clockwise;
    EXPECT_NEAR(*word(lines[1], 'Y'), c.y, 1e-3) << static_cast<int>(c.side) << c.climb << c.clockwise;
  }
}

// Radius 2 less the cutter's 3 gives -1, which no arc can have.
TEST(ArcWriter, CutterWiderThanTheArcInsideIsRefused) {
  Shape a = arc(true);
  std::get<core::drawing::Arc>(a.geometry).radius = 2;
  EXPECT_EQ(body_of(a, config(ProfileType::Inside)), "(Profile skipped \xE2\x80\x94 tool too large for this arc)\n");
}

// ---------------------------------------------------------------------------
// Joined paths
// ---------------------------------------------------------------------------

Shape open_line_path() {
  // Two segments on one straight line that meet at X 50. The closed flag is left at its default,
  // which the direction test below relies on.
  core::drawing::JoinedPath path;
  path.segments.push_back(core::drawing::LineSegment{{0, 0}, {50, 0}});
  path.segments.push_back(core::drawing::LineSegment{{50, 0}, {100, 0}});
  return Shape("J", 0, path);
}

TEST(JoinedPathWriter, OpenPathOnLineRunsByMillingDirection) {
  // Conventional: the open flag (false) equals climb (false), so the path
  // runs backwards.
  auto lines = lines_of(body_of(open_line_path(), config(ProfileType::OnLine, false, 1, 5)));
  EXPECT_EQ(lines[1], "G0 X100.000 Y0.000");
  EXPECT_EQ(lines.back().substr(0, 16), "G1 X0.000 Y0.000");
  lines = lines_of(body_of(open_line_path(), config(ProfileType::OnLine, true, 1, 5)));
  EXPECT_EQ(lines[1], "G0 X0.000 Y0.000");
  EXPECT_EQ(lines.back().substr(0, 18), "G1 X100.000 Y0.000");
}

TEST(JoinedPathWriter, OpenCompensatedPathReturnsItsStart) {
  GCodeConfig c = config(ProfileType::Outside, false, 1, 5);
  const auto out = cnc_output::generate_cnc_output_for_shape(open_line_path(), c);
  const auto lines = lines_of(out.text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "G0 Z5.000");
  // The two result values are the X and Y of the start and must agree with the printed rapid.
  EXPECT_NEAR(*word(lines[1], 'X'), out.value_a, 1e-3);
  EXPECT_NEAR(*word(lines[1], 'Y'), out.value_b, 1e-3);
  // The path runs along Y 0, so the offset shows wholly in Y. The absolute value leaves open on
  // which side of the path the cut lies.
  EXPECT_NEAR(std::fabs(out.value_b), 3.0, 1e-4);
}

TEST(JoinedPathWriter, ClosedPathOffsetThroughTheKernel) {
  core::drawing::JoinedPath path;
  path.closed = true;
  const core::drawing::Ring r = square_ring(0, 0, 40);
  // The modulo joins corner 3 back to corner 0, so the segments really close, as the flag says.
  for (std::size_t i = 0; i < 4; ++i) path.segments.push_back(core::drawing::LineSegment{r[i], r[(i + 1) % 4]});
  GCodeConfig c = config(ProfileType::Inside, false, 1, 5);
  const std::string body = body_of(Shape("J", 0, path), c);
  const auto lines = lines_of(body);
  ASSERT_GE(lines.size(), 6u) << body;
  EXPECT_EQ(lines[0].substr(0, 3), "G0 ");
  // A corner of the square 3 inside the path.
  for (char axis : {'X', 'Y'}) {
    const double v = *word(lines[0], axis);
    // Any of the four corners may be the start, so each coordinate may be 3 or 37 (40 less 3).
    EXPECT_TRUE(std::fabs(v - 3.0) < 0.01 || std::fabs(v - 37.0) < 0.01) << lines[0];
  }
  const XY end = last_xy(body);
  EXPECT_NEAR(end.x, *word(lines[0], 'X'), 0.0015);
  EXPECT_NEAR(end.y, *word(lines[0], 'Y'), 0.0015);
  // A square too narrow for the cutter.
  path.segments.clear();
  // The same path is used again with its closed flag still set; only the segments change, to a
  // square 4 wide that the cutter of 6 cannot enter.
  const core::drawing::Ring small = square_ring(0, 0, 4);
  for (std::size_t i = 0; i < 4; ++i) path.segments.push_back(core::drawing::LineSegment{small[i], small[(i + 1) % 4]});
  EXPECT_EQ(body_of(Shape("J", 0, path), c),
            "(Profile skipped \xE2\x80\x94 tool too large for narrow sections of this outline)\n");
}

// ---------------------------------------------------------------------------
// Regular polygon start
// ---------------------------------------------------------------------------

TEST(PolygonStart, VertexClampedAndTurned) {
  // Vertex 0 is straight above the centre, at Y 20 + 5.
  auto p = calculate_polygon_start_position(6, 0, 10, 20, 5, 0);
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 25, 1e-5);
  // Index 9 is cut down to 5. That vertex lies 300 degrees clockwise from the top, which is 30
  // degrees above the left, so about (5.67, 22.5).
  p = calculate_polygon_start_position(6, 9, 10, 20, 5, 0);  // vertex 5: up and to the left
  EXPECT_NEAR(p.x, 10 - 5 * std::cos(0.5235988), 1e-5);
  EXPECT_NEAR(p.y, 20 + 5 * std::sin(0.5235988), 1e-5);
  // The rotation is in degrees and turns counter-clockwise: 90 takes the top vertex (0, 5) to (-5,
  // 0).
  p = calculate_polygon_start_position(4, 0, 0, 0, 5, 90);
  EXPECT_NEAR(p.x, -5, 1e-5);
  EXPECT_NEAR(p.y, 0, 1e-5);
  // Two sides make no polygon, so the centre comes back unchanged and can be compared exactly.
  p = calculate_polygon_start_position(2, 1, 3, 4, 5, 0);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
}

}  // namespace writers_tests
}  // namespace core::gcode::output

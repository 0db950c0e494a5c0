/*
 * Checks the text of an offset roughing body against the geometry it should cut. The emission
 * tests pass hand-made ring groups to emit_offset_pocket_groups or compare exact comment lines,
 * and the generator tests run generate_offset_pocket on whole regions. The small parsers below
 * turn G-code back into points and moves, so positions are judged as written, after rounding. Two
 * tests also run the stages one by one: settings, ring levels, a reversal to innermost first,
 * grouping by seed and reordering for shared loops. That order matters, since the grouping is fed
 * the reversed levels.
 */
#include "core/gcode/pocket/offset_pocket.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/gcode/pocket/motion_parse.hpp"
#include "core/gcode/pocket/offset_emission.hpp"
#include "core/gcode/pocket/offset_geometry.hpp"
#include "core/gcode/pocket/offset_inner_clearing.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/geometry/precision.hpp"
#include "core/geometry/robust_predicates.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace offset_pocket_tests {

using core::gcode::gcode::GCodeConfig;

// Closed and counter-clockwise when x0 < x1 and y0 < y1, beginning at (x0, y0). Tests that look at
// a ring's first points rely on this corner order.
PolygonF64 square(double x0, double y0, double x1, double y1) {
  return PolygonF64{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}};
}

// The defaults give a radius of 3 and, with the depth of 3 taken in steps of 1.5, two depth
// levels. Tests that need a single level raise step_down to 3.
GCodeConfig pocket_config(float diameter = 6, float step_over = 2.4f) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.cutter_diameter = diameter;
  c.step_over = step_over;
  c.feed_rate = 800;
  c.plunge_rate = 200;
  c.safe_z = 5;
  c.finish_depth = -3;
  c.step_down = 1.5f;
  c.climb = true;
  c.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
  c.pocket_inner_clearing = true;
  return c;
}

struct Move {
  bool cut = false;
  PointF64 from;
  PointF64 to;
};

// Finds the first blank-separated word that starts with the letter and has something after it.
// That rest must be a number, because std::stod throws otherwise, so lines passed in may not hold
// other words beginning with that letter.
std::optional<double> word(const std::string& line, char letter) {
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w.size() > 1 && w[0] == letter) return std::stod(w.substr(1));
  }
  return std::nullopt;
}

// Every XY move of the body, in order, rapid or cutting.
std::vector<Move> xy_moves(const std::string& body) {
  std::vector<Move> moves;
  std::istringstream in(body);
  std::string line;
  PointF64 at{};
  // Until a first position has been read there is no start point for a move, so the first XY line
  // sets only the position and adds no move.
  bool known = false;
  while (std::getline(in, line)) {
    if (line.rfind("G0 ", 0) != 0 && line.rfind("G1 ", 0) != 0) continue;
    const auto x = word(line, 'X'), y = word(line, 'Y');
    // Lines that move only in Z, such as plunges and retracts, leave the XY position as it is.
    if (!x && !y) continue;
    // Coordinates are modal: a word left out keeps its last value. After X10 Y5, a line with only
    // X20 goes to (20, 5).
    const PointF64 to{x.value_or(at.x), y.value_or(at.y)};
    if (known) moves.push_back({line[1] == '1', at, to});
    at = to;
    known = true;
  }
  return moves;
}

std::vector<PointF64> xy_points(const std::string& body) {
  std::vector<PointF64> points;
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line)) {
    const auto x = word(line, 'X'), y = word(line, 'Y');
    // Unlike xy_moves, this takes only lines that carry both words, and it keeps the very first
    // point. The check for G comes last, when both words have been found and the line cannot be
    // empty.
    if (x && y && line[0] == 'G') points.push_back({*x, *y});
  }
  return points;
}

// --- emission ------------------------------------------------------------------

TEST(OffsetPocketEmission, PassLinesPrecedeAllMotionAndTheBodyEndsWithARetract) {
  const GCodeConfig config = pocket_config();
  const OffsetPocketOutput out = generate_offset_pocket(square(0, 0, 100, 60), config);
  const std::size_t last_pass = out.body.rfind("(Pass ");
  const std::size_t first_motion = out.body.find("\nG");
  ASSERT_NE(last_pass, std::string::npos);
  ASSERT_NE(first_motion, std::string::npos);
  EXPECT_LT(last_pass, first_motion);
  // With radius 3 and rings 3.6 apart the offsets run 3, 6.6 and so on to 3 + 7 × 3.6 = 28.2,
  // which makes 8 passes. The innermost ring is 100 − 56.4 = 43.6 by 60 − 56.4 = 3.6, an area of
  // 156.96, and the outermost is 94 × 54 = 5076.
  EXPECT_EQ(out.body.find("(Center-outward clearing - 8 passes)\n"), 0u);
  // The innermost ring first; the rest rings in the corners follow the chain.
  EXPECT_NE(out.body.find("(Pass 1 - offset: -28.200, area: 156.96)\n"), std::string::npos);
  EXPECT_NE(out.body.find("(Pass 8 - offset: -3.000, area: 5076.00)\n"), std::string::npos);
  std::size_t passes = 0;
  // The opening line counts only the 8 chained rings, while the closing line counts the rest rings
  // too. The total is therefore counted from the pass lines and not written here as a fixed
  // number.
  for (std::size_t at = out.body.find("(Pass "); at != std::string::npos; at = out.body.find("(Pass ", at + 1)) {
    ++passes;
  }
  const std::string count = std::to_string(passes);
  const std::string tail = "\nG0 Z5.000\n(Offset clearing complete - " + count + " passes)\n";
  EXPECT_EQ(out.body.substr(out.body.size() - tail.size()), tail);
  ASSERT_TRUE(out.last_xy.has_value());
  EXPECT_EQ(out.last_xy, extract_last_motion_xy(out.body));
  EXPECT_EQ(out.body.find("(Stock allowance"), std::string::npos);

  // With a finishing pass the allowance line follows the header, and the closing line no longer
  // comes straight after a retract to the safe height. The allowance of 0.25 moves the innermost
  // offset to 28.45, still under half the width of 60, so the same number of passes is expected.
  GCodeConfig finishing = config;
  finishing.pocket_finishing_pass = true;
  finishing.pocket_finishing_allowance = 0.25f;
  const OffsetPocketOutput f = generate_offset_pocket(square(0, 0, 100, 60), finishing);
  EXPECT_NE(f.body.find("(Center-outward clearing - 8 passes)\n(Stock allowance: 0.250mm for finishing pass)\n"),
            std::string::npos);
  EXPECT_EQ(f.body.find("G0 Z5.000\n(Offset clearing complete"), std::string::npos);
  const std::string done = "\n(Offset clearing complete - " + count + " passes)\n";
  EXPECT_EQ(f.body.substr(f.body.size() - done.size()), done);
  EXPECT_EQ(f.last_xy, extract_last_motion_xy(f.body));
}

TEST(OffsetPocketEmission, ConcentricRingsStartNearThePreviousStart) {
  // Squares about the origin stored from different corners.
  const PolygonF64 r2{{{2, 2}, {-2, 2}, {-2, -2}, {2, -2}, {2, 2}}, {}};
  // Each ring is stored from a different corner: (2, 2), (-5, 5) and (8, -8). Common starts in the
  // output can therefore only come from the emitter rotating the rings.
  const PolygonF64 r5{{{-5, 5}, {-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, {}};
  const PolygonF64 r8{{{8, -8}, {8, 8}, {-8, 8}, {-8, -8}, {8, -8}}, {}};
  OffsetGroups groups;
  groups.groups = {{{-9, r2}, {-6, r5}, {-3, r8}}};
  GCodeConfig config = pocket_config();
  // One step reaches the full depth of 3, so each ring is cut once and its start shows up once in
  // the list below.
  config.step_down = 3;
  const PolygonF64 boundary = square(-11, -11, 11, 11);
  const OffsetPocketSettings s = offset_pocket_settings(boundary, config);
  std::string body;
  // The previous position (-20, -20) pulls the first ring's start to its lower left corner, and
  // each later ring then starts at the corner nearest to where the one before it ended.
  const auto last = emit_offset_pocket_groups(groups, boundary, config, s, PointF32{-20, -20}, body);
  std::vector<PointF64> starts;
  double size = -1;
  for (const PointF64& p : xy_points(body)) {
    // The larger of |x| and |y| is the half width of the square a point lies on, here 2, 5 or 8. A
    // change in it marks the first point of the next ring, and the initial -1 makes the very first
    // point count.
    const double h = std::max(std::fabs(p.x), std::fabs(p.y));
    if (h != size) starts.push_back(p);
    size = h;
  }
  EXPECT_EQ(starts, (std::vector<PointF64>{{-2, -2}, {-5, -5}, {-8, -8}}));
  // A ring is closed, so the last path ends where it began.
  EXPECT_EQ(last, (PointF32{-8, -8}));
  // No lift between the rings of one group.
  EXPECT_EQ(body.find("G0 Z", body.find("G0 Z") + 1), body.rfind("G0 Z5.000\n(Offset"));
}

TEST(OffsetPocketEmission, ClimbWalksStoredOrderConventionalReversed) {
  const PolygonF64 ring = square(0, 0, 10, 10);
  OffsetGroups groups;
  groups.groups = {{{-3, ring}}};
  const PolygonF64 boundary = square(-3, -3, 13, 13);
  struct Case {
    bool climb;
    std::vector<PointF64> first_points;
  };
  // Without the closing point the square reads (0, 0), (10, 0), (10, 10), (0, 10). Reversed, it
  // begins with (0, 10), (10, 10), so the conventional case starts at another corner and not only
  // in another direction.
  for (const Case& c : {Case{true, {{0, 0}, {10, 0}}}, Case{false, {{0, 10}, {10, 10}}}}) {
    GCodeConfig config = pocket_config();
    config.climb = c.climb;
    std::string body;
    (void)emit_offset_pocket_groups(groups, boundary, config, offset_pocket_settings(boundary, config),
                                    std::nullopt, body);
    const std::vector<PointF64> points = xy_points(body);
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(std::vector<PointF64>(points.begin(), points.begin() + 2), c.first_points) << c.climb;
  }
}

TEST(OffsetPocketEmission, RingsWithoutTextGiveNoMotion) {
  // The path runs out and back along one line and encloses nothing. It still gets its pass line,
  // with area 0.00, but must not lead to any G line or last position.
  const PolygonF64 sliver{{{5, 5}, {6, 6}, {5, 5}}, {}};
  OffsetGroups groups;
  groups.groups = {{{-3, sliver}}, {{-3, sliver}}};
  const GCodeConfig config = pocket_config();
  for (const PolygonF64& boundary : {square(0, 0, 20, 20), square(0, 0, 2, 2)}) {
    std::string body;
    const auto last = emit_offset_pocket_groups(groups, boundary, config, offset_pocket_settings(boundary, config),
                                                std::nullopt, body);
    EXPECT_FALSE(last.has_value());
    const bool large = boundary.exterior[1].x > 10;  // disk area 400 > r² = 9; 4 is not
    const std::string expected =
        "(Pass 1 - offset: -3.000, area: 0.00)\n(Pass 2 - offset: -3.000, area: 0.00)\n" +
        std::string(large ? "(Offset spiral: no emitted cut paths \xe2\x80\x94 pocket may be too narrow or "
                            "fragmented for offset roughing with this tool)\n"
                          : "") +
        "(Offset clearing complete - 2 passes)\n";
    EXPECT_EQ(body, expected);
  }
}

// The expected values fit the largest of 1.5 × diameter, 4 × step-over and half a millimetre: 4 ×
// 2.4 = 9.6 beats 9, 1.5 × 6 = 9 beats 4, and 0.5 beats both 0.15 and 0.2.
TEST(OffsetPocketEmission, LinkLimitIsTheLongestOfDiameterStepOverAndHalfAMillimetre) {
  EXPECT_EQ(offset_pocket_link_limit(pocket_config(6, 2.4f)), 9.6f);
  EXPECT_EQ(offset_pocket_link_limit(pocket_config(6, 1)), 9.0f);
  GCodeConfig tiny = pocket_config(0.1f, 0.05f);
  EXPECT_EQ(offset_pocket_link_limit(tiny), 0.5f);
  // In inches the floor shrinks to 0.5 / 25.4 = 0.019685, so the same tiny cutter is now governed
  // by 4 × 0.05 = 0.2. Only the 0.001 cutter falls back to the floor.
  tiny.unit = core_types::units::Unit::Inch;
  EXPECT_EQ(offset_pocket_link_limit(tiny), 0.2f);
  tiny.cutter_diameter = 0.001f;
  tiny.step_over = 0.001f;
  EXPECT_EQ(offset_pocket_link_limit(tiny), 0.019685039f);
}

// --- generator -----------------------------------------------------------------

TEST(OffsetPocket, EmptyOrTooNarrowBoundaries) {
  const GCodeConfig config = pocket_config();
  const OffsetPocketOutput empty = generate_offset_pocket(PolygonF64{}, config);
  EXPECT_EQ(empty.body, "");
  EXPECT_FALSE(empty.last_xy.has_value());

  // A slot 5 wide has no room for a centre path of a cutter 6 wide. The header and closing lines
  // still appear with 0 passes, unlike the empty boundary, whose body has no text at all.
  const OffsetPocketOutput narrow = generate_offset_pocket(square(0, 0, 5, 40), config);
  EXPECT_EQ(narrow.body,
            "(Center-outward clearing - 0 passes)\n(Offset spiral: no emitted cut paths \xe2\x80\x94 pocket may be "
            "too narrow or fragmented for offset roughing with this tool)\n(Offset clearing complete - 0 passes)\n");
  EXPECT_FALSE(narrow.last_xy.has_value());
}

TEST(OffsetPocket, NeckedLobesClearEachLobeBeforeTheSharedRings) {
  // Two 40 × 40 lobes joined by a 12 wide neck.
  const PolygonF64 lobes{{{0, 0},
                          {40, 0},
                          {40, 14},
                          {60, 14},
                          {60, 0},
                          {100, 0},
                          {100, 40},
                          {60, 40},
                          {60, 26},
                          {40, 26},
                          {40, 40},
                          {0, 40},
                          {0, 0}},
                         {}};
  // The neck is 12 wide, so the inset at 3 still runs through it as a strip 6 wide, while the next
  // one at 6.6 would need 13.2 and splits. The lobes thus share only the outermost ring and have
  // their own rings further in.
  const GCodeConfig config = pocket_config();
  const PolygonF64 boundary = ensure_ccw_outer(lobes);
  const OffsetPocketSettings s = offset_pocket_settings(boundary, config);
  std::string body;
  OffsetRingLevels levels = offset_ring_levels(boundary, config, s, body);
  // The levels arrive outermost first. Grouping by seed starts from the innermost rings, so the
  // list has to be turned round before it.
  std::reverse(levels.levels.begin(), levels.levels.end());
  const OffsetGroups g = reorder_offset_groups_for_shared_loops(group_offset_contours_by_seed(levels.levels));
  EXPECT_TRUE(g.reordered);
  // Two groups, one for each lobe, must come before the shared one; cutting the shared ring
  // earlier would break the order from the centre outward.
  ASSERT_EQ(g.prefixes, 2u);
  ASSERT_EQ(g.groups.size(), 3u);
  auto centre_x = [](const OffsetRingGroup& group) { return polygon_centre(group.front().ring)->x; };
  // One lobe each, in the order the offsets returned the rings.
  EXPECT_LT(std::min(centre_x(g.groups[0]), centre_x(g.groups[1])), 40);
  EXPECT_GT(std::max(centre_x(g.groups[0]), centre_x(g.groups[1])), 60);
  EXPECT_NEAR(centre_x(g.groups[2]), 50, 1e-6);  // the rings round both lobes

  const OffsetPocketOutput out = generate_offset_pocket(lobes, config);
  ASSERT_TRUE(out.last_xy.has_value());
  // The last ring cut is the outermost, along the walls.
  EXPECT_NEAR(std::min(out.last_xy->x, 100 - out.last_xy->x), 3, 0.01);
}

// Over a table of pockets, in millimetres and inches: no cutting move
// brings the cutter into a wall or an island, and the chained rings keep
// the cutter and the allowance off them.
TEST(OffsetPocket, CuttingMovesKeepTheCutterOffWallsAndIslands) {
  // Taking i modulo n makes the last point exactly equal to the first, which closes the ring
  // without a rounding gap. Islands pass false to wind the other way from the exterior.
  auto circle = [](double cx, double cy, double radius, int n, bool ccw) {
    RingF64 ring;
    for (int i = 0; i <= n; ++i) {
      const double a = 2 * 3.141592653589793 * (i % n) / n * (ccw ? 1 : -1);
      ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return ring;
  };
  // Runs clockwise, opposite to square, as a hole in a counter-clockwise exterior does.
  auto hole = [](double x0, double y0, double x1, double y1) {
    return RingF64{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
  };
  struct Pocket {
    const char* name;
    PolygonF64 polygon;  // millimetres
  };
  const Pocket pockets[] = {
      {"rectangle", square(0, 0, 70, 45)},
      {"traced disc of 2000 chords", {circle(15, 15, 12, 2000, true), {}}},
      {"L-shape", {{{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 60}, {0, 60}, {0, 0}}, {}}},
      {"disc with two islands", {circle(40, 40, 40, 96, true), {hole(15, 30, 30, 50), circle(58, 40, 7, 32, false)}}},
      {"letter B",
       {{{0, 0}, {22, 0}, {28, 6}, {28, 19}, {24, 25}, {28, 31}, {28, 44}, {22, 50}, {0, 50}, {0, 0}},
        {hole(7, 7, 19, 20), hole(7, 30, 19, 43)}}},
  };
  struct Unit {
    const char* name;
    double scale;
  };
  for (const Unit& unit : {Unit{"mm", 1.0}, Unit{"in", 1 / 25.4}}) {
    // The precision multiplier belongs to the calling thread and must fit the unit. The scope
    // covers both the generation and the separate ring checks below, so the two work at the same
    // resolution.
    core::geometry::ClipperMultiplierScope scope(core::geometry::clipper_multiplier_for_unit_text(unit.name));
    for (bool finishing : {false, true}) {
      GCodeConfig config = pocket_config(static_cast<float>(4 * unit.scale), static_cast<float>(1.6 * unit.scale));
      config.unit = core::gcode::gcode::unit_of_text(unit.name);
      // Four decimals keep rounding to at most 0.00005 for each coordinate, small beside the
      // tolerance, which is only about 0.002 in inches.
      config.decimals = 4;
      config.safe_z = static_cast<float>(5 * unit.scale);
      config.finish_depth = static_cast<float>(-2 * unit.scale);
      config.step_down = static_cast<float>(1 * unit.scale);
      config.pocket_finishing_pass = finishing;
      config.pocket_finishing_allowance = static_cast<float>(0.5 * unit.scale);
      const double r = 2 * unit.scale;
      const double a = finishing ? 0.5 * unit.scale : 0.0;
      const double tolerance = 0.05 * unit.scale;
      for (const Pocket& pk : pockets) {
        PolygonF64 p;
        for (const PointF64& q : pk.polygon.exterior) p.exterior.push_back({q.x * unit.scale, q.y * unit.scale});
        for (const RingF64& h : pk.polygon.holes) {
          RingF64& hs = p.holes.emplace_back();
          for (const PointF64& q : h) hs.push_back({q.x * unit.scale, q.y * unit.scale});
        }
        const std::string label = std::string(pk.name) + " " + unit.name + (finishing ? " with allowance" : "");
        auto clearance = [&](const PointF64& c) {
          // A point on the wrong side of a wall may still be far from every edge, so its distance
          // alone would look fine. Returning -1 makes such a point fail the comparison with the
          // radius.
          if (core::geometry::robust::point_polygon_position(c, p) == core::geometry::RingPosition::Outside) {
            return -1.0;
          }
          double d = distance_to_ring_edges(c, p.exterior);
          for (const RingF64& h : p.holes) d = std::min(d, distance_to_ring_edges(c, h));
          return d;
        };

        const OffsetPocketOutput out = generate_offset_pocket(p, config);
        const std::vector<Move> moves = xy_moves(out.body);
        ASSERT_FALSE(moves.empty()) << label;
        double worst = 1e9;
        for (const Move& m : moves) {
          if (!m.cut) continue;
          const double len = std::hypot(m.to.x - m.from.x, m.to.y - m.from.y);
          // Samples lie at most 0.05 mm apart, so a move that cuts across a corner is caught
          // between its end points too; a 1 mm move is split into 20 parts. The minimum of 1 keeps
          // a move of no length from dividing by zero.
          const int n = std::max(1, static_cast<int>(std::ceil(len / (0.05 * unit.scale))));
          for (int i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            worst = std::min(worst, clearance({m.from.x + t * (m.to.x - m.from.x), m.from.y + t * (m.to.y - m.from.y)}));
          }
        }
        // Only the radius is required here, 2 − 0.05 = 1.95 mm, even with an allowance. The body
        // may also hold rings of missed regions, which are inset by the plain radius.
        EXPECT_GE(worst, r - tolerance) << label;

        const PolygonF64 boundary = ensure_ccw_outer(p);
        const OffsetPocketSettings s = offset_pocket_settings(boundary, config);
        // The ring levels may write comment lines, which this part of the test does not look at.
        std::string ignored;
        OffsetRingLevels levels = offset_ring_levels(boundary, config, s, ignored);
        std::reverse(levels.levels.begin(), levels.levels.end());
        OffsetGroups groups = reorder_offset_groups_for_shared_loops(group_offset_contours_by_seed(levels.levels));
        // Bounds are optional, and the inner clearing is run only when the levels supply them.
        if (levels.bounds) clear_inside_innermost_rings(groups, *levels.bounds, s);
        double ring_worst = 1e9;
        for (const PolygonF64& ring : offset_group_rings(groups.groups)) {
          for (const PointF64& q : ring.exterior) ring_worst = std::min(ring_worst, clearance(q));
        }
        // The chained rings must also leave the allowance standing: at least 2 + 0.5 − 0.05 = 2.45
        // mm with it, and 1.95 mm without.
        EXPECT_GE(ring_worst, r + a - tolerance) << label;
      }
    }
  }
}

// The rest regions are the costliest part of a pocket; a traced outline, far
// denser than the offsets' arc tolerance needs, reaches them thinned, while
// an outline of fewer points reaches them as it was drawn.
TEST(OffsetPocket, RestRegionsOfADenseOutlineAreWorkedOutOnItsThinnedRings) {
  auto disc = [](int n) {
    RingF64 ring;
    for (int i = 0; i <= n; ++i) {
      const double a = 2 * 3.141592653589793 * (i % n) / n;
      ring.push_back({40 + 40 * std::cos(a), 40 + 40 * std::sin(a)});
    }
    return PolygonF64{std::move(ring), {}};
  };
  struct Case {
    const char* name;
    PolygonF64 outline;
    bool thinned;
  };
  // On a radius of 40 the points lie about 0.03 apart in the first outline and about 0.25 in the
  // second, so only the first is dense enough to be thinned.
  const Case cases[] = {{"traced disc of 8000 points", disc(8000), true}, {"disc of 1000 points", disc(1000), false}};
  for (const Case& c : cases) {
    std::optional<PolygonF64> seen;
    // The probe stands in for the costly rest step. It keeps the region it is given and reports
    // success with no groups, so whatever is cut does not come from rest rings.
    const RestGroupsFn probe = [&](const PolygonF64& region, const Polygons&, const OffsetPocketSettings&,
                                   const NestedInsets*) {
      seen = region;
      return core_types::Result<std::vector<OffsetRingGroup>>(std::vector<OffsetRingGroup>{});
    };
    const OffsetPocketOutput out = generate_offset_pocket(c.outline, pocket_config(), probe);
    ASSERT_TRUE(seen.has_value()) << c.name;
    EXPECT_TRUE(out.last_xy.has_value()) << c.name;
    if (c.thinned) {
      // The outline has 8001 points with the closing one, so at most 2000 may be left.
      EXPECT_LE(4 * seen->exterior.size(), c.outline.exterior.size()) << c.name;
    } else {
      // The comparison is point for point, so even a changed start or direction would fail.
      EXPECT_EQ(seen->exterior, c.outline.exterior) << c.name;
    }
  }
}

}  // namespace offset_pocket_tests
}  // namespace core::gcode::pocket

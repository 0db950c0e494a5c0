/*
 * Exercises the zigzag generator from its smallest steps up to whole pockets. The early tests feed
 * hand-made segments, waypoints or regions to one function and compare exact text or numbers, so a
 * change in formatting, row order or link choice shows at once. The later ones build expected
 * bodies from the generator's own inner functions, or read the finished G-code back into moves and
 * measure these against the region. That last route goes from a scaled region through the walled
 * generator to parsed moves, and must run under the multiplier scope of its unit, because both the
 * scaling and the generator's integer round trip depend on it.
 */
#include "core/gcode/pocket/zigzag_generate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core/gcode/pocket/region_ops.hpp"
#include "core/gcode/motion/ramp_entry.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket::zigzag {
namespace zigzag_generate_tests {

using core::gcode::gcode::GCodeConfig;

// The ring is closed by repeating its first point, which the distance helpers below rely on: they
// only walk neighbouring pairs and would miss the last side otherwise. Holes are made with the
// same winding as exteriors.
RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// A flat 2 mm cutter with a step-over of 0.6 gives a row spacing of 2 − 0.6 = 1.4, just under the
// upper limit of 0.7071 × 2. Expected texts below depend on the three decimals, the feed of 1000
// and the safe height of 5, so changing a value here breaks them.
GCodeConfig mm_config() {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.finish_depth = 1;
  c.step_down = 1;
  c.cutter_diameter = 2;
  c.tool_diameter = 2;
  c.step_over = 0.6f;
  c.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
  c.ramp_mode = core::gcode::ramp::RampMode::Plunge;
  c.is_pocket = true;
  c.zigzag = true;
  return c;
}

// The pocket functions take the union set by reference, so tests that have no use for one still
// need an object to pass.
const UnionSet kNoUnion;

// The line ends are dropped, and a body that ends in a newline gives no empty last entry.
std::vector<std::string> lines_of(const std::string& body) {
  std::vector<std::string> out;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The search resumes one character after each hit, so overlapping matches would count separately.
std::size_t count_of(const std::string& body, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = body.find(what); pos != std::string::npos; pos = body.find(what, pos + 1)) ++n;
  return n;
}

// --- pass writer -----------------------------------------------------------------

TEST(ZigzagPassWriter, LinksAndLifts) {
  const GCodeConfig config = mm_config();
  const PolygonF64 square{rect(0, 0, 10, 10), {}};
  // The context only holds pointers, so the polygons it names must outlive each call. The union
  // set, ordinates and abscissae stay null here, which limits the links to what the region itself
  // offers.
  ZigzagPassContext context;
  context.region = &square;
  context.link_step = 0.4;

  // A gap of 0.05: no link search, one straight feed to the next start (a
  // cut from where the tool stands to (14, 8) would shave 0.05 off the
  // corner); segments that meet need nothing.
  std::string body = generate_zigzag_gcode_passes({{{0, 8.05f}, {8, 8.05f}}, {{8, 8}, {14, 8}}}, config, context, -1);
  // The first cut's start never appears in the text, because the tool is taken to stand there
  // already. The middle line is the 0.05 step down from 8.05 to 8.
  EXPECT_EQ(body, "G1 X8.000 Y8.050 F1000\nG1 X8.000 Y8.000 F1000\nG1 X14.000 Y8.000 F1000\n");
  body = generate_zigzag_gcode_passes({{{0, 8}, {8, 8}}, {{8, 8}, {14, 8}}}, config, context, -1);
  EXPECT_EQ(body, "G1 X8.000 Y8.000 F1000\nG1 X14.000 Y8.000 F1000\n");

  // A clear link is fed at depth.
  body = generate_zigzag_gcode_passes({{{0, 1}, {10, 1}}, {{10, 3}, {0, 3}}}, config, context, -1);
  // The link from (10, 1) to (10, 3) runs exactly on the region's right edge, so a move along the
  // boundary must count as inside.
  EXPECT_EQ(body, "G1 X10.000 Y1.000 F1000\nG1 X10.000 Y3.000 F1000\nG1 X0.000 Y3.000 F1000\n");

  // The next start cannot be reached at depth: lift, rapid, entry, cut.
  const PolygonF64 blocked{rect(0, 0, 10, 10), {rect(2, 2, 8, 8), rect(4, 0.5, 6, 1.5)}};
  // The next start (20, 5) lies outside the outer ring, so nothing fed at depth could reach it,
  // whatever the two holes leave open.
  context.region = &blocked;
  body = generate_zigzag_gcode_passes({{{1, 1.9f}, {5, 1.9f}}, {{20, 5}, {25, 5}}}, config, context, -1);
  std::string expected = "G1 X5.000 Y1.900 F1000\nG0 Z5.000\nG0 X20.000 Y5.000\n";
  // The entry text comes from the ramp function itself, so this test fixes the order of lift,
  // rapid, entry and cut without also fixing how the entry is written.
  core::gcode::ramp::plunge_from_safe_z_along_segment(expected, config, 20, 5, 25, 5, -1);
  expected += "G1 X25.000 Y5.000 F1000\n";
  EXPECT_EQ(body, expected);

  EXPECT_EQ(generate_zigzag_gcode_passes({}, config, context, -1), "");
}

TEST(ZigzagPassWriter, CrossRegionLinksAreValidated) {
  GCodeConfig config = mm_config();
  config.pocket_cross_region_links = true;
  const PolygonF64 square{rect(0, 0, 10, 10), {}};
  // The union set is the whole square, so a diagonal link is clear, but a
  // plain diagonal move between regions is not wanted.
  const UnionSet union_set{Polygons{square}};
  ZigzagPassContext context;
  context.region = &square;
  context.union_set = &union_set;
  context.link_step = 0.4;
  // The gap from (2, 1) to (6, 6) is 4 across and 5 up, and the square holds the whole straight
  // line between them. The lift therefore cannot come from a blocked path, only from the refusal
  // of the diagonal.
  const std::string body = generate_zigzag_gcode_passes({{{0, 1}, {2, 1}}, {{6, 6}, {9, 6}}}, config, context, -1);
  EXPECT_NE(body.find("G0 Z5.000"), std::string::npos) << body;
}

TEST(ZigzagPassWriter, CollinearWaypoints) {
  using P = PointF32;
  struct Case {
    const char* name;
    std::vector<P> in;
    std::vector<P> out;
  };
  // In the second case x drifts by 0.0005, under the eps of 0.001, so the run still counts as
  // vertical; its last point keeps its own x instead of being squared up. The oblique case shows
  // that lines off the axes are merged too.
  const Case cases[] = {
      {"one horizontal line", {{0, 0}, {3, 0}, {6, 0}}, {{0, 0}, {6, 0}}},
      {"one vertical line", {{0, 0}, {0, 3}, {0.0005f, 6}}, {{0, 0}, {0.0005f, 6}}},
      {"a corner stays", {{0, 0}, {3, 0}, {3, 4}}, {{0, 0}, {3, 0}, {3, 4}}},
      {"a repeated point goes", {{0, 0}, {3, 0}, {3, 0}, {3, 4}}, {{0, 0}, {3, 0}, {3, 4}}},
      {"an oblique line", {{0, 0}, {1, 1}, {2, 2}, {2, 5}}, {{0, 0}, {2, 2}, {2, 5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(zigzag_drop_collinear_waypoints(c.in, 0.001f), c.out) << c.name;
}

TEST(ZigzagPassWriter, InPlaneAgainstChain) {
  // Neither list contains the starting point, so the first leg has to be measured from here: the
  // bridge is 2 + 10 + 2 = 14 only with that leg included.
  const PointF32 from{0, 0};
  const PointF32 to{10, 0};
  const std::vector<PointF32> bridge{{0, 2}, {10, 2}, {10, 0}};  // 14 long, axis-parallel
  const std::vector<PointF32> diagonal{{5, 2}, {10, 0}};          // about 10.8 long
  struct Case {
    const char* name;
    // The in-plane lists are shared by several cases and held by reference, so they must be
    // declared before the table; the chains are written in place and held by value.
    const std::vector<PointF32>& in_plane;
    std::vector<PointF32> chain;
    bool in_plane_wins;
  };
  // The chains measure 21, 28, 12 and 10. Against the bridge of 14, 21 is only 1.5 times as long
  // and the chain is kept, while 28 passes the factor of 1.75. The diagonal link of about 10.8
  // needs no such factor: it wins against 12 and loses against 10.
  const Case cases[] = {
      {"chain 1.5 times as long", bridge, {{0, -5.5f}, {10, -5.5f}, {10, 0}}, false},
      {"chain 2 times as long", bridge, {{0, -9}, {10, -9}, {10, 0}}, true},
      {"diagonal link, longer chain", diagonal, {{0, -1}, {10, -1}, {10, 0}}, true},
      {"diagonal link, shorter chain", diagonal, {{10, 0}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zigzag_prefer_in_plane_link(from, c.in_plane, c.chain, to, 0.001f, 1e-4), c.in_plane_wins) << c.name;
  }
}

// --- rows and the axis-aligned pocket --------------------------------------------------

std::vector<double> row_ys(const std::vector<ZigzagScanRow>& rows) {
  std::vector<double> ys;
  for (const ZigzagScanRow& r : rows) ys.push_back(r.y);
  return ys;
}

TEST(ZigzagAxisAligned, Rows) {
  // Rows start at half the spacing, 2, and go on to 6 and 10. The last one coincides with the top
  // edge row and must appear once, not twice.
  EXPECT_EQ(row_ys(zigzag_rows(PolygonF64{rect(0, 0, 10, 10), {}}, 4)), (std::vector<double>{0, 2, 6, 10}));
  // 1.9 s tall: a middle row; 1.5 s tall: the row at 0.5 s is exactly s/4
  // from the middle, so none.
  EXPECT_EQ(row_ys(zigzag_rows(PolygonF64{rect(0, 0, 20, 7.6), {}}, 4)), (std::vector<double>{0, 2, 3.8, 6, 7.6}));
  EXPECT_EQ(row_ys(zigzag_rows(PolygonF64{rect(0, 0, 20, 6), {}}, 4)), (std::vector<double>{0, 2, 6}));
  // A diamond: its lowest and highest points are single vertices, so the
  // edge rows lie just inside them.
  const auto diamond = row_ys(zigzag_rows(PolygonF64{{{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}}, {}}, 4));
  // An assertion that stops the test is needed here, since front and back on an empty list would
  // be undefined.
  ASSERT_EQ(diamond.size(), 4u);
  EXPECT_EQ(diamond.front(), 4e-4);
  EXPECT_EQ(diamond.back(), 10 - 4e-4);
  // Flatter than the edge-row inset: only the middle row has intervals.
  EXPECT_EQ(row_ys(zigzag_rows(PolygonF64{{{5, 0}, {10, 1e-4}, {5, 2e-4}, {0, 1e-4}, {5, 0}}, {}}, 4)),
            (std::vector<double>{1e-4}));
}

TEST(ZigzagAxisAligned, Spacing) {
  struct Case {
    const char* name;
    float step_over;
    bool shaped;
    double spacing;
  };
  // With a diameter of 10 the flat cases compute 10 − 3 = 7, then 10 − 1 = 9 held down to 7.071,
  // then 10 − 10 = 0 held up to 1. The shaped cases use the step-over directly: 0 falls back to
  // 10, 4 stays, and 20 is held to 10.
  const Case cases[] = {
      {"flat, 0.3 D", 3, false, 7},
      {"flat, 0.1 D", 1, false, 7.071067811865476},
      {"flat, D", 10, false, 1},
      {"shaped, 0", 0, true, 10},
      {"shaped, 0.4 D", 4, true, 4},
      {"shaped, 2 D", 20, true, 10},
  };
  for (const Case& c : cases) {
    GCodeConfig config = mm_config();
    config.cutter_diameter = 10;
    config.step_over = c.step_over;
    config.shaped_cutter = c.shaped;
    // The inputs are whole numbers that a float holds exactly, which is what lets the tolerance be
    // this tight.
    EXPECT_NEAR(zigzag_row_spacing(config), c.spacing, 1e-12) << c.name;
  }
}

TEST(ZigzagAxisAligned, ReversedLevelsKeepIslandLoops) {
  const std::vector<ZigzagSegment> forward{
      {{0, 0}, {10, 0}}, {{10, 1}, {0, 1}}, {{4, 4}, {4, 6}}, {{4, 6}, {6, 6}}, {{6, 6}, {4, 4}}};
  // The loop range is half-open: {2, 5} covers segments 2, 3 and 4. In a list of five its mirrored
  // place is 5 − 5 = 0 up to 5 − 2 = 3, so the loop comes first, unturned, followed by the two
  // rows in reverse order with their ends swapped.
  const std::vector<ZigzagSegment> reversed = zigzag_reversed_segments(forward, {{2, 5}});
  EXPECT_EQ(reversed, (std::vector<ZigzagSegment>{
                          {{4, 4}, {4, 6}}, {{4, 6}, {6, 6}}, {{6, 6}, {4, 4}}, {{0, 1}, {10, 1}}, {{10, 0}, {0, 0}}}));
}

TEST(ZigzagAxisAligned, Bodies) {
  GCodeConfig config = mm_config();
  const PolygonF64 holed{rect(0, 0, 10, 10), {rect(4, 4, 6, 6)}};
  const ZigzagPocketOutput out = generate_zigzag_pocket_inner_axis_aligned(holed, config, kNoUnion, 0.05);
  // Counts cut segments, not scan rows, because a row that crosses the hole is split in two. The 4
  // added in the next line stands for the sides of the square hole, which are cut as an island
  // loop.
  const std::size_t rows = zigzag_segments_cell_order(zigzag_rows(holed, zigzag_row_spacing(config))).size();
  EXPECT_TRUE(out.body.starts_with("(Zigzag clearing - " + std::to_string(rows + 4) + " lines)\n")) << out.body;
  ASSERT_TRUE(out.last_xy);
  EXPECT_EQ(count_of(out.body, "G0 Z"), 1u) << "stays down between rows:\n" << out.body;

  EXPECT_EQ(generate_zigzag_pocket_inner_axis_aligned(PolygonF64{}, config, kNoUnion, 0.05).body,
            "(Could not calculate bounding box)\n");
  // A single point does have a bounding box, so it gets past the first check and fails only when
  // no row yields a segment; hence the different message.
  const ZigzagPocketOutput none =
      generate_zigzag_pocket_inner_axis_aligned(PolygonF64{{{1, 1}}, {}}, config, kNoUnion, 0.05);
  EXPECT_EQ(none.body, "(No zigzag segments generated)\n");
  EXPECT_FALSE(none.last_xy);
}

// --- scan angle ------------------------------------------------------------------

TEST(ZigzagAngle, Angles) {
  struct Case {
    float angle;
    bool vertical;
    double expected;
  };
  // Angles are taken modulo 180: 270 becomes 90 and −30 becomes 150. Vertical adds its 90 first,
  // so 90 vertical reaches 180 and wraps to 0. The values 179.9995 and 0.0005 test the snapping,
  // as the 1e-9 tolerance would not hide an offset of 0.0005.
  const Case cases[] = {{0, true, 90},       {270, false, 90}, {-90, false, 90},  {180, false, 0},
                        {179.9995f, false, 0}, {0.0005f, false, 0}, {45, false, 45}, {90, true, 0},
                        {-30, false, 150}};
  for (const Case& c : cases) {
    GCodeConfig config = mm_config();
    config.pocket_zigzag_angle = c.angle;
    config.pocket_zigzag_vertical = c.vertical;
    EXPECT_NEAR(zigzag_scan_angle(config), c.expected, 1e-9) << c.angle << (c.vertical ? " vertical" : "");
  }
}

TEST(ZigzagAngle, Bodies) {
  GCodeConfig config = mm_config();
  const PolygonF64 tall{rect(0, 0, 10, 20), {}};

  config.pocket_zigzag_vertical = true;
  ZigzagPocketOutput out = generate_zigzag_pocket_inner(tall, config, kNoUnion, 0.05);
  ASSERT_TRUE(out.body.starts_with("(Vertical zigzag \xe2\x80\x94 90\xc2\xb0)\n(Zigzag clearing - ")) << out.body;
  // The first row of the turned frame runs along its bottom edge y' = -5 from
  // x' = -10 to 10, which is the right edge x = 10 from y = 0 to 20.
  EXPECT_NE(out.body.find("G0 X10.000 Y0.000\n"), std::string::npos) << out.body;
  EXPECT_NE(out.body.find("G1 X10.000 Y20.000 F1000\n"), std::string::npos) << out.body;
  ASSERT_TRUE(out.last_xy);
  // The body is cut in the turned frame and turned back afterwards, so this checks that the
  // reported point went through the same turn as the text.
  EXPECT_EQ(out.last_xy, core::gcode::pocket::extract_last_motion_xy(out.body));

  // The vertical flag must be cleared, or its 90 degrees would be added to the 45.
  config.pocket_zigzag_vertical = false;
  config.pocket_zigzag_angle = 45;
  out = generate_zigzag_pocket_inner(tall, config, kNoUnion, 0.05);
  ASSERT_TRUE(out.body.starts_with("(Zigzag at 45.0 degrees)\n(Zigzag clearing - ")) << out.body;
  EXPECT_NE(out.body.find("\nG0 Z5.000\n"), std::string::npos);
  bool feed_seen = false;
  // Turning rewrites the coordinates of each line, so every planar feed line must come out with X,
  // then Y, then an unchanged feed as its last word. A line without a feed word is accepted.
  for (const std::string& line : lines_of(out.body)) {
    if (!line.starts_with("G1 X")) continue;
    const std::size_t y = line.find(" Y");
    const std::size_t f = line.find(" F");
    ASSERT_NE(y, std::string::npos) << line;
    if (f != std::string::npos) {
      feed_seen = true;
      EXPECT_GT(f, y) << line;
      EXPECT_TRUE(line.ends_with(" F1000")) << line;
    }
  }
  // Without this the loop would also pass if no line carried a feed at all.
  EXPECT_TRUE(feed_seen);

  // The whole body is compared, so an empty region must give this one line with no angle heading
  // before it, whether or not the angle needs turning.
  for (float angle : {0.0f, 30.0f, 90.0f}) {
    config.pocket_zigzag_angle = angle;
    EXPECT_EQ(generate_zigzag_pocket_inner(PolygonF64{}, config, kNoUnion, 0.05).body,
              "(Could not calculate bounding box)\n")
        << angle;
  }
}

// --- region components -------------------------------------------------------------

TEST(ZigzagComponents, Components) {
  const GCodeConfig config = mm_config();
  const PolygonF64 left{rect(0, 0, 4, 4), {}};
  const PolygonF64 right{rect(10, 0, 14, 4), {}};
  // Two rings of which neither holds the other: two components, the smaller
  // centroid x first whatever the ring order.
  const ZigzagPocketOutput two =
      generate_zigzag_pocket_walled(PolygonF64{right.exterior, {left.exterior}}, config, kNoUnion, 0.05);
  // Each square is also cleared alone, and the joined body must match these texts character for
  // character. The integer round trip therefore may not move a coordinate or change the order of
  // cuts.
  const std::string left_body = generate_zigzag_pocket_inner(left, config, kNoUnion, 0.05).body;
  const ZigzagPocketOutput right_out = generate_zigzag_pocket_inner(right, config, kNoUnion, 0.05);
  EXPECT_EQ(two.body, "(Zigzag pocket segment 1 of 2)\n" + left_body + "(Zigzag pocket segment 2 of 2)\n" +
                          right_out.body);
  EXPECT_EQ(two.last_xy, right_out.last_xy);

  // A single component gets no "segment 1 of 1" line: the body is exactly that of the inner
  // function.
  const ZigzagPocketOutput one = generate_zigzag_pocket_walled(left, config, kNoUnion, 0.05);
  EXPECT_EQ(one.body, left_body);

  EXPECT_EQ(generate_zigzag_pocket_walled(PolygonF64{}, config, kNoUnion, 0.05).body,
            "(Polygon too small for zigzag clearing)\n");
  // A sliver with no area in the integer form still reaches the zigzag.
  EXPECT_EQ(generate_zigzag_pocket_walled(PolygonF64{rect(1, 1, 1.0001, 1.0001), {}}, config, kNoUnion, 0.05).body,
            "(No zigzag segments generated)\n");
}

// --- whole pockets ------------------------------------------------------------------

struct DepthMove {
  PointF64 a, b;
  // The height before the move, so a move that also changes depth is filed under the level it
  // starts from.
  float z = 0.0f;
};

// The feed moves in the plane below the surface; rapids at depth fail.
std::vector<DepthMove> depth_moves(const std::string& body) {
  std::vector<DepthMove> out;
  double x = 0, y = 0;
  // Starts far above the surface, so planar moves before the first Z word are not taken for cuts.
  float z = 1e9f;
  for (const std::string& raw : lines_of(body)) {
    const std::string_view line = core::gcode::text::trim(raw);
    if (!(line.starts_with("G0") || line.starts_with("G1"))) continue;
    // Words are modal: an axis missing from a line keeps its last value, so the new position
    // starts as a copy of the old one.
    double nx = x, ny = y;
    float nz = z;
    // The braces matter: with round brackets this would declare a function instead of a stream.
    std::istringstream words{std::string(line)};
    for (std::string w; words >> w;) {
      const auto v = core::gcode::text::read_float(std::string_view(w).substr(1));
      if (!v) continue;
      if (w[0] == 'X') nx = *v;
      if (w[0] == 'Y') ny = *v;
      if (w[0] == 'Z') nz = *v;
    }
    const bool planar = nx != x || ny != y;
    if (planar && z < 0.0f) {
      // A failure here is recorded but does not stop the parse, so the offending rapid still lands
      // in the list and is checked like the other moves.
      EXPECT_FALSE(line.starts_with("G0")) << "rapid at depth: " << line;
      out.push_back({{x, y}, {nx, ny}, z});
    }
    x = nx;
    y = ny;
    z = nz;
  }
  return out;
}

// Projects p onto the line and clamps the foot to the segment. For a = (0, 0), b = (10, 0) and p =
// (13, 4), t is 1.3, held to 1, and the distance is 5 to the end b. A segment of no length uses t
// = 0, which avoids the division and measures to a.
double distance_to_segment(PointF64 p, PointF64 a, PointF64 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Writing the bound as i + 1 < size keeps an empty ring from wrapping round below zero; a region
// without any sides returns 1e300, far from everything.
double distance_to_rings(PointF64 p, const PolygonF64& region) {
  double d = 1e300;
  auto ring_d = [&](const RingF64& r) {
    for (std::size_t i = 0; i + 1 < r.size(); ++i) d = std::min(d, distance_to_segment(p, r[i], r[i + 1]));
  };
  ring_d(region.exterior);
  for (const RingF64& h : region.holes) ring_d(h);
  return d;
}

// Scaled by k onto the integer grid of the thread's multiplier, so that the
// region survives the round trip through the integer form unchanged.
PolygonF64 scaled(const PolygonF64& p, double k) {
  // Reads the multiplier current on this thread, so the call has to happen inside the scope set
  // for the unit under test.
  const double m = core::geometry::clipper_multiplier();
  auto at = [&](PointF64 q) { return PointF64{std::round(q.x * k * m) / m, std::round(q.y * k * m) / m}; };
  PolygonF64 out = p;
  for (PointF64& q : out.exterior) q = at(q);
  for (RingF64& h : out.holes)
    for (PointF64& q : h) q = at(q);
  return out;
}

TEST(ZigzagPocket, StaysInsideAndCutsEveryRowOnEveryLevel) {
  const PolygonF64 islands{rect(0, 0, 40, 30), {rect(8, 8, 14, 14), rect(22, 10, 30, 20)}};
  const PolygonF64 c_shape{{{0, 0}, {30, 0}, {30, 8}, {10, 8}, {10, 22}, {30, 22}, {30, 30}, {0, 30}, {0, 0}}, {}};
  const PolygonF64 s_shape{{{0, 0}, {30, 0}, {30, 18}, {8, 18}, {8, 22}, {30, 22}, {30, 30}, {0, 30}, {0, 12},
                            {22, 12}, {22, 8}, {0, 8}, {0, 0}},
                           {}};
  struct Region {
    const char* name;
    const PolygonF64& polygon;
  };
  const Region regions[] = {{"square with islands", islands}, {"C", c_shape}, {"S", s_shape}};

  for (bool inch : {false, true}) {
    // Every length below is multiplied by k, so both units cut the same part: a 3 mm cutter with a
    // step-over of 1.2 mm, giving rows 1.8 mm apart.
    const double k = inch ? 1.0 / 25.4 : 1.0;  // one millimetre in project units
    // The scope needs a name to last until the end of the loop body; an unnamed one would end on
    // this line, before any region is scaled.
    core::geometry::ClipperMultiplierScope scope(
        core::geometry::clipper_multiplier_for_unit_text(inch ? "in" : "mm"));
    GCodeConfig config = mm_config();
    config.unit = inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter;
    config.decimals = inch ? 4 : 3;
    config.cutter_diameter = config.tool_diameter = static_cast<float>(3 * k);
    config.step_over = static_cast<float>(1.2 * k);
    config.finish_depth = static_cast<float>(2.5 * k);
    config.step_down = static_cast<float>(1 * k);
    config.safe_z = static_cast<float>(5 * k);
    const std::vector<float> levels = core::gcode::multi_depth_functions::depth_levels(config);
    // Three levels make sure that both cutting directions occur, as the levels alternate.
    ASSERT_EQ(levels.size(), 3u);
    // Rounding in the text moves a coordinate by up to 0.0005 mm with three decimals, or 0.00005
    // in, about 0.0013 mm, with four. A tolerance of 0.01 mm leaves room for both.
    const double tol = 0.01 * k;
    const double spacing = zigzag_row_spacing(config);

    for (const Region& r : regions) {
      const PolygonF64 region = scaled(r.polygon, k);
      for (float angle : {0.0f, 30.0f, 90.0f}) {
        config.pocket_zigzag_angle = angle;
        const std::string name = std::string(r.name) + (inch ? " in" : " mm") + " at " + std::to_string(angle);
        const ZigzagPocketOutput out = generate_zigzag_pocket_walled(region, config, kNoUnion, 0.05 * k);
        const std::vector<DepthMove> moves = depth_moves(out.body);
        ASSERT_FALSE(moves.empty()) << name;
        // The C and the S have no holes, so a single Z rapid must do for all three levels; the
        // square with two islands may use three.
        EXPECT_LE(count_of(out.body, "G0 Z"), 1u + region.holes.size()) << name << "\n" << out.body;

        for (const DepthMove& m : moves) {
          const double len = std::hypot(m.b.x - m.a.x, m.b.y - m.a.y);
          // Samples lie at most 0.05 mm apart: a move of 1.02 mm gets 21 steps. At least one step
          // is kept so that dividing by n stays defined for very short moves.
          const int n = std::max(1, static_cast<int>(std::ceil(len / (0.05 * k))));
          for (int i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            const PointF64 p{m.a.x + t * (m.b.x - m.a.x), m.a.y + t * (m.b.y - m.a.y)};
            // Rows and island loops run along the boundary itself, where rounded coordinates can
            // fall just outside, so a point close to a ring also passes.
            const bool ok = zigzag_point_accepted(region, p) || distance_to_rings(p, region) <= tol;
            ASSERT_TRUE(ok) << name << ": (" << p.x << ", " << p.y << ") outside, on the move from (" << m.a.x
                            << ", " << m.a.y << ") to (" << m.b.x << ", " << m.b.y << ")";
          }
        }

        // The rows in the turned frame, as the generator turns the region.
        const auto box = core::geometry::ring_box(region.exterior);
        const double cx = (box->min_x + box->max_x) / 2, cy = (box->min_y + box->max_y) / 2;
        const double th = angle * 0.017453292519943295;
        // Turns by minus the angle about the box centre, which makes the rows horizontal. The
        // right angle has its own exact form, because the cosine of 90 degrees is not quite zero
        // in floating point and would tilt the edges slightly.
        auto into = [&](PointF64 p) -> PointF64 {
          if (angle == 0.0f) return p;
          if (angle == 90.0f) return {p.y - cy, cx - p.x};
          const double dx = p.x - cx, dy = p.y - cy;
          return {dx * std::cos(th) + dy * std::sin(th), -dx * std::sin(th) + dy * std::cos(th)};
        };
        // Undoes the turn above and must change with it. At 90 degrees with centre (20, 15), the
        // corner (40, 0) goes to (−15, −20) and comes back as (20 + 20, 15 − 15).
        auto back = [&](PointF64 p) -> PointF64 {
          if (angle == 0.0f) return p;
          if (angle == 90.0f) return {cx - p.y, cy + p.x};
          return {cx + p.x * std::cos(th) - p.y * std::sin(th), cy + p.x * std::sin(th) + p.y * std::cos(th)};
        };
        PolygonF64 turned;
        for (const PointF64& p : region.exterior) turned.exterior.push_back(into(p));
        for (const RingF64& h : region.holes) {
          turned.holes.emplace_back();
          for (const PointF64& p : h) turned.holes.back().push_back(into(p));
        }
        const std::vector<ZigzagScanRow> rows = zigzag_rows(turned, spacing);
        ASSERT_FALSE(rows.empty()) << name;
        for (float z : levels) {
          std::vector<const DepthMove*> at_level;
          for (const DepthMove& m : moves) {
            // Heights are read back from rounded text, so they are matched with a tolerance
            // instead of for equality.
            if (std::fabs(m.z - z) <= 0.1 * k) at_level.push_back(&m);
          }
          ASSERT_FALSE(at_level.empty()) << name << " z " << z;
          for (const ZigzagScanRow& row : rows) {
            for (const ScanInterval& iv : row.intervals) {
              const int n = std::max(1, static_cast<int>(std::ceil((iv.x1 - iv.x0) / (0.25 * k))));
              for (int i = 0; i <= n; ++i) {
                const PointF64 p = back({iv.x0 + (iv.x1 - iv.x0) * i / n, row.y});
                double d = 1e300;
                // Takes the nearest move of the level, so a row passes whichever way it was cut
                // and however many moves it was split into.
                for (const DepthMove* m : at_level) d = std::min(d, distance_to_segment(p, m->a, m->b));
                ASSERT_LE(d, tol) << name << " z " << z << ": row " << row.y << " not cut at (" << p.x << ", "
                                  << p.y << ")";
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace zigzag_generate_tests
}  // namespace core::gcode::pocket::zigzag

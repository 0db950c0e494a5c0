/*
 * Checks the profile pass mostly through its output: the text is compared literally, or traced
 * back into moves whose direction, arcs and end point are measured. The trace needs the start
 * position, because the text does not contain it. Two squares of opposite winding and an L with
 * one reflex corner serve as shared shapes, and config supplies the same cutter and number format
 * throughout. The corner writer and the relief fallback are also called directly, for cases the
 * full pass does not reach or would hide.
 */
#include "core/gcode/profile/polyline_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/polyline_corners.hpp"
#include "core/gcode/profile/test_support/path_trace.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::polyline_profile {
namespace polyline_profile_tests {

using fillet::FilletType;
using gcode::GCodeConfig;
using test_support::Move;
using test_support::trace;
using test_support::Vec;
using tool_compensation::ProfileType;

// The cutter of 6 makes every offset in the expected values 3, and the four decimals fix the form
// of the expected text. Tests that depend on sharp corners set that flag themselves.
GCodeConfig config(ProfileType side, bool climb = false) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 4;
  c.feed_rate = 1000.0f;
  c.cutter_diameter = 6.0f;
  c.profile_type = side;
  c.climb = climb;
  return c;
}

// A counter-clockwise square of side 40 and the same square given clockwise,
// both from the same first corner.
const std::vector<PointF32> kSquareCcw{{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}};
// Sharing the first corner lets start index 0 mean the same place in both lists; corner k of one
// is corner (4 − k) mod 4 of the other.
const std::vector<PointF32> kSquareCw{{0, 0}, {0, 40}, {40, 40}, {40, 0}, {0, 0}};

// An L, counter-clockwise; corner 3 (30, 30) is its only reflex corner.
const std::vector<PointF32> kEll{{0, 0}, {60, 0}, {60, 30}, {30, 30}, {30, 60}, {0, 60}, {0, 0}};

// A closed list stays closed, since its first and last points are equal and merely change places.
std::vector<PointF32> reversed(std::vector<PointF32> points) {
  std::reverse(points.begin(), points.end());
  return points;
}

Vec vec(PointF32 p) { return {p.x, p.y}; }

// Twice the signed area swept by the pass (positive counter-clockwise),
// from its moves sampled finely.
double signed_area(const std::vector<Move>& moves) {
  const std::vector<Vec> points = test_support::sample(moves, 16);
  double sum = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The modulo joins the last sample to the first, so the shoelace sum covers a closed outline.
    const Vec a = points[i], b = points[(i + 1) % points.size()];
    sum += a.x * b.y - a.y * b.x;
  }
  // Not halved, because the direction test looks at the sign alone.
  return sum;
}

TEST(PolylineProfile, DirectionFollowsSideAndMillingWhateverTheWinding) {
  struct Case {
    const char* name;
    ProfileType side;
    bool climb;
    bool counter_clockwise_for_cw_input;
    bool counter_clockwise_for_ccw_input;
  };
  // Conventional outside milling wants counter-clockwise, so clockwise input is reversed and
  // counter-clockwise input is kept: both columns read true. A pocket is reversed regardless of
  // winding, so its two columns differ.
  const Case cases[] = {
      {"outside conventional", ProfileType::Outside, false, true, true},
      {"outside climb", ProfileType::Outside, true, false, false},
      {"inside conventional", ProfileType::Inside, false, false, false},
      {"inside climb", ProfileType::Inside, true, true, true},
      {"on-line conventional", ProfileType::OnLine, false, true, true},
      {"on-line climb", ProfileType::OnLine, true, false, false},
      // A pocket ignores the winding: reversed exactly under conventional milling.
      {"pocket conventional", ProfileType::Pocket, false, true, false},
      {"pocket climb", ProfileType::Pocket, true, false, true},
  };
  for (const Case& c : cases) {
    GCodeConfig cfg = config(c.side, c.climb);
    // Keeps outside corners from being rounded, so each pass is a plain rectangle whose area sign
    // shows the direction.
    cfg.sharp_corners = true;
    for (const bool cw : {true, false}) {
      // The winding flag must match the chosen list; the code under test takes it as given and
      // does not measure it.
      const std::vector<PointF32>& points = cw ? kSquareCw : kSquareCcw;
      const auto [text, start] = generate_polyline_with_fillets_map_and_start_position(points, {}, {}, cfg, cw, true);
      const double area = signed_area(trace(text, vec(start)));
      const bool expected = cw ? c.counter_clockwise_for_cw_input : c.counter_clockwise_for_ccw_input;
      EXPECT_EQ(area > 0.0, expected) << c.name << (cw ? " (clockwise input)" : " (counter-clockwise input)");
    }
  }
}

// The clockwise list needs an applied offset of −3 and the opposite reversal, yet must end up as
// the same ring. Text and start are compared exactly, without tolerance.
TEST(PolylineProfile, BothWindingsGiveTheSameOutsideRing) {
  for (const bool climb : {false, true}) {
    for (const bool sharp : {false, true}) {
      GCodeConfig cfg = config(ProfileType::Outside, climb);
      cfg.sharp_corners = sharp;
      const auto cw = generate_polyline_with_fillets_map_and_start_position(kSquareCw, {}, {}, cfg, true, true);
      const auto ccw = generate_polyline_with_fillets_map_and_start_position(kSquareCcw, {}, {}, cfg, false, true);
      EXPECT_EQ(cw.first, ccw.first) << "climb " << climb << " sharp " << sharp;
      EXPECT_EQ(cw.second, ccw.second) << "climb " << climb << " sharp " << sharp;
    }
  }
  // The ring lies outside: sharp, it runs through the mitre points.
  GCodeConfig cfg = config(ProfileType::Outside);
  // Without this flag the outside corners would be rounded automatically and the literal text
  // below would contain arcs.
  cfg.sharp_corners = true;
  EXPECT_EQ(calculate_polyline_start_position(kSquareCw, {}, {}, cfg, true, true), (PointF32{-3, -3}));
  // The start (−3, −3) is missing at the front because the caller has already put the tool there;
  // it appears last, where the ring closes.
  EXPECT_EQ(generate_polyline_with_fillets_map(kSquareCcw, {}, {}, cfg, false, true),
            "G1 X43.0000 Y-3.0000 F1000\nG1 X43.0000 Y43.0000 F1000\nG1 X-3.0000 Y43.0000 F1000\n"
            "G1 X-3.0000 Y-3.0000 F1000\n");
}

TEST(PolylineProfile, OffsetCornerPoints) {
  struct Case {
    const char* name;
    PointF32 previous, corner, next;
    float distance;
    PointF32 expected;
  };
  // The first two rows reach the crossing of the moved edges; the other three have parallel or
  // zero-length edges and use the normals. For the folded edge the normals (0, −1) and (0, 1)
  // cancel, so the first one decides.
  const Case cases[] = {
      {"left turn, right side is outside", {0, 0}, {10, 0}, {10, 10}, 2, {12, -2}},
      {"left turn, negative distance", {0, 0}, {10, 0}, {10, 10}, -2, {8, 2}},
      {"collinear: moved along the normal", {0, 0}, {5, 0}, {10, 0}, 2, {5, -2}},
      {"folded back: first edge's normal", {0, 0}, {10, 0}, {0, 0}, 2, {10, -2}},
      {"zero-length first edge", {10, 0}, {10, 0}, {20, 0}, 2, {10, -2}},
  };
  for (const Case& c : cases) {
    const PointF32 got = calculate_offset_point_middle(c.previous, c.corner, c.next, c.distance);
    EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.name;
    EXPECT_NEAR(got.y, c.expected.y, 1e-5f) << c.name;
  }
  // Exact comparison works here because the normal is exactly (0, −1). The inner point goes
  // through the parallel branch and the ends through their own edge, and all three must agree.
  EXPECT_EQ(calculate_parallel_offset({{0, 0}, {5, 0}, {10, 0}}, 1),
            (std::vector<PointF32>{{0, -1}, {5, -1}, {10, -1}}));
  EXPECT_EQ(calculate_parallel_offset({{3, 4}}, 1), (std::vector<PointF32>{{3, 4}}));
}

TEST(PolylineProfile, FewPoints) {
  GCodeConfig cfg = config(ProfileType::Outside);
  EXPECT_EQ(generate_polyline_with_fillets_map({}, {}, {}, cfg, false, false), "");
  // An empty polyline still yields a start, the origin, together with empty text.
  EXPECT_EQ(generate_polyline_with_fillets_map_and_start_position({}, {}, {}, cfg, false, false).second,
            (PointF32{}));
  // One point: one rapid, moved diagonally by the offset (negated for a
  // closed clockwise polyline).
  EXPECT_EQ(generate_polyline_with_fillets_map({{10, 20}}, {}, {}, cfg, false, false), "G0 X13.0000 Y23.0000\n");
  // An outside offset of 3 is negated for a closed clockwise polyline, so 10 − 3 = 7 and 20 − 3 =
  // 17.
  EXPECT_EQ(generate_polyline_with_fillets_map({{10, 20}}, {}, {}, cfg, true, true), "G0 X7.0000 Y17.0000\n");
  EXPECT_EQ(calculate_polyline_start_position({{10, 20}}, {}, {}, cfg, true, true), (PointF32{7, 17}));
  // Two points: one straight move, on the line or offset.
  cfg.profile_type = ProfileType::OnLine;
  EXPECT_EQ(generate_polyline_with_fillets_map({{0, 0}, {10, 0}}, {}, {}, cfg, false, false),
            "G1 X10.0000 Y0.0000 F1000\n");
  std::string out;
  // The radius given for corner 0 must have no effect: two points leave no inner corner, and the
  // default settings describe an open path.
  generate_polyline_with_fillets_selective(out, {{0, 0}, {10, 0}}, cfg, {{0, 2.0f}}, {}, CornerPathSettings{});
  EXPECT_EQ(out, "G1 X10.0000 Y0.0000 F1000\n");
}

// With empty maps and no automatic rounding the entry function does not choose the corner writer,
// so the blank can only be seen by calling that writer directly.
TEST(PolylineCorners, SharpCornersOfAClosedPathCarryABlank) {
  const GCodeConfig cfg = config(ProfileType::OnLine);
  CornerPathSettings settings;
  settings.closed = true;
  std::string out;
  generate_polyline_with_fillets_selective(out, kSquareCcw, cfg, {}, {}, settings);
  EXPECT_EQ(out,
            "G1 X40.0000 Y0.0000 F1000 \nG1 X40.0000 Y40.0000 F1000 \nG1 X0.0000 Y40.0000 F1000 \n"
            "G1 X0.0000 Y0.0000 F1000 \n");
  // Through the entry the same loop goes to the sharp-loop writer: no blank.
  EXPECT_EQ(generate_polyline_with_fillets_map(kSquareCcw, {}, {}, cfg, false, true),
            "G1 X40.0000 Y0.0000 F1000\nG1 X40.0000 Y40.0000 F1000\nG1 X0.0000 Y40.0000 F1000\n"
            "G1 X0.0000 Y0.0000 F1000\n");
}

// An open path is reversed whenever the milling direction asks for clockwise, whatever its
// winding. On the line the offset is zero, so the expected points are the drawn ones.
TEST(PolylineProfile, OpenPathStartsAtItsFirstOffsetPointOrItsLastWhenReversed) {
  const std::vector<PointF32> open{{0, 0}, {10, 0}, {10, 10}};
  GCodeConfig cfg = config(ProfileType::OnLine);
  EXPECT_EQ(calculate_polyline_start_position(open, {}, {}, cfg, false, false), (PointF32{0, 0}));
  EXPECT_EQ(generate_polyline_with_fillets_map(open, {}, {}, cfg, false, false),
            "G1 X10.0000 Y0.0000 F1000\nG1 X10.0000 Y10.0000 F1000\n");
  cfg.climb = true;  // on the line, climb milling runs the path backwards
  EXPECT_EQ(calculate_polyline_start_position(open, {}, {}, cfg, false, false), (PointF32{10, 10}));
  EXPECT_EQ(generate_polyline_with_fillets_map(open, {}, {}, cfg, false, false),
            "G1 X10.0000 Y0.0000 F1000\nG1 X0.0000 Y0.0000 F1000\n");
  // A mid-edge choice left from a closed shape changes nothing: the pass
  // still runs back from where it starts.
  cfg.start_point_mid_edge = true;
  EXPECT_EQ(calculate_polyline_start_position(open, {}, {}, cfg, false, false), (PointF32{10, 10}));
  EXPECT_EQ(generate_polyline_with_fillets_map(open, {}, {}, cfg, false, false),
            "G1 X10.0000 Y0.0000 F1000\nG1 X0.0000 Y0.0000 F1000\n");
}

// The pass ends where it begins, and the anchor shown for a start index and
// choice is that beginning.
TEST(PolylineProfile, AnchorIsWhereThePassBeginsAndEnds) {
  struct Side {
    const char* name;
    ProfileType side;
    bool sharp;
  };
  // Outside appears twice because its routes differ: rounded loops go through the corner writer,
  // sharp ones through the sharp-loop writer, and sharp ones are rotated first when the start
  // index is not 0.
  const Side sides[] = {{"on-line", ProfileType::OnLine, false},
                        {"inside", ProfileType::Inside, false},
                        {"outside rounded", ProfileType::Outside, false},
                        {"outside sharp", ProfileType::Outside, true},
                        {"pocket", ProfileType::Pocket, false}};
  for (const Side& side : sides) {
    for (const bool climb : {false, true}) {
      for (const bool cw : {false, true}) {
        const std::vector<PointF32> points = cw ? reversed(kEll) : kEll;
        const std::uint64_t m = points.size() - 1;
        for (const bool mid_edge : {false, true}) {
          // Runs one past the last corner on purpose: index 6 of the six-cornered L must be taken
          // as corner 5.
          for (std::uint64_t index = 0; index <= m; ++index) {
            GCodeConfig cfg = config(side.side, climb);
            cfg.sharp_corners = side.sharp;
            cfg.start_point_index = index;
            cfg.start_point_mid_edge = mid_edge;
            const std::string what = std::string(side.name) + (climb ? " climb" : " conventional") +
                                     (cw ? " cw" : " ccw") + (mid_edge ? " mid-edge" : " corner") + " index " +
                                     std::to_string(index);
            const PointF32 anchor = profile_loop_start_anchor_xy(points, {}, {}, cfg, cw, index, mid_edge);
            const auto [text, start] =
                generate_polyline_with_fillets_map_and_start_position(points, {}, {}, cfg, cw, true);
            // Exact equality holds because the anchor and the pass get their start from the same
            // function.
            EXPECT_EQ(anchor, start) << what;
            const std::vector<Move> moves = trace(text, vec(start));
            // Stops the test here when nothing was written, since the checks below read the last
            // move.
            ASSERT_FALSE(moves.empty()) << what;
            // The moves come from text with four decimals, so the end can only match the float
            // start within rounding.
            EXPECT_NEAR(moves.back().to.x, start.x, 1e-3) << what;
            EXPECT_NEAR(moves.back().to.y, start.y, 1e-3) << what;
            if (side.side == ProfileType::OnLine) {
              // On the line: at the chosen vertex, or half-way to the next.
              const std::uint64_t s = std::min(index, m - 1);
              const PointF32 a = points[s], b = points[(s + 1) % m];
              const PointF32 expected = mid_edge ? PointF32{(a.x + b.x) / 2, (a.y + b.y) / 2} : a;
              EXPECT_EQ(anchor, expected) << what;
            }
          }
        }
      }
    }
  }
  // The closing point is added when missing.
  const GCodeConfig cfg = config(ProfileType::OnLine);
  const std::vector<PointF32> open_ring(kEll.begin(), kEll.end() - 1);
  // Corner 4 is (30, 60) and the next corner is (0, 60), so the middle of that edge is (15, 60).
  EXPECT_EQ(profile_loop_start_anchor_xy(open_ring, {}, {}, cfg, false, 4, true), (PointF32{15, 60}));
}

TEST(PolylineProfile, OutsideRoundsConvexCornersAboutTheDrawnCorner) {
  const GCodeConfig cfg = config(ProfileType::Outside);
  const auto [text, start] = generate_polyline_with_fillets_map_and_start_position(kEll, {}, {}, cfg, false, true);
  const std::vector<Move> moves = trace(text, vec(start));
  int arcs = 0;
  for (const Move& m : moves) {
    if (!m.is_arc()) continue;
    ++arcs;
    // Rolling round a drawn corner keeps the cutter centre half a cutter away from it, so the arc
    // has radius 3 and the corner itself as its centre.
    EXPECT_NEAR(m.radius(), 3.0, 1e-3);
    bool about_a_convex_corner = false;
    // Leaves out the closing repeat of corner 0 and the reflex corner 3, which must not be the
    // centre of an arc.
    for (std::size_t k = 0; k + 1 < kEll.size(); ++k)
      if (k != 3 && test_support::norm(m.centre - vec(kEll[k])) < 1e-3) about_a_convex_corner = true;
    EXPECT_TRUE(about_a_convex_corner) << "arc about (" << m.centre.x << ", " << m.centre.y << ")";
  }
  // Six corners less the reflex one. The count includes the start corner, whose arc is written at
  // the end of the pass.
  EXPECT_EQ(arcs, 5);
  // The reflex corner is cut sharp through its mitre point.
  EXPECT_NE(text.find("G1 X33.0000 Y33.0000 F1000\n"), std::string::npos) << text;
}

// Automatic rounding leaves this corner sharp, but an explicit radius overrides that.
TEST(PolylineProfile, RadiusOnAReflexOutsideCornerRoundsIt) {
  const GCodeConfig cfg = config(ProfileType::Outside);
  const auto [text, start] =
      generate_polyline_with_fillets_map_and_start_position(kEll, {{3, 5.0f}}, {}, cfg, false, true);
  EXPECT_EQ(text.find("G1 X33.0000 Y33.0000"), std::string::npos) << text;
  int arcs = 0;
  for (const Move& m : trace(text, vec(start))) arcs += m.is_arc() ? 1 : 0;
  // The five automatic arcs of the convex corners plus the one for the radius at corner 3.
  EXPECT_EQ(arcs, 6);
}

// Conventional inside milling runs this counter-clockwise L backwards, so the maps are re-keyed;
// corner 3 of six stays 3, since (6 − 3) mod 6 = 3.
TEST(PolylineProfile, InsideDogBoneAtAReflexCornerRollsRoundACircleOnTheBisector) {
  const float rho = 4.0f;
  const GCodeConfig cfg = config(ProfileType::Inside);
  const auto [text, start] = generate_polyline_with_fillets_map_and_start_position(
      kEll, {{3, rho}}, {{3, FilletType::DogBone}}, cfg, false, true);
  const std::vector<Move> moves = trace(text, vec(start));
  // The bisector of the reflex corner (30, 30) points to (1, 1)/√2.
  const Vec centre{30.0 + rho / std::sqrt(2.0), 30.0 + rho / std::sqrt(2.0)};
  int found = 0;
  for (const Move& m : moves) {
    if (m.is_arc() && test_support::norm(m.centre - centre) < 1e-3) {
      ++found;
      // The cutter centre travels half a cutter outside the relief circle: 4 + 3 = 7.
      EXPECT_NEAR(m.radius(), rho + 3.0, 1e-3);
    }
  }
  EXPECT_EQ(found, 1) << text;
  EXPECT_NEAR(moves.back().to.x, start.x, 1e-3);
  EXPECT_NEAR(moves.back().to.y, start.y, 1e-3);
}

// A clockwise ring run backwards is cut like the reversed (counter-clockwise)
// list run forwards: a T-bone along the entry edge becomes one along the
// exit edge, at the mirrored corner for a corner start and at its own corner
// (the ring walked backwards) for a mid-edge start.
TEST(PolylineProfile, TBonesOnAReversedPathSwapTheirEdge) {
  const std::vector<PointF32> cw_points = reversed(kEll);  // corner k of cw is corner (6 − k) mod 6 of kEll
  const std::uint64_t m = 6;
  // Under conventional milling both sides want a counter-clockwise pass, so the clockwise list is
  // reversed while kEll runs as drawn.
  for (const ProfileType side : {ProfileType::OnLine, ProfileType::Outside}) {
    for (const bool mid_edge : {false, true}) {
      // None of these is the start corner 2, so the relief under test is always away from the
      // start. Their mirrored keys on kEll are 5, 3 and 2.
      for (const std::uint64_t corner : {1u, 3u, 4u}) {
        const std::uint64_t start = 2;
        GCodeConfig cw_cfg = config(side);
        cw_cfg.start_point_index = start;
        cw_cfg.start_point_mid_edge = mid_edge;
        GCodeConfig ccw_cfg = cw_cfg;
        // The same start: the corner, or the edge from corner s to s + 1,
        // which the counter-clockwise list runs from corner 6 − s − 1.
        ccw_cfg.start_point_index = mid_edge ? m - start - 1 : (m - start) % m;
        const CornerRadii cw_radii{{corner, 5.0f}};
        const CornerRadii ccw_radii{{(m - corner) % m, 5.0f}};
        const auto cw = generate_polyline_with_fillets_map_and_start_position(
            cw_points, cw_radii, {{corner, FilletType::TBoneEntry}}, cw_cfg, true, true);
        const auto ccw = generate_polyline_with_fillets_map_and_start_position(
            kEll, ccw_radii, {{(m - corner) % m, FilletType::TBoneExit}}, ccw_cfg, false, true);
        // A control with the edge not swapped. If it gave the same text, the equality above would
        // say nothing about the swap.
        const auto wrong = generate_polyline_with_fillets_map_and_start_position(
            kEll, ccw_radii, {{(m - corner) % m, FilletType::TBoneEntry}}, ccw_cfg, false, true);
        const std::string what = std::string(tool_compensation::to_str(side)) + (mid_edge ? " mid-edge" : " corner") +
                                 " T-bone at " + std::to_string(corner);
        EXPECT_EQ(cw.first, ccw.first) << what;
        EXPECT_NE(cw.first, wrong.first) << what;
        // The starts are compared with a tolerance because the two lists reach them through
        // different arithmetic; the texts are already rounded to four decimals.
        EXPECT_NEAR(cw.second.x, ccw.second.x, 1e-4f) << what;
        EXPECT_NEAR(cw.second.y, ccw.second.y, 1e-4f) << what;
      }
    }
  }
}

TEST(PolylineProfile, TypeMapReversal) {
  // One entry of each type. In the closed case corner 0 keeps its key yet must still swap its
  // T-bone edge, and corner 2 of four keeps both key and type.
  const CornerTypes types{{0, FilletType::TBoneEntry}, {1, FilletType::TBoneExit}, {2, FilletType::DogBone},
                          {4, FilletType::Regular}};
  // Closed, five points with the first repeated: four corners; 4 is dropped.
  EXPECT_EQ(map_fillet_types_for_reversal(types, 5, true, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}),
            (CornerTypes{{0, FilletType::TBoneExit}, {3, FilletType::TBoneEntry}, {2, FilletType::DogBone}}));
  // Open: mirrored end to end.
  EXPECT_EQ(map_fillet_types_for_reversal(types, 5, false, {}),
            (CornerTypes{{4, FilletType::TBoneExit},
                         {3, FilletType::TBoneEntry},
                         {2, FilletType::DogBone},
                         {0, FilletType::Regular}}));
}

TEST(PolylineCorners, FallbackRoundsOnlyWhereTheCutterTurnsAwayFromTheMaterial) {
  // Every case uses this same left turn at (20, 0); only the flags change, so they alone decide
  // between arc and sharp corner.
  const PointF32 a{0, 0}, c{20, 0}, b{20, 20};
  struct Case {
    const char* name;
    ProfileType side;
    bool sharp, reflex, closed, orientation, rounded;
  };
  const Case cases[] = {
      {"closed outside", ProfileType::Outside, false, false, true, false, true},
      {"closed outside, reflex", ProfileType::Outside, false, true, true, false, false},
      {"closed outside, sharp corners", ProfileType::Outside, true, false, true, false, false},
      {"closed inside", ProfileType::Inside, false, false, true, true, false},
      {"open inside, clockwise", ProfileType::Inside, false, false, false, true, true},
      {"open inside, counter-clockwise", ProfileType::Inside, false, false, false, false, false},
      {"open outside, counter-clockwise", ProfileType::Outside, false, false, false, false, true},
      {"open outside, clockwise", ProfileType::Outside, false, false, false, true, false},
  };
  for (const Case& k : cases) {
    GCodeConfig cfg = config(k.side);
    cfg.sharp_corners = k.sharp;
    std::string out;
    // The points go in as previous, corner, next, which here are named a, c and b.
    write_corner_fallback(out, cfg, k.reflex, k.closed, k.orientation, a, c, b);
    // Rounding a right angle with radius 3 starts 3 before the corner, at (17, 0), and ends 3
    // after it, at (20, 3). The centre (17, 3) gives I0 J3, and the left turn makes it a G3.
    if (k.rounded)
      EXPECT_EQ(out, "G1 X17.0000 Y0.0000 F1000\nG3 X20.0000 Y3.0000 I0.0000 J3.0000 F1000\n") << k.name;
    else
      EXPECT_EQ(out, "G1 X20.0000 Y0.0000 F1000\n") << k.name;
  }
}

}  // namespace polyline_profile_tests
}  // namespace core::gcode::profile::polyline_profile

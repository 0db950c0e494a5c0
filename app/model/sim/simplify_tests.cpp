#include "app/model/sim/simplify.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/model/sim/body_reader.hpp"
#include "app/model/sim/sim_records.hpp"

namespace app::sim {
namespace simplify_tests {

ToolpathSegment linear(Vec3 a, Vec3 b) {
  ToolpathSegment s;
  s.start = a;
  s.end = b;
  s.kind = SimMoveKind::Linear;
  return s;
}

// Two level moves of length 10 whose directions differ by `degrees`.
std::vector<ToolpathSegment> bend(float degrees) {
  const float r = degrees * 3.14159265f / 180.0f;
  return {linear({0, 0, 0}, {10, 0, 0}), linear({10, 0, 0}, {10 + 10 * std::cos(r), 10 * std::sin(r), 0})};
}

TEST(SimMerge, CollinearMovesMergeUnlessTheSpindleAlternates) {
  std::string plain;
  std::string alternating;
  for (int i = 1; i <= 1000; ++i) {
    plain += "G1 X" + std::to_string(i * 0.1) + "\n";
    alternating += "G1 X" + std::to_string(i * 0.1) + (i % 2 ? " S100" : " S200") + "\n";
  }
  const ParsedBody merged = parse_simulator_segments(plain, false, 3.0f);
  ASSERT_EQ(merged.segments.size(), 1u);
  EXPECT_NEAR(merged.segments[0].end[0], 100.0f, 1e-3f);
  EXPECT_EQ(parse_simulator_segments(alternating, false, 3.0f).segments.size(), 1000u);
}

TEST(SimMerge, AngleOfTheJoint) {
  struct Case {
    float degrees;
    bool merges;
  };
  for (const Case c : {Case{3.0f, true}, Case{5.0f, false}}) {
    SCOPED_TRACE(c.degrees);
    const std::vector<ToolpathSegment> s = bend(c.degrees);
    EXPECT_EQ(display_linear_segments_mergeable_with(s[0], s[1], 0.05f, 0.9975f), c.merges);
  }
}

TEST(SimMerge, AttributesAtTheirZeroValuesStillKeepMovesApart) {
  // A fill power of 0, a pass whose numbers are all 0 and a cone or ball
  // of no size are set, unlike none; two moves with none alike still merge.
  struct Case {
    const char* name;
    void (*set)(ToolpathSegment&);
    bool on_both;
    bool merges;
  };
  const std::vector<Case> cases = {
      {"none on either", [](ToolpathSegment&) {}, true, true},
      {"fill power 0 on one", [](ToolpathSegment& s) { s.fill_power = 0.0f; }, false, false},
      {"fill power 0 on both", [](ToolpathSegment& s) { s.fill_power = 0.0f; }, true, true},
      {"offset clearing pass on one", [](ToolpathSegment& s) { s.pocket_pass = PocketPass{}; }, false, false},
      {"offset clearing pass on both", [](ToolpathSegment& s) { s.pocket_pass = PocketPass{}; }, true, true},
      {"zero cone on one", [](ToolpathSegment& s) { s.vbit = SimVbit{0.0f, 0.0f, 0.0f, false}; }, false, false},
      {"ball of 0 on one", [](ToolpathSegment& s) { s.ball_diameter = 0.0f; }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ToolpathSegment> s = {linear({0, 0, 0}, {10, 0, 0}), linear({10, 0, 0}, {20, 0, 0})};
    c.set(s[1]);
    if (c.on_both) c.set(s[0]);
    EXPECT_EQ(display_linear_segments_mergeable_with(s[0], s[1], 0.05f, 0.9975f), c.merges);
  }
}

TEST(SimMerge, APlungeNeverMerges) {
  ToolpathSegment plunge = linear({10, 0, 0}, {10, 0, -1});
  plunge.kind = SimMoveKind::LinearZ;
  std::vector<ToolpathSegment> s = {linear({0, 0, 0}, {10, 0, 0}), plunge, linear({10, 0, -1}, {20, 0, -1})};
  merge_near_colinear_linear_segments_for_display_with(s, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(s.size(), 3u);
}

TEST(SimMerge, RampMergesWithAVbitNotWithAFlatCutter) {
  std::vector<ToolpathSegment> ramp;
  for (int i = 0; i < 100; ++i) {
    ToolpathSegment s = linear({i * 1.0f, 0, -0.06f * i}, {(i + 1) * 1.0f, 0, -0.06f * (i + 1)});
    s.kind = SimMoveKind::LinearZ;
    ramp.push_back(s);
  }
  std::vector<ToolpathSegment> flat = ramp;
  std::vector<ToolpathSegment> cone = ramp;
  for (ToolpathSegment& s : cone) s.vbit = SimVbit{60.0f, 0.0f, 6.0f, false};
  merge_near_colinear_linear_segments_for_display_with(cone, 0.05f, 0.9975f, 0.01f);
  merge_near_colinear_linear_segments_for_display_with(flat, 0.05f, 0.9975f, 0.01f);
  EXPECT_EQ(cone.size(), 1u);
  EXPECT_EQ(flat.size(), 100u);
}

TEST(SimMerge, ChordMustKeepDroppedCorners) {
  // A zigzag of tiny steps whose joints leave the chord by more than the tolerance.
  const std::vector<Vec3> dropped = {{5.0f, 0.02f, 0.0f}};
  EXPECT_FALSE(chord_keeps_vertices({0, 0, 0}, {10, 0, 0}, dropped, 0.01f));
  EXPECT_TRUE(chord_keeps_vertices({0, 0, 0}, {10, 0, 0}, dropped, 0.03f));
  EXPECT_TRUE(chord_keeps_vertices({0, 0, 0}, {10, 0, 0}, {}, 0.0f));
}

// 2,000,000 moves of 0.01 in groups of `group`: within a group directions
// alternate by `degrees` either side of the group's axis, and every group
// turns back along the x axis, so coordinates stay small.
std::vector<ToolpathSegment> back_and_forth(float degrees, int group) {
  std::vector<ToolpathSegment> s;
  s.reserve(2000000);
  Vec3 p{0, 0, 0};
  const float r = degrees * 3.14159265f / 180.0f;
  for (int i = 0; i < 2000000; ++i) {
    const float base = (i / group) % 2 ? 3.1415927f : 0.0f;
    const float angle = base + (i % 2 ? 1.0f : -1.0f) * r;
    const Vec3 q{p[0] + 0.01f * std::cos(angle), p[1] + 0.01f * std::sin(angle), 0.0f};
    s.push_back(linear(p, q));
    p = q;
  }
  return s;
}

TEST(SimMerge, HugeJobsAreRemergedCoarselyUntilUnderTheCap) {
  // 6 degrees between neighbours: too sharp for the fine pass, fine for the
  // coarse one.
  std::vector<ToolpathSegment> s = back_and_forth(3.0f, 8);
  std::vector<ToolpathSegment> fine_only = s;
  const MergeTolerances fine = fine_merge_tolerances();
  merge_near_colinear_linear_segments_for_display_with(fine_only, fine.gap, fine.min_cos, fine.horizontal);
  ASSERT_EQ(fine_only.size(), 2000000u);
  simplify_for_display(s);
  EXPECT_EQ(s.size(), 250000u);
  EXPECT_EQ(s.back().end, fine_only.back().end);
}

TEST(SimMerge, HugeJobsThatCannotShrinkStopAboveTheCap) {
  std::vector<ToolpathSegment> s = back_and_forth(45.0f, 8);
  simplify_for_display(s);
  EXPECT_EQ(s.size(), 2000000u);
}

// The fine pass once, then coarse passes while above the cap and still
// shortening, each over the whole list.
std::vector<ToolpathSegment> simplified_pass_by_pass(std::vector<ToolpathSegment> s) {
  const MergeTolerances fine = fine_merge_tolerances();
  const MergeTolerances coarse = coarse_merge_tolerances();
  merge_near_colinear_linear_segments_for_display_with(s, fine.gap, fine.min_cos, fine.horizontal);
  while (s.size() > kDisplaySegmentCap) {
    const std::size_t before = s.size();
    merge_near_colinear_linear_segments_for_display_with(s, coarse.gap, coarse.min_cos, coarse.horizontal);
    if (s.size() >= before) break;
  }
  return s;
}

TEST(SimMerge, CoarsePassJoinsOnlyWhenTheFinePassLeavesMoreThanTheCap) {
  // Every move of the zigzag is cut in two halves, which the fine pass puts
  // back together; what it leaves is the cap or one move more, and only the
  // latter is merged coarsely. The coarse pass must see the fine result
  // from its very first move.
  struct Case {
    std::size_t moves;
    bool coarse;
  };
  for (const Case c : {Case{kDisplaySegmentCap, false}, Case{kDisplaySegmentCap + 1, true}}) {
    SCOPED_TRACE(c.moves);
    std::vector<ToolpathSegment> whole = back_and_forth(3.0f, 8);
    whole.resize(c.moves);
    std::vector<ToolpathSegment> halves;
    halves.reserve(2 * whole.size());
    for (const ToolpathSegment& m : whole) {
      const Vec3 mid{(m.start[0] + m.end[0]) / 2.0f, (m.start[1] + m.end[1]) / 2.0f, 0.0f};
      halves.push_back(linear(m.start, mid));
      halves.push_back(linear(mid, m.end));
    }
    const std::vector<ToolpathSegment> expected = simplified_pass_by_pass(halves);
    ASSERT_EQ(expected.size() < c.moves, c.coarse);
    simplify_for_display(halves);
    ASSERT_EQ(halves.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(halves[i], expected[i]) << "move " << i;
  }
}

TEST(SimClassify, OuterLetterAndCounter) {
  // An outer square 0..10 and a counter 3..6, joined by a long rapid.
  std::vector<ToolpathSegment> s = {linear({0, 0, -1}, {10, 0, -1}), linear({10, 0, -1}, {10, 10, -1}),
                                    linear({10, 10, -1}, {0, 0, -1})};
  ToolpathSegment rapid = linear({0, 0, -1}, {3, 3, 5});
  rapid.kind = SimMoveKind::Rapid;
  s.push_back(rapid);
  ToolpathSegment far = linear({3, 30, 5}, {3, 3, 5});
  far.kind = SimMoveKind::Rapid;
  s.push_back(far);
  s.push_back(linear({3, 3, -1}, {6, 3, -1}));
  s.push_back(linear({6, 3, -1}, {6, 6, -1}));
  // Counter first in the list: the order of runs must not decide.
  std::vector<ToolpathSegment> counter_first(s.begin() + 5, s.end());
  counter_first.push_back(far);
  counter_first.insert(counter_first.end(), s.begin(), s.begin() + 3);
  for (std::vector<ToolpathSegment>* list : {&s, &counter_first}) {
    classify_contours_for_segments(*list, false);
    for (const ToolpathSegment& seg : *list) {
      if (!is_cutting(seg.kind)) continue;
      const bool outer = seg.start[0] == 0.0f || seg.start[0] == 10.0f;
      EXPECT_EQ(seg.contour_level, std::optional<std::uint64_t>(outer ? 0 : 1));
      EXPECT_EQ(seg.hole, !outer);
    }
  }
}

TEST(SimClassify, ClassesWrittenWhileMergingMatchClassesWrittenFirst) {
  // Three squares apart (outer 0..10, counters at 3 and at 40), each side
  // cut in two collinear halves so that the merging sweep shortens the list
  // as it writes the classes; the last square's first side carries a pass.
  const auto square = [](float x0, float size, std::vector<ToolpathSegment>& out) {
    const std::vector<Vec3> corners = {
        {x0, 0, -1}, {x0 + size, 0, -1}, {x0 + size, size, -1}, {x0, size, -1}, {x0, 0, -1}};
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
      const Vec3& a = corners[i];
      const Vec3& b = corners[i + 1];
      const Vec3 mid{(a[0] + b[0]) / 2.0f, (a[1] + b[1]) / 2.0f, -1.0f};
      out.push_back(linear(a, mid));
      out.push_back(linear(mid, b));
    }
    ToolpathSegment up = linear({x0, 0, -1}, {x0, 0, 5});
    up.kind = SimMoveKind::Rapid;
    out.push_back(up);
    ToolpathSegment away = linear({x0, 0, 5}, {x0 + 20, 40, 5});
    away.kind = SimMoveKind::Rapid;
    out.push_back(away);
    // A run ends at a rapid that starts away from its last cut.
    ToolpathSegment beyond = linear(away.end, {x0 + 20, 40, 6});
    beyond.kind = SimMoveKind::Rapid;
    out.push_back(beyond);
  };
  std::vector<ToolpathSegment> s;
  square(3, 3, s);
  square(0, 10, s);
  square(40, 2, s);
  s[s.size() - 11].pocket_pass = PocketPass{};
  std::vector<ToolpathSegment> expected = s;
  classify_contours_for_segments(expected, false);
  simplify_for_display(expected);
  ASSERT_LT(expected.size(), s.size());
  classify_and_simplify_for_display(s, false);
  ASSERT_EQ(s.size(), expected.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i], expected[i]);
  }
  EXPECT_EQ(s[0].contour_level, std::optional<std::uint32_t>(1));
}

TEST(SimClassify, ASingleProfileStaysUnclassified) {
  std::vector<ToolpathSegment> s = {linear({0, 0, -1}, {10, 0, -1}), linear({10, 0, -1}, {0, 0, -1})};
  ToolpathSegment away = linear({0, 0, 5}, {50, 50, 5});
  away.kind = SimMoveKind::Rapid;
  s.push_back(away);
  classify_contours_for_segments(s, false);
  for (const ToolpathSegment& seg : s) EXPECT_EQ(seg.contour_level, std::nullopt);
}

TEST(SimSummary, EmptyLoadAndPowerReference) {
  const LoadSummary empty = summarize_segments({}, false, true, false, 0);
  EXPECT_EQ(empty.bounds_min, (Vec3{-50, -50, 0}));
  EXPECT_EQ(empty.bounds_max, (Vec3{50, 50, 10}));
  EXPECT_EQ(empty.laser_power_reference, 1.0f);
  EXPECT_EQ(summarize_segments({}, false, true, false, 700).laser_power_reference, 700.0f);

  ToolpathSegment half = linear({0, 0, 0}, {1, 0, 0});
  half.spindle = 400;
  half.fill_power = 50.0f;
  const LoadSummary s = summarize_segments({half}, true, true, false, 400);
  EXPECT_EQ(s.laser_power_reference, 800.0f);
  EXPECT_NEAR(s.bounds_min[0], -0.4f, 1e-6f);
  EXPECT_NEAR(s.bounds_max[0], 1.4f, 1e-6f);
}

TEST(SimSummary, SpindleVariesOnlyOnLaserWithoutRaster) {
  ToolpathSegment a = linear({0, 0, 0}, {1, 0, 0});
  a.spindle = 100;
  ToolpathSegment b = linear({1, 0, 0}, {2, 0, 0});
  b.spindle = 200;
  EXPECT_TRUE(summarize_segments({a, b}, false, true, false, 200).spindle_varies);
  EXPECT_FALSE(summarize_segments({a, b}, false, true, true, 200).spindle_varies);
  EXPECT_FALSE(summarize_segments({a, b}, false, false, false, 200).spindle_varies);
}

TEST(SimCutterShape, MainToolDecides) {
  using toolpath_model::ToolType;
  struct Case {
    const char* name;
    ToolType type;
    bool vbit;
    std::optional<float> ball;
  };
  const std::vector<Case> cases = {
      {"60 deg V-bit", ToolType::v_bit, true, std::nullopt},
      {"6mm end mill", ToolType::end_mill, false, std::nullopt},
      {"Ball nose 6", ToolType::end_mill, false, 6.0f},
      {"Round", ToolType::ball_nose, false, 6.0f},
      {"V-bit end mill", ToolType::v_bit, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolpath_model::Toolpath toolpath;
    toolpath.tool.name = c.name;
    toolpath.tool.tool_type = c.type;
    toolpath.tool.diameter = 6.0f;
    std::vector<ToolpathSegment> s = {linear({0, 0, 0}, {1, 0, 0})};
    apply_shaped_cutter_from_sidebar(s, toolpath);
    EXPECT_EQ(s[0].vbit.has_value(), c.vbit);
    EXPECT_EQ(s[0].ball_diameter, c.ball);
  }
}

TEST(SimCutterShape, VbitAngleFromTheName) {
  toolpath_model::Toolpath toolpath;
  toolpath.tool.name = "V-bit 30deg";
  toolpath.tool.tool_type = toolpath_model::ToolType::v_bit;
  toolpath.tool.diameter = 0.05f;
  toolpath.tool.tip_diameter = -1.0f;
  std::vector<ToolpathSegment> s = {linear({0, 0, 0}, {1, 0, 0})};
  apply_shaped_cutter_from_sidebar(s, toolpath);
  ASSERT_TRUE(s[0].vbit);
  EXPECT_EQ(*s[0].vbit, (SimVbit{30.0f, 0.0f, 0.1f, false}));
}

}  // namespace simplify_tests
}  // namespace app::sim

#include "app/model/sim/simplify.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/model/sim/body_reader.hpp"
#include "app/model/sim_state/sim_records.hpp"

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

TEST(SimMerge, MovesOfAListMergeAsTheirValuesWould) {
  // A list holds each attribute set once; two moves of one set are still
  // compared as values, so a cone unequal to itself (a NaN in it) never
  // merges, and sets that differ only where the merge does not look merge.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(ToolpathSegment&)> first;
    std::function<void(ToolpathSegment&)> second;
    bool merges;
  };
  const auto cone = [](float tip, float max) {
    return [=](ToolpathSegment& s) { s.vbit = SimVbit{60.0f, tip, max, false}; };
  };
  const auto none = [](ToolpathSegment&) {};
  const std::vector<Case> cases = {
      {"one plain set", none, none, true},
      {"one set with a cone", cone(0.2f, 6.0f), cone(0.2f, 6.0f), true},
      {"one set with a cone of NaN tip", cone(nan, 6.0f), cone(nan, 6.0f), false},
      {"one set with a cone of NaN size", cone(0.2f, nan), cone(0.2f, nan), false},
      {"a blank ball of either sign", [=](ToolpathSegment& s) { s.ball_diameter = -nan; }, none, true},
      {"feeds of either zero", [](ToolpathSegment& s) { s.feed = -0.0f; }, [](ToolpathSegment& s) { s.feed = 0.0f; },
       true},
      {"other tool diameters", [](ToolpathSegment& s) { s.tool_diameter = 6.0f; }, none, true},
      {"other spindles", [](ToolpathSegment& s) { s.spindle = 100; }, [](ToolpathSegment& s) { s.spindle = 200; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ToolpathSegment> s = {linear({0, 0, 0}, {10, 0, 0}), linear({10, 0, 0}, {20, 0, 0})};
    c.first(s[0]);
    c.second(s[1]);
    ASSERT_EQ(display_linear_segments_mergeable_with(s[0], s[1], 0.05f, 0.9975f), c.merges);
    SegmentStore list = s;
    EXPECT_EQ(packed_moves_mergeable(list, list.start_of(0), list.moves()[0], list.start_of(1), list.moves()[1], 0.05f,
                                     0.9975f),
              c.merges);
    merge_near_colinear_linear_segments_for_display_with(list, 0.05f, 0.9975f, 0.01f);
    EXPECT_EQ(list.size(), c.merges ? 1u : 2u);
  }
}

// One greedy pass over values: each move joins the one being built when
// the pair may merge and the chord keeps every corner dropped so far.
std::vector<ToolpathSegment> merged_values(const std::vector<ToolpathSegment>& moves, const MergeTolerances& tol) {
  std::vector<ToolpathSegment> out;
  std::vector<Vec3> dropped;
  for (const ToolpathSegment& next : moves) {
    if (!out.empty()) {
      ToolpathSegment& built = out.back();
      if (display_linear_segments_mergeable_with(built, next, tol.gap, tol.min_cos)) {
        dropped.push_back(built.end);
        if (chord_keeps_vertices(built.start, next.end, dropped, tol.horizontal)) {
          built.end = next.end;
          continue;
        }
      }
      dropped.clear();
    }
    out.push_back(next);
  }
  return out;
}

// The ends of a move as their bits: a start of -0 for 0 is another start.
std::vector<std::uint32_t> end_bits(const ToolpathSegment& s) {
  std::vector<std::uint32_t> bits;
  for (const Vec3& p : {s.start, s.end}) {
    for (const float v : p) bits.push_back(std::bit_cast<std::uint32_t>(v));
  }
  return bits;
}

// A list keeps aside the starts of moves that do not start where the move
// before them ends. A merged move starts where its first piece did, and
// whatever the list keeps aside, the pass gives the moves it gives values.
TEST(SimMerge, MergedMovesStartWhereTheirFirstPiecesDid) {
  struct Case {
    const char* name;
    Vec3 off;  // from the end of the move before to the start of the move
  };
  const Case cases[] = {
      {"at the end", {0.0f, 0.0f, 0.0f}},
      {"a gap the merge bridges", {0.01f, 0.0f, 0.0f}},
      {"a zero of the other sign", {-0.0f, -0.0f, -0.0f}},
      {"a jump", {0.0f, 5.0f, 0.0f}},
  };
  std::vector<ToolpathSegment> moves;
  Vec3 at{0.0f, 0.0f, 0.0f};
  const auto add = [&](Vec3 off, float dx, SimMoveKind kind) {
    // An offset of -0 turns a coordinate of 0 into -0.
    const auto moved = [](float v, float d) { return v == 0.0f && std::signbit(d) ? d : v + d; };
    const Vec3 start{moved(at[0], off[0]), moved(at[1], off[1]), moved(at[2], off[2])};
    ToolpathSegment s = linear(start, {start[0] + dx, start[1], start[2]});
    s.kind = kind;
    moves.push_back(s);
    at = s.end;
  };
  // Each kind of start first in a list, after a move that joins nothing,
  // inside a run of moves in line and closing one.
  for (const Case& first : cases) {
    for (const Case& c : cases) {
      moves.clear();
      at = {0.0f, 0.0f, 0.0f};
      add(first.off, 1.0f, SimMoveKind::Linear);
      add(c.off, 1.0f, SimMoveKind::Linear);
      add(c.off, 0.5f, SimMoveKind::ArcCw);
      add(c.off, 1.0f, SimMoveKind::Linear);
      for (int i = 0; i < 3; ++i) add({0.0f, 0.0f, 0.0f}, 1.0f, SimMoveKind::Linear);
      add(c.off, 1.0f, SimMoveKind::Linear);
      add({0.0f, 0.0f, 0.0f}, 1.0f, SimMoveKind::Linear);
      add(c.off, 1.0f, SimMoveKind::Linear);
      add({0.0f, 0.0f, 0.0f}, 0.5f, SimMoveKind::Rapid);
      add(c.off, 1.0f, SimMoveKind::Rapid);
      for (const MergeTolerances& tol : {fine_merge_tolerances(), coarse_merge_tolerances()}) {
        SCOPED_TRACE(std::string(first.name) + " first, then " + c.name);
        const std::vector<ToolpathSegment> expected = merged_values(moves, tol);
        SegmentStore list = moves;
        merge_near_colinear_linear_segments_for_display_with(list, tol.gap, tol.min_cos, tol.horizontal);
        ASSERT_EQ(list.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
          EXPECT_EQ(end_bits(list[i]), end_bits(expected[i])) << "move " << i;
          EXPECT_EQ(list[i], expected[i]) << "move " << i;
        }
      }
    }
  }
}

TEST(SimMerge, APlungeNeverMerges) {
  ToolpathSegment plunge = linear({10, 0, 0}, {10, 0, -1});
  plunge.kind = SimMoveKind::LinearZ;
  SegmentStore s = {linear({0, 0, 0}, {10, 0, 0}), plunge, linear({10, 0, -1}, {20, 0, -1})};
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
  SegmentStore flat = ramp;
  for (ToolpathSegment& s : ramp) s.vbit = SimVbit{60.0f, 0.0f, 6.0f, false};
  SegmentStore cone = ramp;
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
  SegmentStore s = back_and_forth(3.0f, 8);
  SegmentStore fine_only = s;
  const MergeTolerances fine = fine_merge_tolerances();
  merge_near_colinear_linear_segments_for_display_with(fine_only, fine.gap, fine.min_cos, fine.horizontal);
  ASSERT_EQ(fine_only.size(), 2000000u);
  simplify_for_display(s);
  EXPECT_EQ(s.size(), 250000u);
  EXPECT_EQ(s.back().end, fine_only.back().end);
}

TEST(SimMerge, HugeJobsThatCannotShrinkStopAboveTheCap) {
  SegmentStore s = back_and_forth(45.0f, 8);
  simplify_for_display(s);
  EXPECT_EQ(s.size(), 2000000u);
}

// The fine pass once, then coarse passes while above the cap and still
// shortening, each over the whole list.
SegmentStore simplified_pass_by_pass(SegmentStore s) {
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
    const SegmentStore expected = simplified_pass_by_pass(halves);
    ASSERT_EQ(expected.size() < c.moves, c.coarse);
    SegmentStore merged = halves;
    simplify_for_display(merged);
    ASSERT_EQ(merged.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(merged[i], expected[i]) << "move " << i;
  }
}

// Builds lists of small moves from a running point, each kind of stretch
// behaving differently under the merges.
class MoveTrail {
 public:
  std::vector<ToolpathSegment> moves;

  // Steps of 0.01 whose directions turn 0, 8, 16, 8 degrees, over and
  // over: too sharp for the fine pass; the coarse pass joins them in pairs
  // and keeps joining the pairs in the passes after.
  void curve(int n) { turning(n, {0.0f, 8.0f, 16.0f, 8.0f}); }
  // Pairs 8 degrees apart, each pair turned 60 degrees from the last: the
  // first coarse pass joins the pairs, no later one anything.
  void pairs(int n) { turning(n, {0.0f, 8.0f, 60.0f, 68.0f, 120.0f, 128.0f}); }
  // Each step in two collinear halves, which the fine pass puts together.
  void halves(int n) {
    for (int i = 0; i < n; ++i) step(i % 4 < 2 ? 0.0f : 90.0f, 0.005f, SimMoveKind::Linear);
  }
  // Pieces of an arc and straight moves whose power alternates: neither
  // ever joins a neighbour.
  void arc(int pieces) {
    for (int i = 0; i < pieces; ++i) step(11.25f * static_cast<float>(i), 0.01f, SimMoveKind::ArcCw);
  }
  void raster(int n) {
    for (int i = 0; i < n; ++i) {
      step(0.0f, 0.01f, SimMoveKind::Linear);
      moves.back().spindle = i % 2 == 0 ? 100u : 200u;
    }
  }
  void rapids(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) step(45.0f, 0.01f, SimMoveKind::Rapid);
  }
  // Steps in line, every other one starting a little past the end of the
  // one before: the fine pass joins them over the gaps.
  void nudged(int n) {
    for (int i = 0; i < n; ++i) {
      if (i % 2 == 1) at_[0] += 0.001f;
      step(0.0f, 0.01f, SimMoveKind::Linear);
    }
  }

 private:
  void turning(int n, std::vector<float> directions) {
    for (int i = 0; i < n; ++i) step(directions[static_cast<std::size_t>(i) % directions.size()], 0.01f,
                                     SimMoveKind::Linear);
  }
  void step(float degrees, float length, SimMoveKind kind) {
    const float r = degrees * 3.14159265f / 180.0f;
    const Vec3 next{at_[0] + length * std::cos(r), at_[1] + length * std::sin(r), 0.0f};
    ToolpathSegment s = linear(at_, next);
    s.kind = kind;
    moves.push_back(s);
    at_ = next;
    // Back to the origin now and then, so that coordinates stay small.
    if (std::fabs(at_[0]) + std::fabs(at_[1]) > 20.0f) at_ = {0.0f, 0.0f, 0.0f};
  }
  Vec3 at_{0.0f, 0.0f, 0.0f};
};

// The passes of simplified_pass_by_pass, counted.
std::size_t coarse_passes_run(SegmentStore s) {
  const MergeTolerances fine = fine_merge_tolerances();
  const MergeTolerances coarse = coarse_merge_tolerances();
  merge_near_colinear_linear_segments_for_display_with(s, fine.gap, fine.min_cos, fine.horizontal);
  std::size_t passes = 0;
  while (s.size() > kDisplaySegmentCap) {
    const std::size_t before = s.size();
    merge_near_colinear_linear_segments_for_display_with(s, coarse.gap, coarse.min_cos, coarse.horizontal);
    ++passes;
    if (s.size() >= before) break;
  }
  return passes;
}

std::size_t fine_result_size(SegmentStore s) {
  const MergeTolerances fine = fine_merge_tolerances();
  merge_near_colinear_linear_segments_for_display_with(s, fine.gap, fine.min_cos, fine.horizontal);
  return s.size();
}

// Stretches that keep shrinking over several coarse passes, stretches that
// stop after the first, stretches no pass shortens, and arc pieces, rapids
// and moves of alternating power between them; `first` and `last` decide
// what starts and ends the list.
std::vector<ToolpathSegment> mixed_job(int blocks, bool arc_first, bool curve_last) {
  MoveTrail trail;
  if (arc_first) trail.arc(16);
  for (int b = 0; b < blocks; ++b) {
    trail.curve(64);
    trail.arc(b % 3 == 0 ? 1 : 16);
    trail.pairs(12);
    trail.raster(5);
    trail.halves(8);
    trail.rapids(1);
    trail.curve(32);
    trail.pairs(6);  // straight on from the curve: one stretch
    trail.arc(3);
  }
  if (curve_last) trail.curve(64);
  return trail.moves;
}

void expect_same_moves(const SegmentStore& got, const SegmentStore& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "move " << i;
}

TEST(SimMerge, PassesOverStretchesGiveTheResultOfWholePasses) {
  // Rows whose fine result is the cap or one move more (filled up with
  // rapids before or after the stretches, so that the coarse pass joins in
  // while the stretches are merged or at the very end), and rows further
  // above it that take several coarse passes, with holes left by stretches
  // that stop shrinking while others go on.
  struct Case {
    const char* name;
    int blocks;
    bool arc_first;
    bool curve_last;
    std::ptrdiff_t fine_size_over_cap;  // filled up to this with rapids
    bool rapids_first;
    std::size_t least_coarse_passes;
  };
  const Case cases[] = {
      {"cap exactly, rapids after", 200, true, true, 0, false, 0},
      {"cap + 1, rapids after", 200, true, true, 1, false, 1},
      {"cap exactly, rapids first", 200, false, false, 0, true, 0},
      {"cap + 1, rapids first", 200, false, false, 1, true, 1},
      {"several passes, arc first, curve last", 200, true, true, 24000, false, 3},
      {"several passes, curve first, arc last", 200, false, false, 24000, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ToolpathSegment> s = mixed_job(c.blocks, c.arc_first, c.curve_last);
    const std::ptrdiff_t want = static_cast<std::ptrdiff_t>(kDisplaySegmentCap) + c.fine_size_over_cap;
    const std::ptrdiff_t missing = want - static_cast<std::ptrdiff_t>(fine_result_size(s));
    ASSERT_GT(missing, 0);
    MoveTrail fill;
    fill.rapids(static_cast<std::size_t>(missing));
    s.insert(c.rapids_first ? s.begin() : s.end(), fill.moves.begin(), fill.moves.end());
    ASSERT_EQ(fine_result_size(s), static_cast<std::size_t>(want));
    const std::size_t passes = coarse_passes_run(s);
    ASSERT_GE(passes, c.least_coarse_passes);
    if (c.least_coarse_passes == 0) { ASSERT_EQ(passes, 0u); }
    const SegmentStore expected = simplified_pass_by_pass(s);
    SegmentStore merged = s;
    simplify_for_display(merged);
    expect_same_moves(merged, expected);
  }
}

TEST(SimMerge, StartsKeptAsideGiveTheResultOfWholePasses) {
  // Moves whose starts the list keeps aside, joined to the move before by
  // the fine pass, between stretches and moves that join nothing: enough
  // that the coarse pass runs beside the fine one.
  MoveTrail trail;
  while (trail.moves.size() < 2 * kDisplaySegmentCap) {
    trail.nudged(6);
    trail.arc(3);
    trail.rapids(2);
    trail.pairs(6);
    trail.raster(3);
  }
  const SegmentStore expected = simplified_pass_by_pass(trail.moves);
  ASSERT_GT(fine_result_size(trail.moves), kDisplaySegmentCap);
  SegmentStore merged = trail.moves;
  simplify_for_display(merged);
  ASSERT_EQ(merged.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(end_bits(merged[i]), end_bits(expected[i])) << "move " << i;
    ASSERT_EQ(merged[i], expected[i]) << "move " << i;
  }
}

TEST(SimMerge, StretchesFoundWhileReadingGiveTheResultOfWholePasses) {
  // Profiles apart (so contour classes are written), each a curve of short
  // moves too sharp for the fine pass with arcs in it and power changing
  // along some, and a long raster of alternating power: more moves than
  // the cap, several coarse passes.
  std::string text;
  text.reserve(12000000);
  const float step[4][2] = {{0.01f, 0.0f}, {0.0099f, 0.0014f}, {0.0096f, 0.0028f}, {0.0099f, 0.0014f}};
  for (int profile = 0; profile < 100; ++profile) {
    const float x0 = static_cast<float>(profile % 10) * 30.0f;
    const float y0 = static_cast<float>(profile / 10) * 30.0f;
    text += "G0 X" + std::to_string(x0) + " Y" + std::to_string(y0) + "\nG0 Z0\nG1 Z-1\n";
    float x = x0;
    float y = y0;
    for (int i = 0; i < 300; ++i) {
      x += step[i % 4][0];
      y += step[i % 4][1];
      text += "G1 X" + std::to_string(x) + " Y" + std::to_string(y);
      if (profile % 4 == 1 && i >= 250) text += i % 2 == 0 ? " S100" : " S200";
      text += "\n";
      if (i % 100 == 99) text += "G2 X" + std::to_string(x) + " Y" + std::to_string(y + 0.2f) + " I0 J0.1\n";
    }
    text += "G0 Z5\n";
  }
  text += "G0 X0 Y-50\nG0 Z0\nG1 Z-1\n";
  for (int i = 1; i <= 310000; ++i) {
    text += "G1 X" + std::to_string(static_cast<float>(i % 1000) * 0.01f) + (i % 2 == 0 ? " S100\n" : " S200\n");
  }
  ParsedBody expected = read_simulator_body(text, 3.0f);
  classify_contours_for_segments(expected.segments, false);
  ASSERT_GE(coarse_passes_run(expected.segments), 2u);
  const SegmentStore whole_passes = simplified_pass_by_pass(expected.segments);
  const ParsedBody parsed = parse_simulator_segments(text, false, 3.0f);
  ASSERT_TRUE(std::any_of(whole_passes.begin(), whole_passes.end(),
                          [](const ToolpathSegment& s) { return s.hole; }));
  expect_same_moves(parsed.segments, whole_passes);
}

TEST(SimMerge, OnlyStraightMovesAlikeButForTheirClassMayJoin) {
  struct Case {
    const char* name;
    void (*change)(ToolpathSegment& a, ToolpathSegment& b);
    bool may_join;
  };
  const Case cases[] = {
      {"alike", [](ToolpathSegment&, ToolpathSegment&) {}, true},
      {"other level and hole", [](ToolpathSegment&, ToolpathSegment& b) {
         b.contour_level = 1;
         b.hole = true;
       }, true},
      {"a plunge and a line", [](ToolpathSegment& a, ToolpathSegment&) { a.kind = SimMoveKind::LinearZ; }, true},
      {"arc piece", [](ToolpathSegment&, ToolpathSegment& b) { b.kind = SimMoveKind::ArcCcw; }, false},
      {"rapid", [](ToolpathSegment& a, ToolpathSegment&) { a.kind = SimMoveKind::Rapid; }, false},
      {"spindle", [](ToolpathSegment&, ToolpathSegment& b) { b.spindle = 5u; }, false},
      {"fill power", [](ToolpathSegment& a, ToolpathSegment&) { a.fill_power = 50.0f; }, false},
      {"laser line", [](ToolpathSegment&, ToolpathSegment& b) { b.laser_line = true; }, false},
      {"pass", [](ToolpathSegment& a, ToolpathSegment&) { a.pocket_pass = PocketPass{}; }, false},
      {"cone", [](ToolpathSegment&, ToolpathSegment& b) { b.vbit = SimVbit{}; }, false},
      {"ball", [](ToolpathSegment& a, ToolpathSegment&) { a.ball_diameter = 3.0f; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolpathSegment a = linear({0, 0, 0}, {1, 0, 0});
    ToolpathSegment b = linear({1, 0, 0}, {2, 0, 0});
    c.change(a, b);
    EXPECT_EQ(moves_may_join(a, b), c.may_join);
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
  for (const std::vector<ToolpathSegment>* moves : {&s, &counter_first}) {
    SegmentStore list = *moves;
    classify_contours_for_segments(list, false);
    for (const ToolpathSegment& seg : list) {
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
  SegmentStore expected = s;
  classify_contours_for_segments(expected, false);
  simplify_for_display(expected);
  ASSERT_LT(expected.size(), s.size());
  SegmentStore merged = s;
  classify_and_simplify_for_display(merged, false);
  ASSERT_EQ(merged.size(), expected.size());
  for (std::size_t i = 0; i < merged.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(merged[i], expected[i]);
  }
  EXPECT_EQ(merged[0].contour_level, std::optional<std::uint32_t>(1));
}

TEST(SimClassify, ASingleProfileStaysUnclassified) {
  SegmentStore s = {linear({0, 0, -1}, {10, 0, -1}), linear({10, 0, -1}, {0, 0, -1})};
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
    SegmentStore s = {linear({0, 0, 0}, {1, 0, 0})};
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
  SegmentStore s = {linear({0, 0, 0}, {1, 0, 0})};
  apply_shaped_cutter_from_sidebar(s, toolpath);
  ASSERT_TRUE(s[0].vbit);
  EXPECT_EQ(*s[0].vbit, (SimVbit{30.0f, 0.0f, 0.1f, false}));
}

}  // namespace simplify_tests
}  // namespace app::sim

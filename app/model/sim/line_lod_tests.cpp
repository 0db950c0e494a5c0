/*
 * Tests the thinning plan, the lines it leads to, the playback range and the colours. Most line
 * tests build a job from straight_moves, which collapses into runs, or zigzag_moves, which cannot,
 * then wrap it with loaded and set the playback fields by hand before calling painter_lines. The
 * colour tests skip the simulator and pass single moves and PaintFacts directly.
 */
#include "app/model/sim/line_lod.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/model/sim_state/sim_records.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"

namespace line_lod_tests {

using namespace app::sim;

// Sets only the kind and the two ends. Spindle, fill power and pocket pass keep their defaults, so
// tests that need them assign them afterwards.
ToolpathSegment move(SimMoveKind kind, Vec3 a, Vec3 b) {
  ToolpathSegment s;
  s.kind = kind;
  s.start = a;
  s.end = b;
  return s;
}

// n cutting moves along x, each starting where the last ended.
std::vector<ToolpathSegment> straight_moves(std::uint64_t n) {
  std::vector<ToolpathSegment> out;
  out.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    // Indices up to 400001 are exact in a float, so the ends of neighbouring moves meet without a
    // gap.
    const float x = static_cast<float>(i);
    out.push_back(move(SimMoveKind::Linear, {x, 0, 0}, {x + 1, 0, 0}));
  }
  return out;
}

// n cutting moves turning back and forth, so no two in a row are straight.
std::vector<ToolpathSegment> zigzag_moves(std::uint64_t n) {
  std::vector<ToolpathSegment> out;
  out.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const float x = static_cast<float>(i);
    // Even moves go up from y = 0 and odd ones come down from y = 1. The moves stay joined, but
    // neighbouring directions (1, 1) and (1, -1) have a cosine of 0, so straight_run rejects them.
    const float y0 = (i % 2 == 0) ? 0.0f : 1.0f;
    out.push_back(move(SimMoveKind::Linear, {x, y0, 0}, {x + 1, 1.0f - y0, 0}));
  }
  return out;
}

// Playback fields are left as they are by default, so until a test changes them the whole job is
// visible and no move is current.
ToolpathSimulator loaded(std::vector<ToolpathSegment> moves) {
  ToolpathSimulator sim;
  sim.segments = make_segment_list(std::move(moves));
  return sim;
}

TEST(LineLod, EveryMoveUpTo180000ThenStrideTwoCollapsesStraightPairs) {
  // 180000 is the last size with stride 1; one more move makes the rounded-up quotient 2.
  EXPECT_EQ(lod_plan(180000, 180000, false, false).stride, 1u);
  EXPECT_EQ(lod_plan(180001, 180001, false, false).stride, 2u);
  EXPECT_EQ(painter_lines(loaded(straight_moves(180000)), false).size(), 180000u);
  // Windows of two alike, joined, straight moves become one line each.
  const std::vector<PainterLine> lines = painter_lines(loaded(straight_moves(180001)), false);
  // 180001 moves make 90000 pairs and a single move left over at the end.
  ASSERT_EQ(lines.size(), 90001u);
  EXPECT_EQ(lines.front().a, (Vec3{0, 0, 0}));
  EXPECT_EQ(lines.front().b, (Vec3{2, 0, 0}));
}

TEST(LineLod, BudgetAndStrideOfLargeJobs) {
  struct Case {
    std::uint64_t n, end;
    bool playing, raster;
    std::optional<std::uint64_t> budget;
    std::uint64_t stride;
  };
  // Sizes sit at or just past the thresholds to catch off-by-one errors. 400001 * 96 / 300000 is
  // barely over 128 and must round up to 129. The job of 2000000 moves with 1000 visible shows
  // that the base stride comes from the job size: 2000000 / 180000 rounds up to 12.
  const Case cases[] = {
      {400001, 400001, true, false, 175000, 220},  // ceil(400001 * 96 / 175000); base stride 3 is smaller
      {400001, 400001, false, false, 300000, 129},
      {400000, 400000, true, false, std::nullopt, 3},  // at the threshold: base stride only
      {2000000, 1000, true, false, std::nullopt, 12},
      {210001, 210001, true, true, 340000, 320},  // laser raster: doubled while playing
      {210001, 210001, false, true, std::nullopt, 2},
      {100, 100, true, true, std::nullopt, 2},
      {280001, 280001, false, true, 520000, 139},
  };
  for (const Case& c : cases) {
    const LodPlan plan = lod_plan(c.n, c.end, c.playing, c.raster);
    EXPECT_EQ(plan.budget, c.budget) << c.n << " " << c.end;
    EXPECT_EQ(plan.stride, c.stride) << c.n << " " << c.end;
    EXPECT_EQ(plan.k, c.raster ? 86u : 32u);
  }
}

TEST(LineLod, LargeJobStaysWithinItsBudget) {
  ToolpathSimulator sim = loaded(zigzag_moves(400001));
  sim.playing = true;
  // Puts the playhead past the last move, so all moves are visible and the job counts as large.
  sim.playhead_index = 400001;
  const std::vector<PainterLine> lines = painter_lines(sim, false);
  EXPECT_LE(lines.size(), 175000u);
  // Windows of 220 zigzag moves are thinned to every 7th and the last.
  EXPECT_GT(lines.size(), 1800u * 32u);
}

TEST(LineLod, HiddenRapidDrawsNothingEvenAsTheCurrentMove) {
  ToolpathSimulator sim = loaded({move(SimMoveKind::Rapid, {0, 0, 5}, {10, 0, 5}),
                                  move(SimMoveKind::Rapid, {10, 0, 5}, {20, 0, 5})});
  sim.show_rapids = false;
  sim.playing = true;
  // Makes the first rapid the current move and leaves the playhead inside the second.
  sim.playhead_index = 1;
  sim.playhead_fraction = 0.5f;  // the second is the partial move
  EXPECT_TRUE(painter_lines(sim, false).empty());
  sim.show_rapids = true;
  const std::vector<PainterLine> lines = painter_lines(sim, false);
  // One line for the finished rapid and one for the part of the second already covered. Half of
  // the way from x = 10 to 20 ends at 15.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].width, 2.0f);  // current rapid
  EXPECT_EQ(lines[1].b, (Vec3{15, 0, 5}));
}

TEST(LineLod, VisibleRangeFollowsPlayback) {
  ToolpathSimulator sim = loaded(zigzag_moves(10));
  sim.playhead_index = 4;
  EXPECT_EQ(visible_end(sim), 10u);  // not yet played: the whole job
  sim.playing = true;
  EXPECT_EQ(visible_end(sim), 4u);
  sim.playing = false;
  sim.played = true;
  // Past the end of a job of ten moves, so the result must be clamped to 10.
  sim.playhead_index = 12;
  EXPECT_EQ(visible_end(sim), 10u);
  sim.playhead_index = 4;
  const std::vector<PainterLine> lines = painter_lines(sim, false);
  // Moves 0 to 3 lie before the playhead, and move 3 is the current one. The playhead fraction is
  // not set here, so no partial line is added.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].width, 3.0f);  // the current move
  EXPECT_EQ(lines[0].width, 1.5f);
}

TEST(LineLod, CurrentMoveInsideAThinnedWindowKeepsItsOwnLine) {
  // The job size alone gives stride 2, although only 101 moves are visible below.
  ToolpathSimulator sim = loaded(straight_moves(180001));
  sim.played = true;
  sim.playhead_index = 101;  // current move 100 starts a window of two
  const std::vector<PainterLine> lines = painter_lines(sim, false);
  // Moves 0 to 99 collapse into 50 lines, and move 100 adds its own.
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[50].a, (Vec3{100, 0, 0}));
  EXPECT_EQ(lines[50].width, 3.0f);
}

TEST(LineLod, MoveColours) {
  ToolpathSegment finish = move(SimMoveKind::ArcCw, {}, {});
  // A pass_kind of 2 is the lowest that gets the finish colour; the copy below uses 1 to test the
  // other side of the limit.
  finish.pocket_pass = PocketPass{0, 2, 0};
  ToolpathSegment clearing = finish;
  clearing.pocket_pass->pass_kind = 1;
  EXPECT_EQ(move_colour(move(SimMoveKind::Rapid, {}, {})), kRapidColour);
  EXPECT_EQ(move_colour(move(SimMoveKind::LinearZ, {}, {})), kPlungeColour);
  EXPECT_EQ(move_colour(move(SimMoveKind::Linear, {}, {})), kCutColour);
  EXPECT_EQ(move_colour(finish), kFinishColour);
  EXPECT_EQ(move_colour(clearing), kCutColour);
}

TEST(LineLod, LaserRampEndsAndClamp) {
  EXPECT_EQ(laser_ramp(0.0f), (Rgb{195, 232, 212}));
  EXPECT_EQ(laser_ramp(1.0f), (Rgb{0, 62, 28}));
  EXPECT_EQ(laser_ramp(-3.0f), laser_ramp(0.0f));
  EXPECT_EQ(laser_ramp(7.0f), laser_ramp(1.0f));
  // The red value is 195 - 97.5 = 97.5, which pins down truncation: rounding would give 98.
  EXPECT_EQ(laser_ramp(0.5f), (Rgb{97, 147, 120}));
}

TEST(LineLod, LaserColours) {
  PaintFacts raster;
  raster.laser = true;
  raster.raster_preview = true;
  raster.laser_power_reference = 800.0f;
  ToolpathSegment cut = move(SimMoveKind::Linear, {}, {});
  // A spindle of zero is present but off, which gives white; a missing spindle would fall back to
  // the move colour instead.
  cut.spindle = 0;
  EXPECT_EQ(painter_colour(cut, raster), kWhite);
  cut.spindle = 800;
  cut.fill_power = 100.0f;
  // Full power at full fill gives the darkest grey: 0.15 * 255 is 38.25, cut to 38.
  EXPECT_EQ(painter_colour(cut, raster), (Rgb{38, 38, 38}));
  EXPECT_EQ(painter_colour(move(SimMoveKind::Rapid, {}, {}), raster), kWhite);

  PaintFacts vector_laser;
  vector_laser.laser = true;
  ToolpathSegment line = move(SimMoveKind::Linear, {}, {});
  line.fill_power = 100.0f;
  // With spindle_varies off, the fill power alone sets the ramp position.
  EXPECT_EQ(painter_colour(line, vector_laser), laser_ramp(1.0f));
  vector_laser.spindle_varies = true;
  vector_laser.max_spindle = 1000;
  line.spindle = 500;
  // Half of the maximum spindle at 100 percent fill lands in the middle of the ramp, replacing the
  // fill-only colour.
  EXPECT_EQ(painter_colour(line, vector_laser), laser_ramp(0.5f));
  // A router project keeps the move colours.
  EXPECT_EQ(painter_colour(line, PaintFacts{}), kCutColour);
}

}  // namespace line_lod_tests

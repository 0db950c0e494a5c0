/*
 * Checks playback on small simulators whose moves mostly run along x, so that a playhead position
 * can be read as one number and compared with sums done by hand. The loaded helper builds a
 * simulator through the same load step the raster and load tests call directly, and playhead_x
 * turns index and fraction back into a position. The tests then drive the walk, the shared record,
 * the local advance and seeking, and end with the simulator's copy and clear behaviour and the job
 * progress. Each test makes its own memory and simulators, so none depends on the order they run
 * in.
 */
#include "app/model/sim/playback.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/sim_slots.hpp"

namespace app::sim {
namespace playback_tests {

using ui_memory::Id;

// Both ends lie at y = z = 0, so the length of the move is simply the distance between x0 and x1.
ToolpathSegment move(float x0, float x1) {
  ToolpathSegment s;
  s.kind = SimMoveKind::Linear;
  s.start = {x0, 0.0f, 0.0f};
  s.end = {x1, 0.0f, 0.0f};
  return s;
}

// A loaded simulator over moves of the given lengths laid end to end, or
// each starting `apart` past the end of the one before.
ToolpathSimulator loaded(const std::vector<float>& lengths, bool laser_raster = false, float apart = 0.0f) {
  SimulatorLoadSuccess success;
  float x = 0.0f;
  for (const float l : lengths) {
    success.segments.push_back(move(x, x + l));
    // Lengths 1 and 3 with a gap of 4 give moves over 0..1 and 5..8, and no segment is made for
    // the gap.
    x += l + apart;
  }
  success.raster_preview = laser_raster;
  ToolpathSimulator sim;
  // Applying a load leaves the playhead at the end, so tests that play set the index to 0 and
  // switch playing on themselves.
  sim.apply_simulator_load_success(std::move(success));
  return sim;
}

// At the end index there is no move to interpolate in, so the end of the last move is used. This
// needs at least one move to be loaded.
float playhead_x(const ToolpathSimulator& sim) {
  if (sim.playhead_index >= sim.segment_count()) return (*sim.segments).back().end[0];
  const ToolpathSegment& s = (*sim.segments)[sim.playhead_index];
  return s.start[0] + (s.end[0] - s.start[0]) * sim.playhead_fraction;
}

TEST(SimPlayback, SharedAdvanceByDistanceAndFrameCap) {
  struct Case {
    float frame_seconds;
    float expected;
  };
  // The path of 100 runs at 20 units a second: 1/60 s gives a third of a unit and 0.1 s gives 2.
  // The full second also gives 2, because the shared route caps a frame at 0.1 s.
  for (const Case c : {Case{1.0f / 60.0f, 100.0f / 5.0f / 60.0f}, Case{0.1f, 2.0f}, Case{1.0f, 2.0f}}) {
    SCOPED_TRACE(c.frame_seconds);
    ui_memory::UiMemory memory;
    ToolpathSimulator sim = loaded({100.0f});
    sim.playhead_index = 0;
    sim.playing = true;
    // The frame is left at its default kNever, which differs from frame 7 below, so the advance
    // takes place.
    SharedPlayhead record{.generation = 0, .index = 0, .fraction = 0.0f, .playing = true};
    EXPECT_TRUE(advance_shared_playhead(memory, sim, record, 7, c.frame_seconds));
    EXPECT_NEAR(playhead_x(sim), c.expected, 1e-4f);
  }
}

TEST(SimPlayback, LocalFrameCapIsAQuarterSecond) {
  ToolpathSimulator sim = loaded({100.0f});
  sim.playhead_index = 0;
  sim.playing = true;
  EXPECT_EQ(advance_local_playhead(sim, 1.0f), RepaintAsk::now);
  // One second is cut to 0.25 s, and 20 units a second over that time is 5.
  EXPECT_NEAR(playhead_x(sim), 5.0f, 1e-4f);
}

TEST(SimPlayback, SecondPaneInTheSameFrameOnlyCopies) {
  ui_memory::UiMemory memory;
  ToolpathSimulator first = loaded({100.0f});
  first.playhead_index = 0;
  first.playing = true;
  SharedPlayhead record{.index = 0, .playing = true};
  // No load generation is stored, so it reads as 0 and matches the record's default, which makes
  // this record current.
  memory.set(slots::simulator_shared_playhead, record);
  record = read_shared_playhead(memory, first);
  advance_shared_playhead(memory, first, record, 3, 0.1f);
  ToolpathSimulator second = loaded({100.0f});
  // The second simulator starts at the end of its path and gets its position from the record
  // alone. A second advance in frame 3 would have put it at 4 instead of 2.
  const SharedPlayhead seen = read_shared_playhead(memory, second);
  advance_shared_playhead(memory, second, seen, 3, 0.1f);
  EXPECT_NEAR(playhead_x(second), 2.0f, 1e-4f);
}

TEST(SimPlayback, ZeroLengthMovesAreSkipped) {
  const std::vector<ToolpathSegment> s = {move(0, 0), move(0, 0), move(0, 10)};
  // The two empty moves cost no distance, so all 5 units go into the third move of length 10,
  // giving 0.5.
  const AdvanceResult r = advance_by_distance(s, 3, 0, kNever, 0.0f, 5.0f);
  EXPECT_EQ(r.index, 2u);
  EXPECT_NEAR(r.fraction, 0.5f, 1e-6f);
  // A limit of one step ends the walk on the second empty move, with the distance unspent.
  const AdvanceResult limited = advance_by_distance(s, 3, 0, 1, 0.0f, 5.0f);
  EXPECT_EQ(limited.index, 1u);
  EXPECT_EQ(limited.fraction, 0.0f);
}

TEST(SimPlayback, OnlyZeroLengthMoves) {
  ToolpathSimulator laser = loaded(std::vector<float>(600, 0.0f));
  laser.playhead_index = 0;
  laser.playing = true;
  advance_local_playhead(laser, 1.0f / 60.0f);
  EXPECT_EQ(laser.playhead_index, 2u) << "600 / 5 / 60 moves a frame";

  ui_memory::UiMemory memory;
  ToolpathSimulator router = loaded(std::vector<float>(600, 0.0f));
  router.playhead_index = 0;
  router.playing = true;
  // The shared route has no move counting for a path without length: it goes straight to the end
  // and reports that playback stopped.
  EXPECT_FALSE(advance_shared_playhead(memory, router, SharedPlayhead{.index = 0, .playing = true}, 1, 0.016f));
  EXPECT_EQ(router.playhead_index, 600u);
}

TEST(SimPlayback, StaleRecordKeepsItsSpeedAndJumpsToTheEnd) {
  struct Case {
    std::optional<SharedPlayhead> stored;
    float speed;
  };
  const std::vector<Case> cases = {
      {SharedPlayhead{.generation = 1, .index = 0, .speed = 2.5f, .playing = true}, 2.5f},
      {std::nullopt, 1.0f},
  };
  for (const Case& c : cases) {
    ui_memory::UiMemory memory;
    memory.set(slots::simulator_load_generation, 2);
    if (c.stored) memory.set(slots::simulator_shared_playhead, *c.stored);
    ToolpathSimulator sim = loaded({1.0f, 3.0f});
    sim.playhead_index = 0;
    const SharedPlayhead record = read_shared_playhead(memory, sim);
    EXPECT_EQ(record.generation, 2u);
    // This 2 is the move count, meaning the end of the path, and only happens to equal the
    // generation.
    EXPECT_EQ(sim.playhead_index, 2u);
    EXPECT_FALSE(sim.playing);
    EXPECT_EQ(sim.playback_speed, c.speed);
  }
}

TEST(SimPlayback, SeekByLength) {
  struct Case {
    float p;
    std::uint64_t index;
    float fraction;
  };
  // The path is 4 long. Half of it is 2, which lies 1 into the second move of length 3, so the
  // fraction is 1/3. A quarter falls exactly between the moves and counts as the start of the
  // second, and 7 is held to the end.
  const std::vector<Case> cases = {{0.5f, 1, 1.0f / 3.0f}, {0.25f, 1, 0.0f}, {0.0f, 0, 0.0f},
                                   {1.0f, 2, 0.0f},        {7.0f, 2, 0.0f},  {0.125f, 0, 0.5f}};
  // The way between moves that do not meet is no part of the path.
  for (const float apart : {0.0f, 4.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.p << " with moves " << apart << " apart");
      ToolpathSimulator sim = loaded({1.0f, 3.0f}, false, apart);
      sim.playing = true;
      sim.seek_to_progress(c.p);
      EXPECT_EQ(sim.playhead_index, c.index);
      EXPECT_NEAR(sim.playhead_fraction, c.fraction, 1e-6f);
      EXPECT_TRUE(sim.played);
      EXPECT_FALSE(sim.playing);
      EXPECT_NEAR(sim.playback_progress(), std::clamp(c.p, 0.0f, 1.0f), 1e-6f);
    }
  }
}

TEST(SimPlayback, SeekSkipsThatFramesAdvance) {
  ui_memory::UiMemory memory;
  ToolpathSimulator sim = loaded({100.0f});
  sim.seek_to_progress(0.5f);
  sim.playing = true;  // playback had been running
  // The record says index 0, but the seek flag makes the simulator's own position win, so x stays
  // at 50.
  advance_shared_playhead(memory, sim, SharedPlayhead{.index = 0, .playing = true}, 1, 0.1f);
  EXPECT_NEAR(playhead_x(sim), 50.0f, 1e-4f);
  ToolpathSimulator local = loaded({100.0f});
  local.seek_to_progress(0.5f);
  local.playing = true;
  EXPECT_EQ(advance_local_playhead(local, 0.1f), RepaintAsk::none);
  EXPECT_NEAR(playhead_x(local), 50.0f, 1e-4f);
}

TEST(SimPlayback, RasterSweepRevealsByRows) {
  // 320,000 raster moves over rows y = 0 .. 3199 (100 moves a row).
  SimulatorLoadSuccess success;
  success.raster_preview = true;
  for (int i = 0; i < 320000; ++i) {
    ToolpathSegment s = move(0.0f, 1.0f);
    // Integer division gives 100 moves in a row the same y before it goes up by one.
    s.start[1] = s.end[1] = static_cast<float>(i / 100);
    success.segments.push_back(s);
  }
  ToolpathSimulator sim;
  sim.apply_simulator_load_success(std::move(success));
  ASSERT_TRUE(sim.raster_running_max_y);
  EXPECT_EQ(sim.raster_sweep_y, 3199.0f);
  sim.seek_to_progress(0.5f);
  // Half of 0..3199 is 1599.5, which takes in rows 0 to 1599, or 160,000 moves.
  EXPECT_EQ(sim.playhead_index, 160000u);
  sim.playing = true;
  // With the flag still set from the seek, the advance would return none and the sweep would not
  // move.
  sim.seeked_this_frame = false;
  EXPECT_EQ(advance_local_playhead(sim, 0.25f), RepaintAsk::after_raster_frame);
  EXPECT_GT(sim.raster_progress, 0.5f);
  EXPECT_EQ(sim.playhead_index, count_at_or_below(*sim.raster_running_max_y, sim.raster_sweep_y));
}

TEST(SimLoadApply, RunningMaximumOnlyForLargeRasterPreviews) {
  struct Case {
    std::size_t count;
    bool raster;
    bool running;
  };
  for (const Case c : {Case{400000, true, true}, Case{300000, true, false}, Case{400000, false, false}}) {
    SCOPED_TRACE(c.count);
    SimulatorLoadSuccess success;
    success.raster_preview = c.raster;
    std::vector<ToolpathSegment> moves(c.count, move(0.0f, 1.0f));
    // The single raised end makes the running maximum step from 0 to 4 at index 5. It also makes
    // that move hypot(1, 4) long, which is the odd term in the total length below.
    moves[5].end[1] = 4.0f;
    success.segments = moves;
    ToolpathSimulator sim;
    sim.playing = true;
    sim.apply_simulator_load_success(std::move(success));
    EXPECT_EQ(sim.raster_running_max_y.has_value(), c.running);
    if (c.running) {
      EXPECT_EQ((*sim.raster_running_max_y)[4], 0.0f);
      EXPECT_EQ((*sim.raster_running_max_y)[5], 4.0f);
      EXPECT_EQ(sim.raster_y_range, (std::array<float, 2>{0.0f, 4.0f}));
    }
    EXPECT_EQ(sim.playhead_index, c.count);
    EXPECT_TRUE(sim.refit_requested);
    EXPECT_FALSE(sim.playing);
    EXPECT_EQ(sim.total_length, static_cast<float>(c.count) - 1.0f + std::hypot(1.0f, 4.0f));
  }
}

TEST(SimulatorRecord, DefaultsCopiesAndClear) {
  const ToolpathSimulator fresh;
  EXPECT_TRUE(fresh.empty());
  EXPECT_EQ(fresh.bounds_min, (Vec3{-50, -50, 0}));
  EXPECT_EQ(fresh.bounds_max, (Vec3{50, 50, 10}));

  ToolpathSimulator sim = loaded({1.0f, 3.0f});
  sim.show_rapids = false;
  sim.playback_speed = 3.0f;
  const ToolpathSimulator copy = sim;
  EXPECT_EQ(copy.segments.get(), sim.segments.get()) << "copies share the moves";
  // Clearing drops the moves and restores the default bounds but keeps the view settings, such as
  // rapids and speed. The copy holds its own share of the moves, so it still counts two.
  sim.clear();
  EXPECT_TRUE(sim.empty());
  EXPECT_EQ(sim.bounds_min, (Vec3{-50, -50, 0}));
  EXPECT_FALSE(sim.refit_requested);
  EXPECT_FALSE(sim.show_rapids);
  EXPECT_EQ(sim.playback_speed, 3.0f);
  EXPECT_EQ(copy.segment_count(), 2u);
}

TEST(SimulatorRecord, JobProgressIsClamped) {
  struct Case {
    float in;
    float stored;
  };
  SimulatorLoadJob job;
  // NaN is stored as 0, so it has to be caught apart from the ordinary range check.
  for (const Case c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.3f, 0.3f}, Case{NAN, 0.0f}}) {
    simulator_job_progress(job, "Generating", c.in);
    EXPECT_EQ(job.state.progress, c.stored);
  }
  EXPECT_EQ(job.state.status, "Generating");
}

}  // namespace playback_tests
}  // namespace app::sim

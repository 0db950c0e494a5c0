/*
 * Cuts known moves into uncut grids and reads the cells back to check the stock sweep. The
 * geometry tests build a grid with stock, make moves with feed, cut them through stamp_for and
 * apply_stamps, and compare the lists with known depths or a densely sampled cutter. The playhead
 * tests set a target on the simulator and let follow_playhead decide what to stamp or rebuild. The
 * ApplyStamps tests hold work done on several threads to the result of one thread, bit for bit,
 * and the last test holds a long job to a recorded hash.
 */
#include "app/model/sim/material_removal/sweep.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim/material_removal/testing/long_jobs.hpp"
#include "app/model/sim/material_removal/tool_stamps.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "core_types/units.hpp"

namespace app::sim::material_removal {
namespace sweep_tests {

using core_types::units::ReferencePoint;
using core_types::units::Unit;

// Heights start at 0 on the stock top and cuts are negative. The size has to be set before
// allocate_heightmap, which builds the lists for it.
MaterialRemovalSimulator stock(float size, float thickness) {
  MaterialRemovalSimulator sim;
  size_for_material(sim, size, size, thickness, ReferencePoint::BottomLeft, Unit::Millimeter);
  allocate_heightmap(sim);
  return sim;
}

ToolpathSegment feed(Vec3 a, Vec3 b, float diameter = 6.0f) { return test_jobs::feed_move(a, b, diameter); }

// Cells are measured at their centres, hence the half: with a cell of 0.5 and an origin of 0,
// index 3 lies at 1.75.
float centre(const MaterialRemovalSimulator& sim, std::uint64_t i, int axis) {
  return sim.origin[axis] + (static_cast<float>(i) + 0.5f) * sim.cell;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure ends only
// this helper, so the calling test runs on without this cut.
void stamp_whole(MaterialRemovalSimulator& sim, const ToolpathSegment& s) {
  auto st = stamp_for(sim, s, 0.0f, 1.0f);
  ASSERT_TRUE(st);
  (void)apply_stamps(sim, {*st});
}

TEST(Sweep, FlatPlungeLowersTheCellsWithinItsRadius) {
  MaterialRemovalSimulator sim = stock(10.0f, 5.0f);
  stamp_whole(sim, feed({5.0f, 5.0f, 0.0f}, {5.0f, 5.0f, -2.0f}, 3.0f));
  int inside = 0;
  for (std::uint64_t r = 0; r < sim.rows; ++r) {
    for (std::uint64_t c = 0; c < sim.cols; ++c) {
      const float dx = centre(sim, c, 0) - 5.0f;
      const float dy = centre(sim, r, 1) - 5.0f;
      const float h = sim.heights.read()[r * sim.cols + c];
      if (dx * dx + dy * dy <= 1.5f * 1.5f) {
        ++inside;
        EXPECT_EQ(h, -2.0f) << c << "," << r;
      } else {
        EXPECT_EQ(h, 0.0f) << c << "," << r;
      }
    }
  }
  // Keeps the test from passing on an empty disc. Its area is about 7.07 square mm, so more than
  // 200 hits need cells finer than about 0.19 mm.
  EXPECT_GT(inside, 200);
}

TEST(Sweep, CellsReachingTheBottomAreCutThrough) {
  struct Case {
    float depth;
    float expected;
  };
  // In a stock 5 thick, -4.99995 is near enough to the bottom to count as through and is stored as
  // -5.75, which is 0.75 below it. A cut to -6 gives the same value, so the depth past the bottom
  // is not kept, while -4.99 stays an ordinary floor.
  for (const Case& c : {Case{-4.99995f, -5.75f}, Case{-6.0f, -5.75f}, Case{-4.99f, -4.99f}}) {
    SCOPED_TRACE(c.depth);
    MaterialRemovalSimulator sim = stock(10.0f, 5.0f);
    stamp_whole(sim, feed({5.0f, 5.0f, 0.0f}, {5.0f, 5.0f, c.depth}, 3.0f));
    const std::uint64_t mid = sim.rows / 2 * sim.cols + sim.cols / 2;
    EXPECT_FLOAT_EQ(sim.heights.read()[mid], c.expected);
  }
  // The drop below the bottom is 0.75 mm in either unit, so on an inch grid it is 0.75 / 25.4,
  // about 0.0295.
  MaterialRemovalSimulator inch;
  size_for_material(inch, 1.0f, 1.0f, 0.5f, ReferencePoint::BottomLeft, Unit::Inch);
  allocate_heightmap(inch);
  stamp_whole(inch, feed({0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, -0.6f}, 0.25f));
  EXPECT_FLOAT_EQ(inch.heights.read()[inch.rows / 2 * inch.cols + inch.cols / 2], -0.5f - 0.75f / 25.4f);
}

TEST(Sweep, FloorsOfLevelPassesFeedTheStepFields) {
  MaterialRemovalSimulator sim = stock(20.0f, 10.0f);
  // Picks the cell near (10, 10). The paths are placed from its centre, so 2.9 and 2.0 are
  // distances from the very point that is measured, and the path ends at x 2 and 18 are too far
  // away to matter.
  const std::uint64_t row = static_cast<std::uint64_t>(10.0f / sim.cell);
  const std::uint64_t col = static_cast<std::uint64_t>(10.0f / sim.cell);
  const std::uint64_t i = row * sim.cols + col;
  const float y = centre(sim, row, 1);
  // A cell 2.9 from the path, near the outline of a 6 mm cutter.
  stamp_whole(sim, feed({2.0f, y + 2.9f, -3.0f}, {18.0f, y + 2.9f, -3.0f}));
  EXPECT_EQ(sim.step_z.read()[i], -3.0f);
  stamp_whole(sim, feed({2.0f, y + 2.9f, -5.0f}, {18.0f, y + 2.9f, -5.0f}));
  EXPECT_EQ(sim.step_z.read()[i], -5.0f);
  const float first_edge = sim.step_edge.read()[i];
  EXPECT_GT(first_edge, 0.0f);
  EXPECT_LT(first_edge, 1.0f);
  // Within the floor tolerance and further in: the same floor, a larger
  // coverage.
  stamp_whole(sim, feed({2.0f, y + 2.0f, -5.005f}, {18.0f, y + 2.0f, -5.005f}));
  // The recorded -5 stays although this pass is 0.005 deeper; the cell now lies 1.0 inside the
  // outline instead of 0.1.
  EXPECT_EQ(sim.step_z.read()[i], -5.0f);
  EXPECT_GT(sim.step_edge.read()[i], first_edge);
  // A deeper floor replaces both, even with a smaller coverage.
  stamp_whole(sim, feed({2.0f, y + 2.95f, -6.0f}, {18.0f, y + 2.95f, -6.0f}));
  EXPECT_EQ(sim.step_z.read()[i], -6.0f);
  // Here the cell is just 0.05 inside the outline, so a smaller coverage shows that the old value
  // was replaced and not merged by maximum.
  EXPECT_LT(sim.step_edge.read()[i], first_edge);
}

// The lowest point of the ball's envelope at a cell, sampled at 1000
// positions along the move.
float brute_force_ball(float px, float py, Vec3 a, Vec3 b, float radius) {
  // A height of 1 is above the stock top, so it marks a cell that no sample reaches.
  float best = 1.0f;
  for (int k = 0; k < 1000; ++k) {
    const float t = static_cast<float>(k) / 999.0f;
    const float x = a[0] + t * (b[0] - a[0]);
    const float y = a[1] + t * (b[1] - a[1]);
    const float z = a[2] + t * (b[2] - a[2]);
    const float d2 = (px - x) * (px - x) + (py - y) * (py - y);
    // No part of the ball is over the cell at this position; skipping it also keeps the root below
    // from taking a negative number.
    if (d2 > radius * radius) continue;
    best = std::min(best, z + radius - std::sqrt(radius * radius - d2));
  }
  return best;
}

TEST(Sweep, BallRampFollowsItsEnvelope) {
  MaterialRemovalSimulator sim = stock(20.0f, 10.0f);
  const Vec3 a{4.0f, 10.0f, -1.0f};
  const Vec3 b{16.0f, 10.0f, -2.5f};
  ToolpathSegment s = feed(a, b);
  s.ball_diameter = 6.0f;
  stamp_whole(sim, s);
  int checked = 0;
  for (std::uint64_t r = 0; r < sim.rows; ++r) {
    for (std::uint64_t c = 0; c < sim.cols; ++c) {
      const float expected = brute_force_ball(centre(sim, c, 0), centre(sim, r, 1), a, b, 3.0f);
      const float h = sim.heights.read()[r * sim.cols + c];
      // Cells whose envelope stays above the top remain 0 in the grid while the samples go up to
      // 1, so only cells that are surely cut are compared.
      if (expected < -0.001f) {
        EXPECT_NEAR(h, expected, 1e-4f) << c << "," << r;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

// The lowest point any sampled position of the cutter reaches above a cell
// the stamp does not miss, or 1 when none does.
float brute_force_shape(const Stamp& st, float px, float py, int samples) {
  const float k = st.shape.outer_radius();
  float best = 1.0f;
  for (int i = 0; i < samples; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(samples - 1);
    const float dx = px - t * st.delta[0];
    const float dy = py - t * st.delta[1];
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > k) continue;
    // Uses the shape's own profile, so what is checked is the search for the lowest point along
    // the move, not the profile formula.
    best = std::min(best, st.shape.profile(d, st.z0 + t * st.dz));
  }
  return best;
}

TEST(Sweep, ShapedRampsMatchASampledCutter) {
  struct Case {
    const char* name;
    std::optional<float> ball;
    std::optional<SimVbit> vbit;
  };
  const std::vector<Case> cases = {
      {"ball nose", 3.0f, std::nullopt},
      {"V-bit with a flat tip", std::nullopt, SimVbit{60.0f, 0.8f, 6.0f, false}},
      {"sharp V-bit", std::nullopt, SimVbit{90.0f, 0.0f, 6.0f, false}},
      {"tapered ball nose", std::nullopt, SimVbit{30.0f, 1.0f, 4.0f, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MaterialRemovalSimulator sim = stock(10.0f, 10.0f);
    // On a ramp the lowest point over a cell need not be where the axis passes nearest: a little
    // further downhill the tip is deeper, which can outweigh the larger distance. Sampling the
    // whole move finds that point without the sweep's own solution.
    ToolpathSegment s = feed({2.0f, 3.0f, -0.5f}, {8.0f, 7.0f, -2.0f});
    s.ball_diameter = c.ball;
    s.vbit = c.vbit;
    const auto st = stamp_for(sim, s, 0.0f, 1.0f);
    ASSERT_TRUE(st);
    (void)apply_stamps(sim, {*st});
    int checked = 0;
    for (std::uint64_t r = 0; r < sim.rows; ++r) {
      for (std::uint64_t col = 0; col < sim.cols; ++col) {
        const float px = centre(sim, col, 0) - st->start[0];
        const float py = centre(sim, r, 1) - st->start[1];
        // Fraction of the path nearest to the cell. Cells further from that point than the
        // effective radius count as missed, though the sampled cutter could still give them a
        // height.
        const float tc = std::clamp((px * st->delta[0] + py * st->delta[1]) / st->len2, 0.0f, 1.0f);
        const float nx = px - tc * st->delta[0];
        const float ny = py - tc * st->delta[1];
        if (nx * nx + ny * ny > st->radius * st->radius) continue;
        const float expected = brute_force_shape(*st, px, py, 20000);
        if (expected > -0.001f) continue;
        EXPECT_NEAR(sim.heights.read()[r * sim.cols + col], expected, 1e-4f) << col << "," << r;
        ++checked;
      }
    }
    EXPECT_GT(checked, 50);
  }
}

std::vector<ToolpathSegment> short_moves(std::size_t n) {
  std::vector<ToolpathSegment> out;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = 1.0f + 0.0008f * static_cast<float>(i);
    out.push_back(feed({x, 5.0f, -1.0f}, {x + 0.0008f, 5.0f, -1.0f}, 1.0f));
  }
  return out;
}

TEST(FollowPlayhead, LongJumpIsAppliedInBatchesWithOneSerialStep) {
  MaterialRemovalSimulator sim = stock(10.0f, 5.0f);
  sim.segments = make_segment_list(short_moves(10000));
  sim.target_index = 10000;
  std::vector<std::size_t> batches;
  ApplyOptions options;
  options.on_batch = [&](std::size_t n) { batches.push_back(n); };
  const std::uint64_t before = sim.height_serial;
  follow_playhead(sim, false, options);
  // The 10,000 moves split into a batch of 8192 and a remainder of 1808. The serial still rises
  // once for the whole call, not once for each batch.
  EXPECT_EQ(batches, (std::vector<std::size_t>{8192, 1808}));
  EXPECT_EQ(sim.height_serial, before + 1);
  EXPECT_EQ(sim.stamped_index, 10000u);
  EXPECT_EQ(sim.stamped_fraction, 0.0f);
}

TEST(FollowPlayhead, TinyBackMoveNeitherStampsNorRewinds) {
  MaterialRemovalSimulator sim = stock(10.0f, 5.0f);
  sim.segments = make_segment_list({feed({2.0f, 5.0f, -1.0f}, {8.0f, 5.0f, -1.0f}, 2.0f)});
  sim.target_fraction = 0.5f;
  follow_playhead(sim, false);
  const std::uint64_t serial = sim.height_serial;
  std::size_t batches = 0;
  ApplyOptions options;
  options.on_batch = [&](std::size_t) { ++batches; };
  // Going back by 0.00005 of the move is small enough to be ignored. A rewind would change the
  // serial and a stamp would report a batch, so both are watched.
  sim.target_fraction = 0.49995f;
  follow_playhead(sim, false, options);
  EXPECT_EQ(sim.height_serial, serial);
  EXPECT_EQ(batches, 0u);
  EXPECT_LT(sim.heights.read()[static_cast<std::uint64_t>(5.0f / sim.cell) * sim.cols +
                               static_cast<std::uint64_t>(3.0f / sim.cell)],
            0.0f);
}

TEST(FollowPlayhead, HeldRewindWaitsAndThenRebuildsFromTheStart) {
  const std::vector<ToolpathSegment> moves = {feed({2.0f, 3.0f, -1.0f}, {8.0f, 3.0f, -1.0f}, 2.0f),
                                              feed({8.0f, 3.0f, -1.0f}, {8.0f, 8.0f, -2.0f}, 2.0f)};
  MaterialRemovalSimulator sim = stock(10.0f, 5.0f);
  sim.segments = make_segment_list(moves);
  sim.target_index = 2;
  follow_playhead(sim, false);
  const std::vector<float> whole = sim.heights.read();

  sim.target_index = 0;
  sim.target_fraction = 0.5f;
  const std::uint64_t serial = sim.height_serial;
  // The second argument holds the rewind: heights, serial and stamped position stay as they were
  // until a call without it.
  follow_playhead(sim, true);
  EXPECT_EQ(sim.heights.read(), whole);
  EXPECT_EQ(sim.height_serial, serial);
  EXPECT_EQ(sim.stamped_index, 2u);

  follow_playhead(sim, false);
  // A simulator that never went further is the reference, so any cut left over from the second
  // move would show.
  MaterialRemovalSimulator fresh = stock(10.0f, 5.0f);
  fresh.segments = make_segment_list(moves);
  fresh.target_fraction = 0.5f;
  follow_playhead(fresh, false);
  EXPECT_EQ(sim.heights.read(), fresh.heights.read());
  EXPECT_EQ(sim.step_z.read(), fresh.step_z.read());
  EXPECT_EQ(sim.stamped_index, 0u);
  EXPECT_EQ(sim.stamped_fraction, 0.5f);
  // A rebuild can raise cells that the shorter cut no longer reaches, so the whole grid has to
  // count as changed.
  EXPECT_EQ(sim.dirty, sim.whole_grid());
}

// A zigzag of flat, ball and Vee moves over a 100 mm stock.
std::vector<Stamp> mixed_stamps(const MaterialRemovalSimulator& sim) {
  std::vector<Stamp> out;
  for (int i = 0; i < 60; ++i) {
    const float y = 5.0f + 1.5f * static_cast<float>(i);
    const bool back = i % 2 == 1;
    ToolpathSegment s = feed({back ? 95.0f : 5.0f, y, -2.0f}, {back ? 5.0f : 95.0f, y, i < 30 ? -2.0f : -3.5f});
    if (i % 3 == 1) s.ball_diameter = 4.0f;
    // A V-bit wins over a ball set on the line above, since CutterShape::of tests it first: i = 7
    // sets both and becomes a Vee, i = 22 becomes a tapered ball.
    if (i % 5 == 2) s.vbit = SimVbit{60.0f, 0.2f, 12.0f, i % 10 == 2};
    if (auto st = stamp_for(sim, s, 0.0f, 1.0f)) out.push_back(*st);
  }
  return out;
}

struct Lists {
  std::vector<float> heights, edge, step_edge, step_z, ball_edge, ball_z;
  bool operator==(const Lists& o) const {
    // Compares bits, not values, so 0 and -0 differ. The sizes are tested first to keep memcmp
    // from reading past the shorter list.
    const auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    };
    return same(heights, o.heights) && same(edge, o.edge) && same(step_edge, o.step_edge) &&
           same(step_z, o.step_z) && same(ball_edge, o.ball_edge) && same(ball_z, o.ball_z);
  }
};

// Each call cuts its own fresh stock, so two runs differ only in their options. The changed
// rectangle is written through rect, which must not be null.
Lists run(const ApplyOptions& options, DirtyRect* rect) {
  MaterialRemovalSimulator sim = stock(100.0f, 10.0f);
  *rect = apply_stamps(sim, mixed_stamps(sim), options);
  return Lists{sim.heights.read(),  sim.edge.read(),      sim.step_edge.read(),
               sim.step_z.read(),   sim.ball_edge.read(), sim.ball_z.read()};
}

TEST(ApplyStamps, WorkersGiveTheSameListsAsOneThread) {
  ApplyOptions one;
  one.max_threads = 1;
  DirtyRect single_rect;
  const Lists single = run(one, &single_rect);
  EXPECT_FALSE(single_rect.empty());

  ApplyOptions many;
  many.max_threads = 8;
  // Atomic because the hook may run on several worker threads at once.
  std::atomic<int> bands{0};
  many.after_worker_band = [&](std::uint64_t) { ++bands; };
  DirtyRect many_rect;
  EXPECT_TRUE(run(many, &many_rect) == single);
  EXPECT_EQ(many_rect, single_rect);
  // More than one band shows that the work really was shared out; without that the comparison
  // would prove little.
  EXPECT_GT(bands.load(), 1);
}

TEST(ApplyStamps, FailingWorkerIsStampedAgainOnTheCaller) {
  ApplyOptions one;
  one.max_threads = 1;
  DirtyRect single_rect;
  const Lists single = run(one, &single_rect);

  // Every second band fails after it has written its rows.
  ApplyOptions failing;
  failing.max_threads = 8;
  std::atomic<int> thrown{0};
  failing.after_worker_band = [&](std::uint64_t first_row) {
    // The band's first row decides: 0 and 1 fail, 2 and 3 pass, 4 and 5 fail again.
    if ((first_row / 2) % 2 == 0) {
      ++thrown;
      throw std::runtime_error("test fault");
    }
  };
  DirtyRect rect;
  // This can match only if the exceptions stay inside apply_stamps and cutting the failed rows a
  // second time leaves the same values as cutting them once.
  EXPECT_TRUE(run(failing, &rect) == single);
  EXPECT_EQ(rect, single_rect);
  EXPECT_GT(thrown.load(), 0);
}

TEST(ApplyStamps, SmallBatchesStayOnTheCallingThread) {
  MaterialRemovalSimulator sim = stock(100.0f, 10.0f);
  auto st = stamp_for(sim, feed({50.0f, 50.0f, 0.0f}, {50.0f, 50.0f, -1.0f}, 2.0f), 0.0f, 1.0f);
  ASSERT_TRUE(st);
  int worker_bands = 0;
  ApplyOptions options;
  options.max_threads = 8;
  options.after_worker_band = [&](std::uint64_t) { ++worker_bands; };
  EXPECT_FALSE(apply_stamps(sim, {*st}, options).empty());
  EXPECT_EQ(worker_bands, 0);
}

// A long job like the one the speed measurement follows: a 6 mm flat end
// mill in short zigzag moves at two depths, then level moves of a ball
// nose and ramps of the flat mill, then a V-bit round a spiral.
std::vector<ToolpathSegment> long_job() {
  std::vector<ToolpathSegment> out;
  test_jobs::append_zigzag(out);
  for (int k = 0; k < 400; ++k) {
    const float x = 10.0f + 0.2f * static_cast<float>(k % 200);
    if (k < 200) {
      // Level ball-nose moves, stepping down, deep enough to feed the
      // ball floor.
      const float z = -2.5f - 0.005f * static_cast<float>(k);
      // With a ball radius of 2 the centre starts at -0.5, under the cut level of -0.08 that
      // stamp_for asks for.
      ToolpathSegment s = feed({x, 30.0f, z}, {x + 0.2f, 30.0f, z}, 4.0f);
      s.ball_diameter = 4.0f;
      out.push_back(s);
    } else {
      // Each ramp falls by 0.01 and the next one starts at that depth, so the 200 moves form one
      // slope from -1 to -3.
      const float z = -1.0f - 0.01f * static_cast<float>(k - 200);
      out.push_back(feed({x, 20.0f, z}, {x + 0.2f, 20.0f, z - 0.01f}));
    }
  }
  test_jobs::append_spiral(out);
  return out;
}

// FNV-1a over the bytes of the six lists and the changed rectangle.
std::uint64_t fingerprint(const MaterialRemovalSimulator& sim) {
  std::uint64_t h = 0xcbf29ce484222325u;
  // Bytes are mixed in one after another, so the hash depends on the order of the lists and the
  // exact bits of each float. Adding a list or changing the order here calls for a new recorded
  // value.
  const auto add = [&](const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3u;
  };
  for (const SharedList<float>* list : {&sim.heights, &sim.edge, &sim.step_edge, &sim.step_z, &sim.ball_edge,
                                        &sim.ball_z}) {
    add(list->read().data(), list->size() * sizeof(float));
  }
  // Copied into a fixed-width array so that the layout of DirtyRect has no effect on the hash.
  const std::uint64_t rect[4] = {sim.dirty.col0, sim.dirty.row0, sim.dirty.col1, sim.dirty.row1};
  add(rect, sizeof rect);
  return h;
}

// The grid a long job leaves is held to the one recorded when the sweep
// was written, on one thread and on several: a faster sweep must cut the
// very same stock.
TEST(FollowPlayhead, LongJobLeavesTheRecordedGrid) {
  // Built once and given to both runs. The recorded value rests on these 25,400 moves, so a change
  // to long_job or its helpers changes it too.
  const SegmentList job = make_segment_list(long_job());
  for (const std::uint64_t threads : {1u, 8u}) {
    MaterialRemovalSimulator sim;
    size_for_material(sim, 100.0f, 100.0f, 20.0f, ReferencePoint::BottomLeft, Unit::Millimeter);
    allocate_heightmap(sim);
    sim.segments = job;
    sim.target_index = job->size();
    ApplyOptions options;
    options.max_threads = threads;
    follow_playhead(sim, false, options);
    // Another cell size would also change the hash; asserting the width first makes that cause
    // plain.
    ASSERT_EQ(sim.cols, 556u);
    EXPECT_EQ(fingerprint(sim), 1460546745779153513u) << threads << " threads";
  }
}

}  // namespace sweep_tests
}  // namespace app::sim::material_removal

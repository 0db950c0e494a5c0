/*
 * Tests the target surface, its cache, the statistics and the legend texts. The cache tests run
 * real threads but hold them at gates, so that the order of events is fixed by the test and not by
 * timing. Results arrive only through TargetCache::update, which is why wait_for keeps calling it.
 * The remaining tests are plain tables of inputs and expected values, many of them chosen to lie
 * exactly on a limit.
 */
#include "app/model/sim/material_removal/deviation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/model/sim/material_removal/model_heightmap.hpp"
#include "app/model/testing/held_work.hpp"
#include "core/shapes/mesh/model.hpp"

namespace app::sim::material_removal {
namespace deviation_tests {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Heightmap map_of(std::uint64_t cols, std::uint64_t rows, std::vector<float> heights) {
  Heightmap m;
  m.grid.cols = cols;
  m.grid.rows = rows;
  // With cells of 1 the limit for a wall is a spread of 4, which the height maps below lie on or
  // just past.
  m.grid.cell = 1.0f;
  m.heights = std::move(heights);
  return m;
}

TEST(DeviationTarget, SteepWallsGetARangeAndTheRestOneClampedHeight) {
  // Cell 1 sits between -1 and -5.5: a spread of 4.5 cells is a wall.
  const TargetSurface wall = TargetSurface::of(map_of(4, 1, {-1.0f, -1.0f, -5.5f, -5.5f}), 12.0f);
  // Cell 1 sees -1, -1 and -5.5 and so gets both ends of the range.
  EXPECT_EQ(wall.lo[1], -5.5f);
  EXPECT_EQ(wall.hi[1], -1.0f);
  // Cell 0 sees only itself and cell 1, both at -1, so the wall two cells away does not reach it.
  EXPECT_EQ(wall.lo[0], -1.0f);
  EXPECT_EQ(wall.hi[0], -1.0f);
  // A spread of exactly 4 cells is not steep.
  const TargetSurface slope = TargetSurface::of(map_of(4, 1, {-1.0f, -1.0f, -5.0f, -5.0f}), 12.0f);
  EXPECT_EQ(slope.lo[1], -1.0f);
  EXPECT_EQ(slope.hi[1], -1.0f);
  // Serials count up, so the surface made later has the larger one.
  EXPECT_GT(slope.serial, wall.serial);

  // Heights are clamped into the stock; uncovered cells have no target and
  // are passed over as neighbours.
  const TargetSurface clamped = TargetSurface::of(map_of(3, 2, {kNaN, 3.0f, 3.0f,  //
                                                                kNaN, 3.0f, -20.0f}),
                                                  12.0f);
  EXPECT_EQ(clamped.lo[0], kNoTarget);
  EXPECT_EQ(clamped.hi[0], kNoTarget);
  // The cell's own 3 becomes 0 and the neighbour at -20 becomes -12. The spread of 12 is a wall
  // only after clamping both, and the NaN neighbours take no part.
  EXPECT_EQ(clamped.lo[1], -12.0f);
  EXPECT_EQ(clamped.hi[1], 0.0f);
  EXPECT_EQ(clamped.lo[5], -12.0f);
  EXPECT_EQ(clamped.hi[5], 0.0f);
}

TEST(DeviationTarget, DeviationOfACell) {
  struct Case {
    float height, lo, hi, expected;
  };
  const std::vector<Case> cases = {
      {-1.0f, -3.0f, -2.0f, 1.0f},   // left on above the range
      {-2.5f, -3.0f, -2.0f, 0.0f},   // inside
      {-4.0f, -3.0f, -2.0f, -1.0f},  // too deep
      {-50.0f, -11.0f, -11.0f, -1.0f},  // a cut below the stock bottom counts from the bottom
  };
  for (const Case& c : cases) {
    // Exact comparison holds here, since the heights and their differences have exact float
    // values.
    EXPECT_EQ(deviation_of(c.height, c.lo, c.hi, 12.0f), c.expected) << c.height;
  }
}

// Starts each body on a thread that first waits for the next gate the test
// queued, or at once when none is queued; throws while `failures` > 0.
struct GatedStarter {
  // Used up in order, one for each body started. Shared futures let a single promise hold back
  // several bodies.
  std::deque<std::shared_future<void>> gates;
  // The number of coming starts to refuse; each refusal takes one off.
  int failures = 0;
  // Counts successful starts only, as a refused one throws before reaching it.
  int started = 0;

  TargetCache::ThreadStarter starter() {
    // The lambda holds a pointer to this object, which must therefore outlive the cache that uses
    // the starter. The tests declare it first for that reason.
    return [this](std::function<void()> body) {
      if (failures > 0) {
        --failures;
        // The same exception type that std::thread throws when the system has no thread to give.
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      ++started;
      std::shared_future<void> gate;
      if (!gates.empty()) {
        gate = gates.front();
        gates.pop_front();
      }
      // The thread owns copies of its gate and body and does not touch the queue, which stays with
      // the test's thread.
      return std::thread([gate, body = std::move(body)]() {
        if (gate.valid()) gate.wait();
        body();
      });
    };
  }
};

std::vector<core::mesh::model::Model3d> models_named(const std::string& name) {
  core::mesh::model::Model3d m;
  // The name alone sets two model lists apart, which is enough to make the cache see new inputs.
  m.name = name;
  return {m};
}

HeightmapGrid grid_of(std::uint64_t cols) {
  HeightmapGrid g;
  g.cols = cols;
  g.rows = 4;
  g.cell = 1.0f;
  return g;
}

// Polls until the running computation has delivered; bounded, not timed.
std::shared_ptr<const TargetSurface> wait_for(TargetCache& cache, const std::string& name,
                                              const HeightmapGrid& grid) {
  std::shared_ptr<const TargetSurface> got;
  // Calling update is what collects the result and makes computing() false. The bound of 20000
  // rounds turns a hang into a failed expectation.
  for (int i = 0; i < 20000 && cache.computing(); ++i) {
    got = cache.update(models_named(name), grid, 12.0f);
    if (cache.computing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asks once more, so that the answer is right even if nothing was being computed on entry.
  return cache.update(models_named(name), grid, 12.0f);
}

TEST(DeviationTargetCache, AStaleTargetStaysOnAnEqualGridAndACancelledRunChangesNothing) {
  GatedStarter threads;
  std::promise<void> held;
  {
    TargetCache cache(threads.starter());
    // The first call can only start the computation; with nothing cached there is no target to
    // show yet.
    EXPECT_EQ(cache.update(models_named("a"), grid_of(5), 12.0f), nullptr);
    const std::shared_ptr<const TargetSurface> first = wait_for(cache, "a", grid_of(5));
    ASSERT_NE(first, nullptr);
    // Five columns by the four rows of grid_of.
    EXPECT_EQ(first->lo.size(), 20u);

    // Both later runs wait, so neither can deliver before it is cancelled.
    const std::shared_future<void> gate = held.get_future().share();
    // One gate for the run with "b" on the old grid and one for the run on the wider grid.
    threads.gates.push_back(gate);
    threads.gates.push_back(gate);
    EXPECT_EQ(cache.update(models_named("b"), grid_of(5), 12.0f), first) << "stale but on the same grid";
    EXPECT_EQ(cache.update(models_named("b"), grid_of(6), 12.0f), nullptr) << "never on another grid";
    // The run for "a" and the two held ones: changing the grid replaced the second run by a third.
    EXPECT_EQ(threads.started, 3);
    // Back to the cached inputs: the run is cancelled and the target kept.
    EXPECT_EQ(cache.update(models_named("a"), grid_of(5), 12.0f), first);
    EXPECT_FALSE(cache.computing());
    // The cancelled runs may now go on, but they write to slots of their own, so the next call
    // still finds the first target.
    held.set_value();
    EXPECT_EQ(cache.update(models_named("a"), grid_of(5), 12.0f), first);

    EXPECT_EQ(cache.update({}, grid_of(5), 12.0f), nullptr) << "no models: the target goes at once";
    // Passing no models cleared the cached target too, so the same inputs as before have to be
    // computed afresh.
    EXPECT_EQ(cache.update(models_named("a"), grid_of(5), 12.0f), nullptr);
    EXPECT_TRUE(cache.computing());
  }
}

TEST(DeviationTargetCache, AThreadThatCannotStartKeepsTheTargetAndIsTriedAgain) {
  GatedStarter threads;
  TargetCache cache(threads.starter());
  cache.update(models_named("a"), grid_of(5), 12.0f);
  const std::shared_ptr<const TargetSurface> first = wait_for(cache, "a", grid_of(5));
  ASSERT_NE(first, nullptr);

  threads.failures = 1;
  // The refused start is noted on standard error, which is captured here to check the note.
  testing::internal::CaptureStderr();
  EXPECT_EQ(cache.update(models_named("b"), grid_of(5), 12.0f), first);
  const std::string noted = testing::internal::GetCapturedStderr();
  EXPECT_NE(noted.find("could not be computed"), std::string::npos) << noted;
  // No job is kept after a refused start, which is what lets the next call try again.
  EXPECT_FALSE(cache.computing());

  EXPECT_EQ(cache.update(models_named("b"), grid_of(5), 12.0f), first);
  EXPECT_TRUE(cache.computing()) << "tried again on the next frame";
  const std::shared_ptr<const TargetSurface> second = wait_for(cache, "b", grid_of(5));
  ASSERT_NE(second, nullptr);
  // The test still holds the first surface, so a new one cannot have the same address.
  EXPECT_NE(second, first);
}

TEST(DeviationTargetCache, GoingAwayDoesNotWaitForTheComputation) {
  GatedStarter threads;
  std::promise<void> gate;
  // The body stays blocked at the gate, so a destructor that joined the thread could not return
  // before the gate opens.
  threads.gates.push_back(gate.get_future().share());
  auto cache = std::make_unique<TargetCache>(threads.starter());
  cache->update(models_named("a"), grid_of(5), 12.0f);
  ASSERT_TRUE(cache->computing());

  EXPECT_TRUE(app::model_testing::lets_go_without_waiting([&] { cache.reset(); }, gate))
      << "the pane waited for the computation";
}

// Each case first gets a good target, then fails on new inputs, repeats them, and lastly changes
// them again. The run counter shows which of these steps really computed.
TEST(DeviationTargetCache, AFailedComputationIsReportedAndNotRepeated) {
  struct Case {
    std::string what;
    std::function<void()> fail;  // throws, or does nothing to fail with an error
    std::string message;
  };
  const std::vector<Case> cases = {
      {"out of memory", [] { throw std::bad_alloc(); },
       "There is not enough memory to compare the cut with the model."},
      {"an exception", [] { throw std::length_error("grid too large"); },
       "The cut could not be compared with the model (grid too large)."},
      {"something else thrown", [] { throw 7; }, "The cut could not be compared with the model."},
      {"an error", [] {}, "The model height map could not be built."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the cache, which refers to it until its own destructor has run.
    kept_threads::ThreadKeeper keeper;
    // Atomic, like the flag below, because the computation's thread uses it while the test's
    // thread reads or sets it.
    std::atomic<int> runs{0};
    std::atomic<bool> failing{false};
    auto compute = [&](const std::vector<core::mesh::model::Model3d>& models, const HeightmapGrid& grid,
                       float thickness, const HeightmapProgress& progress)
        -> core_types::Result<std::optional<TargetSurface>> {
      ++runs;
      if (failing) {
        // Three of the cases throw here; the fourth returns, and the error below is what it
        // reports.
        c.fail();
        return core_types::make_error("The model height map could not be built.");
      }
      return compute_target(models, grid, thickness, progress);
    };
    GatedStarter threads;
    TargetCache cache(threads.starter(), compute, keeper);
    cache.update(models_named("a"), grid_of(5), 12.0f);
    const std::shared_ptr<const TargetSurface> first = wait_for(cache, "a", grid_of(5));
    ASSERT_NE(first, nullptr);

    failing = true;
    EXPECT_EQ(cache.update(models_named("b"), grid_of(5), 12.0f), first);
    EXPECT_EQ(wait_for(cache, "b", grid_of(5)), first) << "the last target stays on the same grid";
    ASSERT_EQ(cache.failure(), c.message);
    // One run for "a" and one for "b". The extra update at the end of wait_for did not start
    // another, because the failure is remembered.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(cache.update(models_named("b"), grid_of(5), 12.0f), first);
    EXPECT_FALSE(cache.computing()) << "not tried again for the same inputs";
    EXPECT_EQ(runs, 2);

    failing = false;
    // The failure is cleared by the call that sees the new inputs, before their computation has
    // finished.
    EXPECT_EQ(cache.update(models_named("c"), grid_of(5), 12.0f), first);
    EXPECT_EQ(cache.failure(), std::nullopt) << "new inputs are tried again";
    EXPECT_NE(wait_for(cache, "c", grid_of(5)), nullptr);
    EXPECT_EQ(runs, 3);
  }
}

TEST(DeviationStatistics, CountsOnlyCellsWithATarget) {
  TargetSurface t;
  t.lo = {-2.0f, -2.0f, -2.0f, -2.0f, kNoTarget};
  t.hi = {-2.0f, -2.0f, -2.0f, -2.0f, kNoTarget};
  // Exactly the tolerance left on, within, 0.5 left on, 0.3 too deep, no target.
  const std::vector<float> heights = {-1.9f, -2.0f, -1.5f, -2.3f, -9.0f};
  // Worked out by the same float subtraction as the deviation of the first cell, so that cell lies
  // exactly on the limit. The literal 0.1f need not be equal to it.
  const float tolerance = -1.9f - -2.0f;
  const DeviationStats s = DeviationStats::of(t, heights, 12.0f, tolerance);
  EXPECT_EQ(s.cells, 4u);
  // The cell on the limit and the one without any deviation.
  EXPECT_EQ(s.within, 2u);
  EXPECT_NEAR(s.max_left, 0.5f, 1e-6f);
  EXPECT_NEAR(s.max_deep, 0.3f, 1e-6f);

  // Before any cutting only a target near the top is on target, and nothing
  // is too deep.
  TargetSurface deep;
  deep.lo = {-0.04f, -3.0f};
  deep.hi = {-0.04f, -3.0f};
  const DeviationStats uncut = DeviationStats::of(deep, {0.0f, 0.0f}, 12.0f, 0.05f);
  // The uncut stock stands 0.04 above the first target, inside the tolerance of 0.05, and 3 above
  // the second.
  EXPECT_EQ(uncut.within, 1u);
  EXPECT_EQ(uncut.max_deep, 0.0f);
}

TEST(DeviationColours, NeutralWithinTheToleranceThenTintedUpToTenTimesIt) {
  struct Case {
    float v;
    Rgba8 expected;
  };
  const float t = 0.1f;
  // Just past the tolerance the red channel is 0.9 + 0.35 x (0.16 - 0.9) = 0.641, times 255 about
  // 163.5, which rounds to 163. The blue channel stays at 217 because both ends of that scale have
  // 0.85.
  const std::vector<Case> cases = {
      {t, {230, 230, 217, 255}},
      {-t, {230, 230, 217, 255}},
      {0.0f, {230, 230, 217, 255}},
      {std::nextafter(t, 1.0f), {163, 187, 217, 255}},  // 35 % of the blue
      {10.0f * t, {41, 107, 217, 255}},
      {50.0f * t, {41, 107, 217, 255}},
      {-10.0f * t, {219, 51, 31, 255}},
  };
  for (const Case& c : cases) {
    const Rgba8 got = color_of(c.v, t);
    // The channels are converted to int because a stream would print a std::uint8_t as a
    // character.
    EXPECT_EQ(got, c.expected) << c.v << " -> " << int(got.r) << "," << int(got.g) << "," << int(got.b);
  }
}

TEST(DeviationLegend, WidthFollowsThePane) {
  // The legend is 24 narrower than the pane: 173.9 leaves just under the minimum of 150, 174 meets
  // it, and from 274 on the width stays at 250.
  const std::vector<std::pair<float, std::optional<float>>> cases = {
      {173.9f, std::nullopt}, {174.0f, 150.0f}, {200.0f, 176.0f}, {274.0f, 250.0f}, {600.0f, 250.0f},
      {kNaN, std::nullopt}};
  for (const auto& [pane, width] : cases) EXPECT_EQ(legend_width(pane), width) << pane;
}

TEST(DeviationLegend, StatisticsLines) {
  const std::vector<LegendLine> reading = legend_statistics(std::nullopt, 0.05f, false);
  ASSERT_EQ(reading.size(), 1u);
  EXPECT_EQ(reading[0].text, "Reading the model\u2026");
  const std::vector<LegendLine> off = legend_statistics(DeviationStats{}, 0.05f, false);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].text, "The model is off the sheet.");

  // Two of three cells give 66.7 %, and a gouge of 0.06 exceeds the tolerance of 0.05, so the last
  // line is a warning.
  const std::vector<LegendLine> mm = legend_statistics(DeviationStats{3, 2, 0.304f, 0.06f}, 0.05f, false);
  ASSERT_EQ(mm.size(), 3u);
  EXPECT_EQ(mm[0].text, "66.7% on target");
  EXPECT_EQ(mm[1].text, "Most left on: 0.30 mm");
  EXPECT_EQ(mm[2].text, "Deepest gouge: 0.06 mm");
  EXPECT_TRUE(mm[2].warning);
  const std::vector<LegendLine> in = legend_statistics(DeviationStats{4, 4, 0.0f, 0.002f}, 0.002f, true);
  EXPECT_EQ(in[2].text, "Deepest gouge: 0.002 in");
  EXPECT_FALSE(in[2].warning) << "a gouge of exactly the tolerance";

  // A failed computation says why, in place of the waiting line or after
  // the statistics of the target that stays.
  const std::string failure = "There is not enough memory to compare the cut with the model.";
  const std::vector<LegendLine> failed = legend_statistics(std::nullopt, 0.05f, false, failure);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].text, failure);
  EXPECT_TRUE(failed[0].warning);
  const std::vector<LegendLine> stale = legend_statistics(DeviationStats{3, 3, 0.0f, 0.0f}, 0.05f, false, failure);
  // The three lines of statistics stay, and the reason for the failure follows them.
  ASSERT_EQ(stale.size(), 4u);
  EXPECT_EQ(stale[3].text, failure);
}

TEST(DeviationLegend, ReadoutUnderThePointer) {
  struct Case {
    float v;
    bool inches;
    std::string expected;
  };
  // The first value lies exactly on the tolerance and still counts as on target. In the last,
  // 0.0125 as a float is slightly above that number, so three decimals give 0.013.
  const std::vector<Case> cases = {
      {0.05f, false, "Here: on target (0.05 mm)"},
      {-0.02f, false, "Here: on target (-0.02 mm)"},
      {0.75f, false, "Here: 0.75 mm left on"},
      {-1.25f, false, "Here: 1.25 mm too deep"},
      {0.0125f, true, "Here: 0.013 in left on"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deviation_readout(c.v, c.inches ? 0.005f : 0.05f, c.inches), c.expected) << c.v;
  }
}

TEST(DeviationLegend, PickedToleranceSelectsItsEntry) {
  struct Case {
    float picked;
    bool inches;
    std::uint64_t index;
  };
  // The last two picks are missing from their tables: 0.3 is in neither, and 0.1 is offered in
  // millimetres only, so both select entry 0.
  const std::vector<Case> cases = {{0.01f, true, 2}, {0.5f, false, 3}, {0.05f, false, 0}, {0.3f, false, 0},
                                   {0.1f, true, 0}};
  for (const Case& c : cases) EXPECT_EQ(tolerance_index_of(c.picked, c.inches), c.index) << c.picked;
  EXPECT_EQ(tolerance_at(2, true), 0.01f);
  EXPECT_EQ(tolerance_at(9, false), 0.05f) << "an index out of range falls back to the first";
}

}  // namespace deviation_tests
}  // namespace app::sim::material_removal

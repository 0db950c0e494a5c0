/*
 * Tests the runner with small hand-written packers, so that each test decides how its run ends:
 * with a plan, an exception, a refusal or a cancellation. A test starts a run and then either
 * polls the run's slot until an outcome appears, or cancels and joins the thread through shutdown
 * or the destructor. Repaint requests are read through a free function and not through the runner,
 * so the tests that check them drain an earlier request first.
 */
#include "app/model/drawing_ops/nest_runner.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>

#include "app/model/base/repaint_signal.hpp"
#include "core/geometry/nesting/nesting.hpp"

namespace app::drawing_ops {
namespace nest_runner_tests {

using core::nesting::NestPart;
using core::nesting::NestResult;
using core::nesting::NestSettings;

// The smallest useful job: one triangle, wanted once. Its ring repeats the first point at the end
// to close itself. The packers in these tests ignore the parts they are handed, so the shape has
// no influence on an outcome.
NestJob one_part_job() {
  NestJob job;
  job.parts = {{0}};
  NestPart part;
  part.polygons = {core::geometry::PolygonF64{{{0, 0}, {1, 0}, {0, 1}, {0, 0}}, {}}};
  part.copies = 1;
  job.nest_parts = {part};
  return job;
}

// Waits for the run's slot; the bound only keeps a broken run from hanging
// the test program.
std::optional<PlanOutcome> wait_for(const RunningPlan& run) {
  // 20,000 sleeps of at least 1 ms give a run at least 20 seconds. Taking empties the slot, so the
  // caller holds the only copy of the outcome and a later take on the same run finds nothing.
  for (int i = 0; i < 20000; ++i) {
    if (std::optional<PlanOutcome> out = run.take()) return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// A packer that holds its thread until the run is cancelled.
struct Blocking {
  // Both flags are shared because the packer's lambda keeps its own references and sets them on
  // the planning thread, while the test reads them from its own.
  std::shared_ptr<std::atomic<bool>> entered = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> saw_cancel = std::make_shared<std::atomic<bool>>(false);
  NestPacker packer() const {
    return [entered = entered, saw = saw_cancel](std::span<const NestPart>, const NestSettings&,
                                                 const std::atomic<bool>& cancel) -> std::optional<NestResult> {
      entered->store(true);
      while (!cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Set only after the loop has seen the cancel flag, so a true value proves that the packer
      // was told to stop and got to the end of its work.
      saw->store(true);
      return std::nullopt;
    };
  }
  void wait_entered() const {
    // Makes sure that a cancellation lands while the packer is running. The wait is bounded and
    // ends without reporting a failure, so the checks that follow it have to catch a run that
    // never began.
    for (int i = 0; i < 20000 && !entered->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST(NestPlanRunner, AFinishedPlanIsTakenOnceAndAsksForARepaint) {
  std::shared_ptr<std::string> name = std::make_shared<std::string>();
  NestPlanRunner runner([name](std::span<const NestPart>, const NestSettings&, const std::atomic<bool>&) {
    // Linux limits a thread name to 15 characters and a terminator, so it fits; the zero fill
    // leaves an empty string if the call fails.
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    *name = buffer;
    NestResult r;
    r.utilization = 0.5;
    return std::optional<NestResult>(r);
  });
  (void)repaint_signal::take_request();
  // A made-up instant instead of the current time shows that the run carries the value passed to
  // start and not a clock reading of its own.
  const NestClock::time_point t0{std::chrono::seconds(7)};
  const RunningPlan run = runner.start(one_part_job(), PlanKey{{0}, {}, {}, {}}, t0);
  EXPECT_EQ(run.started, t0);
  EXPECT_EQ(run.key.parts, IndexList{0});
  const std::optional<PlanOutcome> outcome = wait_for(run);
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const NestPlan>>(*outcome));
  EXPECT_EQ(std::get<std::shared_ptr<const NestPlan>>(*outcome)->used_fraction, 0.5);
  EXPECT_FALSE(run.take().has_value()) << "taken once";
  // After the join nothing of the run is still going on: the name, a plain string written by the
  // packer, can be read without a lock, and a repaint request made after the slot was filled is
  // counted too.
  runner.shutdown();
  EXPECT_EQ(*name, "nest-plan");
  EXPECT_TRUE(repaint_signal::take_request());
}

TEST(NestPlanRunner, FailuresBecomeMessages) {
  struct Case {
    const char* what;
    NestPacker packer;
    std::string message;
  };
  // The text of an exception, here "boom", must not reach the user, who gets the general sentence;
  // the text of a refusal is passed on word for word.
  const std::vector<Case> cases{
      {"a thrown fault",
       [](std::span<const NestPart>, const NestSettings&, const std::atomic<bool>&) -> std::optional<NestResult> {
         throw std::runtime_error("boom");
       },
       "The nest could not be planned."},
      {"a refused job",
       [](std::span<const NestPart>, const NestSettings&, const std::atomic<bool>&) {
         NestResult r;
         r.refused = "Too many copies.";
         return std::optional<NestResult>(r);
       },
       "Too many copies."},
  };
  for (const Case& c : cases) {
    NestPlanRunner runner(c.packer);
    const RunningPlan run = runner.start(one_part_job(), {}, NestClock::now());
    const std::optional<PlanOutcome> outcome = wait_for(run);
    ASSERT_TRUE(outcome.has_value()) << c.what;
    ASSERT_TRUE(std::holds_alternative<std::string>(*outcome)) << c.what;
    EXPECT_EQ(std::get<std::string>(*outcome), c.message) << c.what;
  }
}

TEST(NestPlanRunner, ACancelledRunStoresNothingAndAsksNoRepaint) {
  Blocking blocking;
  NestPlanRunner runner(blocking.packer());
  const RunningPlan run = runner.start(one_part_job(), {}, NestClock::now());
  blocking.wait_entered();
  (void)repaint_signal::take_request();
  run.cancel->store(true);
  // The join makes the checks below conclusive: once no thread is left, nothing can fill the slot
  // or ask for a repaint later.
  runner.shutdown();
  EXPECT_TRUE(blocking.saw_cancel->load());
  EXPECT_FALSE(run.take().has_value());
  EXPECT_FALSE(repaint_signal::take_request());
}

TEST(NestPlanRunner, GoingAwayDuringARunCancelsAndJoinsIt) {
  Blocking blocking;
  // Declared outside the block so that its shared flag and slot outlive the runner and can be
  // inspected after the destructor.
  RunningPlan run;
  {
    NestPlanRunner runner(blocking.packer());
    run = runner.start(one_part_job(), {}, NestClock::now());
    blocking.wait_entered();
    EXPECT_EQ(runner.threads_held(), 1u);
  }
  EXPECT_TRUE(run.cancel->load());
  EXPECT_TRUE(blocking.saw_cancel->load()) << "the thread had ended when the runner was gone";
}

TEST(NestPlanRunner, EndedThreadsAreJoinedWhenTheNextRunStarts) {
  NestPlanRunner runner([](std::span<const NestPart>, const NestSettings&, const std::atomic<bool>&) {
    return std::optional<NestResult>(NestResult{});
  });
  const RunningPlan first = runner.start(one_part_job(), {}, NestClock::now());
  ASSERT_TRUE(wait_for(first).has_value());
  // Each start joins the runs that have ended by then; the newest stays
  // held until it is joined in its turn.
  std::size_t held = 0;
  // An outcome can be visible slightly before its thread counts as ended, so a start may still
  // find the previous thread running and hold two. Further starts get the chance to catch up; the
  // loop stops as soon as only the newest thread is left.
  for (int i = 0; i < 200; ++i) {
    const RunningPlan next = runner.start(one_part_job(), {}, NestClock::now());
    ASSERT_TRUE(wait_for(next).has_value());
    held = runner.threads_held();
    if (held == 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(held, 1u) << "only the newest run's thread is held";
}

}  // namespace nest_runner_tests
}  // namespace app::drawing_ops

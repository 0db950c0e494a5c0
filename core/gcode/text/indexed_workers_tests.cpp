/*
 * Checks that indexed runs do each job once, keep a fault at its own index, and use the threads
 * they claim to use. Thread identity is observed in two ways: by comparing thread ids, and by
 * thread-local marks that count threads as they first run a job and as they end. Where a test
 * needs all of a pool's threads to take part, its jobs wait for one another, since otherwise one
 * quick thread could take several.
 */
#include "core/gcode/text/indexed_workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/geometry/precision.hpp"

namespace core::gcode {
namespace indexed_workers_tests {

TEST(IndexedWorkers, EveryIndexRunsOnceWithOrWithoutTheCaller) {
  for (const bool inline_without_threads : {false, true}) {
    std::vector<std::atomic<int>> runs(200);
    const IndexedRun run = run_indexed_on_workers(runs.size(), [&](std::size_t i) { ++runs[i]; },
                                                  inline_without_threads);
    EXPECT_FALSE(run.failed());
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i << " " << inline_without_threads;
  }
}

// Indices after 7 may never be begun once it has thrown; they hold no fault either, so the check
// is the same whether they ran or not.
TEST(IndexedWorkers, AFaultStaysWithItsIndex) {
  const IndexedRun run = run_indexed_on_workers(
      50, [](std::size_t i) { if (i == 7) throw std::runtime_error("seven"); }, true);
  ASSERT_EQ(run.faults.size(), 50u);
  EXPECT_TRUE(run.failed());
  for (std::size_t i = 0; i < run.faults.size(); ++i) EXPECT_EQ(run.faults[i] != nullptr, i == 7) << i;
}

// With n = 1 the pool needs no helper, so the caller must run the job. Without the caller the one
// job goes to a started thread, which is joined before ran_on is read.
TEST(IndexedWorkers, ACallerThatMayWorkTakesAJobItself) {
  std::thread::id ran_on;
  const IndexedRun run = run_indexed_on_workers(1, [&](std::size_t) { ran_on = std::this_thread::get_id(); }, true);
  EXPECT_FALSE(run.failed());
  EXPECT_EQ(ran_on, std::this_thread::get_id());

  const IndexedRun on_workers =
      run_indexed_on_workers(1, [&](std::size_t) { ran_on = std::this_thread::get_id(); }, false);
  EXPECT_TRUE(on_workers.started);
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

// Threads other than the test's own that have run a job, and those of them
// that have ended.
std::atomic<int> threads_marked{0};
std::atomic<int> marked_threads_ended{0};
std::thread::id test_thread;

// Used as a thread-local object: built at a thread's first mark_thread call and destroyed as the
// thread ends, so repeated jobs on one thread count once. test_thread must be set before that
// first call, because counted is fixed at construction.
struct ThreadMark {
  bool counted = std::this_thread::get_id() != test_thread;
  ThreadMark() {
    if (counted) ++threads_marked;
  }
  ~ThreadMark() {
    if (counted) ++marked_threads_ended;
  }
};

void mark_thread() {
  thread_local ThreadMark mark;
  (void)mark;
}

// A job for `count` jobs that returns only once all have begun (or after a
// few seconds, so that a pool that never starts them fails rather than
// hangs): each thread then runs exactly one of them.
std::function<void(std::size_t)> meeting_job(std::atomic<int>& arrived, int count,
                                             const std::function<void(std::size_t)>& also) {
  // arrived is held by reference and must outlive the run, while also is copied into the job.
  return [&arrived, count, also](std::size_t i) {
    also(i);
    ++arrived;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (arrived.load() < count && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  };
}

TEST(WorkerPool, ItsWorkersStayForTheNextRunAndAreJoinedWhenItEnds) {
  test_thread = std::this_thread::get_id();
  threads_marked = 0;
  marked_threads_ended = 0;
  {
    WorkerPool pool(3);
    ASSERT_EQ(pool.threads(), 3u);
    // Four jobs meet on three workers and the caller, so the first round marks 3 threads. Later
    // rounds must leave the count at 3; fresh threads would raise it to 6 in the second.
    for (int round = 0; round < 3; ++round) {
      std::atomic<int> arrived{0};
      const IndexedRun run = pool.run(4, meeting_job(arrived, 4, [](std::size_t) { mark_thread(); }));
      EXPECT_FALSE(run.failed());
      EXPECT_TRUE(run.started);
      EXPECT_EQ(arrived.load(), 4);
      EXPECT_EQ(threads_marked.load(), 3) << "round " << round;
      EXPECT_EQ(marked_threads_ended.load(), 0) << "round " << round;
    }
  }
  // The pool's destructor joins its workers, and a thread's thread-local objects are destroyed
  // before its join returns, so all three ends are counted by now.
  EXPECT_EQ(marked_threads_ended.load(), 3);
}

TEST(WorkerPool, AFaultStaysWithItsIndexAndThePoolWorksOn) {
  WorkerPool pool(3);
  for (const std::size_t bad : {std::size_t{0}, std::size_t{7}, std::size_t{49}}) {
    const IndexedRun run = pool.run(50, [bad](std::size_t i) {
      if (i == bad) throw std::runtime_error("bad job");
    });
    ASSERT_EQ(run.faults.size(), 50u);
    EXPECT_TRUE(run.failed());
    for (std::size_t i = 0; i < run.faults.size(); ++i) EXPECT_EQ(run.faults[i] != nullptr, i == bad) << bad << " " << i;
  }
  // The failed flag belongs to each batch, not to the pool, so the three failing runs must not cut
  // this one short.
  std::vector<std::atomic<int>> runs(200);
  const IndexedRun after = pool.run(runs.size(), [&](std::size_t i) { ++runs[i]; });
  EXPECT_FALSE(after.failed());
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;
}

TEST(WorkerPool, RunsFromSeveralThreadsAndFromInsideJobsAllFinish) {
  WorkerPool pool(3);
  constexpr std::size_t kOuter = 8;
  constexpr std::size_t kInner = 16;
  // One counter for each inner job: the two outer runs use 0 to 127 and 128 to 255. For first =
  // 128, i = 2 and j = 3 the slot is 128 + 32 + 3 = 163.
  std::vector<std::atomic<int>> runs(2 * kOuter * kInner);
  const auto outer = [&](std::size_t first) {
    return pool.run(kOuter, [&, first](std::size_t i) {
      // The thread making the inner run works on it itself, so it gets done even when every worker
      // is busy with an outer job.
      const IndexedRun inner = pool.run(kInner, [&](std::size_t j) { ++runs[first + i * kInner + j]; });
      if (inner.failed()) throw std::runtime_error("inner run failed");
    });
  };
  IndexedRun other;
  std::thread beside([&] { other = outer(kOuter * kInner); });
  const IndexedRun own = outer(0);
  beside.join();
  EXPECT_FALSE(own.failed());
  EXPECT_FALSE(other.failed());
  for (std::size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k].load(), 1) << k;
}

TEST(WorkerPool, WorkersRunUnderTheCallersPrecisionMultiplier) {
  WorkerPool pool(3);
  // Both passes use the same pool, so a worker that held on to the first multiplier would show up
  // in the second. The meeting makes each of the four threads record what it sees.
  for (const double multiplier :
       {core::geometry::kInchClipperMultiplier, core::geometry::kMillimeterClipperMultiplier}) {
    const core::geometry::ClipperMultiplierScope scope(multiplier);
    std::vector<double> seen(4, 0.0);
    std::atomic<int> arrived{0};
    pool.run(4, meeting_job(arrived, 4, [&](std::size_t i) { seen[i] = core::geometry::clipper_multiplier(); }));
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], multiplier) << i;
  }
}

}  // namespace indexed_workers_tests
}  // namespace core::gcode

/*
 * Checks when the work runs, that its outcome is handed over once, and that the destructor waits
 * for the thread.
 */
#include "app/model/base/background_result.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

namespace app {
namespace background_result_tests {

using namespace std::chrono_literals;

TEST(BackgroundResult, NothingRunsBeforeStartNorWhenNeverStarted) {
  std::atomic<int> runs = 0;
  {
    BackgroundResult<int> result([&] { return ++runs; });
    EXPECT_FALSE(result.take().has_value());
    EXPECT_FALSE(result.started());
  }
  EXPECT_EQ(runs.load(), 0);
}

TEST(BackgroundResult, TheOutcomeIsHandedOverOnceWhenTheWorkHasEnded) {
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::promise<void> ready;
  std::atomic<int> runs = 0;
  // The work blocks on the gate, so the take before it opens must find nothing. `ready` is set
  // from on_ready, which runs after the outcome is stored, so the take after that wait cannot come
  // too early.
  BackgroundResult<std::string> result(
      [&] {
        opened.wait();
        ++runs;
        return std::string("icon");
      },
      [&] { ready.set_value(); });
  result.start();
  result.start();  // a second start does not run the work again
  EXPECT_TRUE(result.started());
  EXPECT_FALSE(result.take().has_value());  // still running
  gate.set_value();
  ASSERT_EQ(ready.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(result.take(), std::optional<std::string>("icon"));
  EXPECT_FALSE(result.take().has_value());
  EXPECT_EQ(runs.load(), 1);
}

TEST(BackgroundResult, TheEndWaitsForWorkStillRunning) {
  std::atomic<bool> finished = false;
  {
    // The closing brace joins the thread; without the join, the 50 ms sleep would leave `finished`
    // false at the check.
    BackgroundResult<int> result([&] {
      std::this_thread::sleep_for(50ms);
      finished = true;
      return 1;
    });
    result.start();
  }
  EXPECT_TRUE(finished.load());
}

}  // namespace background_result_tests
}  // namespace app

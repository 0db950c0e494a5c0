#include "app/model/base/kept_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace app::kept_threads {
namespace kept_threads_tests {

// A thread that waits for `gate`, then marks itself ended.
std::thread gated(std::shared_future<void> gate, const std::shared_ptr<std::atomic<bool>>& ended) {
  return std::thread([gate, ended] {
    gate.wait();
    ended->store(true);
  });
}

TEST(ThreadKeeper, JoinsEndedThreadsWithoutWaitingForRunningOnes) {
  ThreadKeeper keeper;
  std::promise<void> open;
  const std::shared_future<void> gate = open.get_future().share();
  auto first = std::make_shared<std::atomic<bool>>(false);
  keeper.keep(gated(gate, first), first);
  keeper.join_ended();
  EXPECT_EQ(keeper.held(), 1u) << "the running thread is kept";

  open.set_value();
  auto second = std::make_shared<std::atomic<bool>>(true);
  keeper.keep(std::thread([] {}), second);
  keeper.join_all();
  EXPECT_EQ(keeper.held(), 0u);
  EXPECT_TRUE(first->load()) << "every thread has been waited for";

  // Once the keeper has been joined, a thread handed over is joined at once.
  std::atomic<bool> ran{false};
  auto third = std::make_shared<std::atomic<bool>>(false);
  keeper.keep(std::thread([&ran, third] {
                ran = true;
                third->store(true);
              }),
              third);
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(keeper.held(), 0u);
}

}  // namespace kept_threads_tests
}  // namespace app::kept_threads

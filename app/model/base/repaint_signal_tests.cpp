/*
 * Follows one request from a worker thread to the loop's side, then one without a waker.
 */
#include "app/model/base/repaint_signal.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace app::repaint_signal {
namespace repaint_signal_tests {

int g_wakes = 0;

TEST(RepaintSignal, AWorkerWakesTheLoopAndTheRequestIsTakenOnce) {
  (void)take_request();
  set_waker([] { ++g_wakes; });
  std::thread worker([] { request_repaint(); });
  // After the join the worker's increment is visible here, so a plain int is enough for the
  // counter.
  worker.join();
  EXPECT_EQ(g_wakes, 1);
  EXPECT_TRUE(take_request());
  EXPECT_FALSE(take_request());
  set_waker(nullptr);
  request_repaint();
  EXPECT_EQ(g_wakes, 1);
  EXPECT_TRUE(take_request());
}

}  // namespace repaint_signal_tests
}  // namespace app::repaint_signal

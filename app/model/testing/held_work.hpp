#pragma once
// Test support: whether letting go of work held at a gate returns without
// waiting for it. Should it wait, the gate is opened after a long while, so
// that the test fails instead of hanging; otherwise the gate is opened once
// `let_go` has returned, and the work ends on its own.

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace app::model_testing {

inline bool lets_go_without_waiting(const std::function<void()>& let_go, std::promise<void>& gate) {
  std::promise<void> returned;
  std::atomic<bool> opened_by_fail_safe{false};
  std::thread fail_safe([&, done = returned.get_future()]() {
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
      opened_by_fail_safe = true;
      gate.set_value();
    }
  });
  let_go();
  returned.set_value();
  fail_safe.join();
  if (opened_by_fail_safe.load()) return false;
  gate.set_value();
  return true;
}

}  // namespace app::model_testing

#pragma once
// Work the frame loop does not wait for: it runs on a thread of its own,
// started when the loop says (start-up work that can come after the first
// frame), and its outcome is handed to the loop's thread when it asks.
// The thread is joined by the destructor, whether the outcome was taken or
// not.

#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace app {

template <class T>
class BackgroundResult {
 public:
  // `work` runs once, on the thread `start` starts; `on_ready` (may be
  // empty) is called on that thread when the outcome can be taken, to wake
  // the loop.
  explicit BackgroundResult(std::function<T()> work, std::function<void()> on_ready = {})
      : work_(std::move(work)), on_ready_(std::move(on_ready)) {}
  ~BackgroundResult() {
    if (thread_.joinable()) thread_.join();
  }
  BackgroundResult(const BackgroundResult&) = delete;
  BackgroundResult& operator=(const BackgroundResult&) = delete;

  // Starts the work; later calls do nothing.
  void start() {
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] {
      T outcome = work_();
      {
        std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
      }
      if (on_ready_) on_ready_();
    });
  }
  bool started() const { return started_; }

  // The outcome once the work has ended, handed over once; nothing before
  // that and after it was taken.
  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(outcome_, std::nullopt);
  }

 private:
  std::function<T()> work_;
  std::function<void()> on_ready_;
  bool started_ = false;
  std::mutex mutex_;
  std::optional<T> outcome_;
  std::thread thread_;
};

}  // namespace app

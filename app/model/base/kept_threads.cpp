/*
 * Holds threads until they can be joined. Entries leave `kept_` under `mutex_` and are joined
 * after it is released, so a slow join does not block other callers. `join_all` also sets
 * `closed_`, after which `keep` joins on the spot.
 */
#include "app/model/base/kept_threads.hpp"

#include <utility>

namespace app::kept_threads {

ThreadKeeper::~ThreadKeeper() { join_all(); }

std::vector<ThreadKeeper::Kept> ThreadKeeper::take_ended_locked() {
  std::vector<Kept> ended;
  for (auto it = kept_.begin(); it != kept_.end();) {
    // The acquire load lets this thread see what the worker wrote before a releasing store to the
    // flag.
    if (it->ended->load(std::memory_order_acquire)) {
      ended.push_back(std::move(*it));
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

void ThreadKeeper::keep(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended) {
  std::vector<Kept> finished;
  {
    std::lock_guard lock(mutex_);
    // Read under the lock that `join_all` takes, so no thread can slip into `kept_` after the
    // swap.
    if (!closed_) {
      finished = take_ended_locked();
      kept_.push_back(Kept{std::move(thread), std::move(ended)});
    } else {
      finished.push_back(Kept{std::move(thread), std::move(ended)});
    }
  }
  // Joined outside the lock: these have ended (or the program is ending).
  for (Kept& k : finished) {
    if (k.thread.joinable()) k.thread.join();
  }
}

void ThreadKeeper::join_ended() {
  std::vector<Kept> finished;
  {
    std::lock_guard lock(mutex_);
    finished = take_ended_locked();
  }
  for (Kept& k : finished) {
    if (k.thread.joinable()) k.thread.join();
  }
}

void ThreadKeeper::join_all() {
  std::vector<Kept> all;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    all.swap(kept_);
  }
  for (Kept& k : all) {
    if (k.thread.joinable()) k.thread.join();
  }
}

std::size_t ThreadKeeper::held() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

ThreadKeeper& program_threads() {
  static ThreadKeeper keeper;
  return keeper;
}

}  // namespace app::kept_threads

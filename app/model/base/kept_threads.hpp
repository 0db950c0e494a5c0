#pragma once
// Threads the interface has let go of. Work that is no longer wanted (a
// deviation target whose pane went, the traces of a closed window) is told
// to stop and handed over here instead of being waited for: each thread runs
// to its end on its own and is joined once it has, without waiting, the
// next time a thread is handed over or `join_ended` is called; the rest are
// joined when the program ends.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace app::kept_threads {

class ThreadKeeper {
 public:
  ThreadKeeper() = default;
  ThreadKeeper(const ThreadKeeper&) = delete;
  ThreadKeeper& operator=(const ThreadKeeper&) = delete;
  // Joins every thread still kept.
  ~ThreadKeeper();

  // Keeps `thread`, whose work sets `ended` as the last thing it does, and
  // joins the kept threads that have ended. After `join_all` the thread is
  // joined at once instead.
  void keep(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended);
  // Joins the kept threads that have ended; never waits for one that runs.
  void join_ended();
  // Waits for every kept thread; later ones are joined as they come.
  void join_all();
  // Threads kept and not yet joined.
  std::size_t held() const;

 private:
  struct Kept {
    std::thread thread;
    std::shared_ptr<const std::atomic<bool>> ended;
  };
  std::vector<Kept> take_ended_locked();

  mutable std::mutex mutex_;
  std::vector<Kept> kept_;
  bool closed_ = false;
};

// The program's keeper. It is made before the first thread is handed to it;
// the program joins it before it ends.
ThreadKeeper& program_threads();

}  // namespace app::kept_threads

#pragma once
// Background jobs that fill the generation cache after a save. Each job
// owns its copies of what it works on; the registry keeps every thread, so
// that shutdown can ask the jobs to stop and wait for them before the
// process-wide caches go away.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace app::toolpath_panel {

class JobRegistry {
 public:
  using Job = std::function<void(const std::atomic<bool>& cancelled)>;

  JobRegistry() = default;
  JobRegistry(const JobRegistry&) = delete;
  JobRegistry& operator=(const JobRegistry&) = delete;
  ~JobRegistry();

  // Starts `job` on its own thread and joins the ones that have finished.
  // After shutdown nothing is started; false then, or when the system
  // refuses a thread.
  bool start(Job job);
  // Sets the cancel flag of every job started so far and waits for them;
  // later starts are taken as before.
  void finish_running();
  // Sets every job's cancel flag and waits for all of them. Later starts
  // are refused.
  void shutdown();
  // Threads started and not yet joined.
  std::size_t running() const;

 private:
  struct Entry {
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::atomic<bool>> done;
    std::thread thread;
  };
  void join_finished_locked();

  mutable std::mutex mutex_;
  std::vector<Entry> jobs_;
  bool closed_ = false;
};

// The program's registry for save warm-ups.
JobRegistry& warmup_jobs();
// Cancels and joins the warm-ups; the program calls it before it ends.
void shutdown_warmup_jobs();

}  // namespace app::toolpath_panel

/*
 * Runs each job on its own thread and keeps an entry with two shared flags: the registry sets one
 * to ask for a stop, the thread sets the other when done. Starting a job also clears out finished
 * ones, and shutdown closes the registry before it cancels and joins the rest.
 */
#include "app/model/toolpath_panel/warmup_jobs.hpp"

#include <system_error>
#include <utility>

namespace app::toolpath_panel {

JobRegistry::~JobRegistry() { shutdown(); }

// The caller must hold mutex_. The joins are short, since done is the last thing a thread sets.
void JobRegistry::join_finished_locked() {
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (it->done->load(std::memory_order_acquire)) {
      if (it->thread.joinable()) it->thread.join();
      it = jobs_.erase(it);
    } else {
      ++it;
    }
  }
}

bool JobRegistry::start(Job job) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  join_finished_locked();
  Entry entry{std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false), {}};
  try {
    entry.thread = std::thread([job = std::move(job), cancelled = entry.cancelled, done = entry.done] {
      try {
        job(*cancelled);
      } catch (...) {
        // A warm-up only fills a cache; what fails is made again on demand.
      }
      done->store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return false;
  }
  jobs_.push_back(std::move(entry));
  return true;
}

void JobRegistry::shutdown() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  finish_running();
}

void JobRegistry::finish_running() {
  // Entries are taken out under the lock but joined without it, so other callers are not held up.
  std::vector<Entry> jobs;
  {
    std::lock_guard lock(mutex_);
    jobs.swap(jobs_);
  }
  for (Entry& entry : jobs) entry.cancelled->store(true, std::memory_order_release);
  for (Entry& entry : jobs) {
    if (entry.thread.joinable()) entry.thread.join();
  }
}

std::size_t JobRegistry::running() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

JobRegistry& warmup_jobs() {
  static JobRegistry registry;
  return registry;
}

void shutdown_warmup_jobs() { warmup_jobs().shutdown(); }

}  // namespace app::toolpath_panel

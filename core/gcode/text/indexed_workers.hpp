#pragma once
// Independent jobs 0 … n − 1 spread over a bounded set of worker threads.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace core::gcode {

struct IndexedRun {
  bool started = false;                       // a worker thread could be had
  std::vector<std::exception_ptr> faults;     // per job; none where it succeeded or never ran
  bool failed() const;
};

// Worker threads kept waiting between runs, so that a run does not pay for
// starting threads. The calling thread of a run works beside them. Runs may
// be made from several threads at once, and from inside a job of another
// run. The threads are joined when the pool ends; a run must not be made
// on a pool that is ending. The threads outlive the runs: what a job leaves
// in a thread-local variable stays there for later jobs.
class WorkerPool {
 public:
  // Starts up to `threads` workers, as many as can be had.
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The workers that could be started.
  std::size_t threads() const { return workers_.size(); }

  // Runs `job` for every index, each thread taking the next index still to
  // do, all under the calling thread's precision multiplier; once a job has
  // thrown no further index is begun. Every job has ended when it returns.
  // `started` tells whether a worker could take part.
  IndexedRun run(std::size_t n, const std::function<void(std::size_t)>& job);

  struct Batch;

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable work_;   // a batch was posted, or the pool is ending
  std::condition_variable left_;   // a worker left a batch
  std::vector<Batch*> batches_;    // posted and not yet known to be taken out
  bool ending_ = false;
  std::vector<std::jthread> workers_;
};

// The pool of the process: one worker fewer than the hardware has threads,
// started on first use and joined when the process ends.
WorkerPool& shared_worker_pool();

// Runs `job` for every index on at most min(n, hardware threads) threads,
// each taking the next index still to do and all under the calling thread's
// precision multiplier; once a job has thrown no further index is begun.
// Every job has ended before the call returns. With `inline_without_threads`
// set the calling thread is one of those threads (alone when no worker can
// be had) and the others come from shared_worker_pool(); otherwise all are
// threads started for the call and joined before it returns, and when no
// thread can be had at all nothing runs. `started` tells whether any worker
// thread was had.
IndexedRun run_indexed_on_workers(std::size_t n, const std::function<void(std::size_t)>& job,
                                  bool inline_without_threads);

}  // namespace core::gcode

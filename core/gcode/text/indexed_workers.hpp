#pragma once
// Independent jobs 0 … n − 1 spread over a bounded set of worker threads.

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace core::gcode {

struct IndexedRun {
  bool started = false;                       // a worker thread could be had
  std::vector<std::exception_ptr> faults;     // per job; none where it succeeded or never ran
  bool failed() const;
};

// Runs `job` for every index on at most min(n, hardware threads) threads,
// each taking the next index still to do and all under the calling thread's
// precision multiplier; once a job has thrown no further index is begun.
// Workers are joined before the call returns. With `inline_without_threads`
// set the calling thread is one of those threads (alone when no worker can
// be had); otherwise all are workers, and when no thread can be had at all
// nothing runs. `started` tells whether any worker thread was had.
IndexedRun run_indexed_on_workers(std::size_t n, const std::function<void(std::size_t)>& job,
                                  bool inline_without_threads);

}  // namespace core::gcode

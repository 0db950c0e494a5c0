/*
 * Spreads indexed jobs over threads that claim indices from a shared atomic counter, so a thread
 * with short jobs simply takes more of them. A pool run posts a batch that lives on the caller's
 * stack, works on it too, then withdraws it and waits for the workers still inside. The other path
 * starts threads for one call and joins them at the end of a scope. On both, an exception is
 * stored under its index and raises a flag that stops further claims.
 */
#include "core/gcode/text/indexed_workers.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "core/geometry/precision.hpp"

namespace core::gcode {

bool IndexedRun::failed() const {
  return std::any_of(faults.begin(), faults.end(), [](const std::exception_ptr& f) { return f != nullptr; });
}

// One run posted to a pool: its jobs, taken by index by every thread that
// takes part.
struct WorkerPool::Batch {
  std::size_t n = 0;
  const std::function<void(std::size_t)>* job = nullptr;
  double multiplier = 0.0;
  std::vector<std::exception_ptr>* faults = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::size_t inside = 0;  // workers taking part now; under the pool's mutex

  // Once true this stays true, since failed is never cleared and next only grows, so a worker may
  // drop the batch for good.
  bool exhausted() const {
    return failed.load(std::memory_order_relaxed) || next.load(std::memory_order_relaxed) >= n;
  }

  void work() {
    core::geometry::ClipperMultiplierScope scope(multiplier);
    while (!failed.load(std::memory_order_relaxed)) {
      // Each thread can overshoot once before it returns: with n = 4 and four threads, next may
      // end at 8.
      const std::size_t i = next.fetch_add(1);
      if (i >= n) return;
      try {
        (*job)(i);
      } catch (...) {
        (*faults)[i] = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
      }
    }
  }
};

WorkerPool::WorkerPool(std::size_t threads) {
  workers_.reserve(threads);
  for (std::size_t k = 0; k < threads; ++k) {
    try {
      workers_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      break;  // the workers already running are the pool
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  workers_.clear();  // joined here
}

void WorkerPool::serve() {
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [&] {
      // The caller may still be busy with its last job, so used-up batches are dropped here too;
      // otherwise workers would keep joining a batch with nothing left.
      std::erase_if(batches_, [](const Batch* batch) { return batch->exhausted(); });
      return ending_ || !batches_.empty();
    });
    if (batches_.empty()) return;  // ending, with nothing left to take part in
    Batch* batch = batches_.front();
    // Counted before the mutex is released, so run cannot see zero and let the batch go while this
    // worker is about to use it.
    ++batch->inside;
    lock.unlock();
    batch->work();
    lock.lock();
    if (--batch->inside == 0) left_.notify_all();
  }
}

IndexedRun WorkerPool::run(std::size_t n, const std::function<void(std::size_t)>& job) {
  IndexedRun run;
  run.faults.resize(n);
  if (n == 0) return run;
  Batch batch;
  batch.n = n;
  batch.job = &job;
  batch.multiplier = core::geometry::clipper_multiplier();
  batch.faults = &run.faults;
  // The caller counts as one thread: n = 4 on a pool of 7 wakes 3 workers, and n = 1 is never
  // posted.
  const std::size_t helpers = std::min(n - 1, threads());
  if (helpers > 0) {
    {
      const std::lock_guard lock(mutex_);
      batches_.push_back(&batch);
    }
    for (std::size_t k = 0; k < helpers; ++k) work_.notify_one();
  }
  batch.work();
  if (helpers > 0) {
    // No worker joins once the batch is taken out; those inside finish
    // the jobs they took.
    std::unique_lock lock(mutex_);
    std::erase(batches_, &batch);
    // All batches share left_, so a wake-up may concern another run; the count of this batch
    // decides.
    left_.wait(lock, [&] { return batch.inside == 0; });
  }
  run.started = helpers > 0;
  return run;
}

WorkerPool& shared_worker_pool() {
  static WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
  return pool;
}

IndexedRun run_indexed_on_workers(std::size_t n, const std::function<void(std::size_t)>& job,
                                  bool inline_without_threads) {
  if (inline_without_threads) return shared_worker_pool().run(n, job);
  IndexedRun run;
  run.faults.resize(n);
  if (n == 0) return run;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = core::geometry::carry_clipper_multiplier([&] {
    while (!failed.load(std::memory_order_relaxed)) {
      const std::size_t i = next.fetch_add(1);
      if (i >= n) return;
      try {
        job(i);
      } catch (...) {
        run.faults[i] = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
      }
    }
  });
  const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t wanted = std::min(n, hardware);
  {
    // The workers write to run, next and failed by reference, so this scope joins them before run
    // is returned.
    std::vector<std::jthread> workers;
    workers.reserve(wanted);
    for (std::size_t k = 0; k < wanted; ++k) {
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // the workers already running take the remaining jobs
      }
    }
    run.started = !workers.empty();
  }  // joined here
  return run;
}

}  // namespace core::gcode

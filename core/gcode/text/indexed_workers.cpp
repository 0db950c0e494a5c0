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

IndexedRun run_indexed_on_workers(std::size_t n, const std::function<void(std::size_t)>& job,
                                  bool inline_without_threads) {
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
  // A calling thread that may work takes jobs beside its workers rather than
  // waiting for them.
  const std::size_t wanted = std::min(n, hardware) - (inline_without_threads ? 1 : 0);
  {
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
    if (inline_without_threads) work();
  }  // joined here
  return run;
}

}  // namespace core::gcode

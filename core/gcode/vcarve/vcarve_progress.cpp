/*
 * Runs toolpath body generation with a progress callable installed in one process-wide hook, and
 * empties the hook again afterwards. Code deep inside the body source can report through the hook
 * without being handed the callable, and the hook's mutex serialises installing, removing and
 * reporting across threads. The single form calls the body source on the caller's thread. The
 * batch forms share the list among worker threads through an atomic index and turn a worker's
 * exception into a failed result.
 */
#include "core/gcode/vcarve/vcarve_progress.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "core/document/toolpath/toolpath.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::vcarve {
namespace {

// Installs a callable for the life of the scope; the hook is empty again
// however the scope ends.
class InstalledSink {
 public:
  explicit InstalledSink(ProgressSink sink) {
    auto& hook = vcarve_progress_hook();
    std::lock_guard lock(hook.mutex);
    hook.sink = std::move(sink);
  }
  ~InstalledSink() {
    auto& hook = vcarve_progress_hook();
    // Taking the mutex waits for a report still running on another thread, so once the scope has
    // ended the callable is not running and what it captures may go away.
    std::lock_guard lock(hook.mutex);
    hook.sink.reset();
  }
  InstalledSink(const InstalledSink&) = delete;
  InstalledSink& operator=(const InstalledSink&) = delete;
};

SharedText body_or_empty(const core::project_store::Toolpath& toolpath, const ToolpathBodySource& body_of) {
  if (toolpath.shape_indices.empty()) return SharedText();
  return body_of(toolpath);
}

}  // namespace

VCarveProgressHook& vcarve_progress_hook() {
  static VCarveProgressHook hook;
  return hook;
}

void report_vcarve_progress(std::string_view text, float fraction) {
  auto& hook = vcarve_progress_hook();
  std::lock_guard lock(hook.mutex);
  // The optional can hold an empty std::function, as when a caller passes nullptr; calling that
  // would throw std::bad_function_call.
  if (!hook.sink || !*hook.sink) return;
  if (fraction < 0.0f) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  (*hook.sink)(text, fraction);
}

core_types::Result<SharedText> with_vcarve_progress(ProgressSink sink, const core::project_store::Toolpath& toolpath,
                                                    const ToolpathBodySource& body_of) {
  InstalledSink installed(std::move(sink));
  return body_or_empty(toolpath, body_of);
}

core_types::Result<std::vector<SharedText>> with_vcarve_progress(
    ProgressSink sink, const std::vector<core::project_store::Toolpath>& toolpaths, const ToolpathBodySource& body_of) {
  return with_vcarve_progress_on_workers(std::move(sink), toolpaths, body_of,
                                         std::max(1u, std::thread::hardware_concurrency()));
}

core_types::Result<std::vector<SharedText>> with_vcarve_progress_on_workers(
    ProgressSink sink, const std::vector<core::project_store::Toolpath>& toolpaths, const ToolpathBodySource& body_of,
    std::size_t max_workers) {
  InstalledSink installed(std::move(sink));
  // Both lists get their full size before a thread starts, so each worker writes its own element
  // without a lock and nothing reallocates.
  std::vector<SharedText> bodies(toolpaths.size());
  std::vector<std::exception_ptr> faults(toolpaths.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  // Each worker takes the next toolpath of the list until none is left or a
  // worker has failed; a body lands at its toolpath's place in the list.
  auto work = core::geometry::carry_clipper_multiplier([&] {
    for (;;) {
      if (failed.load()) return;
      const std::size_t k = next.fetch_add(1);
      if (k >= toolpaths.size()) return;
      try {
        bodies[k] = body_or_empty(toolpaths[k], body_of);
      } catch (...) {
        // An exception that left the thread's function would end the process, so it is kept for
        // the caller's thread.
        faults[k] = std::current_exception();
        failed.store(true);
      }
    }
  });
  const std::size_t count = std::min(std::max<std::size_t>(max_workers, 1), toolpaths.size());
  std::vector<std::thread> workers;
  workers.reserve(count);
  try {
    for (std::size_t w = 0; w < count; ++w) workers.emplace_back(work);
  } catch (const std::system_error& e) {
    // Threads already started stop after their current toolpath. They must be joined before
    // returning, because they use the local lists by reference and destroying a joinable thread
    // ends the process.
    failed.store(true);
    for (auto& t : workers) t.join();
    return core_types::Result<std::vector<SharedText>>::fail(
        std::string("A toolpath generation worker could not be started: ") + e.what() + ".");
  }
  for (auto& t : workers) t.join();
  // The fault reported is the first in list order, which need not be the first that happened.
  for (const auto& fault : faults) {
    if (!fault) continue;
    std::string why = "unknown error";
    try {
      std::rethrow_exception(fault);
    } catch (const std::exception& e) {
      why = e.what();
    } catch (...) {
    }
    return core_types::Result<std::vector<SharedText>>::fail("The toolpath generation worker failed: " + why + ".");
  }
  return bodies;
}

}  // namespace core::gcode::vcarve

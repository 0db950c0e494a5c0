/*
 * Runs each nesting job on a thread of its own and passes the outcome back through a slot guarded
 * by a mutex. start launches the thread and keeps its handle, the thread stores a plan or a
 * message and then asks for a repaint, and take empties the slot. Ended threads are collected at
 * the next start or by reap, and shutdown, which the destructor also calls, cancels and joins the
 * rest.
 */
#include "app/model/drawing_ops/nest_runner.hpp"

#include <pthread.h>

#include <system_error>
#include <utility>

#include "app/model/base/repaint_signal.hpp"
#include "core/geometry/precision.hpp"

namespace app::drawing_ops {

namespace {

void store(PlanSlot& slot, PlanOutcome outcome) {
  std::lock_guard lock(slot.mutex);
  slot.content = std::move(outcome);
}

// The body of one planning thread: it owns the job and the shared values.
void plan_on_this_thread(NestJob job, NestPacker packer, std::shared_ptr<std::atomic<bool>> cancel,
                         std::shared_ptr<PlanSlot> slot, std::shared_ptr<std::atomic<bool>> ended) {
  pthread_setname_np(pthread_self(), "nest-plan");
  try {
    const core_types::units::Unit unit = job.unit;
    std::optional<NestPlan> plan = core::geometry::with_clipper_unit_precision(
        unit, [&] { return std::move(job).run(*cancel, packer); });
    // A cancelled run leaves the slot empty. Otherwise the outcome is stored before the repaint
    // request, so that the redraw can find it.
    if (plan && !cancel->load()) {
      if (!plan->refused.empty()) {
        store(*slot, plan->refused);
      } else {
        store(*slot, std::make_shared<const NestPlan>(std::move(*plan)));
      }
      repaint_signal::request_repaint();
    }
  } catch (...) {
    store(*slot, std::string(kNestPlanFailed));
    repaint_signal::request_repaint();
  }
  // Set last, because reap takes it to mean that joining will not wait.
  ended->store(true);
}

}  // namespace

// Moves the outcome out, so a second call gives none until something new is stored.
std::optional<PlanOutcome> RunningPlan::take() const {
  if (!result) return std::nullopt;
  std::lock_guard lock(result->mutex);
  std::optional<PlanOutcome> out = std::move(result->content);
  result->content.reset();
  return out;
}

NestPlanRunner::NestPlanRunner(NestPacker packer) : packer_(std::move(packer)) {}

NestPlanRunner::~NestPlanRunner() { shutdown(); }

RunningPlan NestPlanRunner::start(NestJob job, PlanKey key, NestClock::time_point now) {
  reap();
  RunningPlan run;
  run.key = std::move(key);
  run.started = now;
  run.cancel = std::make_shared<std::atomic<bool>>(false);
  run.result = std::make_shared<PlanSlot>();
  Worker worker;
  worker.cancel = run.cancel;
  worker.ended = std::make_shared<std::atomic<bool>>(false);
  try {
    worker.thread = std::jthread(plan_on_this_thread, std::move(job), packer_, run.cancel, run.result, worker.ended);
  } catch (const std::system_error&) {
    // When no thread can be created, the caller still gets a run, with the failure already in its
    // slot.
    store(*run.result, std::string(kNestPlanFailed));
    return run;
  }
  std::lock_guard lock(mutex_);
  workers_.push_back(std::move(worker));
  return run;
}

void NestPlanRunner::reap() {
  std::vector<Worker> done;
  {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->ended->load()) {
        done.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Joined outside the lock; these have ended and join at once.
}

void NestPlanRunner::shutdown() {
  std::vector<Worker> all;
  {
    std::lock_guard lock(mutex_);
    // The list is taken over under the lock, so that joining does not hold it.
    all = std::move(workers_);
    workers_.clear();
  }
  // All are told to stop before the first join, so they wind down side by side.
  for (Worker& worker : all) worker.cancel->store(true);
  for (Worker& worker : all) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

std::size_t NestPlanRunner::threads_held() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

}  // namespace app::drawing_ops

#pragma once
// The Nest Parts panel's job runner: each plan is packed on a thread of its
// own named "nest-plan" while the interface keeps drawing. The panel holds
// the runner; the runner owns every planning thread it started. A run that
// is no longer wanted is cancelled through its flag and left to finish; it
// is joined once it has ended, at the latest when the runner goes (the
// panel closes, or the program ends), which cancels and joins whatever
// still runs. A finished run stores its plan, or a message when packing
// failed, in a slot that the panel takes once, and asks for a repaint.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/nest_prepare.hpp"

namespace app::drawing_ops {

inline constexpr std::string_view kNestPlanFailed = "The nest could not be planned.";

using NestClock = std::chrono::steady_clock;

// What a plan was computed from.
struct PlanKey {
  IndexList parts;
  std::vector<std::uint64_t> revisions;
  NestOptions options;
  SheetRectangle sheet;
  bool operator==(const PlanKey&) const = default;
};

// A finished run: its plan, shared read-only, or a message for the user.
using PlanOutcome = std::variant<std::shared_ptr<const NestPlan>, std::string>;

struct PlanSlot {
  std::mutex mutex;
  std::optional<PlanOutcome> content;
};

// One background run as the panel sees it.
struct RunningPlan {
  PlanKey key;
  NestClock::time_point started;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<PlanSlot> result;

  // The slot's content, leaving it empty; none while the run goes on.
  std::optional<PlanOutcome> take() const;
};

class NestPlanRunner {
 public:
  explicit NestPlanRunner(NestPacker packer = default_nest_packer());
  ~NestPlanRunner();
  NestPlanRunner(const NestPlanRunner&) = delete;
  NestPlanRunner& operator=(const NestPlanRunner&) = delete;

  // Starts packing `job` on a new "nest-plan" thread; `now` is the start
  // instant. Threads of earlier runs that have ended are joined first. When
  // no thread can be started the failure is in the slot at once.
  RunningPlan start(NestJob job, PlanKey key, NestClock::time_point now);

  // Sets every run's cancel flag and joins every thread.
  void shutdown();

  // Threads started and not yet joined.
  std::size_t threads_held() const;

 private:
  struct Worker {
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<std::atomic<bool>> ended;
    std::jthread thread;
  };
  void reap();

  NestPacker packer_;
  mutable std::mutex mutex_;
  std::vector<Worker> workers_;
};

}  // namespace app::drawing_ops

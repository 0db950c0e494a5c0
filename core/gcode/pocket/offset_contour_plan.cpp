/*
 * Holds at most one ring plan per thread: arming empties the slot, the first plan with levels
 * fills it, and later lookups copy out the levels they need until it is cleared.
 */
#include "core/gcode/pocket/offset_contour_plan.hpp"

#include <cmath>
#include <utility>

namespace core::gcode::pocket {

namespace {

struct PlanSlot {
  bool armed = false;
  std::optional<OffsetContourPlan> plan;
};

thread_local PlanSlot tls_plan_slot;

}  // namespace

namespace shaped_cutter_xy_cache {

void arm_plan_slot() { tls_plan_slot = PlanSlot{true, std::nullopt}; }

void clear_plan_slot() { tls_plan_slot = PlanSlot{}; }

bool plan_slot_armed() { return tls_plan_slot.armed; }

bool plan_slot_holds_plan() { return tls_plan_slot.plan.has_value(); }

}  // namespace shaped_cutter_xy_cache

void store_offset_contour_plan(OffsetContourPlan plan) {
  // The first plan wins; a later one is ignored until the slot is armed again.
  if (!tls_plan_slot.armed || tls_plan_slot.plan || plan.contours.empty()) return;
  tls_plan_slot.plan = std::move(plan);
}

std::optional<std::vector<OffsetLevel>> filtered_offset_contours_for_contact(double r, double allowance,
                                                                            double ring_step) {
  const std::optional<OffsetContourPlan>& plan = tls_plan_slot.plan;
  if (!plan || !(std::fabs(plan->spacing - ring_step) <= 1e-6)) return std::nullopt;
  // With r 3 and allowance 0.5 the limit is -3.4999, so a level at -3.5 qualifies and one at -3
  // does not.
  const double limit = -(r + allowance) + 1e-4;
  std::vector<OffsetLevel> out;
  for (const OffsetLevel& level : plan->contours) {
    if (level.offset <= limit) out.push_back(level);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace core::gcode::pocket

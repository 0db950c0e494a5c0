#pragma once
// The ring levels of one offset pocket kept per thread, so that the later
// depth levels of a shaped-cutter pocket reuse the rings of the first
// instead of offsetting the boundary again. The slot belongs to the calling
// thread; a driver arms it before its levels and clears it after them.

#include <optional>
#include <vector>

#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

// One ring level: its signed distance from the boundary (negative inward)
// and its rings, each a polygon without holes.
struct OffsetLevel {
  double offset = 0.0;
  Polygons rings;
  bool operator==(const OffsetLevel&) const = default;
};

struct OffsetContourPlan {
  std::vector<OffsetLevel> contours;  // outermost first
  double spacing = 0.0;               // the ring step they were made with
};

namespace shaped_cutter_xy_cache {

// Arms the calling thread's slot (empty) and clears it again (not armed).
void arm_plan_slot();
void clear_plan_slot();
bool plan_slot_armed();
bool plan_slot_holds_plan();

// Arms the slot for the life of the scope and clears it when the scope
// ends, however it ends.
class PlanSlotScope {
 public:
  PlanSlotScope() { arm_plan_slot(); }
  ~PlanSlotScope() { clear_plan_slot(); }
  PlanSlotScope(const PlanSlotScope&) = delete;
  PlanSlotScope& operator=(const PlanSlotScope&) = delete;
};

}  // namespace shaped_cutter_xy_cache

// Keeps the plan when the slot is armed and empty and the plan has a level;
// drops it otherwise.
void store_offset_contour_plan(OffsetContourPlan plan);

// The held plan's levels at or inside the first inset −(r + allowance)
// (within 1e-4), in the plan's order, when the plan was made with a ring
// step within 1e-6 of `ring_step`; nothing otherwise or when none qualifies.
std::optional<std::vector<OffsetLevel>> filtered_offset_contours_for_contact(double r, double allowance,
                                                                            double ring_step);

}  // namespace core::gcode::pocket

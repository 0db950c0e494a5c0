/*
 * Packs the parts on the first sheet and, when new sheets are wanted, packs the copies that found
 * no room on further sheets until none are left, nothing more fits or kMaxAddedSheets is reached.
 * The job is used up by the run, as its parts, outlines and obstacles move into the plan. When the
 * packer returns nothing, no plan is returned, even if some sheets were already filled.
 */
#include <algorithm>
#include <utility>

#include "app/model/drawing_ops/nest_prepare.hpp"

namespace app::drawing_ops {

using core::nesting::NestPart;
using core::nesting::Placement;
using core::nesting::UnplacedCopy;
using core::nesting::UnplacedReason;

NestPacker default_nest_packer() {
  return [](std::span<const NestPart> parts, const core::nesting::NestSettings& settings,
            const std::atomic<bool>& cancel) { return core::nesting::nest_cancellable(parts, settings, cancel); };
}

std::optional<NestPlan> NestJob::run(const std::atomic<bool>& cancel, const NestPacker& packer) && {
  std::optional<core::nesting::NestResult> first = packer(nest_parts, settings, cancel);
  if (!first) return std::nullopt;
  NestPlan plan;
  plan.parts = std::move(parts);
  plan.outlines = std::move(outlines);
  plan.obstacles = std::move(obstacles);
  plan.placements = std::move(first->placements);
  plan.unplaced = std::move(first->unplaced);
  plan.used_fraction = first->utilization;
  plan.refused = std::move(first->refused);
  if (!new_sheets) {
    plan.leftover = plan.unplaced;
  } else {
    std::vector<UnplacedCopy> retry;
    std::vector<UnplacedCopy> rest;
    // Only copies without room are tried again; the others go straight to the leftovers.
    for (const UnplacedCopy& entry : plan.unplaced) {
      (entry.reason == UnplacedReason::NoRoom ? retry : rest).push_back(entry);
    }
    core::nesting::NestSettings added = settings;
    // The obstacles apply to the first sheet only.
    added.obstacles.clear();
    while (!retry.empty() && plan.sheet_placements.size() < kMaxAddedSheets) {
      std::vector<NestPart> sheet_parts;
      sheet_parts.reserve(retry.size());
      // Each copy becomes a part of its own, so a placement's part is an index into retry. If
      // retry[2] is copy 3 of part 5, a placement of part 2 is changed back to part 5, copy 3.
      for (const UnplacedCopy& entry : retry) {
        NestPart part;
        if (entry.part < nest_parts.size()) part.polygons = nest_parts[entry.part].polygons;
        part.copies = 1;
        sheet_parts.push_back(std::move(part));
      }
      std::optional<core::nesting::NestResult> packed = packer(sheet_parts, added, cancel);
      if (!packed) return std::nullopt;
      // Another round would get the same input again.
      if (packed->placements.empty()) break;
      std::vector<bool> taken(retry.size(), false);
      std::vector<Placement> sheet;
      for (Placement placement : packed->placements) {
        // A copy is taken once at most, even if the packer returns it twice.
        if (placement.part >= retry.size() || taken[placement.part]) continue;
        taken[placement.part] = true;
        const UnplacedCopy& entry = retry[placement.part];
        placement.part = entry.part;
        placement.copy = entry.copy;
        sheet.push_back(placement);
      }
      plan.sheet_placements.push_back(std::move(sheet));
      std::vector<UnplacedCopy> left;
      for (std::size_t i = 0; i < retry.size(); ++i) {
        if (!taken[i]) left.push_back(retry[i]);
      }
      retry = std::move(left);
    }
    plan.leftover = std::move(rest);
    plan.leftover.insert(plan.leftover.end(), retry.begin(), retry.end());
    // Brings the two joined lists back into order by part and copy.
    std::stable_sort(plan.leftover.begin(), plan.leftover.end(), [](const UnplacedCopy& a, const UnplacedCopy& b) {
      return std::pair(a.part, a.copy) < std::pair(b.part, b.copy);
    });
  }
  nest_parts = {};
  settings = {};
  return plan;
}

}  // namespace app::drawing_ops

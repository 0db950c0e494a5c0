/*
 * Numbers each immutable line list as it is wrapped, then compares that id with the one an owner
 * last uploaded, so changed lines must arrive as a new set.
 */
#include "app/model/sim3d/line_sets.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace app::sim3d {

LineSet LineSet::make(std::vector<LineInstance> instances) {
  static std::atomic<std::uint64_t> next_id{1};
  LineSet set;
  set.id = next_id.fetch_add(1);
  Box3 box;
  // An inverted box lets the first real coordinate replace both ends of its axis.
  box.min = {INFINITY, INFINITY, INFINITY};
  box.max = {-INFINITY, -INFINITY, -INFINITY};
  bool any = false;
  for (const LineInstance& line : instances) {
    for (const Vec3f& p : {line.a, line.b}) {
      for (int k = 0; k < 3; ++k) {
        if (std::isnan(p[k])) continue;
        box.min[k] = std::min(box.min[k], p[k]);
        box.max[k] = std::max(box.max[k], p[k]);
        any = true;
      }
    }
  }
  if (any) set.bounds = box;
  set.instances = std::make_shared<const std::vector<LineInstance>>(std::move(instances));
  return set;
}

LinesPrepare prepare_lines(OwnerLines& owner, const LinesCall& call) {
  LinesPrepare prepare;
  if (owner.uploaded_set != call.set.id) {
    prepare.upload = true;
    owner.uploaded_set = call.set.id;
    // Kept across frames, because later calls with the same id skip this block and still need the
    // count.
    owner.uploaded = uploaded_instances(call.set.size());
  }
  prepare.draw_count = std::min(owner.uploaded, call.draw_limit);
  return prepare;
}

}  // namespace app::sim3d

/*
 * Nests copies of parts by fitting their bounding boxes into a list of free rectangles.
 * pack_rectangles makes one record per copy and hands the records to pack_in_order once for each
 * of five sort orders. There split_free carves the obstacles, then each chosen box, out of the
 * free list, and better_packing picks the order to keep. Packing works in a frame whose origin is
 * the start corner, so obstacles are mirrored into it and the chosen positions are mirrored back
 * at the end.
 */
#include "core/geometry/nesting/rect_pack.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace core::nesting::rect_pack {

namespace {

constexpr double kEps = 1e-7;

// One copy waiting for a place. w and h are the unturned bounding box that gets packed; area is
// the part's own area and only feeds the scores.
struct CopyRecord {
  std::uint32_t part = 0;
  std::uint32_t copy = 0;
  double w = 0.0;
  double h = 0.0;
  double area = 0.0;
};

struct Slot {
  bool placed = false;
  double x = 0.0;
  double y = 0.0;
  bool turned = false;  // 90 degrees
};

struct Packing {
  std::vector<Slot> slots;  // by copy record index
  std::size_t count = 0;
  double area = 0.0;
  double envelope = 0.0;
};

using Key = std::pair<double, double>;

// Keys are compared as pairs, larger first, the second value breaking ties. In order 0 boxes of 20
// x 10 and 5 x 40 tie at 200, and the second goes first because 40 > 20.
Key order_key(int order, const CopyRecord& r) {
  switch (order) {
    case 0: return {r.w * r.h, std::max(r.w, r.h)};
    case 1: return {std::max(r.w, r.h), std::min(r.w, r.h)};
    case 2: return {r.h, r.w};
    case 3: return {r.w, r.h};
    default: return {r.w + r.h, r.w * r.h};
  }
}

Packing pack_in_order(const std::vector<CopyRecord>& records, int order, const std::vector<FreeRect>& obstacles,
                      double width, double height, double gap, bool may_turn) {
  std::vector<std::size_t> sequence(records.size());
  for (std::size_t i = 0; i < sequence.size(); ++i) sequence[i] = i;
  // Stable, so copies with equal keys keep their record order and the packing is repeatable.
  std::stable_sort(sequence.begin(), sequence.end(), [&](std::size_t a, std::size_t b) {
    return order_key(order, records[a]) > order_key(order, records[b]);
  });

  // Every box is packed with the gap added to its far sides, so the sheet is widened by one gap
  // too; otherwise the last box could not touch the far edge.
  std::vector<FreeRect> free{FreeRect{0.0, 0.0, width + gap, height + gap}};
  for (const FreeRect& obstacle : obstacles) split_free(free, obstacle);

  Packing packing;
  packing.slots.resize(records.size());
  double reach_x = 0.0;
  double reach_y = 0.0;
  for (std::size_t index : sequence) {
    const CopyRecord& r = records[index];
    bool found = false;
    FreeRect best{};
    bool best_turned = false;
    double best_top = 0.0;
    double best_leftover = 0.0;
    // The turned box is tried after all unturned positions and must be strictly better to replace
    // one, so ties stay unturned.
    for (int turn = 0; turn < (may_turn ? 2 : 1); ++turn) {
      const double w = (turn ? r.h : r.w) + gap;
      const double h = (turn ? r.w : r.h) + gap;
      for (const FreeRect& f : free) {
        if (!(w <= f.w + kEps && h <= f.h + kEps)) continue;
        const double top = f.y + h;
        const double leftover = std::min(f.w - w, f.h - h);
        bool better = !found;
        if (found) {
          // Lowest top edge wins, then smallest x, then the tightest fit. Within kEps two values
          // count as equal, so rounding noise does not decide.
          if (top < best_top - kEps) {
            better = true;
          } else if (std::fabs(top - best_top) <= kEps) {
            if (f.x < best.x - kEps) {
              better = true;
            } else if (std::fabs(f.x - best.x) <= kEps && leftover < best_leftover - kEps) {
              better = true;
            }
          }
        }
        if (better) {
          found = true;
          // Holds the box with its gap, not the free rectangle it was found in, because this is
          // what split_free must remove.
          best = FreeRect{f.x, f.y, w, h};
          best_turned = turn == 1;
          best_top = top;
          best_leftover = leftover;
        }
      }
    }
    // A copy without room is skipped, and smaller ones later in the sequence still get their try.
    if (!found) continue;
    packing.slots[index] = Slot{true, best.x, best.y, best_turned};
    split_free(free, best);
    ++packing.count;
    packing.area += r.area;
    // The reach leaves out the gap, so the envelope measures material only.
    reach_x = std::max(reach_x, best.x + (best_turned ? r.h : r.w));
    reach_y = std::max(reach_y, best.y + (best_turned ? r.w : r.h));
  }
  packing.envelope = reach_x * reach_y;
  return packing;
}

// More copies win, then more part area, then a smaller envelope. All tests are strict, so on a tie
// the earlier order stays.
bool better_packing(const Packing& candidate, const Packing& best) {
  if (candidate.count != best.count) return candidate.count > best.count;
  const double tolerance = (std::max(std::fabs(candidate.area), std::fabs(best.area)) + 1.0) * kEps;
  if (std::fabs(candidate.area - best.area) > tolerance) return candidate.area > best.area;
  return candidate.envelope < best.envelope - (std::fabs(best.envelope) + 1.0) * kEps;
}

}  // namespace

void split_free(std::vector<FreeRect>& free, const FreeRect& p) {
  std::vector<FreeRect> next;
  next.reserve(free.size() + 4);
  // Also drops pieces of negative size, which arise where the placed rectangle sticks out past the
  // free one: with p.x = -1 and f.x = 0 the left piece is -1 wide.
  auto keep = [&next](const FreeRect& r) {
    if (r.w > kEps && r.h > kEps) next.push_back(r);
  };
  for (const FreeRect& f : free) {
    const bool overlaps = f.x < p.x + p.w - kEps && p.x < f.x + f.w - kEps && f.y < p.y + p.h - kEps &&
                          p.y < f.y + f.h - kEps;
    if (!overlaps) {
      next.push_back(f);
      continue;
    }
    keep(FreeRect{f.x, f.y, p.x - f.x, f.h});
    keep(FreeRect{p.x + p.w, f.y, f.x + f.w - p.x - p.w, f.h});
    keep(FreeRect{f.x, f.y, f.w, p.y - f.y});
    keep(FreeRect{f.x, p.y + p.h, f.w, f.y + f.h - p.y - p.h});
  }
  std::vector<bool> present(next.size(), true);
  // Whatever fits in b also fits in a, so b can go. Skipping entries already removed keeps one of
  // two equal rectangles.
  for (std::size_t i = 0; i < next.size(); ++i) {
    if (!present[i]) continue;
    const FreeRect& a = next[i];
    for (std::size_t j = 0; j < next.size(); ++j) {
      if (j == i || !present[j]) continue;
      const FreeRect& b = next[j];
      if (b.x >= a.x - kEps && b.y >= a.y - kEps && b.x + b.w <= a.x + a.w + kEps && b.y + b.h <= a.y + a.h + kEps) {
        present[j] = false;
      }
    }
  }
  free.clear();
  for (std::size_t i = 0; i < next.size(); ++i) {
    if (present[i]) free.push_back(next[i]);
  }
}

NestResult pack_rectangles(std::span<const NestPart> parts, const NestSettings& settings) {
  const double gap = detail::clean_length(settings.gap);
  const Bounds usable = detail::usable_rectangle(settings);

  NestResult result;
  std::vector<CopyRecord> records;
  std::vector<Bounds> part_bounds(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto bounds = outline_bounds(parts[i].polygons);
    const auto part = static_cast<std::uint32_t>(i);
    // Such a part gets no records, so its default entry in part_bounds is never read.
    if (!bounds) {
      for (std::uint32_t c = 0; c < parts[i].copies; ++c) {
        result.unplaced.push_back(UnplacedCopy{part, c, UnplacedReason::NoOutline});
      }
      continue;
    }
    part_bounds[i] = *bounds;
    const double area = detail::part_area(parts[i]);
    for (std::uint32_t c = 0; c < parts[i].copies; ++c) {
      records.push_back(CopyRecord{part, c, bounds->width(), bounds->height(), area});
    }
  }
  if (!detail::usable_is_valid(usable)) {
    for (const CopyRecord& r : records) result.unplaced.push_back(UnplacedCopy{r.part, r.copy, UnplacedReason::TooLarge});
    detail::sort_result(result);
    return result;
  }

  const bool right = settings.start_corner == StartCorner::BottomRight || settings.start_corner == StartCorner::TopRight;
  const bool top = settings.start_corner == StartCorner::TopLeft || settings.start_corner == StartCorner::TopRight;
  const double width = usable.width();
  const double height = usable.height();
  const bool may_turn = settings.rotation == Rotation::QuarterTurns || settings.rotation == Rotation::AnyAngle;

  std::vector<FreeRect> obstacles;
  for (const PolygonF64& polygon : settings.obstacles) {
    const auto b = outline_bounds({polygon});
    if (!b) continue;
    const double x0 = right ? usable.max_x - b->max_x : b->min_x - usable.min_x;
    const double y0 = top ? usable.max_y - b->max_y : b->min_y - usable.min_y;
    // The gap is added on the far sides only; on the near sides the gap carried by the
    // neighbouring copy keeps the distance.
    obstacles.push_back(FreeRect{x0, y0, b->width() + gap, b->height() + gap});
  }

  Packing best;
  for (int order = 0; order < 5; ++order) {
    Packing packing = pack_in_order(records, order, obstacles, width, height, gap, may_turn);
    // Order 0 is taken unconditionally, so best.slots has one entry per record even when nothing
    // could be placed.
    if (order == 0 || better_packing(packing, best)) best = std::move(packing);
  }

  double placed_area = 0.0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const CopyRecord& r = records[i];
    const Slot& slot = best.slots[i];
    if (!slot.placed) {
      // NoRoom means the box would fit the bare usable rectangle; obstacles are not considered
      // here.
      const bool fits = (r.w <= width + kEps && r.h <= height + kEps) ||
                        (may_turn && r.h <= width + kEps && r.w <= height + kEps);
      result.unplaced.push_back(UnplacedCopy{r.part, r.copy, fits ? UnplacedReason::NoRoom : UnplacedReason::TooLarge});
      continue;
    }
    const double w = slot.turned ? r.h : r.w;
    const double h = slot.turned ? r.w : r.h;
    const double x0 = right ? usable.max_x - slot.x - w : usable.min_x + slot.x;
    const double y0 = top ? usable.max_y - slot.y - h : usable.min_y + slot.y;
    const Bounds& pb = part_bounds[r.part];
    // The turn is about the centre of the part's box, which it leaves in place, so the shift is
    // simply from the old centre to the centre of the packed box.
    const double cx = (pb.min_x + pb.max_x) * 0.5;
    const double cy = (pb.min_y + pb.max_y) * 0.5;
    Placement placement;
    placement.min_x = x0;
    placement.min_y = y0;
    placement.max_x = x0 + w;
    placement.max_y = y0 + h;
    placement.pivot_x = cx;
    placement.pivot_y = cy;
    placement.part = r.part;
    placement.copy = r.copy;
    placement.angle_deg = slot.turned ? 90.0 : 0.0;
    placement.dx = x0 + w / 2.0 - cx;
    placement.dy = y0 + h / 2.0 - cy;
    result.placements.push_back(placement);
    placed_area += r.area;
  }
  const double usable_area = width * height;
  result.utilization = usable_area > 0.0 ? std::clamp(placed_area / usable_area, 0.0, 1.0) : 0.0;
  detail::sort_result(result);
  return result;
}

}  // namespace core::nesting::rect_pack

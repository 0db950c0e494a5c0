/*
 * Works out where the centre of a round cutter may stand in pocket polygons. A request passes
 * through a memo, and on a miss each pocket is inset on its own. A pocket without islands takes a
 * stepped inward offset; one with islands joins two routes, the outline's inset minus the grown
 * islands and the stepped inset of the whole shape. Small scraps left by clipping stay where the
 * cutter's disc would sweep enough area that the larger pieces leave. The memos are the shared
 * state: one for the process behind its own lock, and one for each thread.
 */
#include "core/gcode/pocket/tool_centre_inset.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/geometry/precision.hpp"
#include "core/geometry/robust_predicates.hpp"
#include "core/geometry/stable_hash.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {

using core::geometry::polygon_area;
using core::geometry::polygon_signed_area;
using core::geometry::ring_signed_area;
using core::geometry::RingPosition;
namespace robust = core::geometry::robust;

namespace {

// At or below this radius the insets hand back their input, and the new-stock test keeps nothing.
constexpr double kNoRadius = 1e-9;

bool near_point(const PointF64& a, const PointF64& b) {
  return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

// The ring without a closing duplicate, turned so that its area has the
// wanted sign, and closed again.
RingF64 oriented_ring(const RingF64& input, bool want_ccw) {
  RingF64 ring = input;
  // A last point that only nearly equals the first is dropped, so that the push below can close
  // the ring with an exact copy.
  if (ring.size() >= 2 && near_point(ring.back(), ring.front())) ring.pop_back();
  const double area = ring_signed_area(closed_ring(ring));
  // Both comparisons are strict, so a ring of zero area, which has no direction, keeps its order.
  if (ring.size() >= 2 && (want_ccw ? area < 0 : area > 0)) std::reverse(ring.begin(), ring.end());
  if (!ring.empty() && !near_point(ring.back(), ring.front())) ring.push_back(ring.front());
  return ring;
}

// Splits pieces by |signed area| into those at or above the threshold and
// the rest, keeping their order.
std::pair<Polygons, Polygons> split_by_area(Polygons pieces, double threshold) {
  Polygons big, small;
  for (PolygonF64& p : pieces) {
    if (std::fabs(polygon_signed_area(p)) >= threshold) {
      big.push_back(std::move(p));
    } else {
      small.push_back(std::move(p));
    }
  }
  return {std::move(big), std::move(small)};
}

Polygons concat(Polygons a, const Polygons& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The pieces with an interior point strictly inside the outer ring and
// strictly outside every hole of the pocket polygon.
Polygons inside_pocket(const Polygons& pieces, const PolygonF64& pocket) {
  Polygons out;
  for (const PolygonF64& piece : pieces) {
    // One interior point decides for the whole piece, which is kept or dropped uncut. A piece that
    // yields no such point is dropped.
    auto p = interior_point(piece);
    if (!p) continue;
    if (robust::point_ring_position(*p, pocket.exterior) != RingPosition::Inside) continue;
    bool clear = std::all_of(pocket.holes.begin(), pocket.holes.end(), [&](const RingF64& h) {
      return robust::point_ring_position(*p, h) == RingPosition::Outside;
    });
    if (clear) out.push_back(piece);
  }
  return out;
}

// Builds the centres in two ways and merges them. c1 is the inset of the outline alone minus the
// grown islands; c2 is the stepped inset of the pocket with its holes. When one is empty the other
// is used alone, otherwise c1 is the base and c2 only adds to it.
Polygons inset_polygon_with_holes(const PolygonF64& pocket, double r) {
  const double u = mm_length();
  const Polygons keep = grow_island_keepouts(pocket.holes, r);
  const PolygonF64 outer = ensure_ccw_outer(PolygonF64{closed_ring(pocket.exterior), {}});
  Polygons oi = walk_inset_connected(outer, r);
  if (oi.empty()) oi = offset_round({outer}, -r);
  Polygons c1 = oi.empty() ? Polygons{} : keep.empty() ? oi : region_difference(oi, keep);
  c1 = clip_centres_to_machinable(std::move(c1), pocket, keep, r);
  Polygons c2 = clip_centres_to_machinable(walk_inset_connected(pocket, r), pocket, keep, r);

  Polygons res;
  if (c2.empty()) {
    res = c1;
  } else if (c1.empty()) {
    res = c2;
  } else {
    // The stepped inset of the whole polygon may reach places the outer
    // inset minus the keep-outs misses; add those that matter.
    Polygons g = offset_round(c1, std::max(0.08 * r, 0.04 * u));
    if (g.empty()) g = c1;
    // With r = 3 mm, c1 was grown by 0.24 mm, so thin rims along shared edges vanish here. A
    // leftover of 4.5 mm² or more is added outright; a smaller one must first show that it reaches
    // new stock.
    auto [big, small] = split_by_area(region_difference(c2, g), std::max(0.5 * r * r, 0.05 * u * u));
    Polygons added = concat(std::move(big), pieces_reaching_new_stock(std::move(small), c1, r));
    res = added.empty() ? c1 : region_union(concat(c1, added));
  }
  Polygons kept = inside_pocket(res, pocket);
  // If no merged piece passes the interior test, the pieces of c1 get the same test on their own.
  // The result can still be empty.
  if (kept.empty()) kept = inside_pocket(c1, pocket);
  return kept;
}

void write_u64(core::geometry::StableHasher64& h, std::uint64_t v) {
  unsigned char bytes[8];
  // Shifting puts the lowest byte first whatever the machine's byte order, so equal values hash
  // alike everywhere.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
  h.write(bytes, sizeof bytes);
}

// Hashes the bit pattern, so 0.0 and -0.0 give different keys; such a pair of requests merely
// fails to share a result.
void write_f64(core::geometry::StableHasher64& h, double v) { write_u64(h, std::bit_cast<std::uint64_t>(v)); }

void write_ring(core::geometry::StableHasher64& h, const RingF64& ring) {
  // The count goes first, so that moving a point from the end of one ring to the start of the next
  // changes the hashed bytes.
  write_u64(h, ring.size());
  for (const PointF64& p : ring) {
    write_f64(h, p.x);
    write_f64(h, p.y);
  }
}

InsetMemo& process_memo() {
  static InsetMemo memo;
  return memo;
}

// Requests too small for the process-wide memo, remembered by each thread:
// a pocket asks for the centres of its outline at its radius three times
// over (whether the cutter fits, its rest check, the pieces its rings miss),
// and the stepped inset of a wide outline costs many offsets however few
// points the outline has.
constexpr std::size_t kRecentPerThread = 4;

InsetMemo& thread_memo() {
  // With a smallest size of 0, every request that has a polygon qualifies.
  thread_local InsetMemo memo(kRecentPerThread, 0);
  return memo;
}

}  // namespace

// --- memo ----------------------------------------------------------------------

std::uint64_t InsetMemo::key(const Polygons& polygons, double r, double multiplier) {
  core::geometry::StableHasher64 h;
  write_f64(h, r);
  write_f64(h, multiplier);
  for (const PolygonF64& p : polygons) {
    write_ring(h, p.exterior);
    for (const RingF64& hole : p.holes) write_ring(h, hole);
  }
  return h.finish();
}

std::optional<Polygons> InsetMemo::find(std::uint64_t key) const {
  std::lock_guard lock(mutex_);
  for (const auto& [k, value] : entries_) {
    // The copy is made while the lock is held, so a later eviction by another thread cannot touch
    // what the caller received.
    if (k == key) return value;
  }
  return std::nullopt;
}

void InsetMemo::insert(std::uint64_t key, const Polygons& result) {
  std::lock_guard lock(mutex_);
  // Without this check a memo of capacity 0 would go on to pop from an empty deque, which is
  // undefined.
  if (capacity_ == 0) return;
  if (entries_.size() >= capacity_) entries_.pop_front();
  entries_.emplace_back(key, result);
}

std::size_t InsetMemo::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

Polygons InsetMemo::inset(const Polygons& polygons, double r, const Compute& compute) {
  if (polygons.empty() || point_count(polygons) < smallest_) return compute(polygons, r);
  const std::uint64_t k = key(polygons, r, core::geometry::clipper_multiplier());
  if (auto hit = find(k)) return std::move(*hit);
  // Runs without the lock. If compute throws, nothing has been stored and the next request tries
  // again.
  Polygons result = compute(polygons, r);
  insert(k, result);
  return result;
}

// --- tool-centre regions ---------------------------------------------------------

Polygons inset_tool_centres(const Polygons& polygons, double r) {
  // Comes before the memo is chosen, so a trivial request takes no slot in it.
  if (r <= kNoRadius) return polygons;
  InsetMemo& memo = point_count(polygons) >= InsetMemo::kSmallestRemembered ? process_memo() : thread_memo();
  return memo.inset(polygons, r, inset_tool_centres_uncached);
}

Polygons inset_tool_centres_uncached(const Polygons& polygons, double r) {
  Polygons out;
  for (const PolygonF64& pocket : polygons) {
    Polygons res = pocket.holes.empty() ? walk_inset_connected(pocket, r) : inset_polygon_with_holes(pocket, r);
    if (res.empty()) {
      res = clip_centres_to_machinable(offset_round({pocket}, -r), pocket, grow_island_keepouts(pocket.holes, r), r);
    }
    out.insert(out.end(), std::make_move_iterator(res.begin()), std::make_move_iterator(res.end()));
  }
  // Once one pocket has centres, pockets without any simply add nothing. Only when all came back
  // empty are the polygons offset together in a single call.
  if (!out.empty()) return out;
  return offset_round(polygons, -r);
}

PolygonF64 ensure_ccw_outer(const PolygonF64& polygon) {
  PolygonF64 out;
  out.exterior = closed_ring(oriented_ring(polygon.exterior, true));
  for (const RingF64& h : polygon.holes) out.holes.push_back(closed_ring(oriented_ring(h, false)));
  return out;
}

Polygons grow_island_keepouts(const std::vector<RingF64>& holes, double r) {
  Polygons keep;
  for (const RingF64& hole : holes) {
    // A closed triangle has four entries, its first point being repeated at the end.
    if (hole.size() < 4) continue;
    PolygonF64 island = ensure_ccw_outer(PolygonF64{closed_ring(hole), {}});
    Polygons grown = offset_round({island}, r);
    if (grown.empty()) {
      keep.push_back(std::move(island));
    } else {
      keep.insert(keep.end(), std::make_move_iterator(grown.begin()), std::make_move_iterator(grown.end()));
    }
  }
  return keep;
}

Polygons walk_inset_connected(const PolygonF64& polygon, double r) {
  if (r <= kNoRadius) return {polygon};
  const double u = mm_length();
  // A fifth of r, held between 0.06 and 0.28 mm. For r = 3 mm the step is 0.28: ten full steps
  // reach 2.8 and a last one of 0.2 lands on r. For r = 1 mm it is 0.2, five steps.
  const double step = std::min(std::max(0.2 * r, 0.06 * u), 0.28 * u);
  const double smallest_retry = 0.03 * u;
  Polygons cur{polygon};
  // The distance by which cur has been shrunk so far; the two must change together.
  double done = 0.0;
  while (r > done + 1e-9) {
    double m = std::min(step, r - done);
    Polygons next = offset_round(cur, -m);
    if (!next.empty()) {
      cur = std::move(next);
      done += m;
      continue;
    }
    // The step emptied the region. The whole remaining distance is tried in one offset before
    // shorter steps, and any result ends the walk.
    Polygons full = offset_round(cur, -(r - done));
    if (!full.empty()) return with_exact_walls(polygon, full, r);
    bool advanced = false;
    // A failed step of 0.28 mm is retried at 0.14, 0.07 and 0.035; the next half, 0.0175, is below
    // the limit. cur is still the last region that was not empty.
    for (m *= 0.5; m >= smallest_retry; m *= 0.5) {
      next = offset_round(cur, -m);
      if (!next.empty()) {
        cur = std::move(next);
        done += m;
        advanced = true;
        break;
      }
    }
    if (!advanced) break;
  }
  if (r <= done + 1e-4) return with_exact_walls(polygon, cur, r);
  // The walk stopped short of r, so cur would let the cutter too near the walls. The direct offset
  // replaces it, even if that is empty.
  return offset_round({polygon}, -r);
}

Polygons with_exact_walls(const PolygonF64& polygon, const Polygons& walked, double r) {
  Polygons exact = offset_round({polygon}, -r);
  if (exact.empty()) return walked;
  const double u = mm_length();
  // Growing the exact inset by 0.1 mm first forgives small drift between many short offsets and a
  // single one.
  const Polygons extra = region_difference(walked, offset_round(exact, 0.1 * u));
  const bool matters =
      std::any_of(extra.begin(), extra.end(), [&](const PolygonF64& p) { return polygon_area(p) >= 0.01 * u * u; });
  if (!matters) return exact;
  return region_union(concat(std::move(exact), walked));
}

Polygons pieces_reaching_new_stock(Polygons candidates, const Polygons& kept, double r) {
  if (r <= kNoRadius || candidates.empty()) return {};
  const double u = mm_length();
  const Polygons reach = offset_round(kept, r);
  const double threshold = std::max(0.25 * r * r, 0.05 * u * u);
  Polygons out;
  for (PolygonF64& c : candidates) {
    Polygons swept = offset_round({c}, r);
    // If nothing is kept, the candidate's whole swept area counts as new.
    Polygons fresh = reach.empty() ? std::move(swept) : region_difference(swept, reach);
    // Candidates are measured against the kept regions and not against each other, so two that
    // reach the same new stock both stay.
    if (total_area(fresh) >= threshold) out.push_back(std::move(c));
  }
  return out;
}

Polygons clip_centres_to_machinable(Polygons centres, const PolygonF64& polygon, const Polygons& keepouts, double r) {
  if (centres.empty()) return centres;
  Polygons x = region_intersection(centres, {polygon});
  if (!keepouts.empty() && !x.empty()) x = region_difference(x, keepouts);
  const double u = mm_length();
  auto [big, small] = split_by_area(std::move(x), std::max(0.05 * u * u, 1e-12));
  // Small pieces are compared with the big ones alone. If there are none, the whole disc counts:
  // at r = 3 mm at least 28 mm² against a threshold of 2.25.
  Polygons reaching = pieces_reaching_new_stock(std::move(small), big, r);
  return concat(std::move(big), reaching);
}

bool pocket_has_usable_tool_center_region(const PolygonF64& polygon, const core::gcode::gcode::GCodeConfig& config) {
  const double r = static_cast<double>(config.cutter_diameter) / 2.0;
  const double b = config.is_inch() ? static_cast<double>(core_types::units::kInchesPerMillimetre<float>) : 1.0;
  // In the configuration's unit: 0.05 for millimetres, about 7.75e-5 for inches. The polygon and
  // the cutter diameter must be in that unit too.
  const double threshold = std::max(0.05 * b * b, 1e-12);
  const Polygons centres = inset_tool_centres({polygon}, r);
  // A single region has to be large enough; areas are not added up.
  return std::any_of(centres.begin(), centres.end(),
                     [&](const PolygonF64& p) { return polygon_area(p) >= threshold; });
}

}  // namespace core::gcode::pocket

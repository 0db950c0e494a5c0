#pragma once
// Where the centre of a round cutter of radius r may stand inside pocket
// polygons so that the cutter stays inside the outline and clear of the
// islands. Inward offsets are taken in small steps so that narrow passages
// are followed down to their last usable scraps, islands are kept out by
// growing them on their own, and small fragments survive only where the
// cutter would remove material nothing else reaches.
//
// Polygons are in project units at the calling thread's precision
// multiplier; an empty result means the cutter fits nowhere.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

// The tool-centre regions of the polygons for radius r. Large requests (2000
// points or more) are remembered process-wide, the last four smaller ones by
// each thread: asking again with the same polygons, radius and precision
// multiplier returns a copy of the stored result.
Polygons inset_tool_centres(const Polygons& polygons, double r);

// The same without the memo.
Polygons inset_tool_centres_uncached(const Polygons& polygons, double r);

// Outer ring counter-clockwise, holes clockwise, every ring closed exactly.
PolygonF64 ensure_ccw_outer(const PolygonF64& polygon);

// Every hole ring of 4 points or more grown by r; a hole whose growth
// vanishes keeps itself as the keep-out. Shorter rings make no keep-out.
Polygons grow_island_keepouts(const std::vector<RingF64>& holes, double r);

// The polygon shrunk by r in steps of at most 0.28 mm, so that a passage
// the direct offset loses is still followed.
Polygons walk_inset_connected(const PolygonF64& polygon, double r);

// The direct inset of the polygon by r, joined by what the stepped inset
// found beyond it when that is at least 0.01 mm² of area.
Polygons with_exact_walls(const PolygonF64& polygon, const Polygons& walked, double r);

// The candidates whose disc of radius r sweeps at least max(0.25 r², 0.05 mm²)
// of area that the kept regions grown by r do not reach, in input order.
Polygons pieces_reaching_new_stock(Polygons candidates, const Polygons& kept, double r);

// The centres clipped to the pocket polygon and out of the keep-outs; pieces
// below 0.05 mm² stay only when they reach new stock.
Polygons clip_centres_to_machinable(Polygons centres, const PolygonF64& polygon, const Polygons& keepouts, double r);

// True when a cutter of the configuration's diameter has a centre region of
// at least 0.05 mm² in the polygon.
bool pocket_has_usable_tool_center_region(const PolygonF64& polygon, const core::gcode::gcode::GCodeConfig& config);

// The memo behind `inset_tool_centres`: at most 32 results (or as many as
// it is made for), the oldest insertion evicted first, looked up by a 64-bit
// key of the request. It holds its lock only while looking up or inserting,
// never while computing, so two threads missing on the same key both compute
// and both insert.
class InsetMemo {
 public:
  static constexpr std::size_t kCapacity = 32;
  static constexpr std::size_t kSmallestRemembered = 2000;  // points

  using Compute = std::function<Polygons(const Polygons&, double)>;

  InsetMemo() = default;
  // A memo of `capacity` results of requests of `smallest` points or more.
  InsetMemo(std::size_t capacity, std::size_t smallest) : capacity_(capacity), smallest_(smallest) {}

  // The memoised result of compute(polygons, r), for requests that qualify.
  Polygons inset(const Polygons& polygons, double r, const Compute& compute);

  // The key of a request: radius, precision multiplier and every ring's
  // point count and coordinates.
  static std::uint64_t key(const Polygons& polygons, double r, double multiplier);

  std::size_t size() const;

 private:
  std::optional<Polygons> find(std::uint64_t key) const;
  void insert(std::uint64_t key, const Polygons& result);

  std::size_t capacity_ = kCapacity;
  std::size_t smallest_ = kSmallestRemembered;
  mutable std::mutex mutex_;
  std::deque<std::pair<std::uint64_t, Polygons>> entries_;
};

}  // namespace core::gcode::pocket

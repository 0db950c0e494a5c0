#pragma once
// Nesting: copies of parts placed on one sheet without overlap, a gap
// between parts, a margin from the sheet edge, and clear of obstacles.
//
// `nest_cancellable` chooses between two methods: true-shape placement
// (shape_pack.hpp), which searches an occupancy grid and tests exact grown
// outlines, and rectangle packing (rect_pack.hpp), which packs bounding
// boxes. Both give the same `NestResult`. The call has no side effects, uses
// nothing random and may run on any thread; the clipping work of the
// true-shape method runs at the calling thread's precision multiplier. The
// true-shape method shares its independent searches among threads of its
// own, all joined before it returns; the plan does not depend on how many.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::nesting {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;

struct NestPart {
  // In project units, each an exterior ring with its holes.
  std::vector<PolygonF64> polygons;
  std::uint32_t copies = 0;
};

enum class Rotation : std::uint8_t {
  Keep = 0,          // the angle the part is drawn at
  Grain = 1,         // 0 or 180 degrees
  QuarterTurns = 2,  // 0, 90, 180 or 270 degrees
  AnyAngle = 3,      // 15-degree steps
};

// The corner of the sheet from which the parts fill out.
enum class StartCorner : std::uint8_t { BottomLeft = 0, BottomRight = 1, TopLeft = 2, TopRight = 3 };

struct NestSettings {
  // Shapes that are not nested; parts keep the full gap from them.
  std::vector<PolygonF64> obstacles;
  double sheet_min_x = 0.0;
  double sheet_min_y = 0.0;
  double sheet_max_x = 0.0;
  double sheet_max_y = 0.0;
  // Clear border inside the sheet edge; negative or NaN counts as 0.
  double margin = 0.0;
  // Clear space between parts and between parts and obstacles; negative or
  // NaN counts as 0.
  double gap = 0.0;
  bool true_shape = true;
  // Keep the holes of parts so that smaller parts may sit in them (true-shape
  // method only; otherwise every part is solid).
  bool parts_in_holes = false;
  Rotation rotation = Rotation::Keep;
  StartCorner start_corner = StartCorner::BottomLeft;
};

// A point p of the part goes to pivot + R(angle_deg)·(p − pivot) + (dx, dy).
struct Placement {
  // Bounds of the placed copy (the bounding box in rectangle packing).
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
  // Centre of the bounds of the part's exterior rings, before any turn.
  double pivot_x = 0.0;
  double pivot_y = 0.0;
  std::uint32_t part = 0;
  std::uint32_t copy = 0;
  // Counter-clockwise (y up), in [0, 360).
  double angle_deg = 0.0;
  double dx = 0.0;
  double dy = 0.0;
};

enum class UnplacedReason : std::uint8_t {
  NoOutline = 0,  // no finite exterior points, or nothing could be built from them
  TooLarge = 1,   // larger than the empty usable rectangle at every allowed angle
  NoRoom = 2,     // would fit the empty usable rectangle, but found no room
};

struct UnplacedCopy {
  std::uint32_t part = 0;
  std::uint32_t copy = 0;
  UnplacedReason reason = UnplacedReason::NoRoom;
};

// The plan for one sheet. Both lists are sorted by (part, copy).
struct NestResult {
  std::vector<Placement> placements;
  std::vector<UnplacedCopy> unplaced;
  // Placed area over usable area, in [0, 1].
  double utilization = 0.0;
  // Why nothing was nested, when more copies were asked for than
  // core_types::work_limits::kMaxNestCopies (a full sentence for the user;
  // both lists are then empty); empty otherwise.
  std::string refused;
};

struct Bounds {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
  double width() const { return max_x - min_x; }
  double height() const { return max_y - min_y; }
};

// The smallest rectangle holding every exterior point; holes do not count.
// Nothing when there is no point or a bound is not finite.
std::optional<Bounds> outline_bounds(const std::vector<PolygonF64>& polygons);

// Nests the parts on the sheet. More copies than the limit over all parts are
// refused before any work (see `NestResult::refused`). Nothing is returned
// only when the cancel flag was seen set (the true-shape method polls it;
// rectangle packing is quick and does not); then no partial plan is given.
std::optional<NestResult> nest_cancellable(std::span<const NestPart> parts, const NestSettings& settings,
                                           const std::atomic<bool>& cancel);

// --- shared by the two methods ----------------------------------------------

namespace detail {

// Negative or NaN lengths count as 0.
double clean_length(double value);

// The sheet shrunk by the cleaned margin on every side.
Bounds usable_rectangle(const NestSettings& settings);

// Finite bounds with the minimum below the maximum on both axes.
bool usable_is_valid(const Bounds& usable);

// Sum over the part's polygons of the absolute area, holes subtracted; rings
// need not repeat their first point.
double part_area(const NestPart& part);

// Every copy unplaced: TooLarge for parts with bounds, NoOutline otherwise.
NestResult nothing_placed(std::span<const NestPart> parts);

// Sorts both lists by (part, copy).
void sort_result(NestResult& result);

}  // namespace detail

}  // namespace core::nesting

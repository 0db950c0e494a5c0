#pragma once
// True-shape nesting. A piece is a part turned to one allowed angle in a
// normalised frame: a real point (x, y) maps to (x·s·sx, y·s·sy), with s
// making the usable rectangle's larger side 10000 frame units and (sx, sy)
// the signs that put the start corner at the lower left. Each piece has an
// outline grown by half the gap for exact tests and a coarser, further grown
// outline rasterised into a bit mask, tested word-wise against the sheet's
// occupancy grid. Candidates found on the grid, at the corner and next to
// recent pieces are pushed towards the corner, tested exactly and scored;
// the best is placed. Inside a part the even-odd rule over all its rings
// holds, so a point in a hole is outside the part.

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/geometry/nesting/nesting.hpp"

namespace core::nesting::shape_pack {

// A ring of frame points without a repeated closing point.
using Ring = std::vector<PointF64>;

struct Segment {
  PointF64 a;
  PointF64 b;
};

struct Region {
  std::vector<Ring> rings;  // at least 3 points each
  std::vector<Bounds> ring_bounds;
  Bounds bounds;

  // Rings of fewer than 3 points are dropped; nothing when none is left.
  static std::optional<Region> make(std::vector<Ring> rings);
};

inline constexpr std::uint32_t kCursorDone = std::numeric_limits<std::uint32_t>::max();

// A run of set cells in one mask row: cells start … start + length − 1.
struct MaskSpan {
  std::uint32_t row = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

// One part at one angle.
struct Variant {
  Region outline;         // grown by the exact growth
  Region raster_outline;  // grown by the raster growth
  std::vector<std::uint64_t> mask;  // mask_rows rows of words_per_row words, bit k = cell k
  std::uint32_t mask_rows = 0;
  std::uint32_t mask_cols = 0;
  std::uint32_t mask_words_per_row = 0;
  // Mask rows fullest first: the board test meets an occupied cell sooner.
  std::vector<std::uint32_t> row_order;
  // The mask's set cells as runs, longest first: a blocked run tells how far
  // the search may jump.
  std::vector<MaskSpan> spans;
  double angle = 0.0;  // degrees, in the frame
  Bounds true_bounds;
  PointF64 centroid;
  // Where the grid search resumes; kCursorDone once it has nothing left.
  std::uint32_t cursor = 0;
};

// Sheet occupancy: a set bit is an occupied cell.
struct Board {
  std::vector<std::uint64_t> bits;
  double origin_x = 0.0;
  double origin_y = 0.0;
  double cell = 1.0;
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
  std::uint32_t words_per_row = 0;

  Board(double origin_x, double origin_y, double cell, std::uint32_t cols, std::uint32_t rows);

  // Marks the cells whose centres lie inside the region moved by (dx, dy).
  void take(const Region& region, double dx, double dy);

  // Whether the variant's mask, its cell (0, 0) on grid cell (col, row),
  // meets no occupied cell. The mask must lie within the grid.
  bool mask_fits(const Variant& v, std::uint32_t col, std::uint32_t row) const;

  // The first position p ≥ from, numbered row × px + col with
  // px = cols − mask_cols + 1, at which the variant's mask fits; the number
  // of positions when none does. The mask must lie within the grid. Blocked
  // stretches are jumped over whole rather than tested cell by cell.
  std::uint64_t first_fit(const Variant& v, std::uint64_t from) const;
};

// A placed piece or the obstacles.
struct Placed {
  Region outline;  // exactly grown rings at their final place
  std::vector<std::uint32_t> refused;  // parts that found no contact position next to this
};

struct Layout {
  std::optional<Bounds> envelope;  // true bounds of the placed parts; obstacles do not count
  std::vector<Placed> placed;      // obstacles first, then parts in placing order
  Bounds usable;                   // in the frame
  double cell = 1.0;

  // Whether the variant moved by (dx, dy) lies in the usable rectangle and
  // neither touches nor overlaps any placed outline.
  bool valid(const Variant& v, double dx, double dy) const;
};

// The frame: scale and the start corner's signs.
struct Frame {
  double scale = 1.0;
  double sx = 1.0;
  double sy = 1.0;
};

// The part's rings in the frame, turned by angle_deg about the pivot (frame
// coordinates). Exteriors run counter-clockwise; rings without area become
// their bounding box grown by 0.5. Holes (clockwise) only with keep_holes.
std::vector<Ring> frame_rings(const std::vector<PolygonF64>& polygons, const Frame& frame, bool keep_holes,
                              double pivot_x, double pivot_y, double angle_deg);

// The rings offset by d (round joins outward, miter joins inward, a union
// for 0) at the thread's precision multiplier; nothing when no ring is left.
std::optional<Region> grow(const std::vector<Ring>& rings, double d);

// Edges of the region moved by (dx, dy) whose bounds meet the window.
std::vector<Segment> segments_in(const Region& region, const Bounds& window, double dx, double dy);

// How far the mover, at (dx, dy), can move towards −axis (0 for x, 1 for y)
// before it meets the fixed region: the least distance along the move from a
// vertex of either to an edge of the other, over the vertices whose other
// coordinate lies in [band_lo, band_hi] and the edges not parallel to the
// move. Distances below −1e-9 do not count, and those above count as at
// least 0. Infinite when nothing meets.
double contact_distance(const Region& mover, double dx, double dy, const Region& fixed, double band_lo,
                        double band_hi, int axis);

// The exact and raster growth distances for half gap h and cell c, at the
// thread's precision multiplier. For h > 0 every point of the exactly grown
// outline lies at least h from the part, and of the raster outline at least
// h plus a cell's half diagonal.
double exact_growth(double half_gap);
double raster_growth(double half_gap, double cell);

// The piece of a part at one angle, or nothing. A piece whose mask would
// be larger than the grid (grid_cols × grid_rows) gets no mask and a
// finished cursor: it can never be placed.
std::optional<Variant> build_variant(const std::vector<PolygonF64>& polygons, const Frame& frame, bool keep_holes,
                                     double pivot_x, double pivot_y, double angle_deg, double half_gap, double cell,
                                     std::uint32_t grid_cols, std::uint32_t grid_rows);

// Shares its work among one thread per processor the process may run on.
std::optional<NestResult> nest_true_shape(std::span<const NestPart> parts, const NestSettings& settings,
                                          const std::atomic<bool>& cancel);

// The same on at most `threads` threads, the calling one among them; the
// plan does not depend on the number.
std::optional<NestResult> nest_true_shape(std::span<const NestPart> parts, const NestSettings& settings,
                                          const std::atomic<bool>& cancel, std::size_t threads);

}  // namespace core::nesting::shape_pack

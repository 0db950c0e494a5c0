/*
 * Nests parts by their true outlines. nest_true_shape scales the sheet into a frame whose minimum
 * corner is the start corner and calls run_once for each set of angles, keeping the best run. A
 * run places copies greedily, large parts first: candidates come from a bitmap search on the Board
 * and from spots beside earlier pieces, are slid towards the corner and scored by the envelope
 * they leave. Board holds coarse cells and Layout exact outlines; both must receive every placed
 * piece. Workers spreads the independent steps over threads, and a raised cancel flag ends the
 * call without a result.
 */
#include "core/geometry/nesting/shape_pack.hpp"

#include <sched.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <utility>

#include "core/geometry/clipper_binding.hpp"
#include "core/geometry/precision.hpp"
#include "core/geometry/robust_predicates.hpp"

namespace core::nesting::shape_pack {

// Contents:
//   1. Rings, growth and regions
//   2. Board and masks
//   3. Exact fit test
//   4. Placement search

// =============================================================================
// 1. Rings, growth and regions
// =============================================================================

namespace {

// Reads the first point, so the ring must not be empty.
Bounds ring_bounds_of(const Ring& ring) {
  Bounds b{ring.front().x, ring.front().y, ring.front().x, ring.front().y};
  for (const PointF64& p : ring) {
    b.min_x = std::min(b.min_x, p.x);
    b.min_y = std::min(b.min_y, p.y);
    b.max_x = std::max(b.max_x, p.x);
    b.max_y = std::max(b.max_y, p.y);
  }
  return b;
}

Bounds unite(const Bounds& a, const Bounds& b) {
  return Bounds{std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
                std::max(a.max_y, b.max_y)};
}

Bounds moved(const Bounds& b, double dx, double dy) {
  return Bounds{b.min_x + dx, b.min_y + dy, b.max_x + dx, b.max_y + dy};
}

// Touching boxes count as meeting. The exact test treats touching outlines as a collision, so this
// filter must not drop them.
bool meet(const Bounds& a, const Bounds& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// Signed area: positive for a counter-clockwise ring with y upwards, negative for a clockwise one.
// An empty ring gives 0, as the loop never starts.
double shoelace(const Ring& ring) {
  double sum = 0.0;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  }
  return sum * 0.5;
}

// The stored boxes are shifted along with the points; every user filters by them before looking at
// a ring, so they must not fall out of step.
Region moved_region(const Region& region, double dx, double dy) {
  Region out = region;
  for (Ring& ring : out.rings) {
    for (PointF64& p : ring) p = PointF64{p.x + dx, p.y + dy};
  }
  for (Bounds& b : out.ring_bounds) b = moved(b, dx, dy);
  out.bounds = moved(out.bounds, dx, dy);
  return out;
}

// The arc tolerance the kernel's round joins are given for an offset by d.
double arc_tolerance(double d) { return std::min(std::fabs(d) * 0.02, 50.0); }

// The offset whose grown outline lies at least `target` from the rings
// everywhere. Round joins put their vertices on the true arc, a step θ apart
// with 1 − cos(θ/2) = tolerance/d (the tolerance capped at d/4, and at most
// d·π steps to the full turn, d in clipping units), but round each corner's
// number of steps to the nearest whole one and close the corner with the
// remainder: one chord may span 1.5 θ and lies d·cos(0.75 θ) from the corner.
// θ only shrinks as d grows, so θ at the target bounds it. Coordinates are cut
// to whole clipping units on the way in and rounded on the way out; 2.5 units
// cover both.
double covering_growth(double target) {
  const double m = core::geometry::clipper_multiplier();
  // The target must be above zero, since the next line divides by this value.
  const double wanted = target + 2.5 / m;
  const double share = std::min(arc_tolerance(wanted) / wanted, 0.25);
  const double step = std::max(2.0 * std::acos(1.0 - share), 2.0 / (wanted * m));
  // Worked example, leaving out the clipping units: for a target of 100 the tolerance is 2, the
  // share 0.02 and the step about 0.40. The longest chord then dips to cos(0.30) = 0.955 of the
  // offset, so the result is about 104.7.
  return wanted / std::cos(0.75 * step);
}

}  // namespace

// Rings with fewer than three points are dropped, and no region results if none remain. Entry r of
// ring_bounds always belongs to entry r of rings.
std::optional<Region> Region::make(std::vector<Ring> rings) {
  Region region;
  for (Ring& ring : rings) {
    if (ring.size() < 3) continue;
    // The box has to be taken before the next line moves the points out of the ring.
    region.ring_bounds.push_back(ring_bounds_of(ring));
    region.rings.push_back(std::move(ring));
  }
  if (region.rings.empty()) return std::nullopt;
  region.bounds = region.ring_bounds.front();
  for (const Bounds& b : region.ring_bounds) region.bounds = unite(region.bounds, b);
  return region;
}

// Scales and mirrors each ring into the frame, then turns it about the pivot, which is given in
// frame units. Exteriors come out counter-clockwise and holes clockwise whatever the input or the
// mirroring did, so signed sums over all rings subtract the holes.
std::vector<Ring> frame_rings(const std::vector<PolygonF64>& polygons, const Frame& frame, bool keep_holes,
                              double pivot_x, double pivot_y, double angle_deg) {
  const double radians = angle_deg * std::numbers::pi / 180.0;
  const double cs = std::cos(radians);
  const double sn = std::sin(radians);
  const double fx = frame.scale * frame.sx;
  const double fy = frame.scale * frame.sy;
  auto transform = [&](const RingF64& source) {
    Ring ring;
    ring.reserve(source.size());
    for (const PointF64& p : source) {
      const double x = p.x * fx - pivot_x;
      const double y = p.y * fy - pivot_y;
      ring.push_back(PointF64{pivot_x + cs * x - sn * y, pivot_y + sn * x + cs * y});
    }
    // Rings are closed implicitly, by joining the last point to the first. A repeated end point
    // would add an edge of no length.
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    return ring;
  };

  std::vector<Ring> out;
  for (const PolygonF64& polygon : polygons) {
    if (polygon.exterior.empty()) continue;
    Ring exterior = transform(polygon.exterior);
    const Bounds b = ring_bounds_of(exterior);
    const double area = exterior.size() >= 3 ? shoelace(exterior) : 0.0;
    const double side = std::max({b.width(), b.height(), 1.0});
    if (exterior.size() < 3 || std::fabs(area) <= side * side * 1e-9) {
      // Lines and slivers become thin solid strips.
      exterior = Ring{{b.min_x - 0.5, b.min_y - 0.5},
                      {b.max_x + 0.5, b.min_y - 0.5},
                      {b.max_x + 0.5, b.max_y + 0.5},
                      {b.min_x - 0.5, b.max_y + 0.5}};
    } else if (area < 0.0) {
      std::reverse(exterior.begin(), exterior.end());
    }
    out.push_back(std::move(exterior));
    if (!keep_holes) continue;
    for (const RingF64& source : polygon.holes) {
      Ring hole = transform(source);
      if (hole.size() < 3) continue;
      const double hole_area = shoelace(hole);
      if (std::fabs(hole_area) <= 1e-12) continue;
      if (hole_area > 0.0) std::reverse(hole.begin(), hole.end());
      out.push_back(std::move(hole));
    }
  }
  return out;
}

// Offsets the rings by d through the clipping library's integer coordinates and back. Outer paths
// and holes of the result land in one flat list, which the users read by the even-odd rule.
// Returns nothing when no ring is left, as when an inward offset consumes a narrow part.
std::optional<Region> grow(const std::vector<Ring>& rings, double d) {
  namespace geo = core::geometry;
  const double m = geo::clipper_multiplier();
  geo::ClipperPolygons paths;
  paths.reserve(rings.size());
  for (const Ring& ring : rings) {
    geo::ClipperPath path;
    path.points.reserve(ring.size());
    for (const PointF64& p : ring) path.points.push_back(geo::to_clipper_point(p, m));
    paths.push_back(geo::ClipperPolygon{std::move(path)});
  }
  const double tolerance = arc_tolerance(d);
  geo::ClipperPolygons result;
  if (d > 0.0) {
    result = geo::clipper_inflate(paths, geo::JoinType::Round, geo::EndType::Polygon, d, 2.0, tolerance);
  } else if (d < 0.0) {
    result = geo::clipper_inflate(paths, geo::JoinType::Miter, geo::EndType::Polygon, d, 2.0, tolerance);
  } else {
    result = geo::clipper_union(paths);
  }
  std::vector<Ring> out;
  for (const geo::ClipperPolygon& polygon : result) {
    for (const geo::ClipperPath& path : polygon) {
      Ring ring;
      ring.reserve(path.points.size());
      for (const geo::IntPoint& p : path.points) ring.push_back(geo::from_clipper_point(p, m));
      out.push_back(std::move(ring));
    }
  }
  return Region::make(std::move(out));
}

// Each outline grows by half the gap, so two grown outlines that just meet are one gap apart.
// Without a gap the outline shrinks by 0.02 instead, which lets parts lie edge to edge although
// touching outlines count as a collision.
double exact_growth(double h) { return h > 0.0 ? covering_growth(h) : h - 0.02; }

double raster_growth(double h, double cell) {
  // Adds half a cell's diagonal and 2 % to spare; for a cell of 10 that is about 7.21. Any point
  // is at most half a diagonal from a cell centre, so if two outlines grown by h shared a point,
  // their raster outlines would both cover that centre. Masks without a common cell therefore
  // prove that the exact outlines are apart.
  const double h2 = h + cell * 0.7071067811865476 * 1.02;
  return h2 > 0.0 ? covering_growth(h2) : h2;
}

// =============================================================================
// 2. Board and masks
// =============================================================================

namespace {

// Sets the cells (of a grid of cols × rows at origin, side c) whose centres
// lie inside the region moved by (dx, dy), by the even-odd rule.
void fill_cells(std::vector<std::uint64_t>& bits, std::uint32_t words_per_row, std::uint32_t cols,
                std::uint32_t rows, double origin_x, double origin_y, double c, const Region& region, double dx,
                double dy) {
  // Row j has its centre at origin_y + c * (j + 0.5). The range is clamped while still a double,
  // so the conversion to an unsigned row never sees a negative or oversized value.
  const double first = std::max(std::floor((dy + region.bounds.min_y - origin_y) / c - 0.5), 0.0);
  const double last = std::min(static_cast<double>(rows),
                               std::max(std::ceil((dy + region.bounds.max_y - origin_y) / c - 0.5), 0.0));
  std::vector<double> crossings;
  for (double jd = first; jd < last; jd += 1.0) {
    const auto j = static_cast<std::uint32_t>(jd);
    const double y = origin_y + c * (jd + 0.5);
    crossings.clear();
    for (std::size_t r = 0; r < region.rings.size(); ++r) {
      const Bounds& rb = region.ring_bounds[r];
      if (y < rb.min_y + dy || y > rb.max_y + dy) continue;
      const Ring& ring = region.rings[r];
      for (std::size_t k = 0, prev = ring.size() - 1; k < ring.size(); prev = k++) {
        const PointF64& a = ring[prev];
        const PointF64& b = ring[k];
        // An end point lying on the scan line counts for one side only, so a vertex shared by two
        // edges is not counted twice. Level edges never pass, which keeps the division below away
        // from zero.
        if ((y < a.y + dy) != (y < b.y + dy)) {
          crossings.push_back(dx + a.x + (y - (a.y + dy)) * (b.x - a.x) / (b.y - a.y));
        }
      }
    }
    std::sort(crossings.begin(), crossings.end());
    std::uint64_t* row = bits.data() + static_cast<std::size_t>(j) * words_per_row;
    // Sorted crossings pair up as entry and exit, so a hole's crossings split the run around it.
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
      // With origin 0, c = 10 and crossings at 12 and 38, from is ceil(0.7) = 1 and to is
      // floor(3.3) + 1 = 4: cells 1 to 3, whose centres are 15, 25 and 35.
      const double from = std::max(std::ceil((crossings[k] - origin_x) / c - 0.5), 0.0);
      const double to = std::min(static_cast<double>(cols),
                                 std::max(std::floor((crossings[k + 1] - origin_x) / c - 0.5) + 1.0, 0.0));
      // A stretch that lies between two cell centres covers no cell.
      if (!(from < to)) continue;
      const auto lo = static_cast<std::uint32_t>(from);
      const auto hi = static_cast<std::uint32_t>(to);
      for (std::uint32_t cell = lo; cell < hi;) {
        const std::uint32_t word = cell >> 6;
        const std::uint32_t bit = cell & 63;
        const std::uint32_t span = std::min<std::uint32_t>(64 - bit, hi - cell);
        // A full word is handled apart because shifting a 64-bit value by 64 is undefined.
        const std::uint64_t ones = span == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1);
        row[word] |= ones << bit;
        cell += span;
      }
    }
  }
}

}  // namespace

// Cells are stored row by row, 64 to a word with the lowest column in the lowest bit. Each row
// starts a new word, so 130 columns take three words.
Board::Board(double ox, double oy, double c, std::uint32_t n_cols, std::uint32_t n_rows)
    : origin_x(ox), origin_y(oy), cell(c), cols(n_cols), rows(n_rows), words_per_row((n_cols + 63) / 64) {
  bits.assign(static_cast<std::size_t>(rows) * words_per_row, 0);
}

// Cells are only ever set, never cleared; the cursors kept between copies rely on that. The shift
// need not be a multiple of the cell.
void Board::take(const Region& region, double dx, double dy) {
  fill_cells(bits, words_per_row, cols, rows, origin_x, origin_y, cell, region, dx, dy);
}

// Compares whole words, fullest mask row first so that a clash shows early. The mask must lie
// within the board at this position.
bool Board::mask_fits(const Variant& v, std::uint32_t col, std::uint32_t row) const {
  const std::uint32_t shift = col & 63;
  const std::uint32_t base = col >> 6;
  for (std::uint32_t r : v.row_order) {
    const std::uint64_t* grid = bits.data() + static_cast<std::size_t>(row + r) * words_per_row;
    const std::uint64_t* mask = v.mask.data() + static_cast<std::size_t>(r) * v.mask_words_per_row;
    for (std::uint32_t k = 0; k < v.mask_words_per_row; ++k) {
      const std::uint64_t m = mask[k];
      if (m == 0) continue;
      const std::uint32_t w = base + k;
      if (grid[w] & (m << shift)) return false;
      // A shifted mask word spills into the next board word. At column 70 the base is word 1 and
      // the shift 6, so the top 6 bits are tested against word 2. With no shift there is no spill,
      // and m >> 64 would be undefined.
      if (shift != 0 && w + 1 < words_per_row && (grid[w + 1] & (m >> (64 - shift)))) return false;
    }
  }
  return true;
}

namespace {

constexpr std::uint32_t kNoCell = std::numeric_limits<std::uint32_t>::max();

// The first set cell of the row in [from, to), or kNoCell.
std::uint32_t next_set(const std::uint64_t* row, std::uint32_t from, std::uint32_t to) {
  std::uint32_t w = from >> 6;
  std::uint64_t word = row[w] & (~std::uint64_t{0} << (from & 63));
  for (;;) {
    if (word != 0) {
      const std::uint32_t cell = (w << 6) + static_cast<std::uint32_t>(std::countr_zero(word));
      // The bit found may lie in the last word but past the end of the range.
      return cell < to ? cell : kNoCell;
    }
    ++w;
    if ((w << 6) >= to) return kNoCell;
    word = row[w];
  }
}

// The first clear cell of the row at or after `from`; `cols` when the row is
// set up to its end.
std::uint32_t next_clear(const std::uint64_t* row, std::uint32_t words, std::uint32_t cols, std::uint32_t from) {
  std::uint32_t w = from >> 6;
  std::uint64_t word = ~row[w] & (~std::uint64_t{0} << (from & 63));
  for (;;) {
    // The unused bits after the last column are clear as well, so the result is cut to cols.
    if (word != 0) return std::min((w << 6) + static_cast<std::uint32_t>(std::countr_zero(word)), cols);
    ++w;
    if (w >= words) return cols;
    word = ~row[w];
  }
}

}  // namespace

// Positions are numbered row by row, row * px + col, so the search prefers low rows and then low
// columns. It returns the first fit at or after `from`, or px * py if there is none. The mask must
// not exceed the board, or the unsigned differences wrap; the caller checks this.
std::uint64_t Board::first_fit(const Variant& v, std::uint64_t from) const {
  const std::uint64_t px = cols - v.mask_cols + 1;
  const std::uint64_t py = rows - v.mask_rows + 1;
  if (from >= px * py) return px * py;
  auto row = static_cast<std::uint32_t>(from / px);
  auto col = static_cast<std::uint32_t>(from % px);
  while (row < py) {
    bool fits = true;
    for (const MaskSpan& span : v.spans) {
      const std::uint64_t* grid = bits.data() + static_cast<std::size_t>(row + span.row) * words_per_row;
      const std::uint32_t begin = col + span.start;
      // Suppose a run of 5 starts at cell 10 and cells 12 to 20 are taken. The first blocked cell
      // is 12 and the next clear one 21, so the column moves on until the run starts at 21.
      const std::uint32_t blocked = next_set(grid, begin, begin + span.length);
      if (blocked == kNoCell) continue;
      // Every position whose run would still hold a cell of this blocked
      // stretch fails: go to where the run starts just past it.
      col = next_clear(grid, words_per_row, cols, blocked) - span.start;
      // The new column has not been checked against the other runs, so the test starts over with
      // the longest one. The column grew by at least one, which guarantees progress.
      fits = false;
      break;
    }
    if (fits) return static_cast<std::uint64_t>(row) * px + col;
    if (col >= px) {
      ++row;
      col = 0;
    }
  }
  return px * py;
}

// Prepares one part at one angle: its true bounds, the exact outline for Layout::valid, the raster
// outline with its bit mask for the Board, and the centroid for scoring. Nothing is returned when
// one of the regions vanishes. All coordinates are frame units before the placement shift.
std::optional<Variant> build_variant(const std::vector<PolygonF64>& polygons, const Frame& frame, bool keep_holes,
                                     double pivot_x, double pivot_y, double angle_deg, double half_gap, double cell,
                                     std::uint32_t grid_cols, std::uint32_t grid_rows) {
  std::vector<Ring> rings = frame_rings(polygons, frame, keep_holes, pivot_x, pivot_y, angle_deg);
  auto true_region = Region::make(rings);
  if (!true_region) return std::nullopt;
  auto outline = grow(rings, exact_growth(half_gap));
  if (!outline) return std::nullopt;
  auto raster = grow(rings, raster_growth(half_gap, cell));
  if (!raster) return std::nullopt;

  Variant v;
  v.angle = angle_deg;
  v.true_bounds = true_region->bounds;
  const Bounds& rb = raster->bounds;
  const double cols = std::max(std::ceil(rb.width() / cell), 1.0);
  const double rows = std::max(std::ceil(rb.height() / cell), 1.0);
  if (cols > grid_cols || rows > grid_rows || !std::isfinite(cols) || !std::isfinite(rows)) {
    // Larger than the board: it can never be placed, so no mask is built.
    v.mask_cols = cols > grid_cols ? grid_cols + 1 : static_cast<std::uint32_t>(cols);
    // One more than the grid marks the size as too large without converting a huge value. Only the
    // grid search is closed by kCursorDone: the start corner and the spots beside other pieces are
    // still tried with Layout::valid, so a piece filling the whole usable rectangle can be placed.
    v.mask_rows = rows > grid_rows ? grid_rows + 1 : static_cast<std::uint32_t>(rows);
    v.cursor = kCursorDone;
  } else {
    v.mask_cols = static_cast<std::uint32_t>(cols);
    v.mask_rows = static_cast<std::uint32_t>(rows);
    v.mask_words_per_row = (v.mask_cols + 63) / 64;
    v.mask.assign(static_cast<std::size_t>(v.mask_rows) * v.mask_words_per_row, 0);
    // Cell (0, 0) of the mask starts at the raster outline's minimum corner. Mask and board cells
    // coincide exactly when that corner is put on a cell corner of the board, as the grid search
    // does.
    fill_cells(v.mask, v.mask_words_per_row, v.mask_cols, v.mask_rows, rb.min_x, rb.min_y, cell, *raster, 0.0, 0.0);
    std::vector<int> filled(v.mask_rows, 0);
    for (std::uint32_t r = 0; r < v.mask_rows; ++r) {
      for (std::uint32_t k = 0; k < v.mask_words_per_row; ++k) {
        filled[r] += std::popcount(v.mask[static_cast<std::size_t>(r) * v.mask_words_per_row + k]);
      }
      // Rows without cells can never clash and are left out.
      if (filled[r] > 0) v.row_order.push_back(r);
    }
    std::stable_sort(v.row_order.begin(), v.row_order.end(),
                     [&filled](std::uint32_t a, std::uint32_t b) { return filled[a] > filled[b]; });
    for (std::uint32_t r : v.row_order) {
      const std::uint64_t* mask = v.mask.data() + static_cast<std::size_t>(r) * v.mask_words_per_row;
      std::uint32_t cell = 0;
      while ((cell = next_set(mask, cell, v.mask_cols)) != kNoCell) {
        const std::uint32_t end = next_clear(mask, v.mask_words_per_row, v.mask_cols, cell);
        v.spans.push_back(MaskSpan{r, cell, end - cell});
        cell = end;
        // Stops before next_set looks beyond the row: with 64 columns, cell 64 would select a
        // second word where the row has only one.
        if (cell >= v.mask_cols) break;
      }
    }
    // Long runs are the most likely to hit something and allow the longest jumps in first_fit, so
    // they are tested first.
    std::stable_sort(v.spans.begin(), v.spans.end(),
                     [](const MaskSpan& a, const MaskSpan& b) { return a.length > b.length; });
  }

  double area = 0.0;
  double cx = 0.0;
  double cy = 0.0;
  // Area-weighted centroid over all rings; clockwise holes contribute negatively and so are taken
  // out.
  for (const Ring& ring : true_region->rings) {
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const double cross = ring[j].x * ring[i].y - ring[i].x * ring[j].y;
      area += cross;
      cx += (ring[j].x + ring[i].x) * cross;
      cy += (ring[j].y + ring[i].y) * cross;
    }
  }
  area *= 0.5;
  // Without a usable area the division below would blow up, so the centre of the box stands in.
  if (std::fabs(area) < 1e-12) {
    v.centroid = PointF64{(v.true_bounds.min_x + v.true_bounds.max_x) * 0.5,
                          (v.true_bounds.min_y + v.true_bounds.max_y) * 0.5};
  } else {
    v.centroid = PointF64{cx / (6.0 * area), cy / (6.0 * area)};
  }
  // Moved out last, because rb above still refers to the raster's bounds.
  v.outline = std::move(*outline);
  v.raster_outline = std::move(*raster);
  return v;
}

// =============================================================================
// 3. Exact fit test
// =============================================================================

namespace {

// Appends to `out` the edges segments_in returns, and their bounds to
// `boxes` when given.
void append_segments_in(const Region& region, const Bounds& window, double dx, double dy, std::vector<Segment>& out,
                        std::vector<Bounds>* boxes = nullptr) {
  for (std::size_t r = 0; r < region.rings.size(); ++r) {
    // Whole rings are rejected by their box before any edge is looked at.
    if (!meet(moved(region.ring_bounds[r], dx, dy), window)) continue;
    const Ring& ring = region.rings[r];
    for (std::size_t k = 0, prev = ring.size() - 1; k < ring.size(); prev = k++) {
      const PointF64 a{ring[prev].x + dx, ring[prev].y + dy};
      const PointF64 b{ring[k].x + dx, ring[k].y + dy};
      const Bounds eb{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
      if (!meet(eb, window)) continue;
      out.push_back(Segment{a, b});
      // Pushed together with the segment, so index i means the same edge in both lists.
      if (boxes) boxes->push_back(eb);
    }
  }
}

}  // namespace

std::vector<Segment> segments_in(const Region& region, const Bounds& window, double dx, double dy) {
  std::vector<Segment> out;
  append_segments_in(region, window, dx, dy, out);
  return out;
}

namespace {

// Called for points already known to be in line with a segment; inside the segment's box then
// means on the segment.
bool in_bounds(const PointF64& p, const Bounds& b) {
  return p.x >= b.min_x && p.x <= b.max_x && p.y >= b.min_y && p.y <= b.max_y;
}

// Crossing, touching or overlapping along a line.
bool segments_meet(const Segment& s, const Bounds& sb, const Segment& t, const Bounds& tb) {
  using core::geometry::robust::orientation;
  const int o1 = orientation(s.a, s.b, t.a);
  const int o2 = orientation(s.a, s.b, t.b);
  const int o3 = orientation(t.a, t.b, s.a);
  const int o4 = orientation(t.a, t.b, s.b);
  // The ends of each segment lie strictly on opposite sides of the other. The tests below catch an
  // end point lying on the other segment, which also covers overlaps along a line.
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  if (o1 == 0 && in_bounds(t.a, sb)) return true;
  if (o2 == 0 && in_bounds(t.b, sb)) return true;
  if (o3 == 0 && in_bounds(s.a, tb)) return true;
  if (o4 == 0 && in_bounds(s.b, tb)) return true;
  return false;
}

// Even-odd over all rings of the region moved by (dx, dy), ray towards +x.
bool inside_region(const PointF64& p, const Region& region, double dx, double dy) {
  bool inside = false;
  for (std::size_t r = 0; r < region.rings.size(); ++r) {
    const Bounds& rb = region.ring_bounds[r];
    // The ray runs towards +x, so a ring wholly to the left of the point cannot be crossed.
    if (p.y < rb.min_y + dy || p.y > rb.max_y + dy || rb.max_x + dx < p.x) continue;
    const Ring& ring = region.rings[r];
    for (std::size_t k = 0, prev = ring.size() - 1; k < ring.size(); prev = k++) {
      const double ay = ring[prev].y + dy;
      const double by = ring[k].y + dy;
      // Counting only one side as "above" makes a ray through a vertex cross once, and skips level
      // edges, for which the division below would fail.
      if ((ay > p.y) == (by > p.y)) continue;
      const double ax = ring[prev].x + dx;
      const double bx = ring[k].x + dx;
      if (p.x < ax + (p.y - ay) * (bx - ax) / (by - ay)) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

// Decides whether a variant shifted by (dx, dy) lies inside the usable rectangle and clear of
// every placed outline. Outlines must neither touch nor cross, and neither may contain the other,
// but a piece may lie within another's hole.
bool Layout::valid(const Variant& v, double dx, double dy) const {
  const double e = cell * 1e-6;
  const Bounds tb = moved(v.true_bounds, dx, dy);
  // The true bounds are checked, not the grown ones: parts keep no gap from the sheet's edge. The
  // slack e lets a flush piece pass in spite of rounding.
  if (!(tb.min_x >= usable.min_x - e && tb.max_x <= usable.max_x + e && tb.min_y >= usable.min_y - e &&
        tb.max_y <= usable.max_y + e)) {
    return false;
  }
  const Bounds ob = moved(v.outline.bounds, dx, dy);
  // Scratch kept per thread: this runs for every candidate and every slide.
  thread_local std::vector<Segment> mine;
  thread_local std::vector<Segment> theirs;
  thread_local std::vector<Bounds> mine_bounds;
  thread_local std::vector<Bounds> theirs_bounds;
  for (const Placed& placed_piece : placed) {
    const Region& other = placed_piece.outline;
    if (!meet(ob, other.bounds)) continue;
    // Two edges can only meet where both boxes overlap, so edges outside this window are never
    // paired.
    const Bounds window{std::max(ob.min_x, other.bounds.min_x), std::max(ob.min_y, other.bounds.min_y),
                        std::min(ob.max_x, other.bounds.max_x), std::min(ob.max_y, other.bounds.max_y)};
    mine.clear();
    theirs.clear();
    mine_bounds.clear();
    theirs_bounds.clear();
    append_segments_in(v.outline, window, dx, dy, mine, &mine_bounds);
    append_segments_in(other, window, 0.0, 0.0, theirs, &theirs_bounds);
    for (std::size_t i = 0; i < mine.size(); ++i) {
      for (std::size_t j = 0; j < theirs.size(); ++j) {
        if (!meet(mine_bounds[i], theirs_bounds[j])) continue;
        if (segments_meet(mine[i], mine_bounds[i], theirs[j], theirs_bounds[j])) return false;
      }
    }
    // No edges meet at this point, so each ring is wholly inside or wholly outside the other
    // region and one of its points settles it.
    for (const Ring& ring : v.outline.rings) {
      if (inside_region(PointF64{ring.front().x + dx, ring.front().y + dy}, other, 0.0, 0.0)) return false;
    }
    // The opposite case, a placed piece swallowed by the new one, is not seen by the loop above.
    for (const Ring& ring : other.rings) {
      if (inside_region(ring.front(), v.outline, dx, dy)) return false;
    }
  }
  return true;
}

// =============================================================================
// 4. Placement search
// =============================================================================

namespace {

// Threads that share the independent steps of one nesting call: building
// pieces, searching the grid and testing candidates. Every job writes only
// its own slot and the slots are read in a fixed order afterwards, so the
// plan is the same on any number of threads. The threads live for the call
// and are joined when it ends.
class Workers {
 public:
  // Starts one thread fewer than asked for, because the caller works too; 0 or 1 starts none. The
  // multiplier is read here on the caller's thread and applied in each worker, so that all convert
  // coordinates alike.
  explicit Workers(std::size_t threads) : multiplier_(core::geometry::clipper_multiplier()) {
    for (std::size_t i = 1; i < threads; ++i) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        break;  // fewer threads to be had: the caller works with those started
      }
    }
  }
  ~Workers() {
    {
      // Set under the lock, so a worker about to sleep either sees the flag or is already waiting
      // when the wake-up comes.
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_all();
    threads_.clear();  // joins
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Runs job(i) for every i in [0, n) and returns once all have ended; the
  // calling thread takes part. The first exception a job throws is thrown
  // here, after the others have ended. A worker that wakes only after the
  // others have done every job is not waited for.
  // With `share` clear the calling thread does every job itself.
  void run(std::size_t n, const std::function<void(std::size_t)>& job, bool share = true) {
    if (n == 0) return;
    // Done in place, without locks or waking. An exception here leaves at once and the remaining
    // jobs are not run.
    if (!share || threads_.empty() || n == 1) {
      for (std::size_t i = 0; i < n; ++i) job(i);
      return;
    }
    {
      // The whole batch is set up before its number changes under the same lock, so a worker that
      // sees the new number also sees its job and count.
      std::lock_guard lock(mutex_);
      job_ = &job;
      count_ = n;
      next_.store(0);
      finished_.store(0);
      fault_ = nullptr;
      ++batch_;
    }
    wake_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    // Counting finished jobs is not enough: a worker may still be about to ask for one more index,
    // and the next batch must not reset the counters under it.
    done_.wait(lock, [this] { return finished_.load() == count_ && active_ == 0; });
    // A worker that wakes late finds no job and goes back to sleep instead of using a function
    // object that may be gone.
    job_ = nullptr;
    if (fault_) std::rethrow_exception(std::exchange(fault_, nullptr));
  }

 private:
  // Takes jobs until none is left; job_ and count_ stay put meanwhile,
  // since the batch cannot end while this thread is counted as active or
  // has a job unfinished.
  void work() {
    // fetch_add gives each index to exactly one thread; values past the count just end the loop.
    for (std::size_t i; (i = next_.fetch_add(1)) < count_;) {
      std::exception_ptr fault;
      // An exception must not escape a worker thread, which would end the program. The job still
      // counts as finished, so run does not wait forever.
      try {
        (*job_)(i);
      } catch (...) {
        fault = std::current_exception();
      }
      if (fault) {
        std::lock_guard lock(mutex_);
        if (!fault_) fault_ = fault;
      }
      if (finished_.fetch_add(1) + 1 == count_) {
        // Taking the lock before notifying closes the moment between the caller's check and its
        // sleep, in which a wake-up would be lost.
        std::lock_guard lock(mutex_);
        done_.notify_all();
      }
    }
  }
  void serve() {
    core::geometry::ClipperMultiplierScope scope(multiplier_);
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return ending_ || (batch_ != seen && job_ != nullptr); });
        if (ending_) return;
        // Noted and counted as active under one lock, so the caller cannot see the batch as ended
        // between the two steps.
        seen = batch_;
        ++active_;
      }
      work();
      std::lock_guard lock(mutex_);
      if (--active_ == 0) done_.notify_all();
    }
  }

  const double multiplier_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> finished_{0};
  std::size_t active_ = 0;  // workers inside work()
  // Grows by one per shared batch, which lets a worker tell new work from a batch it has already
  // served.
  std::uint64_t batch_ = 0;
  bool ending_ = false;
  std::exception_ptr fault_;
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

// A position to try: an index into the current part's variants and the shift to add to that
// variant's coordinates, in frame units.
struct Candidate {
  std::uint32_t piece = 0;
  double x = 0.0;
  double y = 0.0;
};

// The outcome of one angle set. placed counts the copies and is compared before utilization.
struct Run {
  NestResult result;
  std::size_t placed = 0;
};

// Worked out once per call and only read afterwards, by every run and by all worker threads.
// Lengths are in frame units except usable and part_bounds, which keep the sheet's own.
struct Setup {
  std::span<const NestPart> parts;
  const NestSettings* settings = nullptr;
  std::vector<std::optional<Bounds>> part_bounds;
  std::vector<double> part_areas;
  Frame frame;
  double half_gap = 0.0;
  Bounds usable;        // real
  Bounds usable_frame;  // frame
  double origin_x = 0.0;
  double origin_y = 0.0;
  double cell = 1.0;
  std::uint32_t cols = 1;
  std::uint32_t rows = 1;
};

double lo(const Bounds& b, int axis) { return axis == 0 ? b.min_x : b.min_y; }
double hi(const Bounds& b, int axis) { return axis == 0 ? b.max_x : b.max_y; }
double coord(const PointF64& p, int axis) { return axis == 0 ? p.x : p.y; }

}  // namespace

// Distance the mover can travel towards -axis before the outlines touch within the band, or
// infinity if they do not meet there. When two polygons first touch, a vertex of one lies on an
// edge of the other, so vertices are cast onto edges both ways. The band is the range the two
// share across the move.
double contact_distance(const Region& mover, double dx, double dy, const Region& fixed, double band_lo,
                        double band_hi, int axis) {
  const int other = 1 - axis;
  double best = std::numeric_limits<double>::infinity();
  auto cast = [&](const Region& from, double fdx, double fdy, const Region& onto, double odx, double ody,
                  double sign) {
    // sign +1: from-vertices move towards −axis onto edges behind them.
    const double f_off_a = axis == 0 ? fdx : fdy;
    const double f_off_o = axis == 0 ? fdy : fdx;
    const double o_off_a = axis == 0 ? odx : ody;
    const double o_off_o = axis == 0 ? ody : odx;
    struct Edge {
      double o0, a0, o1, a1;
    };
    // Scratch kept per thread: this runs for every blocker of every slide.
    thread_local std::vector<Edge> edges;
    thread_local std::vector<std::uint32_t> bucket_start;
    thread_local std::vector<std::uint32_t> bucket_edges;
    edges.clear();
    for (std::size_t r = 0; r < onto.rings.size(); ++r) {
      const Bounds& rb = onto.ring_bounds[r];
      if (lo(rb, other) + o_off_o > band_hi || hi(rb, other) + o_off_o < band_lo) continue;
      const Ring& ring = onto.rings[r];
      for (std::size_t k = 0, prev = ring.size() - 1; k < ring.size(); prev = k++) {
        const double o0 = coord(ring[prev], other) + o_off_o;
        const double o1 = coord(ring[k], other) + o_off_o;
        if (o0 == o1) continue;  // parallel to the move
        if (std::max(o0, o1) < band_lo || std::min(o0, o1) > band_hi) continue;
        edges.push_back(Edge{o0, coord(ring[prev], axis) + o_off_a, o1, coord(ring[k], axis) + o_off_a});
      }
    }
    if (edges.empty()) return;
    // Edges filed into equal slices of the band by the slices their extent
    // meets, so that a vertex meets only the edges of its own slice. The
    // slice of a coordinate only grows with it, so an edge holding the
    // vertex's coordinate is always filed in the vertex's slice.
    const std::size_t slices = std::min<std::size_t>(edges.size(), 256);
    // A band of no width would divide by zero; factor 0 puts everything into the first slice.
    const double per_unit = band_hi > band_lo ? static_cast<double>(slices) / (band_hi - band_lo) : 0.0;
    auto slice_of = [&](double o) {
      const double k = std::floor((o - band_lo) * per_unit);
      // A coordinate equal to band_hi would land one slice too far, and edges may reach out of the
      // band, so both are clamped to the end slices.
      return static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(slices - 1)));
    };
    bucket_start.assign(slices + 1, 0);
    for (const Edge& e : edges) {
      for (std::size_t k = slice_of(std::min(e.o0, e.o1)), end = slice_of(std::max(e.o0, e.o1)); k <= end; ++k) {
        ++bucket_start[k + 1];
      }
    }
    // Running sums turn the counts into start positions: counts of 2, 0 and 3 become 0, 2, 2, 5,
    // and slice k owns the entries from start k up to start k + 1.
    for (std::size_t k = 0; k < slices; ++k) bucket_start[k + 1] += bucket_start[k];
    bucket_edges.resize(bucket_start[slices]);
    {
      thread_local std::vector<std::uint32_t> fill;
      // A second copy of the starts serves as write positions, since the originals are needed for
      // reading.
      fill.assign(bucket_start.begin(), bucket_start.end() - 1);
      for (std::uint32_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        for (std::size_t k = slice_of(std::min(e.o0, e.o1)), end = slice_of(std::max(e.o0, e.o1)); k <= end; ++k) {
          bucket_edges[fill[k]++] = i;
        }
      }
    }
    for (std::size_t r = 0; r < from.rings.size(); ++r) {
      const Bounds& rb = from.ring_bounds[r];
      if (lo(rb, other) + f_off_o > band_hi || hi(rb, other) + f_off_o < band_lo) continue;
      for (const PointF64& p : from.rings[r]) {
        const double o = coord(p, other) + f_off_o;
        if (o < band_lo || o > band_hi) continue;
        const double a = coord(p, axis) + f_off_a;
        const std::size_t slice = slice_of(o);
        for (std::uint32_t i = bucket_start[slice]; i < bucket_start[slice + 1]; ++i) {
          const Edge& e = edges[bucket_edges[i]];
          // Sharing a slice does not mean that the edge reaches this vertex's coordinate.
          if (o < std::min(e.o0, e.o1) || o > std::max(e.o0, e.o1)) continue;
          const double edge_a = e.a0 + (o - e.o0) * (e.a1 - e.a0) / (e.o1 - e.o0);
          const double d = sign * (a - edge_a);
          // Edges on the other side of the vertex give a negative distance and are ignored; a
          // value within 1e-9 of zero counts as touching and yields 0.
          if (d >= -1e-9) best = std::min(best, std::max(d, 0.0));
        }
      }
    }
  };
  cast(mover, dx, dy, fixed, 0.0, 0.0, 1.0);
  // Here the fixed piece's vertices meet the mover's edges, so the difference is taken the other
  // way round to keep distances positive.
  cast(fixed, 0.0, 0.0, mover, dx, dy, -1.0);
  return best;
}

namespace {

// How far the piece at (dx, dy) can move towards −axis: to the usable edge
// or to 0.005 short of the nearest placed outline.
double slide_distance(const Layout& layout, const Variant& v, double dx, double dy, int axis) {
  const int other = 1 - axis;
  const Bounds tb = moved(v.true_bounds, dx, dy);
  const Bounds ob = moved(v.outline.bounds, dx, dy);
  // The true bounds may go right up to the usable edge, while the grown outline sets the distance
  // to other pieces.
  const double limit = lo(tb, axis) - lo(layout.usable, axis);
  thread_local std::vector<std::pair<double, std::size_t>> blockers;
  blockers.clear();
  for (std::size_t i = 0; i < layout.placed.size(); ++i) {
    const Bounds& qb = layout.placed[i].outline.bounds;
    // Pieces beside the path of the move are never met.
    if (lo(ob, other) > hi(qb, other) || lo(qb, other) > hi(ob, other)) continue;
    // Lies wholly behind the piece, as seen in the direction of the move.
    if (lo(qb, axis) > hi(ob, axis)) continue;
    // The distance between the boxes, negative if they overlap. The outlines lie inside their
    // boxes, so contact cannot come sooner than this.
    const double g = lo(ob, axis) - hi(qb, axis);
    if (g <= limit) blockers.emplace_back(g, i);
  }
  std::stable_sort(blockers.begin(), blockers.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  double contact = std::numeric_limits<double>::infinity();
  for (const auto& [g, index] : blockers) {
    // Blockers are sorted by that lower bound, so once it passes the best distance found no later
    // one can matter.
    if (g > std::min(limit, contact)) break;
    const Bounds& qb = layout.placed[index].outline.bounds;
    const double band_lo = std::max(lo(ob, other), lo(qb, other));
    const double band_hi = std::min(hi(ob, other), hi(qb, other));
    contact = std::min(contact, contact_distance(v.outline, dx, dy, layout.placed[index].outline, band_lo, band_hi,
                                                 axis));
  }
  // Stops just short, because outlines that touch count as a collision. With a limit of 40 and
  // contact at 25 the slide is 24.995.
  if (std::isfinite(contact)) contact -= 0.005;
  return std::max(std::min(contact, limit), 0.0);
}

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The processors this process may run on: more threads than that only take
// turns on them.
std::size_t usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<std::size_t>(std::max(CPU_COUNT(&set), 1));
  // Used when the affinity cannot be read. hardware_concurrency may return 0, hence at least 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

// Parts with fewer pieces than this search for each copy on one thread.
constexpr std::size_t kPiecesWorthSharing = 8;

// What became of one candidate once slid: where it ends and its score.
struct Evaluated {
  double x = 0.0;
  double y = 0.0;
  double area = 0.0;
  PointF64 centre;
};

// Places all copies using one set of angles, without ever moving a piece again. Returns nothing
// only when cancelled. Variants, board and layout belong to this run, so cursors and refusals
// start afresh for each set.
std::optional<Run> run_once(const Setup& setup, std::span<const double> angles, const std::atomic<bool>& cancel,
                            Workers& workers) {
  const NestSettings& settings = *setup.settings;
  const std::size_t n = setup.parts.size();
  Run run;
  // Every piece of every part is built on its own; a part's pieces keep the
  // order of the angles, leaving out those that could not be built.
  std::vector<std::vector<Variant>> pieces(n);
  {
    const std::size_t per_part = angles.size();
    std::vector<std::optional<Variant>> built(n * per_part);
    std::atomic<bool> cancelled{false};
    workers.run(built.size(), [&](std::size_t job) {
      const std::size_t i = job / per_part;
      // The flag is polled once per part, and the shared copy of it makes the remaining jobs
      // return at once.
      if (job % per_part == 0 && cancel.load(std::memory_order_relaxed)) cancelled.store(true);
      if (cancelled.load(std::memory_order_relaxed) || !setup.part_bounds[i]) return;
      const Bounds& b = *setup.part_bounds[i];
      // The centre of the part's box, scaled and mirrored like its points, so all angles turn
      // about the same spot and the placement can report it as the pivot.
      const double pivot_x = (b.min_x + b.max_x) * 0.5 * setup.frame.scale * setup.frame.sx;
      const double pivot_y = (b.min_y + b.max_y) * 0.5 * setup.frame.scale * setup.frame.sy;
      built[job] = build_variant(setup.parts[i].polygons, setup.frame, settings.parts_in_holes, pivot_x, pivot_y,
                                 angles[job % per_part], setup.half_gap, setup.cell, setup.cols, setup.rows);
    });
    if (cancelled.load()) return std::nullopt;
    for (std::size_t job = 0; job < built.size(); ++job) {
      // Angles that failed are left out, so an index into pieces is not an index into angles; each
      // variant carries its own angle.
      if (built[job]) pieces[job / per_part].push_back(std::move(*built[job]));
    }
  }
  std::vector<std::uint32_t> order;
  for (std::size_t i = 0; i < n; ++i) {
    if (!pieces[i].empty()) {
      order.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    for (std::uint32_t c = 0; c < setup.parts[i].copies; ++c) {
      run.result.unplaced.push_back(UnplacedCopy{static_cast<std::uint32_t>(i), c, UnplacedReason::NoOutline});
    }
  }
  auto bounds_area = [&](std::uint32_t i) {
    return setup.part_bounds[i] ? setup.part_bounds[i]->width() * setup.part_bounds[i]->height() : 0.0;
  };
  // Large parts go first, while there is open room. The part index as last resort makes the order
  // complete and repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (setup.part_areas[a] != setup.part_areas[b]) return setup.part_areas[a] > setup.part_areas[b];
    const double ba = bounds_area(a);
    const double bb = bounds_area(b);
    if (ba != bb) return ba > bb;
    return a < b;
  });

  const Bounds& u = setup.usable_frame;
  Board board(setup.origin_x, setup.origin_y, setup.cell, setup.cols, setup.rows);
  Layout layout;
  layout.usable = u;
  layout.cell = setup.cell;

  // All obstacles together form the first placed entry, entered in board and layout alike and
  // without holes. The envelope stays unset, so obstacles do not influence the score.
  if (!settings.obstacles.empty()) {
    const std::vector<Ring> rings = frame_rings(settings.obstacles, setup.frame, false, 0.0, 0.0, 0.0);
    auto exact = grow(rings, exact_growth(setup.half_gap));
    auto raster = grow(rings, raster_growth(setup.half_gap, setup.cell));
    if (exact && raster) {
      board.take(*raster, 0.0, 0.0);
      layout.placed.push_back(Placed{std::move(*exact), {}});
    }
  }

  const double c = setup.cell;
  const double q = c / 4.0;
  const double usable_w = u.max_x - u.min_x;
  const double usable_h = u.max_y - u.min_y;
  double placed_area = 0.0;
  std::vector<Candidate> candidates;
  for (std::uint32_t part : order) {
    std::vector<Variant>& variants = pieces[part];
    for (std::uint32_t copy = 0; copy < setup.parts[part].copies; ++copy) {
      if (cancel.load(std::memory_order_relaxed)) return std::nullopt;
      candidates.clear();

      // The searches are independent: each piece's grid search (resuming at
      // its cursor), each piece at the start corner, and each piece at the
      // five spots next to each of the most recent entries. They run
      // together and their finds are gathered below in this order.
      const std::uint32_t nv = static_cast<std::uint32_t>(variants.size());
      // A copy's searches are shared among the threads only when the part
      // has many pieces: with a few, waking the threads and waiting for the
      // last of them costs more than the searches.
      const bool share = nv >= kPiecesWorthSharing;
      // Only the last 16 entries are searched for neighbouring spots, which bounds the work per
      // copy.
      const std::size_t from = layout.placed.size() > 16 ? layout.placed.size() - 16 : 0;
      const std::size_t entries = layout.placed.size() - from;
      std::vector<std::optional<Candidate>> grid_found(nv);
      // Bytes rather than std::vector<bool>: several threads write neighbouring entries at once,
      // and packed bits would share a word.
      std::vector<std::uint8_t> corner_valid(nv, 0);
      std::vector<std::array<PointF64, 5>> spots(entries * nv);
      std::vector<std::uint8_t> spot_valid(entries * nv, 0);  // bit k: spot k is valid
      std::vector<std::uint8_t> entry_asked(entries, 0);
      // The five spots depend only on the entry, the variant and the usable rectangle, and the
      // layout only gains pieces. An entry that once offered a part no valid spot never will, so
      // it is not asked again.
      for (std::size_t e = 0; e < entries; ++e) entry_asked[e] = !contains(layout.placed[from + e].refused, part);
      workers.run(static_cast<std::size_t>(nv) * (2 + entries), [&](std::size_t job) {
        const auto vi = static_cast<std::uint32_t>(job % nv);
        // Jobs come in blocks of nv. With 4 variants, job 9 is variant 1 of kind 2, the first of
        // the entries.
        const std::size_t kind = job / nv;
        if (kind == 0) {
          Variant& v = variants[vi];
          if (v.cursor == kCursorDone) return;
          if (v.mask_rows > board.rows || v.mask_cols > board.cols) {
            v.cursor = kCursorDone;
            return;
          }
          const std::uint64_t px = board.cols - v.mask_cols + 1;
          const std::uint64_t py = board.rows - v.mask_rows + 1;
          // Resuming is sound because cells are never freed: every position before the cursor
          // stays blocked for this variant.
          const std::uint64_t p = board.first_fit(v, v.cursor);
          if (p < px * py) {
            const auto col = static_cast<std::uint32_t>(p % px);
            const auto row = static_cast<std::uint32_t>(p / px);
            // Puts the raster outline's minimum corner on the found cell's corner. This position
            // is not run through Layout::valid; the extra growth of the raster outline stands for
            // it.
            grid_found[vi] = Candidate{vi, board.origin_x + c * col - v.raster_outline.bounds.min_x,
                                       board.origin_y + c * row - v.raster_outline.bounds.min_y};
          }
          // The cursor stays on the position found, not after it, since another candidate may win
          // and leave this one free for the next copy.
          v.cursor = p < px * py ? static_cast<std::uint32_t>(p) : kCursorDone;
        } else if (kind == 1) {
          const Variant& v = variants[vi];
          // The true box is set flush into the start corner; for the first copy this beats the
          // grid, whose raster margin keeps it off the edge.
          corner_valid[vi] = layout.valid(v, u.min_x - v.true_bounds.min_x, u.min_y - v.true_bounds.min_y);
        } else {
          const std::size_t e = kind - 2;
          if (!entry_asked[e]) return;
          const Bounds pb = layout.placed[from + e].outline.bounds;
          const Variant& v = variants[vi];
          const Bounds& g = v.outline.bounds;
          const Bounds& t = v.true_bounds;
          std::array<PointF64, 5>& at = spots[e * nv + vi];
          // Three spots line up with the entry's box and two with the usable edge, to the right of
          // the entry or above it. The extra 0.02 keeps the grown boxes from touching.
          at = {{
              {pb.max_x - g.min_x + 0.02, pb.min_y - g.min_y},
              {pb.max_x - g.min_x + 0.02, u.min_y - t.min_y},
              {pb.min_x - g.min_x, pb.max_y - g.min_y + 0.02},
              {u.min_x - t.min_x, pb.max_y - g.min_y + 0.02},
              {pb.max_x - g.max_x, pb.max_y - g.min_y + 0.02},
          }};
          std::uint8_t valid = 0;
          for (std::size_t k = 0; k < at.size(); ++k) {
            if (layout.valid(v, at[k].x, at[k].y)) valid |= static_cast<std::uint8_t>(1u << k);
          }
          spot_valid[e * nv + vi] = valid;
        }
      }, share);
      for (const std::optional<Candidate>& found : grid_found) {
        if (found) candidates.push_back(*found);
      }
      for (std::uint32_t vi = 0; vi < nv; ++vi) {
        const Variant& v = variants[vi];
        if (corner_valid[vi]) candidates.push_back(Candidate{vi, u.min_x - v.true_bounds.min_x, u.min_y - v.true_bounds.min_y});
      }
      for (std::size_t e = 0; e < entries; ++e) {
        if (!entry_asked[e]) continue;
        bool any = false;
        for (std::uint32_t vi = 0; vi < nv; ++vi) {
          const std::array<PointF64, 5>& at = spots[e * nv + vi];
          for (std::size_t k = 0; k < at.size(); ++k) {
            if (spot_valid[e * nv + vi] & (1u << k)) {
              candidates.push_back(Candidate{vi, at[k].x, at[k].y});
              any = true;
            }
          }
        }
        // No variant of this part fitted at any of the five spots, so later copies skip the entry.
        if (!any) layout.placed[from + e].refused.push_back(part);
      }

      // One candidate per piece and quarter cell.
      std::stable_sort(candidates.begin(), candidates.end(), [q](const Candidate& a, const Candidate& b) {
        // Positions are compared in whole quarter cells. With a cell of 10 a step is 2.5, so x =
        // 100 and x = 101 both round to 40 and count as one. The sort is stable, so of such a
        // group the find gathered first survives: grid, then corner, then neighbours.
        if (a.piece != b.piece) return a.piece < b.piece;
        const double ax = std::round(a.x / q);
        const double bx = std::round(b.x / q);
        if (ax != bx) return ax < bx;
        return std::round(a.y / q) < std::round(b.y / q);
      });
      auto same = [q](const Candidate& a, const Candidate& b) {
        return a.piece == b.piece && std::round(a.x / q) == std::round(b.x / q) &&
               std::round(a.y / q) == std::round(b.y / q);
      };
      candidates.erase(std::unique(candidates.begin(), candidates.end(), same), candidates.end());

      // Slide each towards the corner, all together, then keep the best in
      // the candidates' order.
      std::vector<Evaluated> evaluated(candidates.size());
      workers.run(candidates.size(), [&](std::size_t k) {
        const Candidate& cand = candidates[k];
        const Variant& v = variants[cand.piece];
        double x = cand.x;
        double y = cand.y;
        // Down, sideways, down, sideways: a sideways move can open room to drop further.
        for (int step = 0; step < 4; ++step) {
          const int axis = (step % 2 == 0) ? 1 : 0;
          const double d = slide_distance(layout, v, x, y, axis);
          if (axis == 0) x -= d;
          else y -= d;
        }
        // The slide works with rounded distances, so its end is checked exactly. If it fails, the
        // piece returns to its starting point, which the grid or Layout::valid had already
        // accepted.
        if ((x != cand.x || y != cand.y) && !layout.valid(v, x, y)) {
          x = cand.x;
          y = cand.y;
        }
        // The score is the area of the box around all placed pieces and this one.
        Bounds reach = moved(v.true_bounds, x, y);
        if (layout.envelope) reach = unite(reach, *layout.envelope);
        evaluated[k] = Evaluated{x, y, reach.width() * reach.height(), PointF64{x + v.centroid.x, y + v.centroid.y}};
      }, share);
      bool have_best = false;
      Candidate best;
      double best_area = 0.0;
      PointF64 best_centre;
      for (std::size_t k = 0; k < candidates.size(); ++k) {
        const double area = evaluated[k].area;
        const PointF64 centre = evaluated[k].centre;
        bool better = !have_best;
        if (have_best) {
          // Envelope areas count as equal within two cells times the square root of the larger:
          // for 1,000,000 and a cell of 10 that is 20,000, or 2 %. Then the lower centroid wins,
          // then the one nearer in x. Such tolerant ties are not transitive, so the scan must keep
          // its fixed order to give the same plan every time.
          if (std::fabs(area - best_area) > std::sqrt(std::max({area, best_area, 0.0})) * 2.0 * c) {
            better = area < best_area;
          } else if (std::fabs(centre.y - best_centre.y) > 0.1 * c) {
            better = centre.y < best_centre.y;
          } else {
            better = centre.x < best_centre.x;
          }
        }
        if (better) {
          have_best = true;
          best = Candidate{candidates[k].piece, evaluated[k].x, evaluated[k].y};
          best_area = area;
          best_centre = centre;
        }
      }

      // Nothing was found. The copy is TooLarge only if no variant's true box would fit the bare
      // usable rectangle; otherwise there was NoRoom.
      if (!have_best) {
        bool fits = false;
        for (const Variant& v : variants) {
          if (v.true_bounds.width() <= usable_w * 1.000000001 && v.true_bounds.height() <= usable_h * 1.000000001) {
            fits = true;
          }
        }
        run.result.unplaced.push_back(UnplacedCopy{part, copy, fits ? UnplacedReason::NoRoom : UnplacedReason::TooLarge});
        continue;
      }

      const Variant& v = variants[best.piece];
      // Board and layout take the piece together. If one missed it, the grid search and the exact
      // test would disagree about what is free.
      board.take(v.raster_outline, best.x, best.y);
      layout.placed.push_back(Placed{moved_region(v.outline, best.x, best.y), {}});
      const Bounds tb = moved(v.true_bounds, best.x, best.y);
      layout.envelope = layout.envelope ? unite(*layout.envelope, tb) : tb;
      placed_area += setup.part_areas[part];
      ++run.placed;

      const double fx = setup.frame.scale * setup.frame.sx;
      const double fy = setup.frame.scale * setup.frame.sy;
      const Bounds& pb = *setup.part_bounds[part];
      Placement placement;
      // On a mirrored axis the factor is negative and swaps the ends: with scale 1 and sx = -1,
      // frame -100..-90 becomes 90..100.
      placement.min_x = std::min(tb.min_x / fx, tb.max_x / fx);
      placement.max_x = std::max(tb.min_x / fx, tb.max_x / fx);
      placement.min_y = std::min(tb.min_y / fy, tb.max_y / fy);
      placement.max_y = std::max(tb.min_y / fy, tb.max_y / fy);
      placement.pivot_x = (pb.min_x + pb.max_x) * 0.5;
      placement.pivot_y = (pb.min_y + pb.max_y) * 0.5;
      placement.part = part;
      placement.copy = copy;
      // Mirroring one axis reverses the sense of the turn, so 90 becomes -90 and is reported as
      // 270; mirroring both leaves it as it is.
      double angle = std::fmod(setup.frame.sx * setup.frame.sy * v.angle, 360.0);
      if (angle < 0.0) angle += 360.0;
      // Adding 360 to a tiny negative angle can round to exactly 360, which is reported as 0.
      if (angle >= 360.0) angle = 0.0;
      placement.angle_deg = angle;
      // Turns the shift back to sheet units. sx and sy are 1 or -1, so multiplying by them equals
      // dividing.
      placement.dx = best.x * setup.frame.sx / setup.frame.scale;
      placement.dy = best.y * setup.frame.sy / setup.frame.scale;
      run.result.placements.push_back(placement);
    }
  }

  const double usable_area = setup.usable.width() * setup.usable.height();
  run.result.utilization = usable_area > 0.0 ? std::clamp(placed_area / usable_area, 0.0, 1.0) : 0.0;
  detail::sort_result(run.result);
  return run;
}

constexpr std::array<double, 1> kSet0{0.0};
constexpr std::array<double, 2> kSet1{0.0, 180.0};
constexpr std::array<double, 4> kSet2{0.0, 90.0, 180.0, 270.0};

std::vector<double> fifteen_degree_steps() {
  std::vector<double> out;
  for (int i = 0; i < 24; ++i) out.push_back(15.0 * i);
  return out;
}

}  // namespace

std::optional<NestResult> nest_true_shape(std::span<const NestPart> parts, const NestSettings& settings,
                                          const std::atomic<bool>& cancel) {
  return nest_true_shape(parts, settings, cancel, usable_processors());
}

// `threads` includes the calling thread and affects speed only, not the plan.
std::optional<NestResult> nest_true_shape(std::span<const NestPart> parts, const NestSettings& settings,
                                          const std::atomic<bool>& cancel, std::size_t threads) {
  const Bounds usable = detail::usable_rectangle(settings);
  if (!detail::usable_is_valid(usable)) {
    NestResult result = detail::nothing_placed(parts);
    detail::sort_result(result);
    return result;
  }

  Setup setup;
  setup.parts = parts;
  setup.settings = &settings;
  setup.usable = usable;
  for (const NestPart& part : parts) {
    setup.part_bounds.push_back(outline_bounds(part.polygons));
    setup.part_areas.push_back(detail::part_area(part));
  }
  // Scales the longer usable side to 10000, so a sheet of 2500 x 1250 gets s = 4. The fixed
  // clearances such as 0.005 and 0.02 are lengths in this frame and thus keep the same proportion
  // to any sheet.
  const double s = 10000.0 / std::max({usable.width(), usable.height(), 1e-12});
  const bool right = settings.start_corner == StartCorner::BottomRight || settings.start_corner == StartCorner::TopRight;
  const bool top = settings.start_corner == StartCorner::TopLeft || settings.start_corner == StartCorner::TopRight;
  // Mirrors the axes so that the start corner becomes the minimum corner; the search then only
  // ever moves down and left.
  setup.frame = Frame{s, right ? -1.0 : 1.0, top ? -1.0 : 1.0};
  setup.half_gap = detail::clean_length(settings.gap) * 0.5 * s;
  const double ax = usable.min_x * s * setup.frame.sx;
  const double bx = usable.max_x * s * setup.frame.sx;
  const double ay = usable.min_y * s * setup.frame.sy;
  const double by = usable.max_y * s * setup.frame.sy;
  // Mirroring swaps minimum and maximum, so they are sorted again.
  setup.usable_frame = Bounds{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  const double h = setup.half_gap;
  // The board reaches half a gap beyond the usable rectangle on all sides, because the grown
  // outline of a part lying at the edge sticks out that far.
  setup.origin_x = setup.usable_frame.min_x - h;
  setup.origin_y = setup.usable_frame.min_y - h;
  const double width = setup.usable_frame.width() + 2.0 * h;
  const double height = setup.usable_frame.height() + 2.0 * h;
  // Keeps each side to at most 1000 cells. A frame of 10000 x 5000 without a gap gets cells of 10
  // and a board of 1000 x 500.
  setup.cell = std::max(std::max(width, height) / 1000.0, std::sqrt(width * height / 1000000.0));
  // Rounded down, so the grid does not run past the far edge, but never to zero.
  setup.cols = static_cast<std::uint32_t>(std::max(std::floor(width / setup.cell), 1.0));
  setup.rows = static_cast<std::uint32_t>(std::max(std::floor(height / setup.cell), 1.0));

  const std::vector<double> any_angle = fifteen_degree_steps();
  // Each set is a run of its own, because a greedy search with more angles can also end up worse.
  // The unturned set is included for every rotation setting.
  std::vector<std::span<const double>> sets{std::span<const double>(kSet0)};
  switch (settings.rotation) {
    case Rotation::Keep: break;
    case Rotation::Grain: sets.emplace_back(kSet1); break;
    case Rotation::QuarterTurns: sets.emplace_back(kSet2); break;
    case Rotation::AnyAngle:
      sets.emplace_back(kSet2);
      sets.emplace_back(any_angle);
      break;
  }

  Workers workers(threads);
  std::optional<Run> best;
  for (std::span<const double> angles : sets) {
    std::optional<Run> run = run_once(setup, angles, cancel, workers);
    if (!run) return std::nullopt;
    // More copies win, then a higher utilization by more than 1e-9. On a tie the earlier set, with
    // fewer angles, stays.
    if (!best || run->placed > best->placed ||
        (run->placed == best->placed && run->result.utilization > best->result.utilization + 1e-9)) {
      best = std::move(run);
    }
  }
  return std::move(best->result);
}

}  // namespace core::nesting::shape_pack

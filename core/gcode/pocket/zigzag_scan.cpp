/*
 * Turns a pocket region into straight cuts. A scan line is crossed with the rings, the sorted
 * crossings are paired into gaps, and the gaps whose midpoint lies inside become a row. The rows
 * are then grouped into cells, which are walked greedily to give an ordered segment list, and
 * island loops are appended to that list. Row cuts must be in the list before the loops, because
 * the last cut's end decides where the first loop starts. Coordinates stay double until segments
 * and loops are built as float.
 */
#include "core/gcode/pocket/zigzag_scan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/gcode/pocket/region_ops.hpp"
#include "core/geometry/robust_predicates.hpp"

namespace core::gcode::pocket::zigzag {

using core::geometry::RingPosition;
namespace robust = core::geometry::robust;

// --- scan rows -------------------------------------------------------------------

void ring_intersections_horizontal_scan(const RingF64& ring, double y, double x_from, double x_to,
                                        std::vector<double>& crossings) {
  const std::size_t n = ring.size();
  if (n < 2) return;
  const double lo = std::min(x_from, x_to);
  const double hi = std::max(x_from, x_to);
  auto edge = [&](const PointF64& p, const PointF64& q) {
    // Written as a negated comparison so that a NaN length is rejected too.
    if (!(std::hypot(q.x - p.x, q.y - p.y) >= 1e-12)) return;
    if (p.y == y && q.y == y) {
      const double a = std::max(std::min(p.x, q.x), lo);
      const double b = std::min(std::max(p.x, q.x), hi);
      if (a > b) return;
      crossings.push_back(a);
      if (b != a) crossings.push_back(b);
      return;
    }
    if ((p.y < y && q.y < y) || (p.y > y && q.y > y)) return;
    double x;
    // A vertex on the line is reported by both edges that meet there. Taking its own x, without
    // interpolation, makes the two values identical, so the caller can merge them.
    if (p.y == y) {
      x = p.x;
    } else if (q.y == y) {
      x = q.x;
    } else {
      // The ends lie strictly on opposite sides here, so the divisor is not zero. From (0, 0) to
      // (10, 5) at y = 2 this gives 0 + 2 * 10 / 5 = 4.
      x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
    }
    if (x >= lo && x <= hi) crossings.push_back(x);
  };
  for (std::size_t i = 1; i < n; ++i) edge(ring[i - 1], ring[i]);
  // If the ring repeats its first point at the end, this edge has zero length and is skipped, so
  // open and closed rings give the same crossings.
  edge(ring[n - 1], ring[0]);
}

namespace {

// Inside, on the boundary of the exterior or of a hole: kept.
bool span_midpoint_inside(const PolygonF64& region, const PointF64& m) {
  const RingPosition outer = robust::point_ring_position(m, region.exterior);
  if (outer == RingPosition::Outside) return false;
  // Decided before the holes are looked at, so a span along a wall shared by the exterior and a
  // hole is kept.
  if (outer == RingPosition::OnBoundary) return true;
  for (const RingF64& hole : region.holes) {
    const RingPosition h = robust::point_ring_position(m, hole);
    if (h == RingPosition::Inside) return false;
    if (h == RingPosition::OnBoundary) return true;
  }
  return true;
}

}  // namespace

std::vector<ScanInterval> zigzag_horizontal_scan_intervals(const PolygonF64& region, double y, double x_min,
                                                          double x_max) {
  std::vector<ScanInterval> out;
  if (region.exterior.empty()) return out;
  const double e = mm_length();
  std::vector<double> xs;
  // The widened window still catches walls lying exactly on x_min or x_max. It must cover the
  // region's width: a crossing beyond it is dropped, and the span ending there is lost.
  ring_intersections_horizontal_scan(region.exterior, y, x_min - e, x_max + e, xs);
  for (const RingF64& hole : region.holes) ring_intersections_horizontal_scan(hole, y, x_min - e, x_max + e, xs);
  std::stable_sort(xs.begin(), xs.end());
  std::vector<double> kept;
  kept.reserve(xs.size());
  for (double x : xs) {
    // Merges double reports of one vertex: a diamond cut through two corners yields 0, 0, 10, 10
    // and keeps 0, 10.
    if (kept.empty() || std::fabs(x - kept.back()) > 1e-9) kept.push_back(x);
  }
  if (kept.size() < 2) return out;
  for (std::size_t j = 0; j + 1 < kept.size(); ++j) {
    const double a = kept[j];
    const double b = kept[j + 1];
    if (std::fabs(b - a) < 1e-9) continue;
    // With a hole from 4 to 6 in a square from 0 to 10, the midpoints are 2, 5 and 8, and 5 is
    // dropped. Neighbouring spans that share an end are not joined.
    if (span_midpoint_inside(region, {(a + b) * 0.5, y})) out.push_back({a, b});
  }
  return out;
}

std::optional<ZigzagScanRow> zigzag_scan_row_at(const PolygonF64& region, double y, double x_min, double x_max) {
  std::vector<ScanInterval> intervals = zigzag_horizontal_scan_intervals(region, y, x_min, x_max);
  if (intervals.empty()) return std::nullopt;
  std::stable_sort(intervals.begin(), intervals.end(), [](const ScanInterval& a, const ScanInterval& b) {
    return (a.x0 + a.x1) * 0.5 < (b.x0 + b.x1) * 0.5;
  });
  return ZigzagScanRow{std::move(intervals), y};
}

// --- cell order ------------------------------------------------------------------

namespace {

// One span of a cell. A cell has at most one span per row, in consecutive rows, so its first and
// last entries are its two extremes.
struct CellEntry {
  std::size_t row = 0;
  double y = 0.0;
  double x0 = 0.0;
  double x1 = 0.0;
};

struct Assigned {
  double x0 = 0.0;
  double x1 = 0.0;
  std::size_t cell = 0;
};

// Strict on both sides: 0 to 5 and 5 to 10 only touch and do not overlap.
bool overlaps(double a0, double a1, double b0, double b1) { return a0 < b1 && b0 < a1; }

// One of the four places where a cell can be entered: either end of its first or last row.
struct End {
  std::size_t cell = 0;
  bool on_first = true;
  int side = 0;  // 0: x0, 1: x1
};

}  // namespace

std::vector<ZigzagSegment> zigzag_segments_cell_order(const std::vector<ZigzagScanRow>& rows) {
  std::vector<std::vector<CellEntry>> cells;
  std::vector<std::vector<std::size_t>> neighbours;
  std::vector<Assigned> previous;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ZigzagScanRow& row = rows[r];
    std::vector<Assigned> current;
    current.reserve(row.intervals.size());
    for (const ScanInterval& iv : row.intervals) {
      std::vector<std::size_t> over;
      for (std::size_t k = 0; k < previous.size(); ++k) {
        if (overlaps(previous[k].x0, previous[k].x1, iv.x0, iv.x1)) over.push_back(k);
      }
      std::size_t cell = 0;
      bool continued = false;
      if (over.size() == 1) {
        const Assigned& p = previous[over.front()];
        std::size_t below = 0;
        // The overlap must be one to one in both directions. If 0 to 10 is followed by 0 to 4 and
        // 6 to 10, each new span has one predecessor, but that predecessor has two successors, so
        // both open new cells.
        for (const ScanInterval& other : row.intervals) {
          if (overlaps(p.x0, p.x1, other.x0, other.x1)) ++below;
        }
        if (below == 1) {
          cell = p.cell;
          continued = true;
        }
      }
      if (!continued) {
        cell = cells.size();
        cells.emplace_back();
        neighbours.emplace_back();
        // Linked both ways, because the walk may later enter the older cell from the newer one.
        for (std::size_t k : over) {
          neighbours[previous[k].cell].push_back(cell);
          neighbours[cell].push_back(previous[k].cell);
        }
      }
      cells[cell].push_back({r, row.y, iv.x0, iv.x1});
      current.push_back({iv.x0, iv.x1, cell});
    }
    // A row without spans leaves this empty, so the cells after it have no neighbours before it.
    previous = std::move(current);
  }

  std::vector<ZigzagSegment> out;
  if (cells.empty()) return out;
  std::vector<bool> visited(cells.size(), false);
  // Starting on the first cell's own corner makes its distance zero, so that cell is cut first,
  // from x0.
  PointF64 p{cells[0].front().x0, cells[0].front().y};
  std::optional<std::size_t> current;

  auto best_end = [&](const std::vector<std::size_t>& candidates) -> std::optional<End> {
    std::optional<End> best;
    double best_d = 0.0;
    for (std::size_t c : candidates) {
      const CellEntry& f = cells[c].front();
      const CellEntry& l = cells[c].back();
      const End ends[4] = {{c, true, 0}, {c, true, 1}, {c, false, 0}, {c, false, 1}};
      for (const End& e : ends) {
        const CellEntry& en = e.on_first ? f : l;
        const double x = e.side == 0 ? en.x0 : en.x1;
        const double d = std::hypot(x - p.x, en.y - p.y);
        // Strictly less, so on a tie the earlier candidate wins, and within a cell the first row
        // and x0.
        if (!best || d < best_d) {
          best = e;
          best_d = d;
        }
      }
    }
    return best;
  };

  for (;;) {
    std::optional<End> chosen;
    if (current) {
      const std::vector<CellEntry>& cur = cells[*current];
      // Finds the row where the last cell stopped. p went through float, so the nearer y is taken
      // instead of testing for equality.
      const CellEntry& e =
          std::fabs(cur.front().y - p.y) < std::fabs(cur.back().y - p.y) ? cur.front() : cur.back();
      std::vector<std::size_t> local;
      for (std::size_t nb : neighbours[*current]) {
        if (visited[nb]) continue;
        const bool starts_next = cells[nb].front().row == e.row + 1;
        // The check on e.row keeps the unsigned subtraction from wrapping at row 0. A cell ending
        // one row before is entered from its last row and cut backwards.
        const bool ends_before = e.row >= 1 && cells[nb].back().row == e.row - 1;
        if (starts_next || ends_before) local.push_back(nb);
      }
      chosen = best_end(local);
    }
    if (!chosen) {
      std::vector<std::size_t> all;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!visited[c]) all.push_back(c);
      }
      chosen = best_end(all);
      if (!chosen) break;
    }
    current = chosen->cell;
    visited[chosen->cell] = true;
    const std::vector<CellEntry>& cell = cells[chosen->cell];
    const std::size_t count = cell.size();
    for (std::size_t k = 0; k < count; ++k) {
      const CellEntry& en = chosen->on_first ? cell[k] : cell[count - 1 - k];
      // Entering at x1 (side 1) makes the cut for k = 0 run x1 to x0 and the next x0 to x1, so
      // each cut starts on the side where the last one ended.
      const bool forward = (k + static_cast<std::size_t>(chosen->side)) % 2 == 0;
      const float y = static_cast<float>(en.y);
      const float a = static_cast<float>(forward ? en.x0 : en.x1);
      const float b = static_cast<float>(forward ? en.x1 : en.x0);
      out.push_back({{a, y}, {b, y}});
    }
    p = {out.back().end.x, out.back().end.y};
  }
  return out;
}

// --- island wall loops -------------------------------------------------------------

std::vector<IslandLoopRange> zigzag_append_island_wall_loops(std::vector<ZigzagSegment>& segments,
                                                             const PolygonF64& region, bool counter_clockwise) {
  std::vector<std::vector<PointF32>> loops;
  for (const RingF64& hole : region.holes) {
    RingF64 ring = hole;
    // Bring every ring to clockwise first, so that the flag alone sets the direction, however the
    // hole was given.
    if (core::geometry::ring_shoelace_signed_area(ring) > 0.0) std::reverse(ring.begin(), ring.end());
    ring = closed_ring(std::move(ring));
    std::vector<PointF32> loop;
    loop.reserve(ring.size());
    for (const PointF64& q : ring) loop.push_back({static_cast<float>(q.x), static_cast<float>(q.y)});
    // The modulo below supplies the closing edge; a repeated point would add a zero-length cut and
    // count towards the minimum of three.
    if (loop.size() >= 2 && loop.back() == loop.front()) loop.pop_back();
    if (counter_clockwise) std::reverse(loop.begin(), loop.end());
    if (loop.size() < 3) continue;
    loops.push_back(std::move(loop));
  }

  std::vector<IslandLoopRange> ranges;
  PointF32 c = segments.empty() ? PointF32{} : segments.back().end;
  while (!loops.empty()) {
    std::size_t best_loop = 0;
    std::size_t best_index = 0;
    float best_d = 0.0f;
    bool found = false;
    for (std::size_t i = 0; i < loops.size(); ++i) {
      for (std::size_t k = 0; k < loops[i].size(); ++k) {
        const float dx = loops[i][k].x - c.x;
        const float dy = loops[i][k].y - c.y;
        const float d = dx * dx + dy * dy;
        if (!found || d < best_d) {
          found = true;
          best_d = d;
          best_loop = i;
          best_index = k;
        }
      }
    }
    std::vector<PointF32> loop = std::move(loops[best_loop]);
    // Fills the gap with the last loop instead of shifting the rest. The test avoids moving a loop
    // onto itself.
    if (best_loop + 1 != loops.size()) loops[best_loop] = std::move(loops.back());
    loops.pop_back();
    const std::size_t n = loop.size();
    const std::size_t begin = segments.size();
    for (std::size_t i = 0; i < n; ++i) {
      // With four points and best_index 2 the cuts are 2 to 3, 3 to 0, 0 to 1 and 1 to 2.
      segments.push_back({loop[(best_index + i) % n], loop[(best_index + i + 1) % n]});
    }
    ranges.push_back({begin, segments.size()});
    c = loop[best_index];
  }
  return ranges;
}

}  // namespace core::gcode::pocket::zigzag

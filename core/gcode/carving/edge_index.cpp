#include "core/gcode/carving/edge_index.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>

#include "core/gcode/carving/depth_model.hpp"
#include "core/geometry/boolean.hpp"

namespace core::gcode::vcarve {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;

namespace {

void add_ring(std::vector<EdgeSegment>& out, const RingF64& ring) {
  if (ring.size() < 2) return;
  for (std::size_t i = 1; i < ring.size(); ++i) out.push_back({ring[i - 1], ring[i]});
  if (!(ring.front() == ring.back())) out.push_back({ring.back(), ring.front()});
}

std::size_t clamp_cell(double v, double origin, double size, std::size_t count) {
  const double f = std::floor((v - origin) / size);
  if (!(f > 0.0)) return 0;  // also NaN
  if (f >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::size_t>(f);
}

double segment_distance_squared(const EdgeSegment& s, double x, double y) {
  const double dx = s.b.x - s.a.x;
  const double dy = s.b.y - s.a.y;
  const double l2 = dx * dx + dy * dy;
  double t = 0.0;
  if (l2 > 0.0) t = std::clamp(((x - s.a.x) * dx + (y - s.a.y) * dy) / l2, 0.0, 1.0);
  const double ex = x - (s.a.x + t * dx);
  const double ey = y - (s.a.y + t * dy);
  return ex * ex + ey * ey;
}

double segment_distance(const EdgeSegment& s, double x, double y) { return std::sqrt(segment_distance_squared(s, x, y)); }

}  // namespace

EdgeIndex::EdgeIndex(const PolygonF64& polygon) {
  add_ring(segments_, polygon.exterior);
  for (const RingF64& h : polygon.holes) add_ring(segments_, h);

  double w = 1.0;
  double h = 1.0;
  if (!polygon.exterior.empty()) {
    double minx = std::numeric_limits<double>::infinity(), miny = minx;
    double maxx = -minx, maxy = -minx;
    for (const PointF64& p : polygon.exterior) {
      minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
    origin_ = {minx, miny};
    w = std::max(maxx - minx, 1e-9);
    h = std::max(maxy - miny, 1e-9);
  }
  const std::size_t n = segments_.size();
  std::size_t k = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n) / 2.0)));
  k = std::min<std::size_t>(k, 1024);
  if (k == 0) k = 1;
  cell_size_ = std::max(w, h) / static_cast<double>(k);
  auto count = [&](double extent) {
    const double c = std::ceil(extent / cell_size_);
    if (!(c >= 1.0)) return std::size_t{1};
    return static_cast<std::size_t>(std::min(c, 1024.0));
  };
  columns_ = count(w);
  rows_ = count(h);
  // Counted first, then filled in segment order, so every cell lists its
  // segments by index.
  starts_.assign(columns_ * rows_ + 1, 0);
  auto each_cell = [&](const EdgeSegment& s, auto&& visit) {
    const std::size_t c0 = column_of(std::min(s.a.x, s.b.x)), c1 = column_of(std::max(s.a.x, s.b.x));
    const std::size_t r0 = row_of(std::min(s.a.y, s.b.y)), r1 = row_of(std::max(s.a.y, s.b.y));
    for (std::size_t r = r0; r <= r1; ++r) {
      for (std::size_t c = c0; c <= c1; ++c) visit(c + r * columns_);
    }
  };
  for (std::size_t i = 0; i < n; ++i) each_cell(segments_[i], [&](std::size_t c) { ++starts_[c + 1]; });
  for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
  members_.resize(starts_.back());
  std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    each_cell(segments_[i], [&](std::size_t c) { members_[fill[c]++] = static_cast<std::uint32_t>(i); });
  }
}

std::size_t EdgeIndex::column_of(double x) const { return clamp_cell(x, origin_.x, cell_size_, columns_); }
std::size_t EdgeIndex::row_of(double y) const { return clamp_cell(y, origin_.y, cell_size_, rows_); }

bool EdgeIndex::inside(double x, double y) const {
  if (segments_.empty()) return false;
  if (y < origin_.y || y > origin_.y + static_cast<double>(rows_) * cell_size_) return false;
  const std::size_t c0 = column_of(x);
  const std::size_t r = row_of(y);
  bool parity = false;
  for (std::size_t c = c0; c < columns_; ++c) {
    for (std::uint32_t i : cell(c, r)) {
      const EdgeSegment& s = segments_[i];
      if ((s.a.y > y) == (s.b.y > y)) continue;
      const double xc = s.a.x + (y - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y);
      if (xc > x && column_of(xc) == c) parity = !parity;
    }
  }
  return parity;
}

double EdgeIndex::distance(double x, double y) const { return nearest(x, y).distance; }

EdgeIndex::Nearest EdgeIndex::nearest(double x, double y) const {
  const double inf = std::numeric_limits<double>::infinity();
  if (segments_.empty()) return {inf, kNoSegment};
  const auto c0 = static_cast<std::ptrdiff_t>(column_of(x));
  const auto r0 = static_cast<std::ptrdiff_t>(row_of(y));
  const double gx1 = origin_.x + static_cast<double>(columns_) * cell_size_;
  const double gy1 = origin_.y + static_cast<double>(rows_) * cell_size_;
  const double bx = x < origin_.x ? origin_.x - x : (x > gx1 ? x - gx1 : 0.0);
  const double by = y < origin_.y ? origin_.y - y : (y > gy1 ? y - gy1 : 0.0);
  const auto columns = static_cast<std::ptrdiff_t>(columns_);
  const auto rows = static_cast<std::ptrdiff_t>(rows_);
  // Squared distances throughout: the root is monotonic, so the nearest
  // segment and the one root taken at the end are those of the distances.
  double best = inf;
  std::uint32_t best_index = kNoSegment;
  auto visit = [&](std::ptrdiff_t c, std::ptrdiff_t r) {
    if (c < 0 || r < 0 || c >= columns || r >= rows) return;
    for (std::uint32_t i : cell(static_cast<std::size_t>(c), static_cast<std::size_t>(r))) {
      const double d = segment_distance_squared(segments_[i], x, y);
      if (d < best || (d == best && i < best_index)) best = d, best_index = i;
    }
  };
  const std::ptrdiff_t last = std::max(columns, rows);
  for (std::ptrdiff_t k = 0; k <= last; ++k) {
    if (k == 0) {
      visit(c0, r0);
    } else {
      for (std::ptrdiff_t c = c0 - k; c <= c0 + k; ++c) visit(c, r0 - k), visit(c, r0 + k);
      for (std::ptrdiff_t r = r0 - k + 1; r <= r0 + k - 1; ++r) visit(c0 - k, r), visit(c0 + k, r);
    }
    // No unvisited cell lies nearer than this: they are more than k cells
    // away in x or in y, beyond the point's own distance to the grid.
    const double reach = static_cast<double>(k) * cell_size_;
    const double across = (bx + reach) * (bx + reach) + by * by;
    const double along = bx * bx + (by + reach) * (by + reach);
    if (best <= std::min(across, along)) break;
  }
  return {std::sqrt(best), best_index};
}

namespace {

// The largest distance to the boundary anywhere in a square cell is at most
// the centre's distance plus the half-diagonal. Much tighter where the cell
// lies between walls: any segment's distance bounds the boundary distance
// from above, so does the mean of two segments' distances, and both are
// convex, so over a square they peak at a corner. Trying the segments
// nearest the centre and the corners, two walls facing each other give the
// exact ridge height, and a cell along a stroke of constant width need not
// be split down to the precision.
struct Cell {
  double x, y, h, value, bound;
  std::array<std::uint32_t, 4> corners;  // nearest segments of the corners (−,−) (+,−) (−,+) (+,+)
  std::uint32_t centre;                  // nearest segment of the centre
  bool walled = false;                   // the bound has been tightened by the walls
};

class InscribedSearch {
 public:
  explicit InscribedSearch(const PolygonF64& polygon) : index_(polygon) {}

  double signed_distance(double x, double y, std::uint32_t* segment = nullptr) const {
    const EdgeIndex::Nearest n = index_.nearest(x, y);
    if (segment) *segment = n.segment;
    return index_.inside(x, y) ? n.distance : -n.distance;
  }
  std::uint32_t nearest_segment(double x, double y) const { return index_.nearest(x, y).segment; }

  // A cell with its centre's value and the plain bound; the walls are only
  // consulted for the cells the search takes up (most are never taken).
  Cell cell(double x, double y, double h, const std::array<std::uint32_t, 4>& corners) const {
    constexpr double kSqrt2 = 1.4142135623730951;
    std::uint32_t centre = EdgeIndex::kNoSegment;
    const double v = signed_distance(x, y, &centre);
    return Cell{x, y, h, v, v + h * kSqrt2, corners, centre};
  }

  // The cell's bound tightened by the segments nearest its centre and corners.
  double walled_bound(const Cell& c) const {
    std::array<std::uint32_t, 5> ids{};
    std::size_t n = 0;
    for (std::uint32_t id : {c.centre, c.corners[0], c.corners[1], c.corners[2], c.corners[3]}) {
      if (id == EdgeIndex::kNoSegment || std::find(ids.begin(), ids.begin() + n, id) != ids.begin() + n) continue;
      ids[n++] = id;
    }
    const double x = c.x, y = c.y, h = c.h;
    const std::array<std::pair<double, double>, 4> at{{{x - h, y - h}, {x + h, y - h}, {x - h, y + h}, {x + h, y + h}}};
    std::array<std::array<double, 4>, 5> d{};
    for (std::size_t a = 0; a < n; ++a) {
      const EdgeSegment& s = index_.segments()[ids[a]];
      for (std::size_t k = 0; k < 4; ++k) d[a][k] = segment_distance(s, at[k].first, at[k].second);
    }
    double bound = c.bound;
    for (std::size_t a = 0; a < n; ++a) {
      bound = std::min(bound, std::max({d[a][0], d[a][1], d[a][2], d[a][3]}));
      for (std::size_t b = a + 1; b < n; ++b) {
        double peak = 0.0;
        for (std::size_t k = 0; k < 4; ++k) peak = std::max(peak, 0.5 * (d[a][k] + d[b][k]));
        bound = std::min(bound, peak);
      }
    }
    return bound;
  }

 private:
  EdgeIndex index_;
};

}  // namespace

double inscribed_radius_clamped(const PolygonF64& polygon, double floor, double ceiling) {
  auto clamped = [&](double r) { return std::min(std::max(r, floor), ceiling); };
  if (polygon.exterior.empty()) return clamped(0.0);
  double minx = std::numeric_limits<double>::infinity(), miny = minx;
  double maxx = -minx, maxy = -minx;
  for (const PointF64& p : polygon.exterior) {
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  }
  const double c = std::min(maxx - minx, maxy - miny);
  if (!(c > 1e-9)) return clamped(0.0);

  const InscribedSearch search(polygon);
  double best = std::numeric_limits<double>::lowest();
  if (auto centroid = core::geometry::polygon_centroid(polygon)) best = search.signed_distance(centroid->x, centroid->y);
  // Nothing below the floor matters: cells that cannot rise above it are
  // settled at once.
  double known = std::max(best, floor);

  auto by_bound = [](const Cell& a, const Cell& b) { return std::isless(a.bound, b.bound); };
  std::priority_queue<Cell, std::vector<Cell>, decltype(by_bound)> queue(by_bound);
  const double h = c / 2.0;
  for (double y = miny; y < maxy; y += c) {
    for (double x = minx; x < maxx; x += c) {
      const double cx = x + h, cy = y + h;
      queue.push(search.cell(cx, cy, h,
                             {search.nearest_segment(cx - h, cy - h), search.nearest_segment(cx + h, cy - h),
                              search.nearest_segment(cx - h, cy + h), search.nearest_segment(cx + h, cy + h)}));
    }
  }
  const double precision = std::max(0.0001 * millimetre_units(), 1e-7 * c);
  while (!queue.empty() && best < ceiling) {
    const Cell cell = queue.top();
    queue.pop();
    if (std::isnan(cell.bound)) continue;  // a point the distance cannot measure
    best = std::max(best, cell.value);
    known = std::max(known, cell.value);
    if (cell.bound - known <= precision) break;
    if (!cell.walled) {
      Cell tightened = cell;
      tightened.bound = search.walled_bound(cell);
      tightened.walled = true;
      if (tightened.bound - known <= precision) continue;  // nothing in it can do better
      if (tightened.bound < cell.bound) {
        queue.push(tightened);  // taken up again in its turn
        continue;
      }
    }
    // The children share the parent's corners and centre; only the middles
    // of the parent's sides are new.
    const double x = cell.x, y = cell.y, q = cell.h / 2.0;
    const std::uint32_t centre = cell.centre;
    const std::uint32_t bottom = search.nearest_segment(x, y - cell.h);
    const std::uint32_t left = search.nearest_segment(x - cell.h, y);
    const std::uint32_t right = search.nearest_segment(x + cell.h, y);
    const std::uint32_t top = search.nearest_segment(x, y + cell.h);
    const auto& k = cell.corners;
    queue.push(search.cell(x - q, y - q, q, {k[0], bottom, left, centre}));
    queue.push(search.cell(x + q, y - q, q, {bottom, k[1], centre, right}));
    queue.push(search.cell(x - q, y + q, q, {left, centre, k[2], top}));
    queue.push(search.cell(x + q, y + q, q, {centre, right, top, k[3]}));
  }
  return clamped(std::max(best, 0.0));
}

double inscribed_radius_precision(const PolygonF64& polygon) {
  double minx = std::numeric_limits<double>::infinity(), miny = minx;
  double maxx = -minx, maxy = -minx;
  for (const PointF64& p : polygon.exterior) {
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  }
  const double c = polygon.exterior.empty() ? 0.0 : std::min(maxx - minx, maxy - miny);
  return std::max(0.0001 * millimetre_units(), 1e-7 * c);
}

double max_inscribed_radius(const PolygonF64& polygon) {
  return inscribed_radius_clamped(polygon, 0.0, std::numeric_limits<double>::infinity());
}

std::vector<PolygonF64> inset_polygon(const PolygonF64& polygon, double d) {
  if (d <= 1e-9) return {polygon};
  return core::geometry::boolean::clipper_offset_geo({polygon}, false, -d);
}

double point_segment_distance(PointF64 p, PointF64 a, PointF64 b) {
  const double sx = b.x - a.x;
  const double sy = b.y - a.y;
  const double l2 = sx * sx + sy * sy;
  if (l2 <= 0.0) return std::hypot(p.x - a.x, p.y - a.y);
  const double t = std::clamp(((p.x - a.x) * sx + (p.y - a.y) * sy) / l2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * sx), p.y - (a.y + t * sy));
}

double line_string_distance(PointF64 p, const RingF64& ring) {
  if (ring.empty()) return std::numeric_limits<double>::infinity();
  if (ring.size() == 1) return std::hypot(p.x - ring[0].x, p.y - ring[0].y);
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < ring.size(); ++i) best = std::min(best, point_segment_distance(p, ring[i - 1], ring[i]));
  return best;
}

bool point_in_fill(const PolygonF64& polygon, double x, double y) {
  return core::geometry::point_in_filled_area({x, y}, polygon);
}

}  // namespace core::gcode::vcarve

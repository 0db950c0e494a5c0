#include "core/geometry/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/geometry/boost_registration.hpp"

namespace core::geometry {

double ring_signed_area(const RingF64& ring) {
  if (ring.size() < 3 || !ring_is_closed(ring)) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  }
  return sum * 0.5;
}

double ring_shoelace_signed_area(const RingF64& ring) {
  if (ring.size() < 3) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF64& a = ring[i];
    const PointF64& b = ring[(i + 1) % ring.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum * 0.5;
}

double polygon_signed_area(const PolygonF64& polygon) {
  double ext = ring_signed_area(polygon.exterior);
  double net = std::fabs(ext);
  for (const RingF64& h : polygon.holes) net -= std::fabs(ring_signed_area(h));
  return ext < 0 ? -net : net;
}

namespace {

// Running sums of one ring, taken relative to an origin for accuracy.
struct RingMoments {
  double area = 0.0;  // signed
  double sx = 0.0;    // sum of (x_i + x_j) * cross
  double sy = 0.0;
};

RingMoments ring_moments(const RingF64& ring, PointF64 origin) {
  RingMoments m;
  if (ring.size() < 3) return m;
  double twice = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF64& pa = ring[i];
    const PointF64& pb = ring[(i + 1) % ring.size()];
    double ax = pa.x - origin.x, ay = pa.y - origin.y;
    double bx = pb.x - origin.x, by = pb.y - origin.y;
    double cross = ax * by - bx * ay;
    twice += cross;
    m.sx += (ax + bx) * cross;
    m.sy += (ay + by) * cross;
  }
  m.area = twice * 0.5;
  return m;
}

// Length-weighted centroid of the ring's edges, the closing edge included;
// the first point when all edges have zero length.
std::optional<PointF64> ring_line_centroid(const RingF64& ring) {
  if (ring.empty()) return std::nullopt;
  double total = 0.0, sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF64& a = ring[i];
    const PointF64& b = ring[(i + 1) % ring.size()];
    double len = std::hypot(b.x - a.x, b.y - a.y);
    total += len;
    sx += (a.x + b.x) * 0.5 * len;
    sy += (a.y + b.y) * 0.5 * len;
  }
  if (total > 0.0 && std::isfinite(total)) return PointF64{sx / total, sy / total};
  return ring.front();
}

}  // namespace

std::optional<PointF64> polygon_centroid(const PolygonF64& polygon) {
  if (polygon.exterior.empty()) return std::nullopt;
  const PointF64 origin = polygon.exterior.front();
  RingMoments ext = ring_moments(polygon.exterior, origin);
  if (ext.area == 0.0) return ring_line_centroid(polygon.exterior);
  // Weight every ring by its absolute area, holes subtracting, so that the
  // result does not depend on how the rings happen to be oriented.
  double weight = std::fabs(ext.area);
  double cx = ext.sx / (6.0 * ext.area) * weight;
  double cy = ext.sy / (6.0 * ext.area) * weight;
  for (const RingF64& h : polygon.holes) {
    RingMoments hm = ring_moments(h, origin);
    if (hm.area == 0.0) continue;
    double hw = std::fabs(hm.area);
    cx -= hm.sx / (6.0 * hm.area) * hw;
    cy -= hm.sy / (6.0 * hm.area) * hw;
    weight -= hw;
  }
  if (weight == 0.0 || !std::isfinite(weight)) return ring_line_centroid(polygon.exterior);
  PointF64 c{cx / weight + origin.x, cy / weight + origin.y};
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return ring_line_centroid(polygon.exterior);
  return c;
}

std::optional<PointF64> ring_centroid(const RingF64& ring) {
  PolygonF64 p;
  p.exterior = ring;
  return polygon_centroid(p);
}

std::optional<RingBox> ring_box(const RingF64& ring) {
  if (ring.empty()) return std::nullopt;
  RingBox b{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
  for (const PointF64& p : ring) {
    b.min_x = std::min(b.min_x, p.x);
    b.min_y = std::min(b.min_y, p.y);
    b.max_x = std::max(b.max_x, p.x);
    b.max_y = std::max(b.max_y, p.y);
  }
  return b;
}

RingPosition point_position_in_ring(const PointF64& p, const RingF64& ring) {
  namespace bg = boost::geometry;
  if (ring.size() < 3) return RingPosition::Outside;
  if (bg::within(p, ring)) return RingPosition::Inside;
  if (bg::covered_by(p, ring)) return RingPosition::OnBoundary;
  return RingPosition::Outside;
}

bool point_in_filled_area(const PointF64& p, const PolygonF64& polygon) {
  if (point_position_in_ring(p, polygon.exterior) != RingPosition::Inside) return false;
  for (const RingF64& h : polygon.holes) {
    if (point_position_in_ring(p, h) != RingPosition::Outside) return false;
  }
  return true;
}

namespace {

double cross(const PointF64& o, const PointF64& a, const PointF64& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// An edge of a ring, its ends ordered by x (as drawn when level).
struct Segment {
  PointF64 left;
  PointF64 right;
};

// Each end strictly on both sides of the other's line. The products come
// out the same whichever segment is named first.
bool segments_cross(const Segment& s, const Segment& t) {
  const double across_s = cross(s.left, s.right, t.left) * cross(s.left, s.right, t.right);
  const double across_t = cross(t.left, t.right, s.left) * cross(t.left, t.right, s.right);
  return across_s < 0.0 && across_t < 0.0;
}

// Every pair whose x ranges overlap, in a sweep along x: quick while few
// edges share an x, but every pair where all of them do (a zigzag of
// edges across the whole outline). None once it has looked at more than
// `budget` edges of the sweep without an answer.
std::optional<bool> any_segments_cross_by_sweep(std::vector<Segment> segments, std::size_t budget) {
  std::stable_sort(segments.begin(), segments.end(), [](const Segment& s, const Segment& t) {
    return std::strong_order(s.left.x, t.left.x) < 0;
  });
  std::vector<const Segment*> active;
  std::size_t looked_at = 0;
  for (const Segment& s : segments) {
    looked_at += active.size();
    if (looked_at > budget) return std::nullopt;
    std::erase_if(active, [&](const Segment* t) { return t->right.x < s.left.x; });
    for (const Segment* t : active) {
      if (segments_cross(s, *t)) return true;
    }
    active.push_back(&s);
  }
  return false;
}

// The edges in a grid of about as many cells as edges over their box,
// each edge listed in every cell along its way (widened by a margin far
// above rounding), and only edges that share a cell compared: two edges
// that cross meet in a cell both pass through. Edges of no length cross
// nothing and are left out. None, when listing the edges would take more
// than a few cells per edge on average (edges laid along one another
// across the outline): the sweep answers then.
std::optional<bool> any_segments_cross_in_grid(const std::vector<Segment>& segments) {
  std::vector<Segment> edges;
  edges.reserve(segments.size());
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = min_x;
  double max_x = -min_x;
  double max_y = -min_x;
  for (const Segment& s : segments) {
    if (s.left == s.right) continue;
    edges.push_back(s);
    min_x = std::min(min_x, s.left.x);
    max_x = std::max(max_x, s.right.x);
    min_y = std::min({min_y, s.left.y, s.right.y});
    max_y = std::max({max_y, s.left.y, s.right.y});
  }
  if (edges.size() < 2) return false;
  if (edges.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const double width = max_x - min_x;
  const double height = max_y - min_y;
  const double size = std::max(width, height);
  if (!std::isfinite(size) || !(size > 0.0)) return std::nullopt;

  // Square cells where the box has an area, else one row (or column) of
  // cells along it.
  const double target = static_cast<double>(edges.size());
  std::size_t columns = 1;
  std::size_t rows = 1;
  const double cell = std::sqrt(width / target) * std::sqrt(height);
  if (cell > 0.0 && std::isfinite(cell)) {
    columns = static_cast<std::size_t>(std::clamp(std::ceil(width / cell), 1.0, target));
    rows = static_cast<std::size_t>(std::clamp(std::ceil(height / cell), 1.0, target));
  } else if (width >= height) {
    columns = edges.size();
  } else {
    rows = edges.size();
  }
  const double cell_width = width / static_cast<double>(columns);
  const double cell_height = height / static_cast<double>(rows);
  const double magnitude = std::max({std::fabs(min_x), std::fabs(max_x), std::fabs(min_y), std::fabs(max_y)});
  const double margin = (size + magnitude) * 1e-9;
  const auto index_of = [](double at, double from, double step, std::size_t count) {
    if (!(step > 0.0)) return std::size_t{0};
    const double k = std::floor((at - from) / step);
    return static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(count - 1)));
  };
  // Calls visit(cell) for every cell the edge passes, column by column: in
  // each, the rows between its heights at the column's sides.
  const auto for_each_cell = [&](const Segment& s, auto&& visit) {
    const std::size_t first = index_of(s.left.x - margin, min_x, cell_width, columns);
    const std::size_t last = index_of(s.right.x + margin, min_x, cell_width, columns);
    const double run = s.right.x - s.left.x;
    const double low_y = std::min(s.left.y, s.right.y);
    const double high_y = std::max(s.left.y, s.right.y);
    for (std::size_t c = first; c <= last; ++c) {
      double y0 = low_y;
      double y1 = high_y;
      if (run > 0.0 && first != last) {
        const double x0 = std::clamp(min_x + static_cast<double>(c) * cell_width, s.left.x, s.right.x);
        const double x1 = std::clamp(min_x + static_cast<double>(c + 1) * cell_width, s.left.x, s.right.x);
        const double at0 = s.left.y + (x0 - s.left.x) / run * (s.right.y - s.left.y);
        const double at1 = s.left.y + (x1 - s.left.x) / run * (s.right.y - s.left.y);
        y0 = std::max(std::min(at0, at1), low_y);
        y1 = std::min(std::max(at0, at1), high_y);
      }
      const std::size_t bottom = index_of(y0 - margin, min_y, cell_height, rows);
      const std::size_t top = index_of(y1 + margin, min_y, cell_height, rows);
      for (std::size_t r = bottom; r <= top; ++r) visit(c * rows + r);
    }
  };

  // The cells' lists, one after another: counted, then filled.
  const std::size_t cells = columns * rows;
  std::vector<std::size_t> start(cells + 1, 0);
  std::size_t entries = 0;
  const std::size_t most_entries = 32 * edges.size() + 4096;
  for (const Segment& s : edges) {
    for_each_cell(s, [&](std::size_t k) {
      ++start[k + 1];
      ++entries;
    });
    if (entries > most_entries) return std::nullopt;
  }
  for (std::size_t k = 0; k < cells; ++k) start[k + 1] += start[k];
  std::vector<std::uint32_t> listed(entries);
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for_each_cell(edges[i], [&](std::size_t k) { listed[next[k]++] = static_cast<std::uint32_t>(i); });
  }
  for (std::size_t k = 0; k < cells; ++k) {
    for (std::size_t a = start[k]; a < start[k + 1]; ++a) {
      for (std::size_t b = a + 1; b < start[k + 1]; ++b) {
        if (segments_cross(edges[listed[a]], edges[listed[b]])) return true;
      }
    }
  }
  return false;
}

}  // namespace

bool ring_crosses_itself(const RingF64& ring) {
  if (ring.size() < 2) return false;
  std::vector<Segment> segments;
  segments.reserve(ring.size() - 1);
  bool finite = true;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    const PointF64& a = ring[i];
    const PointF64& b = ring[i + 1];
    finite = finite && std::isfinite(a.x) && std::isfinite(a.y);
    if (b.x < a.x) {
      segments.push_back({b, a});
    } else {
      segments.push_back({a, b});
    }
  }
  finite = finite && std::isfinite(ring.back().x) && std::isfinite(ring.back().y);
  // The sweep answers for most outlines at little cost. Where many edges
  // share an x it would compare all their pairs; after a few dozen edges
  // per edge the grid takes over, unless points that are not finite (whose
  // products the grid has no cell for) leave the sweep to finish.
  const std::size_t budget = finite ? 32 * segments.size() + 4096 : std::numeric_limits<std::size_t>::max();
  if (const std::optional<bool> swept = any_segments_cross_by_sweep(segments, budget)) return *swept;
  if (const std::optional<bool> found = any_segments_cross_in_grid(segments)) return *found;
  return *any_segments_cross_by_sweep(std::move(segments), std::numeric_limits<std::size_t>::max());
}

PolygonF64 points_to_polygon(const std::vector<PointF32>& points) {
  PolygonF64 out;
  if (points.empty()) return out;
  out.exterior.reserve(points.size() + 1);
  for (const PointF32& p : points) out.exterior.push_back({p.x, p.y});
  if (!(out.exterior.back() == out.exterior.front())) out.exterior.push_back(out.exterior.front());
  return out;
}

std::vector<std::vector<PointF32>> polygon_to_rings(const PolygonF64& polygon) {
  std::vector<std::vector<PointF32>> out;
  out.reserve(1 + polygon.holes.size());
  auto narrow = [](const RingF64& r) {
    std::vector<PointF32> v;
    v.reserve(r.size());
    for (const PointF64& p : r) v.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return v;
  };
  out.push_back(narrow(polygon.exterior));
  for (const RingF64& h : polygon.holes) out.push_back(narrow(h));
  return out;
}

namespace {

template <class Point>
std::vector<Point> ring_without_rounding_copies(const std::vector<Point>& ring, double reach) {
  if (ring.size() < 4) return ring;
  const auto near = [reach](const Point& a, const Point& b) {
    return std::fabs(static_cast<double>(a.x) - static_cast<double>(b.x)) <= reach &&
           std::fabs(static_cast<double>(a.y) - static_cast<double>(b.y)) <= reach;
  };
  const bool repeats_first = ring.front() == ring.back();
  const std::size_t count = repeats_first ? ring.size() - 1 : ring.size();
  std::vector<Point> kept{ring.front()};
  kept.reserve(ring.size());
  for (std::size_t i = 1; i < count; ++i) {
    if (!near(ring[i], kept.back())) kept.push_back(ring[i]);
  }
  while (kept.size() > 1 && near(kept.back(), kept.front())) kept.pop_back();
  if (kept.size() < 3) return ring;
  if (repeats_first) kept.push_back(kept.front());
  return kept;
}

}  // namespace

std::vector<PointF32> without_rounding_copies(const std::vector<PointF32>& ring, double reach) {
  return ring_without_rounding_copies(ring, reach);
}

RingF64 without_rounding_copies(const RingF64& ring, double reach) { return ring_without_rounding_copies(ring, reach); }

PolygonF64 without_rounding_copies(const PolygonF64& polygon, double reach) {
  PolygonF64 out{without_rounding_copies(polygon.exterior, reach), {}};
  out.holes.reserve(polygon.holes.size());
  for (const RingF64& hole : polygon.holes) out.holes.push_back(without_rounding_copies(hole, reach));
  return out;
}

}  // namespace core::geometry

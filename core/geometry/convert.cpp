/*
 * Converts polygons between floating project units and scaled integer paths, and rebuilds holes
 * from the loose rings a clipping call returns. On the way in, rings lose their closing point and,
 * for polygon lists, get a fixed winding; on the way out they are scaled back, closed and nested
 * by containment. Both directions read the calling thread's multiplier, so it must be the same for
 * the two halves of a round trip. Outer rings are turned to positive area and holes to negative
 * wherever winding is normalized.
 */
#include "core/geometry/convert.hpp"

#include <algorithm>
#include <cmath>

#include "core/geometry/boost_registration.hpp"
#include "core/geometry/precision.hpp"

namespace core::geometry {

namespace {

// The ends are compared after conversion, so a ring whose first and last points land on the same
// integer point counts as closed. A single point is kept.
IntPath ring_to_path(const RingF64& ring, double m) {
  IntPath path;
  path.reserve(ring.size());
  for (const PointF64& p : ring) path.push_back(to_clipper_point(p, m));
  if (path.size() >= 2 && path.front() == path.back()) path.pop_back();
  return path;
}

}  // namespace

// The list holds exactly one polygon, exterior first and then the holes in their order, even when
// the exterior is empty. The list conversion below relies on this when it takes the front element.
ClipperPolygons polygon_to_clipper_polygons(const PolygonF64& polygon) {
  const double m = clipper_multiplier();
  ClipperPolygon out;
  out.reserve(1 + polygon.holes.size());
  out.push_back({ring_to_path(polygon.exterior, m), true});
  for (const RingF64& h : polygon.holes) out.push_back({ring_to_path(h, m), true});
  return {std::move(out)};
}

ClipperPolygons geo_polygons_to_clipper(const std::vector<PolygonF64>& polygons) {
  ClipperPolygons out;
  out.reserve(polygons.size());
  for (const PolygonF64& p : polygons) {
    // Winding is fixed before the paths are flattened for a NonZero operation, where a hole
    // turning the same way as its exterior would be filled in.
    ClipperPolygons one = polygon_to_clipper_polygons(boolean::normalize_polygon_winding(p));
    out.push_back(std::move(one.front()));
  }
  return out;
}

}  // namespace core::geometry

namespace core::geometry::boolean {

namespace {

void close_ring(RingF64& ring) {
  if (!ring.empty() && !(ring.back() == ring.front())) ring.push_back(ring.front());
}

// Closes the ring when its ends differ by more than 1e-9 on either axis.
void close_ring_loose(RingF64& ring) {
  if (ring.empty()) return;
  const PointF64& a = ring.front();
  const PointF64& b = ring.back();
  if (std::fabs(a.x - b.x) > 1e-9 || std::fabs(a.y - b.y) > 1e-9) ring.push_back(a);
}

RingF64 path_to_ring(const IntPath& path, double m) {
  RingF64 ring;
  ring.reserve(path.size() + 1);
  for (const IntPoint& p : path) ring.push_back(from_clipper_point(p, m));
  return ring;
}

double ring_area(const RingF64& ring) { return std::fabs(ring_signed_area(ring)); }

}  // namespace

PolygonF64 normalize_polygon_winding(const PolygonF64& polygon) {
  // Orientation is judged on each ring as if it were closed, so that a ring
  // handed over without its closing point is turned the right way too.
  PolygonF64 out;
  out.exterior = polygon.exterior;
  if (out.exterior.size() > 1 && ring_shoelace_signed_area(out.exterior) < 0) {
    std::reverse(out.exterior.begin(), out.exterior.end());
  }
  close_ring(out.exterior);
  out.holes.reserve(polygon.holes.size());
  for (const RingF64& h : polygon.holes) {
    RingF64 hole = h;
    if (hole.size() > 1 && ring_shoelace_signed_area(hole) > 0) std::reverse(hole.begin(), hole.end());
    close_ring(hole);
    out.holes.push_back(std::move(hole));
  }
  return out;
}

// Polygons that arrive with holes are kept as grouped and come first in the result; all other
// rings are pooled and nested among themselves only.
std::vector<PolygonF64> clipper_boolean_result_to_geo(const ClipperPolygons& result) {
  const double m = clipper_multiplier();
  std::vector<PolygonF64> direct;
  std::vector<PolygonF64> rings;
  for (const ClipperPolygon& poly : result) {
    if (poly.size() > 1) {
      PolygonF64 grouped;
      bool have_exterior = false;
      for (const ClipperPath& path : poly) {
        if (path.points.size() <= 2) continue;
        RingF64 ring = path_to_ring(path.points, m);
        close_ring_loose(ring);
        if (!have_exterior) {
          grouped.exterior = std::move(ring);
          have_exterior = true;
        } else {
          grouped.holes.push_back(std::move(ring));
        }
      }
      // The first path with at least three points was taken as exterior, by position and not by
      // size. Without a usable hole the grouping says nothing, so control falls through and the
      // paths are handled as loose rings.
      if (have_exterior && !grouped.holes.empty()) {
        direct.push_back(normalize_polygon_winding(grouped));
        continue;
      }
    }
    for (const ClipperPath& path : poly) {
      if (path.points.size() <= 2) continue;
      RingF64 ring = path_to_ring(path.points, m);
      close_ring(ring);
      if (ring_area(ring) > 1e-12) rings.push_back(PolygonF64{std::move(ring), {}});
    }
  }
  if (!rings.empty()) {
    std::vector<PolygonF64> merged = merge_nested_rings_by_containment(rings);
    direct.insert(direct.end(), std::make_move_iterator(merged.begin()), std::make_move_iterator(merged.end()));
  }
  return direct;
}

// Finds for each ring the smallest larger ring around it, then reads its role from the nesting
// depth: even is an exterior, odd a hole. Concentric squares of area 100, 64 and 16 get depths 0,
// 1 and 2, giving one polygon with a hole and a separate island inside that hole.
std::vector<PolygonF64> merge_nested_rings_by_containment(const std::vector<PolygonF64>& input) {
  namespace bg = boost::geometry;
  namespace bgi = boost::geometry::index;

  std::vector<const PolygonF64*> rings;
  for (const PolygonF64& p : input) {
    if (polygon_area(PolygonF64{p.exterior, {}}) > 1e-12) rings.push_back(&p);
  }
  if (rings.empty()) return {};
  if (rings.size() == 1) return {*rings.front()};

  const std::size_t n = rings.size();
  std::vector<double> area(n);
  std::vector<bgx::Box> box(n);
  std::vector<std::vector<PointF64>> probes(n);
  using Entry = std::pair<bgx::Box, std::size_t>;
  std::vector<Entry> entries;
  entries.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const RingF64& ext = rings[i]->exterior;
    area[i] = std::fabs(ring_signed_area(ext));
    box[i] = bg::return_envelope<bgx::Box>(ext);
    // Several probes are needed because the centroid of a concave ring can lie outside it, and a
    // vertex may just touch the other ring, which does not count as inside. One probe strictly
    // inside is enough.
    if (auto c = ring_centroid(ext)) probes[i].push_back(*c);
    for (std::size_t k = 0; k < ext.size() && k < 6; ++k) probes[i].push_back(ext[k]);
    entries.emplace_back(box[i], i);
  }
  bgi::rtree<Entry, bgi::rstar<16>> tree(entries.begin(), entries.end());

  auto probe_inside = [&](std::size_t j, std::size_t g) {
    const bgx::Box& b = box[g];
    for (const PointF64& p : probes[j]) {
      if (p.x < b.min_corner().x || p.x > b.max_corner().x || p.y < b.min_corner().y || p.y > b.max_corner().y) {
        continue;
      }
      if (point_position_in_ring(p, rings[g]->exterior) != RingPosition::Inside) continue;
      bool in_hole = false;
      for (const RingF64& h : rings[g]->holes) {
        if (point_position_in_ring(p, h) != RingPosition::Outside) {
          in_hole = true;
          break;
        }
      }
      if (!in_hole) return true;
    }
    return false;
  };

  std::vector<std::ptrdiff_t> parent(n, -1);
  std::vector<Entry> found;
  for (std::size_t j = 0; j < n; ++j) {
    if (probes[j].empty()) continue;
    bgx::Box probe_box = bg::return_envelope<bgx::Box>(bg::model::multi_point<PointF64>(probes[j].begin(),
                                                                                         probes[j].end()));
    found.clear();
    tree.query(bgi::intersects(probe_box), std::back_inserter(found));
    // Tree order is unspecified; sorting by index makes the lowest index win when two candidates
    // have equal area.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.second < b.second; });
    std::ptrdiff_t best = -1;
    for (const Entry& e : found) {
      std::size_t g = e.second;
      // A parent must be larger by more than 1e-9, so duplicate rings never contain each other and
      // areas grow along every parent chain, which rules out loops.
      if (g == j || !(area[g] > area[j] + 1e-9)) continue;
      if (best >= 0 && !(area[g] < area[static_cast<std::size_t>(best)])) continue;
      if (probe_inside(j, g)) best = static_cast<std::ptrdiff_t>(g);
    }
    parent[j] = best;
  }

  std::vector<std::size_t> depth(n, 0);
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t d = 0;
    std::ptrdiff_t cur = parent[j];
    // A chain without loops has at most n - 1 steps, so the bound matters only as a stop should
    // the parent links ever form a loop.
    while (cur >= 0 && d <= n) {
      ++d;
      cur = parent[static_cast<std::size_t>(cur)];
    }
    depth[j] = d > n ? n + 1 : d;
  }

  std::vector<PolygonF64> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (depth[i] % 2 != 0) continue;
    PolygonF64 poly;
    poly.exterior = rings[i]->exterior;
    for (std::size_t k = 0; k < n; ++k) {
      // The parent of an odd ring is one level shallower, hence even, so each hole is attached to
      // exactly one exterior.
      if (depth[k] % 2 == 1 && parent[k] == static_cast<std::ptrdiff_t>(i)) {
        poly.holes.push_back(rings[k]->exterior);
      }
    }
    out.push_back(normalize_polygon_winding(poly));
  }
  return out;
}

// Reduces a result to a single polygon, or nullopt when no path has three points. Unlike the
// nesting above, it chooses one exterior and judges the other rings against that alone.
std::optional<PolygonF64> clipper_polygons_to_polygon(const ClipperPolygons& result) {
  const double m = clipper_multiplier();
  std::vector<RingF64> candidates;
  for (const ClipperPolygon& poly : result) {
    for (const ClipperPath& path : poly) {
      if (path.points.size() < 3) continue;
      RingF64 ring = path_to_ring(path.points, m);
      close_ring(ring);
      candidates.push_back(std::move(ring));
    }
  }
  if (candidates.empty()) return std::nullopt;

  std::vector<double> signed_area(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) signed_area[i] = ring_signed_area(candidates[i]);

  auto pick = [&](bool positive_only) -> std::ptrdiff_t {
    std::ptrdiff_t best = -1;
    double best_area = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (positive_only && !(signed_area[i] > 0)) continue;
      double a = std::fabs(signed_area[i]);
      // The first candidate is accepted even at zero area, so the unrestricted second pass finds
      // an index whenever there are candidates, and the lookup by ext stays in range.
      if (best < 0 || a > best_area) {
        best = static_cast<std::ptrdiff_t>(i);
        best_area = a;
      }
    }
    return best;
  };
  std::ptrdiff_t ext = pick(true);
  if (ext < 0) ext = pick(false);

  PolygonF64 out;
  out.exterior = candidates[static_cast<std::size_t>(ext)];
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (static_cast<std::ptrdiff_t>(i) == ext) continue;
    // Negative rings become holes without a containment test. A positive ring does so only if its
    // first point is strictly inside the exterior; otherwise it is dropped, as with the smaller of
    // two separate squares.
    bool hole = signed_area[i] < 0 ||
                point_position_in_ring(candidates[i].front(), out.exterior) == RingPosition::Inside;
    if (hole) out.holes.push_back(candidates[i]);
  }
  return out;
}

}  // namespace core::geometry::boolean

// The inside part of the segment Voronoi diagram as an axis graph: nodes at
// the diagram's vertices (and along sampled parabolas) with their distance to
// the boundary, merged where they fall together; then pruning of short side
// branches, peaks, the caller's edge filter and connected components.

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <span>

#include "core/gcode/carving/depth_model.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/carving/medial_axis.hpp"

namespace core::gcode::vcarve::medial_axis {

namespace {

// Both uses compare a radius in site units, before division by the scale: a node closer than this
// gets radius 0, and an edge with both ends closer is dropped.
constexpr double kNearBoundary = 2.0;  // site units
// Bounds the nodes one parabola can add, and keeps the later cast from double to an integer in
// range.
constexpr std::size_t kMaxParabolaPieces = 512;

// Positive when b points to the left of a (counterclockwise), which is what the inside tests below
// build on.
double cross(const PointF64& a, const PointF64& b) { return a.x * b.y - a.y * b.x; }
double dot(const PointF64& a, const PointF64& b) { return a.x * b.x + a.y * b.y; }
PointF64 sub(const PointF64& a, const PointF64& b) { return {a.x - b.x, a.y - b.y}; }

// Larger of two values, a NaN counting as absent.
double max_present(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

// What a diagram cell belongs to: a whole segment, or a ring corner together with the two segments
// that meet there.
struct CellSite {
  bool is_segment = false;
  std::size_t segment = 0;  // Segment
  std::size_t ending = 0;   // Point: the segment that ends here
  std::size_t starting = 0; // Point: the segment that starts here
  PointF64 at;              // Point, site units
};

// Resolves a cell through its source segment. A bad index or an unknown category gives none, which
// from_diagram turns into failure of the whole axis rather than a gap in it.
std::optional<CellSite> cell_site(const Diagram& diagram, const Sites& sites, std::size_t cell) {
  if (cell >= diagram.cells.size()) return std::nullopt;
  const DiagramCell& c = diagram.cells[cell];
  if (c.source >= sites.segments.size()) return std::nullopt;
  const SiteSegment& s = sites.segments[c.source];
  CellSite site;
  switch (c.category) {
    case SourceCategory::Segment:
      site.is_segment = true;
      site.segment = c.source;
      return site;
    case SourceCategory::StartPoint:
      // The start of a segment is the end of its predecessor in the ring, so the corner's incoming
      // segment comes from prev_segment; the EndPoint case mirrors this with next_segment.
      site.ending = sites.prev_segment[c.source];
      site.starting = c.source;
      site.at = {static_cast<double>(s.x1), static_cast<double>(s.y1)};
      return site;
    case SourceCategory::EndPoint:
      site.ending = c.source;
      site.starting = sites.next_segment[c.source];
      site.at = {static_cast<double>(s.x2), static_cast<double>(s.y2)};
      return site;
    case SourceCategory::Unknown:
      break;
  }
  return std::nullopt;
}

PointF64 start_of(const SiteSegment& s) { return {static_cast<double>(s.x1), static_cast<double>(s.y1)}; }
PointF64 end_of(const SiteSegment& s) { return {static_cast<double>(s.x2), static_cast<double>(s.y2)}; }

// For a segment this is the distance to its infinite line, not clamped to the ends. With the
// segment (0,0)–(10,0) and x = (3,4) the cross product is −40, and 40 / 10 gives 4. A zero-length
// segment would divide by zero; add_ring avoids these by dropping repeated points.
double radius_from(const CellSite& site, const Sites& sites, const PointF64& x) {
  if (site.is_segment) {
    const SiteSegment& s = sites.segments[site.segment];
    const PointF64 d = sub(end_of(s), start_of(s));
    return std::fabs(cross(sub(x, start_of(s)), d)) / std::hypot(d.x, d.y);
  }
  return std::hypot(x.x - site.at.x, x.y - site.at.y);
}

// The casts lose nothing, because p was itself widened from 32-bit site coordinates.
bool point_is_touch(const Sites& sites, const PointF64& p) {
  return sites.touches.count(SitePoint{static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)}) > 0;
}

// Union-find lookup. A root is its own parent, and each step points i at its grandparent, so later
// lookups take a shorter path.
std::size_t find_root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

}  // namespace

// Rounds to a ten-thousandth of a polygon unit, so 1.23456 becomes 12346. Whoever looks up a peak
// has to build the key the same way.
PeakKey peak_key(const PointF64& p) {
  return {static_cast<std::int64_t>(std::round(p.x * 10000.0)), static_cast<std::int64_t>(std::round(p.y * 10000.0))};
}

std::optional<Axis> Axis::from_sites(const Sites& sites, const PolygonF64& polygon, const DiagramBuilder& builder) {
  const std::optional<Diagram> diagram = builder(sites.segments);
  if (!diagram) return std::nullopt;
  return from_diagram(*diagram, sites, polygon);
}

// Visits each pair of twin half-edges once, keeps those inside the polygon, turns them into
// straight axis edges and finally merges nodes that nearly coincide. Inconsistent indices in the
// diagram reject it as a whole.
std::optional<Axis> Axis::from_diagram(const Diagram& diagram, const Sites& sites, const PolygonF64& polygon) {
  const double u = millimetre_units();
  Axis axis;
  // Axis nodes are made on first use, so a vertex touched solely by dropped edges gets none, and
  // edges sharing a vertex share its node.
  std::vector<std::size_t> node_of(diagram.vertices.size(), kNoIndex);
  auto node_for = [&](std::size_t vertex, double r) {
    if (node_of[vertex] == kNoIndex) {
      const PointF64& v = diagram.vertices[vertex];
      node_of[vertex] = axis.points.size();
      axis.points.push_back(sites.to_polygon(v.x, v.y));
      // Tiny radii become exactly 0, so an axis end in a corner counts as lying on the boundary;
      // the rest are converted from site units to polygon units.
      axis.radii.push_back(r < kNearBoundary ? 0.0 : r / sites.scale);
    }
    return node_of[vertex];
  };

  for (std::size_t id = 0; id < diagram.edges.size(); ++id) {
    const DiagramEdge& edge = diagram.edges[id];
    if (!edge.primary) continue;
    if (edge.twin >= diagram.edges.size()) return std::nullopt;
    // The pair was already handled from its half with the lower index.
    if (edge.twin < id) continue;
    const DiagramEdge& twin = diagram.edges[edge.twin];
    // An edge with a missing end has no finite length to follow and is skipped, whereas an index
    // out of range below rejects the diagram.
    if (edge.start_vertex == kNoIndex || twin.start_vertex == kNoIndex) continue;
    if (edge.start_vertex >= diagram.vertices.size() || twin.start_vertex >= diagram.vertices.size()) {
      return std::nullopt;
    }
    const PointF64 v = diagram.vertices[edge.start_vertex];
    const PointF64 w = diagram.vertices[twin.start_vertex];
    const std::optional<CellSite> a = cell_site(diagram, sites, edge.cell);
    const std::optional<CellSite> b = cell_site(diagram, sites, twin.cell);
    if (!a || !b) return std::nullopt;

    // Points of a Voronoi edge are equally far from both neighbouring sites, so measuring to one
    // of them is enough.
    const double r0 = radius_from(*a, sites, v);
    const double r1 = radius_from(*a, sites, w);
    if (max_present(r0, r1) < kNearBoundary) continue;
    // The inside test uses the end farther from the boundary: the nearer one may lie on it, where
    // the sign of the cross product is down to rounding.
    const PointF64 far = r0 < r1 ? w : v;

    bool inside;
    if (a->is_segment || b->is_segment) {
      // Relies on the ring directions set by add_ring, which put the filled side on the left of a
      // segment. For (0,0)→(10,0) and far = (5,3) the cross product is 30, hence inside.
      const SiteSegment& s = sites.segments[b->is_segment ? b->segment : a->segment];
      inside = cross(sub(end_of(s), start_of(s)), sub(far, start_of(s))) > 0.0;
    } else if (point_is_touch(sites, a->at)) {
      // Where rings touch, more than two segments meet at the point, so one incoming and one
      // outgoing segment can't settle the side; the polygon itself is asked.
      const PointF64 f = sites.to_polygon(far.x, far.y);
      inside = point_in_fill(polygon, f.x, f.y);
    } else {
      const PointF64 in = sub(a->at, start_of(sites.segments[a->ending]));
      const PointF64 out = sub(end_of(sites.segments[a->starting]), a->at);
      const PointF64 d = sub(far, a->at);
      // At a left turn the inside is the wedge left of both segments; at a right turn it is
      // everything left of at least one. With in = (1,0) and out = (0,1), d = (−1,1) gives 1 and 1
      // and is inside, while d = (1,1) gives 1 and −1 and is outside.
      if (cross(in, out) >= 0.0) {
        inside = cross(in, d) > 0.0 && cross(out, d) > 0.0;
      } else {
        inside = cross(in, d) > 0.0 || cross(out, d) > 0.0;
      }
    }
    if (!inside) continue;

    const std::size_t nv = node_for(edge.start_vertex, r0);
    const std::size_t nw = node_for(twin.start_vertex, r1);
    if (edge.linear) {
      axis.edges.emplace_back(nv, nw);
      continue;
    }
    // A parabola needs one point as focus and one segment as directrix, so a curved edge between
    // two sites of the same kind is left out.
    if (a->is_segment == b->is_segment) continue;
    const CellSite& point = a->is_segment ? *b : *a;
    const SiteSegment& directrix = sites.segments[a->is_segment ? a->segment : b->segment];
    const PointF64 s1 = start_of(directrix);
    const PointF64 along = sub(end_of(directrix), s1);
    const double length = std::hypot(along.x, along.y);
    const PointF64 unit{along.x / length, along.y / length};
    const double side = cross(unit, sub(point.at, s1));
    // Turns the normal towards the focus, so that p below is the focus's distance from the
    // directrix and not its negative.
    const double sign = std::isnan(side) ? side : (side >= 0.0 ? 1.0 : -1.0);
    const PointF64 normal{-unit.y * sign, unit.x * sign};
    const double p = dot(sub(point.at, s1), normal);
    // With the focus on the directrix the curve degenerates, and the formulas below would divide
    // by zero. The negated test also sends NaN to the straight edge.
    if (!(p > 0.0)) {
      axis.edges.emplace_back(nv, nw);
      continue;
    }
    const double tol = sites.scale * 0.005 * u;
    const double t0 = dot(sub(v, point.at), unit);
    const double t1 = dot(sub(w, point.at), unit);
    // A chord spanning dt along the directrix strays from the parabola by at most dt² / (8p), so
    // pieces of sqrt(8·p·tol) stay within tol. With p = 100 and tol = 0.5 a piece spans 20, and a
    // span of 90 takes 5 pieces.
    const double pieces = std::ceil(std::fabs(t1 - t0) / std::sqrt(8.0 * p * tol));
    std::size_t k = 0;
    // Compared as doubles before casting, since an infinite count has no integer value. NaN fails
    // both tests and ends up as one piece.
    if (pieces >= static_cast<double>(kMaxParabolaPieces)) {
      k = kMaxParabolaPieces;
    } else if (pieces > 0.0) {
      k = static_cast<std::size_t>(pieces);
    }
    if (k == 0) k = 1;
    std::size_t previous = nv;
    for (std::size_t i = 1; i < k; ++i) {
      const double t = t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(k);
      // The height of the curve above the focus along the normal; p + m is then the distance to
      // the directrix and to the focus alike. For p = 2 and t = 4, m is 3 and the radius 5, which
      // matches hypot(4, 3).
      const double m = (t * t - p * p) / (2.0 * p);
      const PointF64 q{point.at.x + unit.x * t + normal.x * m, point.at.y + unit.y * t + normal.y * m};
      const std::size_t node = axis.points.size();
      axis.points.push_back(sites.to_polygon(q.x, q.y));
      axis.radii.push_back((p + m) / sites.scale);
      axis.edges.emplace_back(previous, node);
      previous = node;
    }
    axis.edges.emplace_back(previous, nw);
  }

  // Nodes that fall together become the one of least radius.
  const double d_merge = 0.0001 * u;
  // Union-find over the nodes. Candidates are pairs joined by an edge, so two nodes at the same
  // place without a short edge between them stay apart; a chain of short edges collapses as a
  // whole.
  std::vector<std::size_t> parent(axis.points.size());
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  for (const auto& [ea, eb] : axis.edges) {
    const PointF64& pa = axis.points[ea];
    const PointF64& pb = axis.points[eb];
    if (!(std::hypot(pa.x - pb.x, pa.y - pb.y) <= d_merge)) continue;
    const std::size_t ra = find_root(parent, ea);
    const std::size_t rb = find_root(parent, eb);
    if (ra == rb) continue;
    // The root keeps its own position and radius, so a radius of 0 at a corner survives merging
    // with a slightly wider neighbour.
    if (axis.radii[ra] <= axis.radii[rb]) {
      parent[rb] = ra;
    } else {
      parent[ra] = rb;
    }
  }
  // Holds each pair with the smaller index first, so the same edge in the other direction is
  // recognised as a duplicate. Nodes merged away stay in axis.points without edges, which keeps
  // the indices valid.
  std::set<std::pair<std::size_t, std::size_t>> seen;
  std::vector<std::pair<std::size_t, std::size_t>> edges;
  edges.reserve(axis.edges.size());
  for (const auto& [ea, eb] : axis.edges) {
    const std::size_t ra = find_root(parent, ea);
    const std::size_t rb = find_root(parent, eb);
    if (ra == rb) continue;
    if (!seen.insert({std::min(ra, rb), std::max(ra, rb)}).second) continue;
    edges.emplace_back(ra, rb);
  }
  axis.edges = std::move(edges);
  return axis;
}

namespace {

// node → (neighbour, edge) pairs in ascending edge order, all nodes' lists
// in one array.
struct Links {
  std::vector<std::size_t> starts;  // node n's entries: starts[n] … starts[n + 1]
  std::vector<std::pair<std::size_t, std::size_t>> entries;
  // The span points into entries, so the Links object has to outlive it.
  std::span<const std::pair<std::size_t, std::size_t>> operator[](std::size_t n) const {
    return {entries.data() + starts[n], entries.data() + starts[n + 1]};
  }
};

// Counts degrees one slot ahead, sums them into offsets, then fills through a moving cursor per
// node. Edges 0–1 and 1–2 give counts 0, 1, 2, 1 and offsets 0, 1, 3, 4, so node 1 owns entries 1
// and 2.
Links links_of(const Axis& axis) {
  Links links;
  links.starts.assign(axis.points.size() + 1, 0);
  for (const auto& [a, b] : axis.edges) ++links.starts[a + 1], ++links.starts[b + 1];
  for (std::size_t n = 1; n < links.starts.size(); ++n) links.starts[n] += links.starts[n - 1];
  links.entries.resize(links.starts.back());
  std::vector<std::size_t> fill(links.starts.begin(), links.starts.end() - 1);
  for (std::size_t e = 0; e < axis.edges.size(); ++e) {
    links.entries[fill[axis.edges[e].first]++] = {axis.edges[e].second, e};
    links.entries[fill[axis.edges[e].second]++] = {axis.edges[e].first, e};
  }
  return links;
}

}  // namespace

// Returns one flag per edge, 1 for those that stay, and leaves the axis and its indices untouched.
// Branches are judged from their leaves inwards, and a removal can make another leaf worth judging
// again.
std::vector<char> prune_branches(const Axis& axis) {
  const double threshold = 0.05 * millimetre_units();
  const std::size_t node_count = axis.points.size();
  const std::size_t edge_count = axis.edges.size();
  const Links links = links_of(axis);
  std::vector<char> alive(edge_count, 1);
  // The largest excess already cut away at a node. It is added when that node later becomes a leaf
  // itself, so that small cuts in a row can't add up to a large one.
  std::vector<double> slack(node_count, 0.0);
  auto alive_count = [&](std::size_t n) {
    std::size_t c = 0;
    for (const auto& entry : links[n]) c += alive[entry.second] ? 1 : 0;
    return c;
  };
  auto distance = [&](std::size_t i, std::size_t j) {
    return std::hypot(axis.points[i].x - axis.points[j].x, axis.points[i].y - axis.points[j].y);
  };
  // The first alive entry of `n` that does not lead to `previous`.
  auto onward = [&](std::size_t n, std::size_t previous) -> const std::pair<std::size_t, std::size_t>* {
    for (const auto& entry : links[n]) {
      if (alive[entry.second] && entry.first != previous) return &entry;
    }
    return nullptr;
  };

  std::vector<std::size_t> stack;
  for (std::size_t n = 0; n < node_count; ++n) {
    if (links[n].size() == 1) stack.push_back(n);
  }
  std::vector<std::size_t> walk_edges;
  std::vector<std::pair<std::size_t, double>> visited;
  while (!stack.empty()) {
    const std::size_t leaf = stack.back();
    stack.pop_back();
    // A leaf may have lost its edge since it was pushed.
    if (alive_count(leaf) != 1) continue;
    walk_edges.clear();
    visited.assign(1, {leaf, 0.0});
    double length = 0.0;
    std::size_t at = leaf;
    std::size_t previous = kNoIndex;
    // Follows the branch through nodes of degree two to a junction or another leaf; the step limit
    // guarantees an end.
    for (std::size_t steps = 0; steps <= edge_count; ++steps) {
      const auto* next = onward(at, previous);
      if (!next) break;
      walk_edges.push_back(next->second);
      length += distance(at, next->first);
      previous = at;
      at = next->first;
      visited.emplace_back(at, length);
      if (alive_count(at) != 2) break;
    }
    const std::size_t end = at;
    if (alive_count(end) >= 3) {
      // How far the leaf's circle reaches beyond the circle at the junction. With a threshold of
      // 0.05, a branch of length 1 from radius 0 to radius 0.97 has an excess of 0.03 and goes; at
      // radius 0.9 the excess is 0.1 and it stays.
      const double w = length + slack[leaf] + axis.radii[leaf] - axis.radii[end];
      // Written as a negation so that a NaN excess keeps the branch.
      if (!(w <= threshold)) continue;
      for (std::size_t e : walk_edges) alive[e] = 0;
      slack[end] = max_present(slack[end], w);
      // With two edges left the junction is now a plain node, and its two arms form one longer
      // branch. A leaf on either arm was measured against this junction before, so it is queued to
      // be measured against the next one.
      if (alive_count(end) != 2) continue;
      for (const auto& entry : links[end]) {
        if (!alive[entry.second]) continue;
        std::size_t from = end;
        std::size_t node = entry.first;
        for (std::size_t steps = 0; node != end && alive_count(node) == 2 && steps <= edge_count; ++steps) {
          const auto* next = onward(node, from);
          if (!next) break;
          from = node;
          node = next->first;
        }
        if (node != end && alive_count(node) == 1) stack.push_back(node);
      }
    } else {
      // The walk met no junction, so the path is judged as a whole from its widest node, the last
      // one if several are equal.
      std::size_t peak = 0;
      for (std::size_t i = 0; i < visited.size(); ++i) {
        if (axis.radii[visited[i].first] >= axis.radii[visited[peak].first]) peak = i;
      }
      const auto [m, at_m] = visited[peak];
      const auto [last, at_last] = visited.back();
      // Both halves must be within the threshold. Ends of radius 0, each 0.04 from a middle of
      // radius 0.03, have an excess of 0.01, so the whole path disappears.
      if (at_m + axis.radii[leaf] - axis.radii[m] <= threshold &&
          (at_last - at_m) + axis.radii[last] - axis.radii[m] <= threshold) {
        for (std::size_t e : walk_edges) alive[e] = 0;
      }
    }
  }

  return alive;
}

// Runs the whole chain from sites to polylines. An empty result can mean that the diagram failed
// or that nothing survived pruning and the filter.
std::vector<Polyline> axis_polylines(const PolygonF64& polygon, Sites sites, bool into_corners,
                                     const DiagramBuilder& builder) {
  std::optional<Axis> built = Axis::from_sites(sites, polygon, builder);
  if (!built) return {};
  Axis& axis = *built;
  const double u = millimetre_units();
  const std::size_t edge_count = axis.edges.size();
  const std::vector<char> alive = prune_branches(axis);
  const Links links = links_of(axis);

  // --- peaks ---
  for (std::size_t e = 0; e < edge_count; ++e) {
    if (!alive[e]) continue;
    for (std::size_t n : {axis.edges[e].first, axis.edges[e].second}) {
      // A peak is a node at least as wide as its surviving neighbours, so all nodes of a level
      // stretch qualify. This runs before the filter, so edges dropped there still count as
      // neighbours.
      double greatest = -std::numeric_limits<double>::infinity();
      for (const auto& entry : links[n]) {
        if (alive[entry.second]) greatest = max_present(greatest, axis.radii[entry.first]);
      }
      if (axis.radii[n] > 0.0 && axis.radii[n] >= greatest) axis.peaks.insert(peak_key(axis.points[n]));
    }
  }

  // --- the caller's filter ---
  std::vector<std::size_t> kept;
  for (std::size_t e = 0; e < edge_count; ++e) {
    if (!alive[e]) continue;
    const double ra = axis.radii[axis.edges[e].first];
    const double rb = axis.radii[axis.edges[e].second];
    // Into corners, the wider end decides, which keeps edges running down to radius 0; otherwise
    // the narrower end must be wide enough. With u = 1, an edge with radii 0 and 0.4 is kept in
    // the first mode and dropped in the second.
    const bool keep = into_corners ? std::max(ra, rb) >= 0.02 * u : std::min(ra, rb) >= 0.05 * u;
    if (keep) kept.push_back(e);
  }
  if (kept.empty()) return {};

  // Built from kept edges alone, so a filtered edge can't connect two components.
  Adjacency adjacency;
  adjacency.reserve(2 * kept.size());
  for (std::size_t e : kept) {
    adjacency[axis.edges[e].first].emplace_back(axis.edges[e].second, e);
    adjacency[axis.edges[e].second].emplace_back(axis.edges[e].first, e);
  }

  // --- components, each a list of edges in visit order ---
  std::vector<std::vector<std::size_t>> components;
  std::vector<char> assigned(edge_count, 0);
  std::vector<std::size_t> pending;
  for (std::size_t first : kept) {
    if (assigned[first]) continue;
    std::vector<std::size_t> component;
    pending.assign(1, first);
    while (!pending.empty()) {
      const std::size_t e = pending.back();
      pending.pop_back();
      // An edge can be pending more than once, reached from several neighbours, so it is checked
      // again when taken.
      if (assigned[e]) continue;
      assigned[e] = 1;
      component.push_back(e);
      for (std::size_t n : {axis.edges[e].first, axis.edges[e].second}) {
        for (const auto& entry : adjacency[n]) {
          if (!assigned[entry.second]) pending.push_back(entry.second);
        }
      }
    }
    components.push_back(std::move(component));
  }

  std::vector<Polyline> result;
  // One set serves all components; edge indices are global and an edge belongs to one component,
  // so they don't interfere.
  EdgeSet used_edges;
  used_edges.reserve(kept.size());
  for (const auto& component : components) {
    for (Polyline& p : extract_component_polylines(axis, adjacency, component, used_edges)) {
      result.push_back(std::move(p));
    }
  }
  return result;
}

}  // namespace core::gcode::vcarve::medial_axis

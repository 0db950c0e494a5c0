/*
 * Turns a V-bit bevel into depth levels and builds the tool-centre rings of each level. Levels
 * become cuts, each a sideways offset with a Z height; every cut then gets its rings, on workers,
 * and the writer emits them in cut order. Rings come either from insetting a region or from
 * growing islands and clipping the result. Clipping relies on RegionEdges, which indexes the
 * boundary segments of an area once and is then queried for nearby edges and for point
 * containment.
 */
#include "core/gcode/vcarve/bevel_rings.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/text/indexed_workers.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/carving/output.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/boost_registration.hpp"

namespace core::gcode::vcarve {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

// Minimum and maximum that take the other operand when one is NaN.
template <class T>
T min_n(T a, T b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}
template <class T>
T max_n(T a, T b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b > a ? b : a;
}

// Reverses the ring when its winding is decided and differs from the one
// wanted; a ring without area stays as it is.
void orient(RingF64& ring, bool counter_clockwise) {
  // A positive signed area is taken as counter-clockwise, so the ring is reversed only when that
  // sign disagrees with the request.
  const double a = core::geometry::ring_shoelace_signed_area(ring);
  if (a != 0.0 && (a > 0.0) != counter_clockwise) std::reverse(ring.begin(), ring.end());
}

// Rings of the polygons, exterior then holes, polygon after polygon.
std::vector<RingPath> oriented_rings(std::vector<PolygonF64> polygons, bool exterior_ccw) {
  std::vector<RingPath> rings;
  for (PolygonF64& p : polygons) {
    orient(p.exterior, exterior_ccw);
    rings.push_back(std::move(p.exterior));
    for (RingF64& hole : p.holes) {
      // Holes get the opposite winding to their exterior, which keeps the material on the same
      // side of the travel direction along both.
      orient(hole, !exterior_ccw);
      rings.push_back(std::move(hole));
    }
  }
  return rings;
}

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

double path_length(const RingPath& path) {
  double length = 0.0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  }
  return length;
}

// Pieces whose first point lies within `tolerance` of another piece's last
// point are appended to it, until no more join.
void join_pieces(std::vector<RingPath>& pieces, double tolerance) {
  // Each join removes one piece, so the loop ends. Index i advances only when nothing fits,
  // because a lengthened piece has a new end that may match a piece already passed over. Pieces
  // must not be empty, since front() and back() are read.
  std::size_t i = 0;
  while (i < pieces.size()) {
    bool joined = false;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      // A piece whose own ends meet is already a closed loop and must not be appended to itself.
      if (j == i) continue;
      const PointF64 end = pieces[i].back();
      const PointF64 start = pieces[j].front();
      if (std::hypot(start.x - end.x, start.y - end.y) > tolerance) continue;
      RingPath tail = std::move(pieces[j]);
      pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
      // Erasing an earlier element moves piece i down one place.
      if (j < i) --i;
      // The first point of the tail is dropped because it repeats the joint within the tolerance.
      pieces[i].insert(pieces[i].end(), tail.begin() + 1, tail.end());
      joined = true;
      break;
    }
    if (!joined) ++i;
  }
}

}  // namespace

// --- levels ----------------------------------------------------------------------

std::vector<float> bevel_depth_levels(const VCarveEmitConfig& config) {
  // The floor of 0.0001 also covers a zero, negative or NaN span, so there is at least one level.
  const float span = max_n(config.depth_span(), 0.0001f);
  if (config.quality == VCarveEmitQuality::Coarse) return {span};
  const auto u = static_cast<float>(millimetre_units());
  // The lower bound on the step keeps the loop from stalling on a zero step_down, and the span
  // caps it. With a span of 1.0 and a step of 0.4 the levels are 0.4, 0.8 and 1.0.
  const float step = min_n(max_n(std::fabs(config.step_down), 0.05f * u), span);
  std::vector<float> levels;
  float level = step;
  for (;;) {
    levels.push_back(level);
    // A remainder of 0.0001 or less gets no level of its own.
    if (level + 0.0001f >= span) break;
    const float next = min_n(level + step, span);
    // A step too small to move a float this large would never reach the
    // span: go there at once.
    level = next > level ? next : span;
  }
  return levels;
}

// Makes one cut per depth level, offset by the radius the bit has at that depth. The tool pointer
// is dereferenced, so it must be set whenever reach exceeds 0.0001.
std::vector<BevelCut> bevel_cuts_finish_only(const VCarveEmitConfig& config, double reach) {
  const std::vector<float> levels = bevel_depth_levels(config);
  // Written as a negated comparison so that a NaN reach also yields no cuts.
  if (!(reach > 0.0001) || levels.empty()) return {};
  const VBitShape v = VBitShape::of(*config.tool);
  const float flat = v.ball_tip ? 0.0f : v.tip_radius;
  const double lowest = static_cast<double>(max_n(flat, 0.0001f));
  const float span = max_n(config.depth_span(), 0.0001f);
  const float top = std::fabs(config.start_depth);
  std::vector<BevelCut> cuts;
  cuts.reserve(levels.size());
  for (const float level : levels) {
    const double radius = static_cast<double>(v.radius_at_depth(level));
    const float d = min_n(max_n(level, 0.0f), span);
    // The offset is capped by reach first and raised to the lowest value second, so the floor wins
    // if they conflict. With a reach of 3 and a flat tip radius of 0.2, a radius of 5 becomes 3
    // and a radius of 0.1 becomes 0.2. Z is negative below the surface and starts from the start
    // depth.
    cuts.push_back({max_n(min_n(radius, reach), lowest), -(top + d)});
  }
  return cuts;
}

// --- rings ---------------------------------------------------------------------------

std::vector<RingPath> region_rings(const PolygonF64& region, bool climb, double offset) {
  namespace gb = core::geometry::boolean;
  return oriented_rings(gb::clipper_inset_exact_geo({region}, false, max_n(offset, 0.0001)), climb);
}

std::vector<RingPath> letter_offset_rings(const std::vector<PolygonF64>& islands, const PolygonF64& field,
                                          const PolygonF64& outline, bool field_only, bool climb, double offset) {
  namespace gb = core::geometry::boolean;
  // The winding flag is the reverse of the one in region_rings, because here the tool runs around
  // the outside of the islands instead of inside a region.
  const std::vector<RingPath> rings =
      oriented_rings(gb::clipper_offset_geo_smooth(islands, max_n(offset, 0.0001)), !climb);
  if (rings.empty()) return {};
  std::vector<PolygonF64> area;
  if (field_only) {
    area.push_back(field);
  } else {
    // The outline is shrunk by the same offset, so the rings stay that far from its edge as well
    // as inside the field. An outline that shrinks to nothing leaves no room for a path at this
    // depth.
    const std::vector<PolygonF64> shrunk = inset_polygon(outline, offset);
    if (shrunk.empty()) return {};
    area = gb::boolean_combine_geo(shrunk, {field}, gb::kCombineIntersection);
  }
  // The edges are built once and shared by all rings, as the clip area does not change between
  // them.
  const RegionEdges edges(area);
  std::vector<RingPath> pieces;
  for (const RingPath& ring : rings) {
    for (RingPath& piece : clip_ring_to_region(ring, edges)) pieces.push_back(std::move(piece));
  }
  return pieces;
}

// --- clipping --------------------------------------------------------------------

struct RegionEdges::Tree {
  using Box = bg::model::box<PointF64>;
  using Value = std::pair<Box, std::size_t>;
  // The index stores positions into this vector beside each bounding box, so the segments must
  // keep their order once the index is built.
  std::vector<std::pair<PointF64, PointF64>> segments;
  bgi::rtree<Value, bgi::rstar<16>> index;
};

// Rings are read as closed, with the first point repeated at the end; no closing edge is added.
// The ray end lies 1.0 beyond the largest x, so a ray from any point of the area passes every edge
// to its right.
RegionEdges::RegionEdges(const std::vector<PolygonF64>& area)
    : tree_(std::make_unique<Tree>()), ray_end_x_(-std::numeric_limits<double>::infinity()) {
  auto collect = [&](const RingF64& ring) {
    for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
      // Zero-length segments have no direction and would add nothing to the crossing tests.
      if (ring[k] == ring[k + 1]) continue;
      tree_->segments.emplace_back(ring[k], ring[k + 1]);
      ray_end_x_ = std::max(ray_end_x_, std::max(ring[k].x, ring[k + 1].x) + 1.0);
    }
  };
  for (const PolygonF64& p : area) {
    collect(p.exterior);
    for (const RingF64& hole : p.holes) collect(hole);
  }
  std::vector<Tree::Value> values;
  values.reserve(tree_->segments.size());
  for (std::size_t i = 0; i < tree_->segments.size(); ++i) {
    const auto& [a, b] = tree_->segments[i];
    values.emplace_back(Tree::Box({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}),
                        i);
  }
  tree_->index = bgi::rtree<Tree::Value, bgi::rstar<16>>(values.begin(), values.end());
}

// Defined here because the unique_ptr can only destroy Tree where that type is complete.
RegionEdges::~RegionEdges() = default;

bool RegionEdges::empty() const { return tree_->segments.empty(); }

// Visits segments whose bounding boxes touch the query box, so a visitor must still test the
// segment itself. An inverted or NaN box visits nothing.
void RegionEdges::for_each_near(PointF64 lo, PointF64 hi,
                                const std::function<void(PointF64, PointF64)>& visit) const {
  if (!(lo.x <= hi.x) || !(lo.y <= hi.y)) return;
  const Tree::Box box(lo, hi);
  for (auto it = tree_->index.qbegin(bgi::intersects(box)); it != tree_->index.qend(); ++it) {
    const auto& [a, b] = tree_->segments[it->second];
    visit(a, b);
  }
}

// Counts edges crossed by a horizontal ray to the right; an odd count means inside, so holes are
// excluded whatever their winding. In a square from 0 to 10, the point (5,5) crosses only the
// right edge. An empty area leaves the ray end at minus infinity, and the count stays zero.
bool RegionEdges::inside(PointF64 m) const {
  std::size_t count = 0;
  for_each_near(m, {ray_end_x_, m.y}, [&](PointF64 q0, PointF64 q1) {
    // The half-open comparison counts a vertex shared by two edges on the ray correctly, and it
    // skips horizontal edges, which would divide by zero below.
    if ((m.y < q0.y) == (m.y < q1.y)) return;
    const double x = q0.x + (m.y - q0.y) * (q1.x - q0.x) / (q1.y - q0.y);
    if (m.x < x) ++count;
  });
  return count % 2 == 1;
}

// Splits every ring segment where it crosses the area's boundary and keeps the parts inside,
// chaining neighbouring parts into pieces. The ring must repeat its first point at the end to be
// treated as closed.
std::vector<RingPath> clip_ring_to_region(const RingPath& ring, const RegionEdges& edges) {
  if (edges.empty()) return {};
  const double u = millimetre_units();
  const double eps = 1e-6 * u;
  // Carries the side of the boundary from the end of one segment to the start of the next, which
  // saves a containment query. Undecided forces a fresh one.
  enum class State { Inside, Outside, Undecided };

  std::vector<RingPath> pieces;
  std::optional<RingPath> current;
  State state = State::Undecided;
  std::vector<double> ts;
  for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
    const PointF64 a = ring[k];
    const PointF64 b = ring[k + 1];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    if (l2 == 0.0) continue;

    ts.assign({0.0, 1.0});
    bool collinear = false;
    const double parallel = std::max(l2, 1.0) * 1e-15;
    // The cross product below equals the distance from the line times the segment length, so
    // scaling eps by that length makes it a plain distance test.
    const double off_line = eps * std::sqrt(l2);
    edges.for_each_near({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)},
                        [&](PointF64 q0, PointF64 q1) {
                          const double ex = q1.x - q0.x;
                          const double ey = q1.y - q0.y;
                          const double wx = q0.x - a.x;
                          const double wy = q0.y - a.y;
                          const double c = cross(dx, dy, ex, ey);
                          if (std::fabs(c) <= parallel) {
                            if (std::fabs(cross(dx, dy, wx, wy)) <= off_line) collinear = true;
                            return;
                          }
                          // Solves a + t*d = q0 + s*e. For a segment from (0,0) to (10,0) and an
                          // edge from (4,-1) to (4,1), c is 20, t is 8/20 = 0.4 and s is 0.5.
                          const double t = cross(wx, wy, ex, ey) / c;
                          const double s = cross(wx, wy, dx, dy) / c;
                          // The slack on s keeps a crossing at a corner from slipping between two
                          // edges. Crossings at t of 0 or 1 are left out, as both values are
                          // already in the list.
                          if (t > 0.0 && t < 1.0 && s >= -1e-9 && s < 1.0 + 1e-9) ts.push_back(t);
                        });
    std::stable_sort(ts.begin(), ts.end());
    // Drops near-equal cut positions, such as one corner reported by two edges, which would leave
    // slivers with an unreliable midpoint.
    std::size_t kept = 1;
    for (std::size_t i = 1; i < ts.size(); ++i) {
      if (ts[i] - ts[kept - 1] > 1e-12) ts[kept++] = ts[i];
    }
    ts.resize(kept);

    bool near_start = false;
    if (!collinear) {
      edges.for_each_near({a.x - eps, a.y - eps}, {a.x + eps, a.y + eps}, [&](PointF64 q0, PointF64 q1) {
        if (point_segment_distance(a, q0, q1) <= eps) near_start = true;
      });
    }
    // A start point on the boundary, or a segment running along it, says nothing about which side
    // comes next, so the carried state is discarded.
    if (collinear || near_start) state = State::Undecided;

    for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
      const double t0 = ts[i];
      const double t1 = ts[i + 1];
      bool inside;
      if (state == State::Undecided || t0 != 0.0) {
        // The midpoint is the spot farthest from both cuts, and no crossing lies between them, so
        // it decides for the whole part.
        const double tm = (t0 + t1) / 2.0;
        inside = edges.inside({a.x + dx * tm, a.y + dy * tm});
      } else {
        inside = state == State::Inside;
      }
      state = collinear ? State::Undecided : (inside ? State::Inside : State::Outside);
      if (inside) {
        if (!current) current = RingPath{{a.x + dx * t0, a.y + dy * t0}};
        current->push_back({a.x + dx * t1, a.y + dy * t1});
      } else if (current) {
        pieces.push_back(std::move(*current));
        current.reset();
      }
    }
  }
  if (current) pieces.push_back(std::move(*current));
  std::erase_if(pieces, [](const RingPath& p) { return p.size() < 2; });

  // A ring that starts inside the area is split at its arbitrary start point; joining reconnects
  // the last piece to the first.
  join_pieces(pieces, 0.001 * u);
  // One piece of practically full length means nothing was cut off, so the original ring is
  // returned with its own points, free of added split points.
  if (pieces.size() == 1 && std::fabs(path_length(pieces.front()) - path_length(ring)) <= 0.01 * u) return {ring};
  return pieces;
}

// --- workers and writing -----------------------------------------------------------

std::vector<std::vector<RingPath>> rings_of_cuts(const std::vector<BevelCut>& cuts,
                                                 const std::function<std::vector<RingPath>(const BevelCut&)>& rings) {
  // Sized in advance so that each worker writes only its own slot, and the results match the order
  // of the cuts whichever worker finishes first.
  std::vector<std::vector<RingPath>> results(cuts.size());
  const IndexedRun run =
      run_indexed_on_workers(cuts.size(), [&](std::size_t i) { results[i] = rings(cuts[i]); }, true);
  // A failure in any cut discards all results, so no partial set of levels reaches the output.
  if (run.failed()) throw std::runtime_error("bevel rings");
  return results;
}

void write_bevel_levels(std::string& out, const std::vector<BevelCut>& cuts,
                        const std::vector<std::vector<RingPath>>& paths, const VCarveEmitConfig& config) {
  // Stops at the shorter of the two lists; paths[i] must belong to cuts[i], whose Z it is written
  // at.
  for (std::size_t i = 0; i < cuts.size() && i < paths.size(); ++i) {
    for (const RingPath& path : paths[i]) emit_path_at_z(out, path, config, cuts[i].z);
  }
}

// Without usable reach there are no cuts, and nothing is written.
void emit_island_v_walls(std::string& out, const PolygonF64& region, const VCarveEmitConfig& config, double reach) {
  const std::vector<BevelCut> cuts = bevel_cuts_finish_only(config, reach);
  const bool climb = config.climb;
  const auto rings =
      rings_of_cuts(cuts, [&region, climb](const BevelCut& cut) { return region_rings(region, climb, cut.offset); });
  write_bevel_levels(out, cuts, rings, config);
}

}  // namespace core::gcode::vcarve

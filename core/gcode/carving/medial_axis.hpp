#pragma once
// The medial axis of a polygon as the centre lines a V-bit carves along:
// the locus of points equally far from two or more places of the boundary,
// built from the Voronoi diagram of the boundary's segments, pruned of the
// short side branches that boundary noise creates, and cut into ordered,
// simplified polylines. No radius travels with the points; callers measure
// it themselves (EdgeIndex).
//
// Length constants are millimetres times U (100 / the calling thread's
// clipper multiplier), read at each use.
//
// Stages, each usable on its own:
//   Sites  the rings as integer segment sites, touches split, crossings found
//   Axis   the inside part of the diagram as a graph of nodes with radii
//   axis_polylines / extract_component_polylines  pruning, components, chains

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::gcode::vcarve::medial_axis {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using Polyline = std::vector<PointF64>;

// The axis of the polygon. `into_corners` keeps every axis edge with an end
// at least 0.02 mm from the boundary, so that the axis reaches into the
// corners; without it only edges whose both ends are at least 0.05 mm away
// remain. A closed loop repeats its first point at its end. Rings may be
// closed or not and run either way; rings that cross or overlap are first
// resolved by a union with itself. Empty when there is no usable axis.
std::vector<Polyline> polylines(const PolygonF64& polygon, bool into_corners);

// --- sites ---------------------------------------------------------------------

struct SitePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const SitePoint&) const = default;
};

struct SitePointHash {
  std::size_t operator()(const SitePoint& p) const noexcept {
    return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) |
                                      static_cast<std::uint32_t>(p.y));
  }
};

using SitePointSet = std::unordered_set<SitePoint, SitePointHash>;

// Start (x1, y1), end (x2, y2) in site units.
struct SiteSegment {
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const SiteSegment&) const = default;
};

// A point lying inside a segment (not at its ends).
struct SiteTouch {
  std::uint32_t segment = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const SiteTouch&) const = default;
};

struct SiteCrossings {
  enum class Kind { Clean, Touches, Crossing };
  Kind kind = Kind::Clean;
  std::vector<SiteTouch> touches;  // for Touches
};

// The polygon's rings as segment sites in integer coordinates: the
// exterior's bounding box centred on 0 and its longer side scaled to 2^28
// units. The interior lies to the left of every segment (exterior
// counter-clockwise, holes clockwise), each ring's segments are consecutive
// and linked into a cycle by prev_segment / next_segment.
struct Sites {
  std::vector<SiteSegment> segments;
  std::vector<std::uint32_t> prev_segment;
  std::vector<std::uint32_t> next_segment;
  // Vertices met more than once along the rings, and points where a segment
  // was split because another ring's vertex lies on it.
  SitePointSet touches;
  PointF64 centre;
  double scale = 1.0;  // site units per polygon unit

  // None without a usable exterior, for a zero or non-finite extent, or for
  // fewer than 3 segments.
  static std::optional<Sites> make(const PolygonF64& polygon);
  void add_ring(const RingF64& ring, bool is_hole, SitePointSet& seen);
  // Exact sweep for segments that cross, overlap or touch.
  static SiteCrossings crossings(const std::vector<SiteSegment>& segments);
  // The segments split at their touches; none when segments cross or
  // overlap. The result meets only at shared endpoints.
  static std::optional<Sites> without_touches(Sites sites);

  PointF64 to_polygon(double x, double y) const { return {centre.x + x / scale, centre.y + y / scale}; }
};

// --- the Voronoi diagram, as the axis reads it ------------------------------------

enum class SourceCategory : std::uint8_t { StartPoint, EndPoint, Segment, Unknown };

struct DiagramCell {
  std::size_t source = 0;  // index of the segment site
  SourceCategory category = SourceCategory::Unknown;
};

inline constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

struct DiagramEdge {
  std::size_t cell = kNoIndex;
  std::size_t start_vertex = kNoIndex;  // none for an infinite edge
  std::size_t twin = kNoIndex;
  bool primary = false;
  bool linear = true;
};

// An edge's identifier is its index in `edges`.
struct Diagram {
  std::vector<PointF64> vertices;  // site units
  std::vector<DiagramCell> cells;
  std::vector<DiagramEdge> edges;
};

// Builds the diagram of the segments (which must meet only at shared
// endpoints); none when the builder fails.
using DiagramBuilder = std::function<std::optional<Diagram>(const std::vector<SiteSegment>&)>;
std::optional<Diagram> build_voronoi(const std::vector<SiteSegment>& segments);

// --- axis graph ------------------------------------------------------------------

using PeakKey = std::pair<std::int64_t, std::int64_t>;
struct PeakKeyHash {
  std::size_t operator()(const PeakKey& k) const noexcept {
    return std::hash<std::int64_t>()(k.first) * 1000003u ^ std::hash<std::int64_t>()(k.second);
  }
};

// A point's position × 10000, rounded half away from zero.
PeakKey peak_key(const PointF64& p);

struct Axis {
  std::vector<PointF64> points;  // polygon coordinates
  std::vector<double> radii;     // distance to the boundary, polygon units
  std::vector<std::pair<std::size_t, std::size_t>> edges;
  std::unordered_set<PeakKey, PeakKeyHash> peaks;  // nodes of locally greatest radius

  static std::optional<Axis> from_sites(const Sites& sites, const PolygonF64& polygon,
                                        const DiagramBuilder& builder = build_voronoi);
  // None when the diagram cannot be read (an edge without twin, a missing
  // vertex or cell).
  static std::optional<Axis> from_diagram(const Diagram& diagram, const Sites& sites, const PolygonF64& polygon);
};

std::vector<Polyline> axis_polylines(const PolygonF64& polygon, Sites sites, bool into_corners,
                                     const DiagramBuilder& builder = build_voronoi);

// Removes the side branches whose length plus leaf radius exceeds the
// junction's radius by at most 0.05 mm, and leaf-to-leaf chains that short
// beside their widest node. Returns an alive flag per edge.
std::vector<char> prune_branches(const Axis& axis);

// --- chains ------------------------------------------------------------------------

// node → (neighbour, edge) pairs in ascending edge order.
using Adjacency = std::unordered_map<std::size_t, std::vector<std::pair<std::size_t, std::size_t>>>;
using EdgeSet = std::unordered_set<std::size_t>;

std::vector<Polyline> extract_component_polylines(const Axis& axis, const Adjacency& adjacency,
                                                  const std::vector<std::size_t>& component, EdgeSet& used_edges);

// Extends `polyline`, whose last point is node `at`, along available edges;
// at a junction it takes the least turn, the earlier entry on a tie.
void walk_axis_chain(Polyline& polyline, std::size_t at, const Adjacency& adjacency,
                     const std::vector<PointF64>& points, EdgeSet& used_edges, const EdgeSet& allowed_edges,
                     bool stop_at_junction);

std::optional<Polyline> trace_path_between(const Axis& axis, const Adjacency& adjacency, std::size_t start,
                                           const EdgeSet& allowed_edges, EdgeSet& used_edges,
                                           bool stop_at_junction);

// Ramer–Douglas–Peucker at 0.01 mm in pieces cut at the peak points, so
// every peak survives.
void simplify_polyline(Polyline& polyline, const Axis& axis);

// The clean-up of a component's polylines, in the order it runs them.
namespace cleanup {
// Joins pieces whose ends lie within 0.06 mm, restarting after each join.
void join_meeting_ends(std::vector<Polyline>& lines);
// With two or more pieces, drops those shorter than min(0.2 mm, 2 % of the
// longest); the longest always stays.
void drop_fragments(std::vector<Polyline>& lines);
// Splits a piece of at most 5 mm at its first inner point within 0.06 mm of
// another piece's end.
void split_at_other_ends(std::vector<Polyline>& lines);
// Folds a piece of at most 5 mm that ends on another piece into it as an
// out-and-back spur.
void fold_short_pieces(std::vector<Polyline>& lines);
}  // namespace cleanup

// Ramer–Douglas–Peucker: the ends kept; the farthest point (the later on a
// tie) kept and both halves treated again while it is farther than the
// tolerance. A tolerance of 0 or less changes nothing.
Polyline rdp(const Polyline& points, double tolerance);

}  // namespace core::gcode::vcarve::medial_axis

#pragma once
// The finishing contour of a pocket: the cutter runs once around the edge of
// every connected tool-centre region, the outer ring and the rings that keep
// it off the islands. Hole rings are matched to the islands, pushed clear of
// them, restarted at their longest edge and rewritten with arcs where they
// follow a circle. The drivers here derive the tool-centre components of a
// whole pocket, fall back when the roughing collapsed, and trace the
// optional roughing perimeter.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/region_ops.hpp"
#include "core/gcode/pocket/zigzag_linking.hpp"
#include "core/gcode/motion/ring_moves.hpp"

namespace core::gcode::pocket {

using core::geometry::RingMoves;

// --- hole rings: read-back, start and arcs -------------------------------------

// The start point followed by the X, Y of every line; nothing when a line is
// not a "G1" line with both an X and a Y number.
std::optional<std::vector<PointF64>> read_back_g1_points(std::string_view moves, PointF32 start);

// A closed list (at least 4 points, ends within 1e-6) restarted at the first
// point of its longest edge (the later of equal ones) and closed again;
// other lists unchanged.
std::vector<PointF64> start_at_longest_edge(std::vector<PointF64> points);

// The moves after the first point: runs on one circle within 0.008 mm as one
// "G2"/"G3" line with I, J and F, everything else as "G1" lines.
std::string fit_arcs(const std::vector<PointF64>& points, const core::gcode::gcode::GCodeConfig& config);

// Read back, restarted at the longest edge and arc-fitted; the input
// unchanged when the read-back fails.
RingMoves shape_hole_moves(const RingMoves& moves, const core::gcode::gcode::GCodeConfig& config);

// --- islands ------------------------------------------------------------------

struct IslandHit {
  PointF64 point;
  double distance = 0.0;
};

// The islands of a finishing contour (the holes of the pocket's own
// polygon): an index over their edges, and each island's ring grown by the
// clearance (the tool radius plus 0.015 mm), made on first use.
class PartIslands {
 public:
  PartIslands(const PolygonF64& shape, const core::gcode::gcode::GCodeConfig& config);
  ~PartIslands();
  PartIslands(const PartIslands&) = delete;
  PartIslands& operator=(const PartIslands&) = delete;

  std::size_t island_count() const;
  double clearance() const;
  // The nearest point on any island edge; nothing without edges.
  std::optional<IslandHit> nearest(const PointF64& p) const;
  // Island k grown by the clearance when that is exactly one polygon
  // without holes; nothing otherwise.
  const std::optional<RingF64>& expected_ring(std::size_t k);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The ring to cut for hole H: the first island whose grown ring follows H
// within 0.08 mm and fits in the region, oriented like H; else H.
RingF64 island_ring_for_hole(const RingF64& hole, const PolygonF64& tool_centre, PartIslands* islands,
                             const core::gcode::gcode::GCodeConfig& config);

// Every vertex closer to an island than the clearance moved out towards it,
// by at most 0.1 mm; the vertex count is kept.
RingF64 ring_clear_of_islands(const RingF64& ring, const PartIslands& islands, double unit_scale);

// --- the contour ----------------------------------------------------------------

// Where a finishing contour may link at depth from the previous position.
struct FinishingLinkRegion {
  PolygonF64 region;
  zigzag::UnionSet union_set;
  double sample_step = 0.0;
};

// Whether the segment A–B stays within the tolerance of the polygon, by
// samples at most 5 × tolerance apart (at most 2001 samples).
bool chain_stays_within(const PolygonF64& polygon, float ax, float ay, float bx, float by, double tolerance);

std::string generate_pocket_finishing_pass_from_tool_center_polygon(
    const PolygonF64& tool_centre, const core::gcode::gcode::GCodeConfig& config, std::optional<PointF32> previous,
    bool stay_down, const FinishingLinkRegion* link, const PolygonF64* shape);

// --- drivers ----------------------------------------------------------------------

// The finishing contour of every tool-centre component of the pocket; only
// the first may be entered at depth from the previous position.
std::string generate_pocket_finishing_pass(const PolygonF64& shape, const core::gcode::gcode::GCodeConfig& config,
                                           std::optional<PointF32> previous, bool stay_down);

// For a pocket whose roughing left no region: each tool-centre component
// cleared (zigzag, when chosen) and finished.
std::string generate_pocket_finishing_pass_when_roughing_collapsed(const PolygonF64& shape,
                                                                   const core::gcode::gcode::GCodeConfig& config);

// The rings of a roughing region at every level, when asked for.
std::string emit_roughing_perimeter_from_tool_center(const PolygonF64& tool_centre,
                                                     const core::gcode::gcode::GCodeConfig& config);

// Whether the finishing start (x, y) is farther from the text's last motion
// point than max(1.5 D, 4 step-over, 0.5 mm).
bool pocket_finishing_entry_needs_safe_z(std::string_view text, const core::gcode::gcode::GCodeConfig& config,
                                         float x, float y);

}  // namespace core::gcode::pocket

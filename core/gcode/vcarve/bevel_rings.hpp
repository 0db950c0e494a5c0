#pragma once
// Bevelled walls cut ring by ring. Where a region is wider than the V-bit
// carves from its centreline, its walls are cut at a series of depth levels,
// each ring offset from the wall by the cutter's radius at that level's
// height above the tip, so that the cone just touches the top edge of the
// wall. Here: the levels and their offsets, the rings of a region shrunk by
// an offset, the rings of raised letters grown by an offset and kept to the
// carved field, the clipping of rings to an area, and the writing of levels.
//
// Lengths are in project units; U is one millimetre in project units. Depths
// are positive downward; Z values are negative below the work surface, and
// every level counts down from the carve top −|start_depth|.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gcode/carving/depth_model.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::vcarve {

// An open or closed path of 64-bit points; closed when its ends are equal.
using RingPath = std::vector<core::geometry::PointF64>;

// One bevel level: the rings stand `offset` from the wall and are cut at `z`.
struct BevelCut {
  double offset = 0.0;
  float z = 0.0f;
};

// Depths below the carve top, increasing: step, 2·step, … and finally the
// depth span itself (at least 0.0001); a multiple of the step within 0.0001
// of the span ends the list instead. The step is |step_down|, at least
// 0.05 U and at most the span. Coarse quality gives the span alone.
std::vector<float> bevel_depth_levels(const VCarveEmitConfig& config);

// One cut a depth level: the offset is the cutter's radius at the level's
// height, never above `reach` and never below the flat tip's radius (nor
// 0.0001). No cuts when reach ≤ 0.0001.
std::vector<BevelCut> bevel_cuts_finish_only(const VCarveEmitConfig& config, double reach);

// The region shrunk exactly by max(offset, 0.0001) with round corners, as
// rings: exterior counter-clockwise and holes clockwise when climbing, the
// other way round otherwise; exterior then holes, polygon after polygon.
std::vector<RingPath> region_rings(const core::geometry::PolygonF64& region, bool climb, double offset);

// An area prepared for clipping rings: every boundary segment in an R-tree.
// Built once, then only read.
class RegionEdges {
 public:
  explicit RegionEdges(const std::vector<core::geometry::PolygonF64>& area);
  ~RegionEdges();
  RegionEdges(const RegionEdges&) = delete;
  RegionEdges& operator=(const RegionEdges&) = delete;

  bool empty() const;
  // Even-odd inside test over all rings by a ray towards +x.
  bool inside(core::geometry::PointF64 m) const;
  // Calls `visit(q0, q1)` for every boundary segment whose bounding box
  // meets the box [lo, hi].
  void for_each_near(core::geometry::PointF64 lo, core::geometry::PointF64 hi,
                     const std::function<void(core::geometry::PointF64, core::geometry::PointF64)>& visit) const;

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
  double ray_end_x_;
};

// The stretches of the ring inside the area (even-odd over all its rings).
// Pieces that meet end to start are joined; when what is left is one piece
// as long as the whole ring (within 0.01 U) the ring itself comes back.
std::vector<RingPath> clip_ring_to_region(const RingPath& ring, const RegionEdges& edges);

// The islands grown by max(offset, 0.0001) with round corners, oriented the
// other way round from `region_rings`, and clipped to the field, or, unless
// `field_only`, to the field within the outline shrunk by the offset. None
// when that shrunk outline vanishes.
std::vector<RingPath> letter_offset_rings(const std::vector<core::geometry::PolygonF64>& islands,
                                          const core::geometry::PolygonF64& field,
                                          const core::geometry::PolygonF64& outline, bool field_only, bool climb,
                                          double offset);

// The rings of every cut, computed on at most as many workers as the machine
// has hardware threads, each running under the caller's precision
// multiplier; the results come back in cut order. A computation that fails
// ends the generation: the call throws with the message "bevel rings".
std::vector<std::vector<RingPath>> rings_of_cuts(const std::vector<BevelCut>& cuts,
                                                 const std::function<std::vector<RingPath>(const BevelCut&)>& rings);

// Every path of every cut, cut after cut, at the cut's Z.
void write_bevel_levels(std::string& out, const std::vector<BevelCut>& cuts,
                        const std::vector<std::vector<RingPath>>& paths, const VCarveEmitConfig& config);

// The whole bevel of a region's walls down to `reach`: the rings of every
// level, written level after level. No comment line.
void emit_island_v_walls(std::string& out, const core::geometry::PolygonF64& region, const VCarveEmitConfig& config,
                         double reach);

}  // namespace core::gcode::vcarve

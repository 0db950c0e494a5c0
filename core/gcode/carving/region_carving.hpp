#pragma once
// Carving one closed region with a V-bit along its medial axis, at the depth
// where the cone touches both walls: the branch between axis carving and the
// carving of regions wider than the V-bit reaches, the depth samples and their
// refinement where the depth bends, runs limited to a reach, single plunges,
// and the corner work: level-by-level roughing of compact regions, single-pass
// corner runs and short valleys into convex corners.
//
// Lengths are in project units; U is one millimetre in project units. Z is
// negative below the work surface and the carve starts at −|start_depth|.

#include <string>
#include <vector>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/carving/depth_model.hpp"
#include "core/gcode/carving/output.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::vcarve {

class EdgeIndex;

using AxisPolylines = std::vector<std::vector<core::geometry::PointF64>>;

// How a region is carved.
enum class RegionBranch {
  Axis,           // along its medial axis
  FollowValleys,  // wider than the V-bit: wide carving with a virtual tool as wide as the region
  Wide,           // wider than the cone at the full depth: wide carving
};

struct RegionDecision {
  RegionBranch branch = RegionBranch::Axis;
  // For FollowValleys: the V-bit 2 × (R + 1 mm) wide, and the finish depth
  // at which its cone is as wide as the region.
  core::project_store::ToolInfo virtual_tool;
  float virtual_finish_depth = 0.0f;
};

RegionDecision decide_region_branch(const core::geometry::PolygonF64& region, const VCarveEmitConfig& config);

// Appends the linked passes of one region.
void emit_vcarve_region(std::string& out, const core::geometry::PolygonF64& region, const VCarveEmitConfig& config);

// The carving of a region wider than the V-bit reaches: first what clears
// the wide part, then the centreline carving of the narrow parts. With
// `follow_valleys` the settings carry the wider virtual tool: valley rings
// and floor seams, the centreline unlimited. Otherwise the centreline stops
// short of the cone's reach, and the floor is either a V-bit pocket with its
// seams and tip rows or, when an end mill cleared it, the wall bevel and the
// floor corners the mill left (defined in vcarve/wide_region.cpp).
void emit_wide_region(std::string& out, const core::geometry::PolygonF64& region, const VCarveEmitConfig& config,
                      bool follow_valleys);

// Appends the axis carving of one region, unlinked.
void emit_vcarve_for_polygon(std::string& out, const core::geometry::PolygonF64& region,
                             const VCarveEmitConfig& config);

// Carves one polyline: runs end where it leaves the region.
void emit_variable_depth_path(std::string& out, const std::vector<core::geometry::PointF64>& points,
                              const EdgeIndex& index, const VCarveEmitConfig& config, double cap);

// Adds samples between a and b where the middle or a quarter of the straight
// cut lies deeper than the walls allow by more than the depth tolerance
// (0.005 mm, Coarse 0.3 mm); at most six nested levels, and none across a
// gap below 0.03 mm.
void refine_depth_span(std::vector<DepthSample>& samples, const DepthSample& a, const DepthSample& b,
                       const EdgeIndex& index, const VCarveEmitConfig& config, double cap, float top, int level);

// Depth runs of every polyline, each run ending where the axis leaves the
// region or comes `reach` or more from the walls; radii taken `offset` larger.
std::string depth_runs_of(const AxisPolylines& axis, const core::geometry::PolygonF64& region,
                          const VCarveEmitConfig& config, double reach, double offset);

// One piece of a region carved along its axis (the index is the region's).
void emit_variable_z_piece(std::string& out, const core::geometry::PolygonF64& piece, const EdgeIndex& index,
                           const VCarveEmitConfig& config, double cap);

// A single plunge to the depth of radius min(r, cap); no retract.
void emit_plunge_to_radius(std::string& out, const VCarveEmitConfig& config, double x, double y, double r);

// --- corners and valleys ----------------------------------------------------------

// The region has no holes and its farthest corner lies within one step-down
// (at least 0.05 mm) of the depth at its centroid.
bool corner_slivers_are_thin(const core::geometry::PolygonF64& region, const core::project_store::ToolInfo& vbit,
                             float step);

// Clears the region level by level with concentric rings, each level inset
// so that the cone just touches the walls at its depth.
void emit_valley_roughing(std::string& out, const core::geometry::PolygonF64& region, const VCarveEmitConfig& config);

// The clearance step-over of the V-bit: its own when set, else 20 % of its
// diameter, at least 0.1 mm.
double clearance_step_over(const core::project_store::ToolInfo& vbit);

// The axis polylines as single-pass depth runs, each starting at the end
// nearer the top.
std::string corner_finish_runs(const AxisPolylines& axis, const core::geometry::PolygonF64& region,
                               const VCarveEmitConfig& config, double reach);

// A short valley along the bisector of every convex corner of the region.
void emit_corner_valleys(std::string& out, const core::geometry::PolygonF64& region, const VCarveEmitConfig& config,
                         double cap);
void emit_ring_corner_valleys(std::string& out, const std::vector<core::geometry::PointF64>& ring, bool exterior,
                              const EdgeIndex& index, const VCarveEmitConfig& config, double cap);

}  // namespace core::gcode::vcarve

#pragma once
// Toolpath body text of the V-carve stages: runs of samples whose depth
// changes along the path (cut in back-and-forth step-down levels and
// simplified), paths cut at one fixed depth (closed rings and open runs),
// the seams of flat floors and the clear stretches of a scan row.
//
// Every number is written as a 32-bit float with exactly `decimals` digits;
// 64-bit coordinates are narrowed first. Z values are negative below the
// work surface; the top of the carve is −|start_depth|.

#include <optional>
#include <string>
#include <vector>

#include "core/gcode/carving/depth_model.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::vcarve {

class EdgeIndex;

// One point of a depth run.
struct DepthSample {
  double x = 0.0;
  double y = 0.0;
  float z = 0.0f;
};

// A stretch of a run between two path parameters: the integer part of a
// parameter picks the segment, the fraction interpolates along it.
struct RunSpan {
  double start = 0.0;
  double end = 0.0;
};

// --- the four line forms ---------------------------------------------------------
// "G0 Z{safe_z}\n"
void write_retract(std::string& out, const VCarveEmitConfig& config);
// "G0 X{x} Y{y}\n"
void write_rapid(std::string& out, const VCarveEmitConfig& config, double x, double y);
// "G1 Z{z} F{plunge_rate}\n"
void write_plunge(std::string& out, const VCarveEmitConfig& config, float z);
// "G1 X{x} Y{y} F{feed_rate}\n"
void write_cut(std::string& out, const VCarveEmitConfig& config, double x, double y);

// --- depth runs ------------------------------------------------------------------

// Writes one run as an approach, cut and retract. A run of one sample is a
// single plunge; a run that never goes more than 0.01 mm below the top
// writes nothing. With Fine quality the run is cut in levels one step-down
// apart, each level only where the run lies deeper than the level before,
// the direction alternating. A closed run starts at its shallowest sample,
// an open one at its deeper end.
void emit_depth_sample_run(std::string& body, const std::vector<DepthSample>& samples,
                           const VCarveEmitConfig& config);

// Simplifies a finished 3D path (plan and depth tolerances of the quality)
// and writes it with its approach and retract; nothing for no points.
void emit_depth_samples(std::string& body, const std::vector<DepthSample>& points, const VCarveEmitConfig& config);

// The stretches of [t0, t1] where the run lies below `level`, each kept only
// when it reaches more than 0.01 mm below it.
std::vector<RunSpan> deeper_spans(const std::vector<DepthSample>& run, double t0, double t1, float level);

// --- constant-depth writers ----------------------------------------------------

// A closed ring at Z z: nothing for fewer than 4 points. With `approach` the
// retract, rapid and plunge to the first point, otherwise a cut to it.
void emit_ring_coords(std::string& out, const std::vector<core::geometry::PointF64>& points,
                      const VCarveEmitConfig& config, bool approach, bool retract, float z);

// The path closed (first point repeated when the ends differ by more than
// 1e-9); none for 2 points or fewer and for a closed path of 3 points.
std::optional<std::vector<core::geometry::PointF64>> closed_ring_coords(
    const std::vector<core::geometry::PointF64>& points);

// An open run at Z z with approach and retract; nothing for fewer than 2 points.
void emit_constant_depth_run(std::string& out, const std::vector<core::geometry::PointF64>& points,
                             const VCarveEmitConfig& config, float z);

// A path whose ends are equal (or an empty one) as a closed ring, any other
// as an open run.
void emit_path_at_z(std::string& out, const std::vector<core::geometry::PointF64>& path,
                    const VCarveEmitConfig& config, float z);

// The stretches of the region's medial axis inside it and at least `reach`
// from every wall, each cut once at the floor depth, after the comment line
// "(V-carve region — floor seams)"; empty text when there are none.
std::string floor_seams(const core::geometry::PolygonF64& region, const VCarveEmitConfig& config, double reach);

// The stretches of the row at `y` between x_from and x_to where a tool of
// radius `clearance` fits, sampled adaptively, in increasing x; spans of no
// length are left out.
std::vector<RunSpan> clear_spans(const EdgeIndex& edges, double y, double x_from, double x_to, double clearance);

}  // namespace core::gcode::vcarve

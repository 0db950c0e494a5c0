#pragma once
// Zigzag (raster) clearing of one tool-centre region: rows cut back and
// forth at every depth level, joined at depth by links that stay inside the
// region, with a lift only where no link is found; any scan angle; one
// region component after another.
//
// Every function returns body text; bad or empty regions become comment
// lines, never errors.

#include <optional>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/zigzag_linking.hpp"
#include "core/gcode/pocket/zigzag_scan.hpp"

namespace core::gcode::pocket::zigzag {

struct ZigzagPocketOutput {
  std::string body;
  std::optional<PointF32> last_xy;  // of the last motion line; nothing when nothing was cut
};

// Row spacing for the configured cutter: a shaped cutter steps by the
// step-over (its diameter when the step-over is 0) up to its diameter; a
// flat cutter by diameter − step-over, held to 0.1 … 0.7071 diameters.
double zigzag_row_spacing(const core::gcode::gcode::GCodeConfig& config);

// Sample step of the link tests: 0.35 × spacing, at least 0.02 mm.
double zigzag_link_step(const core::gcode::gcode::GCodeConfig& config, double spacing);

// The scan rows of the region, bottom to top: every spacing from half a
// spacing above the bottom, rows at (or just inside) the lowest and highest
// extent, and one along the middle when the region is flat and no row lies
// near its middle.
std::vector<ZigzagScanRow> zigzag_rows(const PolygonF64& region, double spacing);

// The inputs of one level that stay the same on every level.
struct ZigzagPassContext {
  const PolygonF64* region = nullptr;
  const UnionSet* union_set = nullptr;
  const std::vector<double>* ordinates = nullptr;
  const std::vector<double>* abscissae = nullptr;
  double link_step = 0.0;
  std::optional<double> bulge_limit;
};

// The points with every middle point of three on one line dropped; runs
// along one axis within eps count as a line.
std::vector<PointF32> zigzag_drop_collinear_waypoints(const std::vector<PointF32>& points, float eps);

// Whether the in-plane link beats the boundary chain from `from` to `to`
// (both lists end at `to`): only when the chain is more than 1.75 times as
// long, or the in-plane link has a diagonal step, and the chain is longer by
// more than `margin`.
bool zigzag_prefer_in_plane_link(PointF32 from, const std::vector<PointF32>& in_plane,
                                 const std::vector<PointF32>& chain, PointF32 to, float eps, double margin);

// The segments of the other direction of cutting: the list reversed, each
// segment turned round, except the island loops, which keep their forward
// direction and order at their mirrored place.
std::vector<ZigzagSegment> zigzag_reversed_segments(const std::vector<ZigzagSegment>& segments,
                                                    const std::vector<IslandLoopRange>& loops);

// One depth level: the segments cut in order at depth z, the tool standing at
// the first segment's start. Gaps up to 0.1 mm are crossed by one straight
// feed without any search; longer gaps are joined by an in-plane link
// or a boundary chain (whichever is better), else a chord through the
// region, else a lift, a rapid and a new entry along the next segment.
std::string generate_zigzag_gcode_passes(const std::vector<ZigzagSegment>& segments,
                                         const core::gcode::gcode::GCodeConfig& config,
                                         const ZigzagPassContext& context, float z);

// The region cleared with horizontal rows at every depth level, levels
// alternating direction; island loops keep their direction on every level.
ZigzagPocketOutput generate_zigzag_pocket_inner_axis_aligned(const PolygonF64& region,
                                                             const core::gcode::gcode::GCodeConfig& config,
                                                             const UnionSet& union_set, double bulge_limit);

// The scan angle in [0, 180) degrees: the configured angle, plus 90 for
// vertical rows, with values within 0.001 of 0, 90 or 180 snapped.
double zigzag_scan_angle(const core::gcode::gcode::GCodeConfig& config);

// The region cleared with rows at the configured scan angle.
ZigzagPocketOutput generate_zigzag_pocket_inner(const PolygonF64& region,
                                                const core::gcode::gcode::GCodeConfig& config,
                                                const UnionSet& union_set, double bulge_limit);

// Every component of the region (after the round trip through the integer
// form), left to right, each cleared at the scan angle; with several, each
// body follows a "(Zigzag pocket segment i of n)" line.
ZigzagPocketOutput generate_zigzag_pocket_walled(const PolygonF64& region,
                                                 const core::gcode::gcode::GCodeConfig& config,
                                                 const UnionSet& union_set, double bulge_limit);

}  // namespace core::gcode::pocket::zigzag

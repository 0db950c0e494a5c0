#pragma once
// The rows of a zigzag (raster) pocket: the inside spans of horizontal scan
// lines through a tool-centre region, their grouping into cells that can be
// cut back and forth without leaving the region, the order of those cells,
// and one closed loop around every island to clean its wall.
//
// Inside and outside are decided per gap between crossings by testing the
// gap's midpoint against the rings, so lines through vertices or along
// horizontal edges come out right; a point on a boundary counts as inside.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::gcode::pocket::zigzag {

using core::geometry::PointF32;
using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;

struct ScanInterval {
  double x0 = 0.0;
  double x1 = 0.0;  // x0 < x1
  bool operator==(const ScanInterval&) const = default;
};

// One scan line: its inside spans, ordered by their midpoints, and its y.
struct ZigzagScanRow {
  std::vector<ScanInterval> intervals;  // never empty in a row that exists
  double y = 0.0;
};

// One straight cut; start and end share the row's y for row cuts.
struct ZigzagSegment {
  PointF32 start;
  PointF32 end;
  bool operator==(const ZigzagSegment&) const = default;
};

// Where an island loop lies in the segment list: [begin, end).
struct IslandLoopRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const IslandLoopRange&) const = default;
};

// Appends the abscissae where the ring (its closing edge included) meets the
// horizontal segment from (x_from, y) to (x_to, y): one value for a
// crossing, both ends of the overlap for an edge lying on the line. Edges
// shorter than 1e-12 are skipped.
void ring_intersections_horizontal_scan(const RingF64& ring, double y, double x_from, double x_to,
                                        std::vector<double>& crossings);

// The inside spans of the line at y, scanned from x_min − 1 mm to x_max +
// 1 mm, in ascending order; gaps under 1e-9 give nothing.
std::vector<ScanInterval> zigzag_horizontal_scan_intervals(const PolygonF64& region, double y, double x_min,
                                                          double x_max);

// The row at y, its spans sorted by midpoint; nothing when the line has none.
std::optional<ZigzagScanRow> zigzag_scan_row_at(const PolygonF64& region, double y, double x_min, double x_max);

// The cutting order of the rows (given bottom to top): spans that continue
// exactly one span of the row before form a cell, cut back and forth; the
// next cell is a neighbour of the last one that starts or ends next to
// where it stopped, else the unvisited cell with the nearest end.
std::vector<ZigzagSegment> zigzag_segments_cell_order(const std::vector<ZigzagScanRow>& rows);

// Appends one closed loop around every island (hole ring of the region),
// counter-clockwise when `counter_clockwise` is set, clockwise otherwise;
// each loop starts and ends at its vertex nearest to where the previous cut
// ended ((0, 0) for an empty list). Holes of fewer than three points give
// no loop. Returns where the loops went, in appending order.
std::vector<IslandLoopRange> zigzag_append_island_wall_loops(std::vector<ZigzagSegment>& segments,
                                                             const PolygonF64& region, bool counter_clockwise);

}  // namespace core::gcode::pocket::zigzag

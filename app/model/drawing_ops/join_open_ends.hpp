#pragma once
// Closing the gaps between the open ends of line work (open polylines, arcs
// and open joined paths): finding the open ends of picked shapes, pairing
// the closest ends of different shapes, the three quick joins of the left
// toolbar (a bridge line across the gap, moving two shapes until their ends
// meet, bending their ends together) and merging picked line work into one
// joined path.
//
// Everything works on the active sheet and records its steps in the sheet's
// undo history. Bridge lines and shape changes are one step each; a merge
// (removals, the new joined path and the toolpaths that followed it) is one
// batch step.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/project/project.hpp"

namespace app::drawing_ops {

using core::drawing::Drawing;
using core::drawing::Point;
using core::drawing::Shape;
using core::drawing::ShapeGeometry;
using core::undo_manager::UndoManager;

// Which end of its shape an open end is.
enum class EndKind : std::uint8_t {
  path_start = 0,  // first point of a polyline or joined path
  path_end = 1,    // last point of a polyline or joined path
  arc_start = 2,
  arc_end = 3,
};

// One open end of a picked shape, in world coordinates.
struct EndpointRef {
  std::size_t shape_index = 0;
  Point point;
  EndKind kind = EndKind::path_start;
};

// The prefix of every bridge line's name; a bridge line is a two-point
// polyline named with it. Its ends are never open ends.
inline constexpr std::string_view kBridgeLinePrefix = "Join Line ";
bool is_bridge_line(const Shape& shape);

// The start and end points of an arc (degrees of `rotation` added to both
// angles).
Point arc_start_point(float center_x, float center_y, float radius, float angle, float rotation);

// The open ends of the picked shapes, in the order picked; indices outside
// the drawing are skipped. A polyline gives its first and last world point
// unless they lie within 1e-6 (closed or degenerate), an arc both ends
// always (a full circle too), an open joined path the start of its first and
// the end of its last segment; bridge lines and every other kind give none.
std::vector<EndpointRef> collect_endpoints(std::span<const Shape> shapes, std::span<const std::size_t> selected);

// The greedy pairing of closest ends of different shapes: `pairs` in order
// of growing gap (ties go to the first pair in scan order), each end used
// once; `targets` maps every paired end to the midpoint of its pair.
struct ClosestPairs {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::map<std::size_t, Point> targets;
};
ClosestPairs build_closest_pairs(std::span<const EndpointRef> ends);

// Whether a bridge line runs between a and b (either way round), each end
// within 0.01 in x and in y.
bool bridge_line_exists(std::span<const Shape> shapes, Point a, Point b);

// Per arc shape: the shifts its ends asked for, applied as their average
// once all ends of a pass are handled.
struct ArcShift {
  double sum_x = 0.0;
  double sum_y = 0.0;
  std::size_t count = 0;
};
using ArcShiftSums = std::map<std::size_t, ArcShift>;

// Moves one end of the geometry to `target`: a polyline's first or last
// stored point; an arc's end adds its shift to `arc_shifts`; an open joined
// path's first or last segment (a line gets the new end, an arc segment is
// moved whole and the neighbouring line follows it). Other kinds and closed
// joined paths are left alone.
void apply_endpoint_target(ShapeGeometry& geometry, const EndpointRef& end, ArcShiftSums& arc_shifts,
                           Point target);

// Moves and turns the arc without changing its radius or angles so that p0
// lands on t0 and the chord p0→p1 points along t0→t1. False, and nothing
// changed, when either chord is 1e-6 or shorter.
bool move_arc_rigidly(core::drawing::Arc& arc, Point p0, Point t0, Point p1, Point t1);

// The quick join engine for one or two picked shapes. Mode 0 adds a bridge
// line (across the closest free gap between two shapes, or from start to end
// of one shape); mode 1 moves both shapes by half the closest gap; mode 2
// bends and moves their ends together in up to 8 passes.
struct JoinCounts {
  std::size_t changed = 0;       // shapes changed (modes 1, 2), or 1 for a bridge line
  bool bridged_two = false;      // mode 0 joined two shapes with a bridge line
};
JoinCounts apply_join_selected_shapes(Drawing& drawing, std::span<const std::size_t> selected, UndoManager& undo,
                                      int mode);

// Merges the picked shapes into one joined path when their segments chain
// up with gaps of at most twice the tolerance (at least 0.001). The picked
// shapes go, the joined path is appended, and the active sheet's toolpaths
// follow: a toolpath on a merged shape names the joined path and loses its
// body, the others are renumbered; the interface's toolpaths are rebuilt.
// All of it is one undo step. Returns the joined path's index; nothing, and
// no change, when fewer than two shapes are picked or the chain breaks.
std::optional<std::size_t> merge_selection_into_joined_path(core::project_store::ProjectStore& project,
                                                            toolpath_sync::ToolpathStore& toolpaths,
                                                            std::span<const std::size_t> selected, float tolerance);

// What a quick join did: present when shapes changed; `joined` holds the new
// joined path when the shapes were also merged.
struct QuickJoinResult {
  std::optional<std::size_t> joined;
};

// The left toolbar's quick join (mode 0, 1 or 2) on one or two picked shapes
// of the active sheet, followed by a merge of the shapes (and a new bridge
// line) with the given tolerance (at least 0.0001), all in one undo step.
// Nothing when three or more shapes are picked or nothing changed.
std::optional<QuickJoinResult> apply_quick_join(core::project_store::ProjectStore& project,
                                                toolpath_sync::ToolpathStore& toolpaths,
                                                std::span<const std::size_t> selected, int mode, float tolerance);

}  // namespace app::drawing_ops

#pragma once
// The keep-out areas over the canvas: every shape on the project's
// keep-out layer drawn as a tinted region with 45° hatching, holes left
// clear. Rebuilt every frame; polygons out of view are skipped before any
// triangle is made. Decided here as lists of triangles and lines in window
// pixels; the window layer paints them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "app/model/canvas/canvas_view.hpp"
#include "core/document/project/project.hpp"
#include "core/geometry/polygon.hpp"

namespace app::canvas {

using Rgba8 = std::array<std::uint8_t, 4>;

inline constexpr Rgba8 kKeepOutDefaultColor{214, 69, 65, 255};
inline constexpr std::uint8_t kKeepOutFillAlpha = 28;
inline constexpr std::uint8_t kKeepOutHatchAlpha = 150;
inline constexpr float kKeepOutHatchSpacing = 9.0f;  // in x + y, window pixels
inline constexpr float kKeepOutHatchWidth = 1.0f;

// A shape's outline as polygons (exterior ring and holes) in world units.
using KeepOutOutlines = std::function<std::vector<core::geometry::PolygonF64>(
    const core::drawing::Drawing& drawing, std::size_t shape_index, core_types::units::Unit unit)>;

// The outlines the canvas uses while no other source is given: the shape's
// fill polygons.
std::vector<core::geometry::PolygonF64> fill_outlines(const core::drawing::Drawing& drawing, std::size_t shape_index,
                                                      core_types::units::Unit unit);

// Ear clipping of a polygon with holes: three corners per triangle, in
// world units. Rings may be closed or open; fewer than 3 distinct
// exterior points give none.
std::vector<core::geometry::PointF64> triangulate_polygon(const core::geometry::PolygonF64& polygon);

using Segment = std::pair<Point, Point>;

// The hatch of rings in window pixels: the lines x + y = c for every
// multiple c of 9 from the box's smallest x + y to its largest, cut at the
// ring edges (edges wrap) and kept between the first and second crossing,
// the third and fourth, and so on. Lines that cannot reach `clip` are left
// out.
std::vector<Segment> hatch_lines(std::span<const std::vector<Point>> rings, const Rect& clip);

struct KeepOutPolygonPaint {
  std::vector<Point> triangles;  // three corners each, window pixels
  std::vector<Segment> hatch;
};

struct KeepOutPaint {
  Rgba8 fill{};
  Rgba8 hatch{};
  std::vector<KeepOutPolygonPaint> polygons;
};

// What draw_keep_out_zones paints: nothing unless the project has a
// keep-out layer, the keep-out switch is on and the layer is shown (no
// entry counts as shown). Polygons whose mapped box does not touch `clip`
// are skipped.
KeepOutPaint keep_out_paint(const core::project_store::Project& project, const CoordinateTransformer& transformer,
                            const Rect& clip, const KeepOutOutlines& outlines = fill_outlines);

}  // namespace app::canvas

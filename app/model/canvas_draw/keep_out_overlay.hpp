#pragma once
// The keep-out areas over the canvas: every shape on the project's
// keep-out layer drawn as a tinted region with 45° hatching, holes left
// clear. Decided here as lists of triangles and lines in window pixels; the
// window layer paints them. `keep_out_paint` makes the whole paint afresh;
// the canvas keeps it between frames in a `KeepOutOverlayCache`, since the
// triangles only change on edits and the pixels only with the view.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/model/slots/canvas_view.hpp"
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
  bool operator==(const KeepOutPolygonPaint&) const = default;
};

struct KeepOutPaint {
  Rgba8 fill{};
  Rgba8 hatch{};
  std::vector<KeepOutPolygonPaint> polygons;
  bool operator==(const KeepOutPaint&) const = default;
};

// What draw_keep_out_zones paints: nothing unless the project has a
// keep-out layer, the keep-out switch is on and the layer is shown (no
// entry counts as shown). Polygons whose mapped box does not touch `clip`
// are skipped.
KeepOutPaint keep_out_paint(const core::project_store::Project& project, const CoordinateTransformer& transformer,
                            const Rect& clip, const KeepOutOutlines& outlines = fill_outlines);

// The paint of the canvas's keep-out zones kept between frames. The
// outlines and their triangles (world units) are made again only when the
// document (`view_generation`, the store's change count), the unit or the
// keep-out shapes (which ones, and their geometry revisions) change; the
// paint in window pixels only when those, the view, the clip or the
// layer's colour change. What it hands out equals `keep_out_paint` with
// the shapes' fill outlines.
class KeepOutOverlayCache {
 public:
  const KeepOutPaint& paint(const core::project_store::Project& project, std::uint64_t view_generation,
                            const CoordinateTransformer& transformer, const Rect& clip);

  // A keep-out outline with its triangles, in world units.
  struct WorldPolygon {
    core::geometry::PolygonF64 polygon;
    std::optional<std::vector<core::geometry::PointF64>> triangles;  // made once needed
  };

 private:
  struct WorldKey {
    std::uint64_t view_generation = 0;
    const core::drawing::Drawing* drawing = nullptr;
    core_types::units::Unit unit{};
    std::vector<std::pair<std::size_t, std::uint64_t>> shapes;  // index, geometry revision
    bool operator==(const WorldKey&) const = default;
  };
  struct ScreenKey {
    std::uint64_t world_serial = 0;
    std::array<float, 16> view{};  // the transformer's rectangles, material size and pan
    core_types::units::ReferencePoint reference{};
    std::array<float, 4> clip{};
    Rgba8 colour{};
    bool operator==(const ScreenKey&) const = default;
  };

  std::optional<WorldKey> world_key_;
  std::vector<WorldPolygon> world_;
  std::uint64_t world_serial_ = 0;
  std::optional<ScreenKey> screen_key_;
  KeepOutPaint paint_;
  KeepOutPaint none_;
};

}  // namespace app::canvas

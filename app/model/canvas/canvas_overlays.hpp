#pragma once
// What the canvas paints over the drawing, decided without painting: the
// cursor cross, the box-selection rectangle, the marks on selected fillet
// corners and the centre lines.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "app/model/slots/canvas_view.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas {

// The cursor cross shows with the switch on, the pointer over the tab area,
// and the toolpath panel not open on a drill, pocket or laser toolpath.
bool cursor_cross_shown(bool switch_on, bool panel_on_drill_or_pocket, bool panel_on_laser, std::optional<Point> hover,
                        const Rect& tab_area);

// A box drag shows its rectangle once the pointer is more than 5 px from
// where it started.
inline constexpr float kBoxSelectMinDistance = 5.0f;
std::optional<Rect> box_selection_rect(bool active, bool primary_down, std::optional<Point> start,
                                       std::optional<Point> hover);

// Corner numbers picked for filleting, by shape index.
using SelectedCorners = std::map<std::size_t, std::set<std::size_t>>;

// The world positions of a shape's numbered fillet corners: the four
// turned corners of rectangles and raster images, eight points of ellipses
// (at k × 45° − 90°), the vertices of regular polygons and polylines. Other
// kinds have none.
std::vector<Point> fillet_corner_points(const core::drawing::Shape& shape);

// Screen positions of the selected corners that exist: indices beyond the
// drawing and corner numbers beyond a shape's points are skipped.
std::vector<Point> selected_corner_marks(std::span<const core::drawing::Shape> shapes,
                                         const SelectedCorners& corners, const CoordinateTransformer& transformer);

// The centre lines: across the material's width and height through its
// centre on screen (pan applied).
struct CentreLines {
  Point horizontal_from, horizontal_to;
  Point vertical_from, vertical_to;
};
CentreLines centre_lines(const Rect& material_rect, Point pan);

}  // namespace app::canvas

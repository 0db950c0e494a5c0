/*
 * Works out positions and yes-or-no answers for the canvas overlays from the values passed in,
 * keeping no state between calls. Selected corners take two steps: a shape's geometry gives a
 * numbered list of world points, then the picked numbers index that list and the hits are
 * converted to screen positions. The order of the points is therefore part of the contract, since
 * a stored pick is just a position in that list. The box and the centre lines are plain rectangle
 * arithmetic.
 */
#include "app/model/canvas/canvas_overlays.hpp"

#include <cmath>
#include <type_traits>
#include <variant>

#include "core/gcode/profile/start_anchor.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas {

namespace drawing = core::drawing;

bool cursor_cross_shown(bool switch_on, bool panel_on_drill_or_pocket, bool panel_on_laser, std::optional<Point> hover,
                        const Rect& tab_area) {
  // The hover test stands before the dereference, so a missing pointer gives false instead of
  // reading an empty optional.
  return switch_on && !panel_on_drill_or_pocket && !panel_on_laser && hover && tab_area.contains(*hover);
}

std::optional<Rect> box_selection_rect(bool active, bool primary_down, std::optional<Point> start,
                                       std::optional<Point> hover) {
  if (!active || !primary_down || !start || !hover) return std::nullopt;
  const float dx = hover->x - start->x;
  const float dy = hover->y - start->y;
  // The negated comparison also turns down a NaN distance. A drag by (3, 4) measures exactly 5 and
  // gives nothing.
  if (!(std::sqrt(dx * dx + dy * dy) > kBoxSelectMinDistance)) return std::nullopt;
  // Sorting the edges lets the drag run in any direction: from (100, 100) to (40, 60) gives left
  // 40, top 60, right 100, bottom 100.
  return Rect{std::min(start->x, hover->x), std::min(start->y, hover->y), std::max(start->x, hover->x),
              std::max(start->y, hover->y)};
}

std::vector<Point> fillet_corner_points(const drawing::Shape& shape) {
  std::vector<Point> out;
  const auto add = [&out](drawing::Point p) { out.push_back({p.x, p.y}); };
  // A geometry kind without a branch here compiles to an empty body and leaves the list empty.
  std::visit(
      [&](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, drawing::Square>) {
          // Numbered as the rectangle numbers its corners (0 top left, then
          // clockwise), so a picked corner is marked where it is rounded.
          for (const auto p : core::gcode::profile::start_anchor::square_world_corners(g.center_x, g.center_y, g.width,
                                                                                     g.height, g.rotation)) {
            out.push_back({p.x, p.y});
          }
        } else if constexpr (std::is_same_v<G, drawing::RasterImage>) {
          for (const drawing::Point p : drawing::raster_image_corners(g.min_x, g.min_y, g.width, g.height, g.rotation)) {
            add(p);
          }
        } else if constexpr (std::is_same_v<G, drawing::Ellipse>) {
          const float turn = g.rotation * drawing::kDegreesToRadians;
          const float ct = std::cos(turn);
          const float st = std::sin(turn);
          for (int k = 0; k < 8; ++k) {
            // k = 0 gives the unturned offset (0, -radius_y) and k = 2 gives (radius_x, 0); the
            // ellipse's own rotation is applied afterwards, so numbers stay with the same points
            // as it turns.
            const float a = (static_cast<float>(k) * 45.0f - 90.0f) * drawing::kDegreesToRadians;
            const float x = g.radius_x * std::cos(a);
            const float y = g.radius_y * std::sin(a);
            out.push_back({g.center_x + x * ct - y * st, g.center_y + x * st + y * ct});
          }
        } else if constexpr (std::is_same_v<G, drawing::Polygon>) {
          for (const drawing::Point p : core::geometry::outline::regular_polygon_vertices(g)) add(p);
        } else if constexpr (std::is_same_v<G, drawing::Polyline>) {
          for (const drawing::Point p : drawing::polyline_world_points(g.points, g.rotation)) add(p);
        }
      },
      shape.geometry);
  return out;
}

std::vector<Point> selected_corner_marks(std::span<const drawing::Shape> shapes, const SelectedCorners& corners,
                                         const CoordinateTransformer& transformer) {
  std::vector<Point> out;
  // Marks come out by ascending shape index, then ascending corner number, because the map and the
  // sets are ordered.
  for (const auto& [index, numbers] : corners) {
    if (index >= shapes.size()) continue;
    const std::vector<Point> points = fillet_corner_points(shapes[index]);
    for (const std::size_t number : numbers) {
      if (number < points.size()) out.push_back(transformer.to_screen(points[number]));
    }
  }
  return out;
}

CentreLines centre_lines(const Rect& material_rect, Point pan) {
  const Rect r{material_rect.left + pan.x, material_rect.top + pan.y, material_rect.right + pan.x,
               material_rect.bottom + pan.y};
  // Taken from the shifted rectangle, so the pan must not be added again.
  const Point c = r.center();
  return {{r.left, c.y}, {r.right, c.y}, {c.x, r.top}, {c.x, r.bottom}};
}

}  // namespace app::canvas

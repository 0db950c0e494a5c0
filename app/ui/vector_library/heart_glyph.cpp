/*
 * Paints the heart icon of the vector library as a line through points computed to fit the given
 * rectangle, so it scales with the tile it is drawn in.
 */
#include "app/ui/vector_library/heart_glyph.hpp"

#include <vector>

#include "app/model/vector_library/library_dialog.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::vector_library_view {

void paint_vector_library_toolbar_icon(widgets::Painter& painter, const widgets::Rect& rect, widgets::Color32 color) {
  const auto points = vector_library::dialog::heart_points(rect.min.x, rect.min.y, rect.width(), rect.height());
  std::vector<widgets::Vec2> path;
  path.reserve(points.size());
  for (const auto& p : points) path.push_back({p.x, p.y});
  // A fully transparent colour gets a line width of 0, any other 1.85 whatever the icon's size.
  painter.polyline(path, color, color.a == 0 ? 0.0f : 1.85f, false);
}

}  // namespace app::vector_library_view

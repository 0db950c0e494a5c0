/*
 * Paints a backdrop disc, then a line, a dot and an optional label for each mark that gizmo_marks
 * derives from the camera's orientation, in the order it returns them. The same marks then serve
 * the click test, so a click is judged against what was just painted. A turned camera shows only
 * in the next frame, hence the repaint request.
 */
#include "app/ui/sim3d/axis_gizmo.hpp"

#include <string_view>

#include "app/model/base/repaint_signal.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::sim3d_ui {

namespace {
constexpr float kLabelPoints = 11.0f;
}  // namespace

bool draw_axis_gizmo(float right, float top, bool dark, widgets::Painter& painter, sim3d::SimCamera& camera,
                     std::optional<sim3d::Vec2f> click) {
  const sim3d::Vec2f g = sim3d::gizmo_center(right, top);
  const widgets::Vec2 centre{g[0], g[1]};
  painter.circle_filled(centre, sim3d::kGizmoBackdropRadius, widgets::Color32{0, 0, 0, dark ? std::uint8_t{60}
                                                                                             : std::uint8_t{21}});
  const std::vector<sim3d::GizmoMark> marks = sim3d::gizmo_marks(camera.orientation, right, top);
  for (const sim3d::GizmoMark& m : marks) {
    const widgets::Color32 colour{m.colour[0], m.colour[1], m.colour[2], m.colour[3]};
    const widgets::Vec2 tip{m.tip[0], m.tip[1]};
    painter.line(centre, tip, colour, m.line_width);
    painter.circle_filled(tip, m.dot_radius, colour);
    if (m.label != nullptr) {
      const widgets::Vec2 size = widgets::text_size(m.label, kLabelPoints);
      // Half the measured size is taken off to centre the label: one 8 wide at tip x 486 starts at
      // 482.
      painter.text({tip.x - size.x * 0.5f, tip.y - size.y * 0.5f}, kLabelPoints, widgets::Color32{255, 255, 255, 255},
                   std::string_view(m.label));
    }
  }
  if (!click || !sim3d::gizmo_click(camera, marks, *click)) return false;
  repaint_signal::request_repaint();
  return true;
}

}  // namespace app::sim3d_ui

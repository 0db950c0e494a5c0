#pragma once
// The axis gizmo in the top-right corner of a 3D pane: the world axes as
// the camera sees them, a click on a dot turns the camera to look along it.

#include <optional>

#include "app/model/sim3d/orbit_camera.hpp"

namespace app::widgets {
class Painter;
}

namespace app::sim3d_ui {

// Paints the gizmo for a pane whose top-right corner is (right, top), and
// applies a primary click made this frame at `click` (none without a click
// or when its position is unknown). True when the click turned the camera;
// a repaint is then asked for.
bool draw_axis_gizmo(float right, float top, bool dark, widgets::Painter& painter, sim3d::SimCamera& camera,
                     std::optional<sim3d::Vec2f> click);

}  // namespace app::sim3d_ui

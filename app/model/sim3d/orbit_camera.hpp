#pragma once
// The orthographic orbit camera of the simulator panes: turning, panning and
// zooming by pointer input, the fit of the stock box into a pane, the axis
// gizmo that turns the camera to look along an axis, and the zoom of the flat
// top view of a laser sheet.

#include <array>
#include <optional>
#include <vector>

#include "app/model/sim3d/projection.hpp"

namespace app::sim3d {

using Vec2f = std::array<float, 2>;

struct PaneRect {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
  float width() const { return max_x - min_x; }
  float height() const { return max_y - min_y; }
  Vec2f center() const { return {(min_x + max_x) * 0.5f, (min_y + max_y) * 0.5f}; }
};

inline constexpr float kMinZoom = 0.25f;
inline constexpr float kMaxZoom = 30.0f;

// What a pane saw of the pointer this frame.
struct CameraInput {
  bool dragged = false;
  Vec2f drag{};  // pointer movement in points while dragged
  bool primary = false;
  bool secondary = false;
  bool middle = false;
  bool shift = false;
  bool hovered = false;
  Vec2f wheel{};              // summed wheel movement in points
  float gesture_zoom = 1.0f;  // the toolkit's pinch or Ctrl-wheel factor
  std::optional<Vec2f> pointer;
};

// q1 * q2 (apply q2 first), components x, y, z, w.
Quatf quat_multiply(const Quatf& a, const Quatf& b);
// Rotation by `angle` radians about the x, y or z axis.
Quatf quat_about_x(float angle);
Quatf quat_about_y(float angle);
Quatf quat_about_z(float angle);

struct SimCamera {
  Quatf orientation{0.0f, 0.0f, 0.0f, 1.0f};  // world -> camera space
  Vec2f pan{};                                 // screen shift in points
  float zoom = 1.0f;

  // Turns, pans and zooms by this frame's input; true when anything changed.
  // The orientation is normalised after each turn so that rounding never
  // lets it drift away from a pure rotation.
  bool handle_input(const CameraInput& input, const PaneRect& rect, bool rotation_allowed);
};

// Orientation of view preset `index`: 0 top, 1 isometric, 2 front, 3 side;
// any other index is the top.
Quatf view_preset(int index);

struct StockFrame {
  Quatf orientation{0.0f, 0.0f, 0.0f, 1.0f};
  Vec2f screen_center{};
  Vec2f world_center{};
  float center_z = 0.0f;
  float scale = 1.0f;  // points per project unit
  Vec2f offset{};      // camera-space point shown at screen_center

  // Fits the box into `rect` for the camera's orientation, zoom and pan.
  static StockFrame fit(const SimCamera& camera, const Vec3f& box_min, const Vec3f& box_max, const PaneRect& rect);

  // The screen point of world point `p`.
  Vec2f project(const Vec3f& p) const;

  // The camera of the GPU drawings.
  Projection projection() const;
};

// One entry of the axis gizmo as drawn this frame.
struct GizmoMark {
  const char* label = nullptr;  // null: the faint negative half of an axis
  std::array<unsigned char, 4> colour{};
  Vec2f tip{};
  float dot_radius = 0.0f;
  float line_width = 0.0f;
  float depth = 0.0f;
  float yaw = 0.0f;
  float pitch = 0.0f;
};

inline constexpr float kGizmoAxisLength = 26.0f;
inline constexpr float kGizmoBackdropRadius = 35.0f;

// Centre of the gizmo for a pane whose top-right corner is (right, top).
Vec2f gizmo_center(float right, float top);
// The six entries, farthest first.
std::vector<GizmoMark> gizmo_marks(const Quatf& orientation, float right, float top);
// A primary click at `click`: turns the camera to the nearest dot within its
// radius + 3 and answers true; zoom and pan stay.
bool gizmo_click(SimCamera& camera, const std::vector<GizmoMark>& marks, const Vec2f& click);

// The zoom of the flat top view that shows the sheet (and, when `content` is
// given, the box of everything drawn) with a margin: 5 mm or 0.2 in.
float top_view_refit_zoom(float sheet_w, float sheet_h, bool millimetres, const Box3* content);

}  // namespace app::sim3d

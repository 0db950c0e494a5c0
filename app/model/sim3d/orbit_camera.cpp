/*
 * Implements the orbit camera by keeping an orientation quaternion, a pan in points and a zoom,
 * and deriving all else from them. Input changes these three values; StockFrame::fit then turns
 * them and the stock box into a scale and offset, which project uses for single points and
 * projection hands on for GPU drawing. The gizmo works in two steps: gizmo_marks lays out the axis
 * dots sorted by depth, and gizmo_click relies on that order to choose a new orientation. The zoom
 * of the flat top view is computed on its own, without the camera.
 */
#include "app/model/sim3d/orbit_camera.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::sim3d {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// Radians turned per point of drag: 100 points give 0.48 radians, about 27.5 degrees.
constexpr float kTurnPerPoint = 0.0048f;

// Scales the quaternion to length 1. A length of zero, NaN or infinity can't be divided out, so
// the identity is returned and the camera falls back to the top view.
Quatf normalised(const Quatf& q) {
  const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (!(n > 0.0f) || !std::isfinite(n)) return {0.0f, 0.0f, 0.0f, 1.0f};
  return {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
}

// One half of an axis: its world direction for drawing, and the yaw and pitch in radians that
// gizmo_click uses to look at it.
struct GizmoEntry {
  const char* label;
  Vec3f direction;
  std::array<unsigned char, 3> colour;
  float yaw;
  float pitch;
};

// The three labelled positive halves come first, then the negative ones without a label. A pitch
// of pi / 2 looks straight down and -pi / 2 straight up; the side views use 0.32, so they look
// from about 18 degrees above the horizon.
const std::array<GizmoEntry, 6>& gizmo_entries() {
  static const std::array<GizmoEntry, 6> entries{{
      {"Z", {0, 0, 1}, {96, 150, 224}, 0.0f, kPi / 2},
      {"X", {1, 0, 0}, {224, 86, 80}, -kPi / 2, 0.32f},
      {"Y", {0, 1, 0}, {120, 190, 110}, kPi, 0.32f},
      {nullptr, {0, 0, -1}, {96, 150, 224}, 0.0f, -kPi / 2},
      {nullptr, {-1, 0, 0}, {224, 86, 80}, kPi / 2, 0.32f},
      {nullptr, {0, -1, 0}, {120, 190, 110}, 0.0f, 0.32f},
  }};
  return entries;
}

}  // namespace

// The order of the factors matters: a new turn placed on the left acts about the screen's axes, on
// the right it would act about the world's.
Quatf quat_multiply(const Quatf& a, const Quatf& b) {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
          a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// A quaternion holds half the angle: a turn of 0.48 radians stores sin(0.24) and cos(0.24).
Quatf quat_about_x(float angle) { return {std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)}; }
Quatf quat_about_y(float angle) { return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)}; }
Quatf quat_about_z(float angle) { return {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)}; }

// Handles the drag first and the wheel second, so a zoom in the same frame starts from the pan the
// drag has just set. Dragging works even when the pane is not hovered; the wheel and pinch need
// the hover.
bool SimCamera::handle_input(const CameraInput& input, const PaneRect& rect, bool rotation_allowed) {
  bool changed = false;
  if (input.dragged && (input.drag[0] != 0.0f || input.drag[1] != 0.0f)) {
    enum class Act { None, Pan, Rotate } act = Act::None;
    // When several buttons are down, secondary wins over middle and middle over primary.
    if (input.secondary) {
      act = rotation_allowed ? Act::Rotate : Act::Pan;
    } else if (input.middle) {
      act = Act::Pan;
    } else if (input.primary) {
      act = rotation_allowed && input.shift ? Act::Rotate : Act::Pan;
    }
    if (act == Act::Pan) {
      pan[0] += input.drag[0];
      pan[1] += input.drag[1];
      changed = true;
    } else if (act == Act::Rotate) {
      // Vertical movement turns about the screen's x axis and horizontal movement about its y
      // axis. Both turns go on the left of the orientation, so the axes stay fixed to the screen
      // however the model is turned.
      const float a = input.drag[1] * kTurnPerPoint;
      const float b = input.drag[0] * kTurnPerPoint;
      if (std::abs(a) > 1e-12f) orientation = normalised(quat_multiply(quat_about_x(a), orientation));
      if (std::abs(b) > 1e-12f) orientation = normalised(quat_multiply(quat_about_y(b), orientation));
      changed = true;
    }
  }
  if (input.hovered) {
    if (input.wheel[0] != 0.0f) {
      pan[0] += input.wheel[0];
      changed = true;
    }
    // A vertical wheel movement takes priority over the pinch factor: 120 points give 1.12. A
    // wheel below -1000 makes the factor negative, and the clamp then yields the smallest zoom.
    const float factor = input.wheel[1] != 0.0f ? 1.0f + 0.001f * input.wheel[1] : input.gesture_zoom;
    if (std::isfinite(factor) && std::abs(factor - 1.0f) > 1e-6f) {
      const float next = std::clamp(zoom * factor, kMinZoom, kMaxZoom);
      // At a limit the clamped zoom equals the old one, so the pan stays put and no change is
      // reported.
      if (next != zoom) {
        if (input.pointer && zoom > 0.0f) {
          const Vec2f centre = rect.center();
          const Vec2f c{(*input.pointer)[0] - centre[0], (*input.pointer)[1] - centre[1]};
          // Keeps the point under the pointer in place. With the pointer 100 right of the centre,
          // no pan and the zoom going from 1 to 2, the pan becomes 100 - 100 * 2 = -100. It needs
          // the old zoom, so it must run before the assignment below.
          pan = {c[0] - (c[0] - pan[0]) * next / zoom, c[1] - (c[1] - pan[1]) * next / zoom};
        }
        zoom = next;
        changed = true;
      }
    }
  }
  return changed;
}

// The components are rounded to five decimals, so these are unit quaternions only to about that
// precision. Preset 1 looks along roughly (0.61, 0.61, -0.5), 30 degrees downwards; 2 looks along
// +y and 3 along -x, both with z up.
Quatf view_preset(int index) {
  switch (index) {
    case 1:
      return {-0.46194f, 0.19134f, 0.33141f, 0.80010f};
    case 2:
      return {-0.70711f, 0.0f, 0.0f, 0.70711f};
    case 3:
      return {-0.5f, -0.5f, -0.5f, 0.5f};
    default:
      return {0.0f, 0.0f, 0.0f, 1.0f};
  }
}

StockFrame StockFrame::fit(const SimCamera& camera, const Vec3f& box_min, const Vec3f& box_max, const PaneRect& rect) {
  const Vec3f c{(box_min[0] + box_max[0]) * 0.5f, (box_min[1] + box_max[1]) * 0.5f,
                (box_min[2] + box_max[2]) * 0.5f};
  float lo_x = std::numeric_limits<float>::infinity();
  float lo_y = lo_x;
  float hi_x = -lo_x;
  float hi_y = -lo_x;
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose low or high for x, y and z, so the loop visits each corner once.
    const Vec3f corner{(i & 1) ? box_max[0] : box_min[0], (i & 2) ? box_max[1] : box_min[1],
                       (i & 4) ? box_max[2] : box_min[2]};
    const Vec3f v = view_rotate(camera.orientation, {corner[0] - c[0], corner[1] - c[1], corner[2] - c[2]});
    lo_x = std::min(lo_x, v[0]);
    hi_x = std::max(hi_x, v[0]);
    // The extent is measured with y negated, in the same downward direction as the screen and the
    // offset.
    lo_y = std::min(lo_y, -v[1]);
    hi_y = std::max(hi_y, -v[1]);
  }
  // A flat box seen edge-on has no extent, and the floor keeps the divisions below finite.
  const float w = std::max(hi_x - lo_x, 0.001f);
  const float h = std::max(hi_y - lo_y, 0.001f);
  float scale = std::max(std::min(rect.width() / w, rect.height() / h), 1e-6f) * camera.zoom * 0.9f;
  // Written as a negated test so that a NaN scale is caught as well; the pan is divided by this
  // value below.
  if (!(scale >= 1e-6f)) scale = 1e-6f;

  StockFrame f;
  f.orientation = camera.orientation;
  f.screen_center = rect.center();
  f.world_center = {c[0], c[1]};
  f.center_z = c[2];
  f.scale = scale;
  // The pan is in points and the offset in project units, hence the division. project subtracts
  // the offset, so a pan of +30 moves the picture 30 points to the right.
  f.offset = {(lo_x + hi_x) * 0.5f - camera.pan[0] / scale, (lo_y + hi_y) * 0.5f - camera.pan[1] / scale};
  return f;
}

Vec2f StockFrame::project(const Vec3f& p) const {
  const Vec3f v = view_rotate(orientation, {p[0] - world_center[0], p[1] - world_center[1], p[2] - center_z});
  return {screen_center[0] + (v[0] - offset[0]) * scale, screen_center[1] + (-v[1] - offset[1]) * scale};
}

// The screen centre is not carried over, so whoever uses the projection must supply the centre of
// the pane itself, as pick_model takes it as an argument.
Projection StockFrame::projection() const {
  Projection p;
  p.orbit_quat = orientation;
  p.center = {world_center[0], world_center[1], center_z};
  p.scale = scale;
  p.pcx = offset[0];
  p.pcy = offset[1];
  return p;
}

// At 40 points from both edges, the backdrop of radius 35 keeps 5 points of space.
Vec2f gizmo_center(float right, float top) { return {right - 40.0f, top + 40.0f}; }

std::vector<GizmoMark> gizmo_marks(const Quatf& orientation, float right, float top) {
  const Vec2f g = gizmo_center(right, top);
  std::vector<GizmoMark> marks;
  for (const auto& e : gizmo_entries()) {
    const Vec3f v = view_rotate(orientation, e.direction);
    GizmoMark m;
    m.label = e.label;
    m.tip = {g[0] + v[0] * kGizmoAxisLength, g[1] - v[1] * kGizmoAxisLength};
    // A larger depth is closer to the viewer, since the camera looks along its own -z.
    m.depth = v[2];
    m.yaw = e.yaw;
    m.pitch = e.pitch;
    if (e.label) {
      m.colour = {e.colour[0], e.colour[1], e.colour[2], 255};
      m.dot_radius = 8.0f;
      m.line_width = 2.0f;
    } else {
      // Dims the alpha together with the colour: 255 becomes 102.
      auto faint = [](unsigned char c) { return static_cast<unsigned char>(std::lround(c * 0.4f)); };
      m.colour = {faint(e.colour[0]), faint(e.colour[1]), faint(e.colour[2]), faint(255)};
      m.dot_radius = 5.0f;
      m.line_width = 1.5f;
    }
    marks.push_back(m);
  }
  // Farthest first lets the nearer dots be painted over the others, and gizmo_click depends on the
  // same order. Equal depths keep the order of the table.
  std::stable_sort(marks.begin(), marks.end(), [](const GizmoMark& a, const GizmoMark& b) { return a.depth < b.depth; });
  return marks;
}

bool gizmo_click(SimCamera& camera, const std::vector<GizmoMark>& marks, const Vec2f& click) {
  const GizmoMark* hit = nullptr;
  for (const auto& m : marks) {
    const float dx = click[0] - m.tip[0];
    const float dy = click[1] - m.tip[1];
    const float r = m.dot_radius + 3.0f;
    // A later match replaces an earlier one, so where dots overlap the one closest to the viewer
    // wins. A labelled dot answers within 8 + 3 = 11 points.
    if (dx * dx + dy * dy <= r * r) hit = &m;
  }
  if (!hit) return false;
  // The yaw turns the scene about world z first, then the tilt is applied. For Z both angles are
  // 0, which gives the identity.
  camera.orientation = quat_multiply(quat_about_x(hit->pitch - kPi / 2), quat_about_z(hit->yaw));
  return true;
}

float top_view_refit_zoom(float sheet_w, float sheet_h, bool millimetres, const Box3* content) {
  const float m = millimetres ? 5.0f : 0.2f;
  // The area starts as the sheet, so content can only enlarge it.
  float min_x = 0.0f, min_y = 0.0f, max_x = sheet_w, max_y = sheet_h;
  if (content) {
    for (float x : {content->min[0], content->max[0]}) {
      // Each coordinate is tested alone, so an infinite or NaN edge is left out while the finite
      // ones still count.
      if (std::isfinite(x)) min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    }
    for (float y : {content->min[1], content->max[1]}) {
      if (std::isfinite(y)) min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
  }
  const float bw = std::max(max_x - min_x + 2.0f * m, 0.001f);
  const float bh = std::max(max_y - min_y + 2.0f * m, 0.001f);
  // The tighter direction decides. A 400 by 300 mm sheet gives 0.92 * 400 / 410 = 0.898 and 0.92 *
  // 300 / 310 = 0.890, so the height sets the zoom. A sheet without size gives 0 and falls back to
  // 1.
  float z = std::min(0.92f * sheet_w / bw, 0.92f * sheet_h / bh);
  if (!(z > 0.0f) || !std::isfinite(z)) z = 1.0f;
  return std::clamp(z, 0.005f, 10.0f);
}

}  // namespace app::sim3d

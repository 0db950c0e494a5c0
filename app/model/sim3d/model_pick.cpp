/*
 * Finds which model lies under a pointer and turns a click into a selection. pick_model reverses
 * the camera's projection to get a ray in project units, then tests it against the tree of each
 * visible model and keeps the smallest distance. The click travels separately: click_model stores
 * it in UI memory and asks for a repaint, and apply_click takes it out once and updates both the
 * selected model and the canvas selection.
 */
#include "app/model/sim3d/model_pick.hpp"

#include <cmath>
#include <string_view>
#include <variant>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/sim3d/model_bvh.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/sim3d_slots.hpp"

namespace app::sim3d {
namespace {

// Returns null for a shape of another kind. The pointer refers into the shape, so it must not
// outlive it.
const core::mesh::model::Model3d* model_of(const core::drawing::Shape& shape) {
  const auto* m = std::get_if<core::drawing::Model3d>(&shape.geometry);
  return m ? &*m->model : nullptr;
}

// Total order of doubles: NaN after everything.
bool t_below(double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; }

}  // namespace

std::optional<ModelHit> pick_model(const std::vector<core::drawing::Shape>& shapes,
                                   const std::vector<bool>& layer_visible, float stock_thickness,
                                   const Projection& camera, const Vec2f& pointer, const Vec2f& rect_centre, float s,
                                   float dz) {
  const std::array<double, 4> q{camera.orbit_quat[0], camera.orbit_quat[1], camera.orbit_quat[2],
                                camera.orbit_quat[3]};
  // Negating x, y and z of a unit quaternion reverses its rotation, so this one turns camera space
  // back into world space.
  const std::array<double, 4> conj{-q[0], -q[1], -q[2], q[3]};
  // This is the camera's (0, 0, -1) turned into world space, written out from the quaternion. The
  // identity orientation gives (0, 0, -1), straight down. It has length 1 for a unit quaternion,
  // which makes t a distance.
  const DVec3 direction{2 * q[3] * q[1] - 2 * q[0] * q[2], -2 * q[3] * q[0] - 2 * q[1] * q[2],
                        2 * q[0] * q[0] + 2 * q[1] * q[1] - 1};
  // Reverses the screen projection, so camera.scale must not be zero. At scale 2 with no offset, a
  // pointer 100 points right of the centre gives rx = 50.
  const double rx = (static_cast<double>(pointer[0]) - rect_centre[0]) / camera.scale + camera.pcx;
  const double ry = -((static_cast<double>(pointer[1]) - rect_centre[1]) / camera.scale + camera.pcy);
  const DVec3 turned = view_rotate(conj, DVec3{rx, ry, 0.0});
  const DVec3 world{camera.center[0] + turned[0], camera.center[1] + turned[1], camera.center[2] + turned[2]};
  // Undoes the display's scale and raise, so the models can be tested where they are stored; s
  // must not be zero. The direction needs no change for a positive s, as an even scale keeps
  // directions.
  const DVec3 origin{world[0] / s, world[1] / s, (world[2] - dz) / s};

  std::optional<ModelHit> best;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const auto& shape = shapes[i];
    if (shape.layer_index < layer_visible.size() && !layer_visible[shape.layer_index]) continue;
    const auto* model = model_of(shape);
    if (!model || !model->visible) continue;
    const auto tree = model_bvh::get(model->mesh.shared_mesh());
    // Both conditions are needed, since the value is dereferenced below.
    if (tree.state != BuildState::Ready || !tree.value) continue;
    const auto t = model_hit(*model, *tree.value, origin, direction, stock_thickness);
    if (!t) continue;
    // The comparison is strict, so on equal distances the earlier shape stays. A negative t is
    // valid: the ray starts on the plane through the camera centre, and a model may lie on the
    // viewer's side of it.
    if (!best || t_below(*t, best->t)) {
      best = ModelHit{i, *t,
                      {static_cast<float>(origin[0] + *t * direction[0]), static_cast<float>(origin[1] + *t * direction[1]),
                       static_cast<float>(origin[2] + *t * direction[2])}};
    }
  }
  return best;
}

// An empty index is stored as a value of its own, so a click on empty space differs from no click
// at all. The repaint brings on the frame in which apply_click can see it.
void click_model(ui_memory::UiMemory& memory, std::optional<std::size_t> shape_index) {
  memory.set(slots::viewport_3d_clicked_model, shape_index);
  app::repaint_signal::request_repaint();
}

void apply_click(ui_memory::UiMemory& memory, const std::vector<core::drawing::Shape>& shapes,
                 std::optional<std::size_t>& selected_model, bool blocked) {
  // The click is taken before `blocked` is looked at; otherwise a click made under a dialog would
  // take effect once the dialog closed. The outer optional says whether there was a click, the
  // inner one whether it hit a model.
  const auto click = memory.take(slots::viewport_3d_clicked_model);
  if (!click || blocked) return;
  auto is_model = [&](std::size_t i) { return i < shapes.size() && model_of(shapes[i]) != nullptr; };
  if (*click) {
    const std::size_t i = **click;
    // A shape list that changed since the click can leave the index out of range or on another
    // kind of shape; both selections then stay untouched.
    if (!is_model(i)) return;
    selected_model = i;
    memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {i});
    return;
  }
  // The stored index is checked again because the shapes may have changed. If it no longer names a
  // model, the canvas selection belongs to something else and is kept.
  if (selected_model && is_model(*selected_model)) {
    selected_model.reset();
    memory.remove(slots::canvas_selected_indices);
  }
}

}  // namespace app::sim3d

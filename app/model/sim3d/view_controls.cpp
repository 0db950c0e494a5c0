/*
 * Builds the stock box, chooses between a cached and a fresh fit of it, and turns one frame's key
 * events into camera changes. Key handling writes its results into ViewControls: the camera is
 * changed at once, while a refit is only requested through flags. Those flags are set here and not
 * cleared, so they stay up until their owner takes them down.
 */
#include "app/model/sim3d/view_controls.hpp"

#include <algorithm>

#include "app/model/base/input_snapshot.hpp"

namespace app::sim3d {
namespace {

using core_types::units::ReferencePoint;

bool pressed(const input::InputSnapshot& input, input::Key key) {
  for (const input::KeyEvent& e : input.keys) {
    if (e.key == key && e.pressed && e.modifiers == input::Modifiers{}) return true;
  }
  return false;
}

// Reads the preset from `c`, so a newly picked one must be stored before the call.
void show_preset(ViewControls& c) {
  c.camera.orientation = view_preset(c.view_preset);
  c.camera.zoom = 1.0f;
  c.camera.pan = {0.0f, 0.0f};
  c.refit_requested = true;
}

}  // namespace

Box3 stock_box(float width, float height, float thickness, ReferencePoint reference_point, float stock_top_z) {
  // Zero and negative sizes become 0.001, so the box keeps a volume.
  const float w = std::max(width, 0.001f);
  const float h = std::max(height, 0.001f);
  float x0 = 0.0f;
  float y0 = 0.0f;
  switch (reference_point) {
    case ReferencePoint::TopLeft: x0 = 0.0f, y0 = -h; break;
    case ReferencePoint::TopRight: x0 = -w, y0 = -h; break;
    case ReferencePoint::Center: x0 = -w / 2.0f, y0 = -h / 2.0f; break;
    case ReferencePoint::BottomLeft: x0 = 0.0f, y0 = 0.0f; break;
    case ReferencePoint::BottomRight: x0 = -w, y0 = 0.0f; break;
  }
  Box3 box;
  box.min = {x0, y0, stock_top_z - std::max(thickness, 0.001f)};
  box.max = {x0 + w, y0 + h, stock_top_z};
  return box;
}

StockFrame frame_for(const std::optional<StockFrame>& cache, const SimCamera& camera, const PaneRect& rect,
                     const Box3& stock) {
  // Only the centre and the turn are compared. A pane resized about the same centre, or a
  // different stock, still gets the cached frame.
  if (cache && cache->screen_center == rect.center()) {
    const Quatf& q = camera.orientation;
    const Quatf negated{-q[0], -q[1], -q[2], -q[3]};
    if (cache->orientation == q || cache->orientation == negated) return *cache;
  }
  return StockFrame::fit(camera, stock.min, stock.max, rect);
}

bool apply_view_keys(ViewControls& controls, const input::InputSnapshot& input, bool keyboard_taken, bool laser,
                     std::optional<std::uint8_t> clicked_tab) {
  const auto key = [&](input::Key k) { return !keyboard_taken && pressed(input, k); };
  bool asked = false;
  if (!laser) {
    std::optional<std::uint8_t> preset;
    // A tab click does not pass through `key`, so it counts even while a text field has the
    // keyboard.
    if (clicked_tab && *clicked_tab < 4) preset = clicked_tab;
    constexpr input::Key kDigits[4] = {input::Key::digit1, input::Key::digit2, input::Key::digit3,
                                       input::Key::digit4};
    for (std::uint8_t i = 0; i < 4; ++i) {
      // No early exit: a later digit overwrites an earlier one and the tab, so 4 beats 2 whatever
      // the order of the events.
      if (key(kDigits[i])) preset = i;
    }
    if (preset) {
      controls.view_preset = *preset;
      show_preset(controls);
      asked = true;
    }
  }
  // Runs after the digits, so Home pressed in the same frame goes to the view just picked. It
  // works in the laser view too.
  if (key(input::Key::home)) {
    show_preset(controls);
    asked = true;
  }
  if (key(input::Key::f)) {
    if (laser && controls.view_preset == 0) {
      controls.refit_requested = true;
      controls.fit_material_only = true;
    } else {
      controls.camera.zoom = 1.0f;
      controls.camera.pan = {0.0f, 0.0f};
    }
    asked = true;
  }
  return asked;
}

}  // namespace app::sim3d

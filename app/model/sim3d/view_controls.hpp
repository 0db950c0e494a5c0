#pragma once
// The stock box the orbit view looks at, the cached fit of it into a pane,
// and the view keys of the simulator: 1 to 4 pick a view, Home goes back to
// the chosen view fitted, F fits without turning.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/model/sim3d/orbit_camera.hpp"
#include "core_types/units.hpp"

namespace app::input {
struct InputSnapshot;
}

namespace app::sim3d {

// The material as a box: x and y placed by the reference point (each side at
// least 0.001), z from the stock top down by the thickness (at least 0.001).
Box3 stock_box(float width, float height, float thickness, core_types::units::ReferencePoint reference_point,
               float stock_top_z);

// The cached frame when it was fitted into a rectangle with the same centre
// for the same orientation or its negation (compared exactly); otherwise a
// fresh fit of `stock` with the camera, which the caller does not store.
StockFrame frame_for(const std::optional<StockFrame>& cache, const SimCamera& camera, const PaneRect& rect,
                     const Box3& stock);

// What the view keys act on.
struct ViewControls {
  std::uint8_t view_preset = 0;  // 0 top, 1 isometric, 2 front, 3 side
  SimCamera camera;
  bool refit_requested = false;
  bool fit_material_only = false;
};

// Applies this frame's view keys (presses without modifiers, none while a
// text field has the keyboard) and a click on a view tab. Keys 1 to 4 and
// the tabs exist only in the orbit view; a key wins over a click and a
// higher number over a lower one. Picking a view or Home sets the camera to
// the preset, zoom 1, no pan, and asks for a refit. F in the laser top view
// asks for a refit of the sheet alone; elsewhere it resets zoom and pan and
// keeps the orientation. True when anything was asked.
bool apply_view_keys(ViewControls& controls, const input::InputSnapshot& input, bool keyboard_taken, bool laser,
                     std::optional<std::uint8_t> clicked_tab = std::nullopt);

}  // namespace app::sim3d

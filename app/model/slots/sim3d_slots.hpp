#pragma once
// Interface-memory slots of the simulator's 3D views.

#include <cstddef>
#include <optional>

#include "app/model/base/ui_memory.hpp"

namespace app::sim3d {
struct SimCamera;
struct StockFrame;
}  // namespace app::sim3d

namespace app::slots {

// The camera both simulator panes share; absent means the default camera.
inline constexpr ui_memory::Slot<sim3d::SimCamera> simulator_shared_camera{"simulator_shared_camera"};

// Set once the 3D renderers exist; no 3D callback is added before.
inline constexpr ui_memory::Slot<bool> viewport_3d_gfx_ready{"viewport_3d_gfx_ready"};

// A click on a 3D model in the simulator waiting to be handled: the
// model's shape index, or none for a click beside every model.
inline constexpr ui_memory::Slot<std::optional<std::size_t>> viewport_3d_clicked_model{"viewport_3d_clicked_model"};

// Where the toolpath pane's stock sat on screen in its last frame.
inline constexpr ui_memory::Slot<sim3d::StockFrame> simulator_stock_frame{"simulator_stock_frame"};

}  // namespace app::slots

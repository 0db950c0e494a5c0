#pragma once
// The texts and the layout rule of the bar under the canvas.

#include <optional>
#include <string>
#include <string_view>

#include "app/model/slots/canvas_view.hpp"
#include "core_types/units.hpp"

namespace app::canvas {

// Below this width the bar shows only the snap switch and Reset View.
inline constexpr float kReadoutMinBarWidth = 820.0f;
bool bar_shows_readout(float available_width);

inline constexpr std::string_view kSnapToGridLabel = "Snap to Grid";
inline constexpr std::string_view kResetViewLabel = "Reset View";
inline constexpr std::string_view kResetViewHoverText = "Fit the drawing in view. Press F to see the whole material.";

// The pointer's position on the material: "X: 12.500 mm  Y: 3.250 mm" (3
// decimals in millimetres, 4 in inches), or "X: --- mm  Y: --- mm" without
// a position. A coordinate that has no finite value shows dashes too.
std::string pointer_readout(std::optional<Point> position, core_types::units::Unit unit);

}  // namespace app::canvas

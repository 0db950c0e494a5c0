#pragma once
// The short label the toolpath panel shows for a laser toolpath's
// operation, and the stored operation it stands for.

#include <optional>
#include <string>
#include <string_view>

#include "core_types/machine.hpp"

namespace core::laser::operation_ui {

using core_types::machine::LaserOperation;

// "Fill", "Image", "Bitmap", "Raster Image" and "Raster Engrave" (exactly,
// letter case included) give RasterEngrave with the spacing and angle; every
// other label, "Line" included, gives CutThrough.
LaserOperation laser_operation_from_ui(std::string_view label, float line_spacing, float angle);

// RasterEngrave gives "Fill"; CutThrough, Score and VectorEngrave give "Line".
std::string laser_operation_to_ui_label(const LaserOperation& op);

// The operation to store for a label, given what the toolpath held before:
// "Line" over a stored Score or VectorEngrave keeps that kind, since the
// label names all three vector kinds alike. Otherwise as
// laser_operation_from_ui.
LaserOperation laser_operation_from_ui_keeping(std::string_view label, float line_spacing, float angle,
                                               const std::optional<LaserOperation>& stored);

}  // namespace core::laser::operation_ui

/*
 * Translates between a toolpath's panel label and its laser operation. Going to a label loses
 * detail, as all vector kinds become "Line", so the way back can take the stored operation to
 * recover the kind.
 */
#include "core/gcode/laser/operation_ui.hpp"

#include <array>

namespace core::laser::operation_ui {

namespace machine = core_types::machine;

LaserOperation laser_operation_from_ui(std::string_view label, float line_spacing, float angle) {
  static constexpr std::array<std::string_view, 5> raster_labels{"Fill", "Image", "Bitmap", "Raster Image",
                                                                 "Raster Engrave"};
  for (std::string_view r : raster_labels) {
    if (label == r) return machine::RasterEngrave{line_spacing, angle};
  }
  return machine::CutThrough{};
}

std::string laser_operation_to_ui_label(const LaserOperation& op) {
  return std::holds_alternative<machine::RasterEngrave>(op) ? "Fill" : "Line";
}

LaserOperation laser_operation_from_ui_keeping(std::string_view label, float line_spacing, float angle,
                                               const std::optional<LaserOperation>& stored) {
  // A stored CutThrough needs no case here, since the plain reading of "Line" gives it anyway. A
  // stored RasterEngrave is dropped, because "Line" means the user left raster work.
  if (label == "Line" && stored &&
      (std::holds_alternative<machine::Score>(*stored) || std::holds_alternative<machine::VectorEngrave>(*stored))) {
    return *stored;
  }
  return laser_operation_from_ui(label, line_spacing, angle);
}

}  // namespace core::laser::operation_ui

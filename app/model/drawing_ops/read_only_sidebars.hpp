#pragma once
// What the measure tool's sidebar and the joined path summary show: the
// points of a measurement and the distance, angle and offsets between them,
// written with the unit's decimals.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/settings/ui_drafts.hpp"

namespace core::drawing {
struct Shape;
}

namespace app::drawing_ops {

// The points of a measurement: point 1 from mode 1 on (or once point 2 is
// there), point 2 when set, and the cursor while it is over the canvas.
struct MeasurePoints {
  std::optional<state::PointF32> first;
  std::optional<state::PointF32> second;
  std::optional<state::PointF32> cursor;
};
MeasurePoints measure_points(const state::MeasureState& measure);

// "Clear & Start New Measurement": both points and the cursor cleared, the
// tool still on.
void clear_measurement(state::MeasureState& measure);

// "(x, y) unit".
std::string measure_point_text(state::PointF32 point, int decimals, std::string_view unit);

// The three rows of the Measurements section between point 1 and point 2.
struct MeasureValues {
  std::string distance;  // "5.000 mm"
  std::string angle;     // "53.1°"
  std::string delta;     // "X 3.000, Y 4.000 mm"
};
MeasureValues measure_values(state::PointF32 first, state::PointF32 second, int decimals, std::string_view unit);

// The joined path summary: its segment count and whether it is closed;
// none for any other shape.
struct JoinedPathSummary {
  std::size_t segments = 0;
  bool closed = false;
};
std::optional<JoinedPathSummary> joined_path_summary(const core::drawing::Shape& shape);

}  // namespace app::drawing_ops

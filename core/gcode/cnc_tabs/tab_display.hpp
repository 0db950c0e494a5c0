#pragma once
// Where the holding tabs of a profile toolpath fall, for the canvas: a marker
// at each tab centre and a polyline along the cut path for each tab span,
// taken from the toolpath's body before tabs are written, with the same
// parsing, chunking and layout as the rewrite so that what is shown is where
// the tabs are cut. Also the placement of manual tabs by clicking: the
// projection of a click onto a profile loop and the toggling of the manual
// points. World coordinates in project units; nothing here draws.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/gcode/cnc_tabs/tab_layout.hpp"

namespace core::gcode::cnc_tabs {

using core::tabs::placement::PointF32;

// One group of contours sharing a start point.
struct TabDisplayGroup {
  std::optional<KeepOut> keep;
  std::vector<std::size_t> contours;  // indices into the parsed items
  std::vector<double> centres;        // loop positions
  double total = 0.0;
};

// Groups of the final passes (automatic mode) or of every contour with
// manual points (manual mode); none when tabs are off or have no length.
std::vector<TabDisplayGroup> tab_display_layout(const std::vector<Item>& items, std::optional<double> min_z,
                                                const CncTabSpec& settings);

std::vector<PointF32> tab_marker_world_points(std::string_view body, const CncTabSpec& settings);
std::vector<std::vector<PointF32>> tab_span_world_polylines(std::string_view body, const CncTabSpec& settings);

struct LoopProjection {
  float x = 0.0f;
  float y = 0.0f;
  float distance = 0.0f;
};
// The nearest point of the body's profile loops to `point`; none when the
// nearest move is a lead-in or lead-out, or the body has no moves.
std::optional<LoopProjection> project_point_to_loop_path(std::string_view body, const CncTabSpec& settings,
                                                         PointF32 point);

// The manual tab points after a click at `click`: the nearest existing point
// within `pick_radius` is removed; otherwise the click projected onto the
// nearest loop of the bodies (those that get tabs), when within
// `pick_radius`, is appended; otherwise the points are unchanged.
std::vector<std::pair<float, float>> manual_tabs_after_click(const std::vector<std::pair<float, float>>& points,
                                                             const std::vector<std::string_view>& bodies,
                                                             const CncTabSpec& settings, PointF32 click,
                                                             float pick_radius);

}  // namespace core::gcode::cnc_tabs

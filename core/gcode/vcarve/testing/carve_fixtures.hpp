#pragma once
// Test and benchmark support: the whole V-carves the program checks and the
// benchmarks share. A line of forty letters and digits in the embedded font
// and a wide five-pointed star, carved with a sharp 90° V-bit of 6.35 mm.

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "core/document/drawing/drawing.hpp"
#include "core/document/toolpath/toolpath.hpp"

namespace core::gcode::vcarve::testing {

// Forty letters and digits, mixed, with holes (A, B, e, 0, 4, 6, 8, 9...),
// curves and sharp corners.
inline constexpr std::string_view kFortyLetters = "Quarn7CNC4b8R0uter2V9carveMX6e5kAhJ3wfYz";
static_assert(kFortyLetters.size() == 40);

// The forty letters at 20 mm.
inline core::drawing::Shape forty_letters() {
  core::drawing::Text text;
  text.text = std::string(kFortyLetters);
  text.font_size = 20.0f;
  return core::drawing::Shape("line", 0, text);
}

// The wide star: five points 150 mm out, the notches between them 75 mm
// out, each of its ten straight edges drawn as 10 200 short segments, moved
// right by `shift` mm.
inline constexpr int kStarEdges = 10;
inline constexpr int kStarSegmentsPerEdge = 10200;

inline core::drawing::Shape wide_star(double shift = 0.0) {
  core::drawing::Polyline star;
  star.points.reserve(kStarEdges * kStarSegmentsPerEdge + 1);
  auto corner = [&](int i) {
    const double a = std::numbers::pi / 2 + 2 * std::numbers::pi * i / kStarEdges;
    const double r = i % 2 == 0 ? 150.0 : 75.0;
    return std::pair{shift + r * std::cos(a), r * std::sin(a)};
  };
  for (int i = 0; i < kStarEdges; ++i) {
    const auto [ax, ay] = corner(i);
    const auto [bx, by] = corner(i + 1);
    for (int k = 0; k < kStarSegmentsPerEdge; ++k) {
      const double t = static_cast<double>(k) / kStarSegmentsPerEdge;
      star.points.push_back({static_cast<float>(ax + t * (bx - ax)), static_cast<float>(ay + t * (by - ay))});
    }
  }
  star.points.push_back(star.points.front());
  return core::drawing::Shape("star", 0, star);
}

// A V-carve of the first shape with a sharp 90° V-bit of 6.35 mm (feed
// 1500, plunge 500, step-down 1 mm, step-over 0.4 of its diameter) from the
// top down to -3 mm, Conventional, with smooth ramps.
inline core::project_store::Toolpath vbit_carve(bool restrict_depth) {
  core::project_store::VCarveParams v;
  v.tool.name = "90 V-bit";
  v.tool.diameter = 6.35f;
  v.tool.included_angle_deg = 90.0f;
  v.tool.feed_rate = 1500.0f;
  v.tool.plunge_rate = 500.0f;
  v.tool.step_down = 1.0f;
  v.tool.step_over = 0.4f * v.tool.diameter;
  v.start_depth = 0.0f;
  v.finish_depth = -3.0f;
  v.restrict_depth_enabled = restrict_depth;
  v.milling_direction = "Conventional";
  v.ramp_mode = "Smooth";
  core::project_store::Toolpath t;
  t.name = "carve";
  t.shape_indices = {0};
  t.params = v;
  return t;
}

}  // namespace core::gcode::vcarve::testing

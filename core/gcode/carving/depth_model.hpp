#pragma once
// How deep a V-bit must sink so that its groove is as wide as the shape:
// the relation between cutting radius and height above the tip for flat-tip
// and ball-tip (tapered ball nose) V-bits, the carving settings every V-carve
// writer receives, and the spacing of samples along a carving path.
//
// Lengths are in project units; U, one millimetre in project units, is 100
// divided by the calling thread's clipper multiplier. Depths are positive
// downward, Z values negative below the work surface. The tool arithmetic is
// 32-bit with fixed constants so that every V-carve writer agrees on depths.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::project_store {
struct ToolInfo;
}

namespace core::gcode::vcarve {

// Sampling level. Every caller asks for Fine; Coarse spaces samples wider.
enum class VCarveEmitQuality : bool { Fine = false, Coarse = true };

// Distance between samples along a carving path for a tool of `size`
// (the V-bit's diameter): Fine clamp(0.16 × size, 0.35 U, 0.5 U), Coarse
// clamp(0.3 × size, 0.8 U, 2.5 U).
double sample_spacing(VCarveEmitQuality quality, float size);

// The cone of a V-bit as the carve sees it.
struct VBitShape {
  float half_angle = 0.0f;   // radians
  float tan_half = 0.0f;
  float tip_radius = 0.0f;
  float tool_radius = 0.0f;
  bool ball_tip = false;     // the ball-tip formulas apply

  static VBitShape of(const core::project_store::ToolInfo& tool);

  // Cutting radius at height `h` above the tip.
  float radius_at_depth(float h) const;
  // Height above the tip at which the cutting radius is `r`; none below a
  // flat tip's radius (or without a cone) and for a negative radius.
  std::optional<float> depth_at_radius(float r) const;
};

// The carving settings of one V-carve generation.
struct VCarveEmitConfig {
  std::string units;  // "mm" or "in"
  std::size_t decimals = 3;
  const core::project_store::ToolInfo* tool = nullptr;  // never null in use
  float start_depth = 0.0f;
  float finish_depth = 0.0f;
  float safe_z = 0.0f;
  float feed_rate = 0.0f;
  float plunge_rate = 0.0f;
  float step_down = 0.0f;
  float rest_diameter = 0.0f;
  float pocket_zigzag_angle = 0.0f;
  VCarveEmitQuality quality = VCarveEmitQuality::Fine;
  bool end_mill_cleared = false;
  bool follow_valleys = false;
  bool climb = false;
  // No region carved with these settings has a larger inscribed radius (the
  // driver knows it from planning the depth), so a region's branch need not
  // be searched for when this is below both thresholds; +∞ when unknown.
  double inscribed_radius_bound = std::numeric_limits<double>::infinity();

  // Z of the uncut surface: −|start_depth|. Either stored sign of the start
  // depth means the same surface.
  float top_z() const;
  // How far below the top the carve may go: |−|finish| − (−|start|)|.
  float depth_span() const;
  // Cutting radius at the full depth span, not above the tool radius.
  float r_max() const;
  // Depth below the top at which flat floors are cut: the span, or less when
  // the cone would be wider than the tool there; at least 0.0001.
  float floor_depth() const;
  // The Z the tip must reach for a groove 2r wide, within the depth span:
  // −(|start_depth| + d). None only when a flat-tip tool has no cone.
  std::optional<float> z_for_radius(double r) const;
};

// The points with every piece longer than `spacing` cut into ⌈L / spacing⌉
// equal pieces.
std::vector<core::geometry::PointF64> densify_polyline(const std::vector<core::geometry::PointF64>& points,
                                                       double spacing);

// One millimetre in project units on the calling thread.
double millimetre_units();

}  // namespace core::gcode::vcarve

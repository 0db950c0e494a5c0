#pragma once
// The cone of a V-bit or tapered tool, and the included angle read from a
// tool's name.

#include <optional>
#include <string_view>

namespace core::gcode::vbit {

// A cone of `included_angle_deg` standing on its tip. A flat tip is a flat
// of `tip_radius` at the bottom; a ball tip is a sphere of `tip_radius` that
// merges tangentially into the cone. 32-bit arithmetic throughout.
struct Cone {
  float tip_radius = 0.0f;
  float included_angle_deg = 0.0f;
  bool ball_tip = false;

  // The cutting radius at `depth` above the tip (no clamping for a flat tip,
  // so a negative depth gives less than the tip radius).
  float radius_at_depth(float depth) const;

  // The depth above the tip at which the cone reaches `radius`; none below
  // the tip's own radius (flat tip) or for a negative radius (ball tip).
  std::optional<float> depth_for_radius(float radius) const;

  // The cutting diameter for profile offsets of a cut from `start_depth` to
  // `finish_depth` (either sign; taken as depths below the surface): the
  // cone's diameter over the depth span, capped at `tool_diameter`. A flat
  // tool (angle at most 0.001°) gives `tool_diameter` itself.
  float profile_cutter_diameter(float tool_diameter, float start_depth, float finish_depth) const;

  bool operator==(const Cone&) const = default;
};

// The included angle written in a tool name: the number just before a degree
// sign ("60° V-bit", "60 °"), else just before "deg" in any letter case
// ("V Bit 90 DEG", "Engraver 30.5deg"), the first reading strictly between 1
// and 179 degrees; none when no reading qualifies.
std::optional<float> included_angle_from_name(std::string_view name);

}  // namespace core::gcode::vbit

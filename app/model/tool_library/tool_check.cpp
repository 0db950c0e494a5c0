/*
 * Checks a cutter's values against the rules for its kind and collects a message for each rule
 * broken, without stopping at the first. An all-zero end mill gets six: diameter, feed rate, step
 * over, step down, plunge rate and spindle speed.
 */
#include "app/model/tool_library/tool_check.hpp"

#include <cmath>

namespace app::tool_library {

namespace {

// Infinity and NaN fail here, so they are reported like a missing value.
bool positive(double v) { return std::isfinite(v) && v > 0.0; }
bool non_negative(double v) { return v == 0.0 || positive(v); }

}  // namespace

std::vector<std::string> tool_field_problems(const ToolFieldValues& v) {
  using toolpath_model::ToolType;
  std::vector<std::string> out;
  // Comparisons with the diameter are skipped when it is itself invalid, so one bad diameter
  // doesn't cause further messages.
  const bool has_diameter = positive(v.diameter);
  const bool vbit_like = v.tool_type == ToolType::v_bit || v.tool_type == ToolType::tapered_ball_nose;
  if (!has_diameter) out.emplace_back("Diameter must be more than 0.");
  if (vbit_like) {
    // Both ends are excluded: 179.9 passes, 180 doesn't.
    if (!positive(v.included_angle_deg) || !(v.included_angle_deg < 180.0)) {
      out.emplace_back("Included angle must be between 0° and 180°.");
    }
    if (v.tool_type == ToolType::tapered_ball_nose) {
      if (!positive(v.tip_diameter)) {
        out.emplace_back("Ball diameter must be more than 0.");
      } else if (has_diameter && v.tip_diameter >= v.diameter) {
        out.emplace_back("Ball diameter must be less than the diameter.");
      }
    } else if (!non_negative(v.tip_diameter)) {
      // A V-bit may have a tip of 0, unlike the ball of a tapered ball nose.
      out.emplace_back("Tip diameter can't be below 0.");
    } else if (has_diameter && v.tip_diameter >= v.diameter) {
      out.emplace_back("Tip diameter must be less than the diameter.");
    }
  }
  if (v.tool_type == ToolType::drill) {
    // A peck depth of 0 is accepted for drills, and their feed rate and step over aren't checked.
    if (!non_negative(v.step_down)) out.emplace_back("Peck depth can't be below 0.");
  } else {
    if (!positive(v.feed_rate)) out.emplace_back("Feed rate must be more than 0.");
    if (!positive(v.step_over)) {
      out.emplace_back("Step over must be more than 0.");
    } else if (has_diameter && v.step_over > v.diameter) {
      // Equality is allowed: with a diameter of 6, a step over of 6 passes and 6.1 doesn't.
      out.emplace_back("Step over can't be more than the diameter.");
    }
    if (vbit_like) {
      if (!positive(v.clearance_step_over)) {
        out.emplace_back("Clearance step over must be more than 0.");
      } else if (has_diameter && v.clearance_step_over > v.diameter) {
        out.emplace_back("Clearance step over can't be more than the diameter.");
      }
    }
    if (!positive(v.step_down)) out.emplace_back("Step down must be more than 0.");
  }
  if (!positive(v.plunge_rate)) out.emplace_back("Plunge rate must be more than 0.");
  if (!positive(v.spindle_speed)) out.emplace_back("Spindle speed must be more than 0.");
  return out;
}

}  // namespace app::tool_library

/*
 * Gives a tool its starting values for a project unit and settles which cutter it is and at what
 * angle it cuts. The name tests pass the question on to the stored tool's own tests, so both forms
 * of a tool judge a name alike. The V-bit test and the kind inference build on them, and in both
 * an end mill's name wins over a V-bit's.
 */
#include "app/model/toolpath_model/tool_record.hpp"

#include <cmath>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/motion/vbit.hpp"

namespace app::toolpath_model {

namespace {

// Not-a-number fails the comparison and infinity the finite test, so neither counts as set.
bool angle_set(float degrees) { return degrees > 0.001f && std::isfinite(degrees); }

}  // namespace

float unit_factor(bool from_imperial, bool to_imperial) {
  // Equal units give exactly 1, so scaling by it changes no value.
  if (from_imperial == to_imperial) return 1.0f;
  return to_imperial ? kMillimetresToInches : kInchesToMillimetres;
}

ToolInfo ToolInfo::new_for_unit(core_types::units::Unit unit) {
  ToolInfo tool;
  // The member defaults already are the metric tool.
  if (unit != core_types::units::Unit::Inch) return tool;
  tool.diameter = tool.display_diameter = 0.125f;
  tool.feed_rate = tool.display_feed_rate = 8.0f;
  tool.step_over = tool.display_step_over = 0.04f;
  tool.step_down = tool.display_step_down = 0.04f;
  tool.plunge_rate = tool.display_plunge_rate = 4.0f;
  tool.is_imperial = true;
  tool.display_is_imperial = true;
  return tool;
}

bool ToolInfo::name_looks_like_vbit(std::string_view name) {
  return core::project_store::ToolInfo::name_looks_like_vbit(name);
}

bool ToolInfo::name_looks_like_end_mill(std::string_view name) {
  return core::project_store::ToolInfo::name_looks_like_end_mill(name);
}

bool ToolInfo::name_looks_like_ball_nose(std::string_view name) {
  return core::project_store::ToolInfo::name_looks_like_ball_nose(name);
}

bool ToolInfo::is_vbit_like() const {
  if (name_looks_like_end_mill(name)) return false;
  return tool_type == ToolType::v_bit || tool_type == ToolType::tapered_ball_nose || name_looks_like_vbit(name);
}

float ToolInfo::vbit_included_angle_deg() const {
  if (angle_set(included_angle_deg)) return included_angle_deg;
  if (angle_set(display_included_angle_deg)) return display_included_angle_deg;
  return core::gcode::vbit::included_angle_from_name(name).value_or(90.0f);
}

void ToolInfo::infer_cutter_type_from_name_if_needed() {
  // Comes first because a name can match both tests: "V-bit end mill" stays an end mill and loses
  // its angles.
  if (name_looks_like_end_mill(name)) {
    tool_type = ToolType::end_mill;
    included_angle_deg = 0.0f;
    display_included_angle_deg = 0.0f;
    return;
  }
  if (tool_type != ToolType::end_mill) return;
  if (name_looks_like_vbit(name)) {
    tool_type = ToolType::v_bit;
    if (included_angle_deg <= 0.001f) {
      // With no angle of its own the tool gets the shown one, else the one in its name, else 90.
      const float angle = vbit_included_angle_deg();
      included_angle_deg = angle;
      if (display_included_angle_deg <= 0.001f) display_included_angle_deg = angle;
    }
  } else if (name_looks_like_ball_nose(name)) {
    tool_type = ToolType::ball_nose;
  }
}

}  // namespace app::toolpath_model

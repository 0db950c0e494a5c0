#pragma once
// The one rule set for a cutter's values, shared by the tool library and the
// toolpath settings: full-sentence messages in a fixed order, none when the
// tool can be used. Lengths are in whatever unit the tool uses.

#include <string>
#include <vector>

#include "app/model/toolpath_model/tool_record.hpp"

namespace app::tool_library {

struct ToolFieldValues {
  double diameter = 0.0;
  double feed_rate = 0.0;
  double step_over = 0.0;
  double clearance_step_over = 0.0;
  double step_down = 0.0;  // the peck depth of a drill
  double plunge_rate = 0.0;
  double spindle_speed = 0.0;
  double included_angle_deg = 0.0;
  double tip_diameter = 0.0;  // the ball of a tapered ball nose
  toolpath_model::ToolType tool_type = toolpath_model::ToolType::end_mill;
};

std::vector<std::string> tool_field_problems(const ToolFieldValues& values);

}  // namespace app::tool_library

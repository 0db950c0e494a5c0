#pragma once
// Test help: a V-carve that clears with a 3 mm end mill before a 60° V-bit
// carves 2 mm deep with Restrict depth on, on shape 0.

#include <string>

#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::toolpath_model::testing {

inline Toolpath carve_with_clearance_mill(const std::string& name) {
  Toolpath t = Toolpath::new_vcarve_for_unit(name, core_types::units::Unit::Millimeter);
  t.shape_indices = {0};
  t.tool.name = "60 V-bit";
  t.tool.diameter = 12.0f;
  t.tool.included_angle_deg = 60.0f;
  t.finish_depth = 2.0f;
  t.restrict_depth_enabled = true;
  t.clearance_enabled = true;
  t.emit_clearance = true;
  t.emit_carve = true;
  t.clearance_tool.name = "3mm end mill";
  t.clearance_tool.diameter = 3.0f;
  return t;
}

}  // namespace app::toolpath_model::testing

// Toolpaths of each kind with named tools, for the tests of the toolpath
// summary and of the numbers it reads back from a save.

#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core_types/units.hpp"

namespace app::toolpaths_tab::testing {

using core_types::units::Unit;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathMap;

// Fields not passed here keep their millimetre defaults. The four floats go by position, so two
// swapped values would still compile.
inline toolpath_model::ToolInfo tool(std::string name, float diameter, float spindle, float feed, float plunge) {
  toolpath_model::ToolInfo t = toolpath_model::ToolInfo::new_for_unit(Unit::Millimeter);
  t.name = std::move(name);
  t.diameter = diameter;
  t.spindle_speed = spindle;
  t.feed_rate = feed;
  t.plunge_rate = plunge;
  return t;
}

// Uses the same cutter name and sizes as drill(), so the two can stand for toolpaths sharing one
// tool.
inline Toolpath profile(std::string name) {
  Toolpath t = Toolpath::new_for_unit(std::move(name), Unit::Millimeter);
  t.profile_type = toolpath_model::ProfileType::Outside;
  t.milling_climb = toolpath_model::MillingDirection::Climb;
  t.start_depth = 0.0f;
  t.finish_depth = 6.0f;
  t.shape_indices = {0};
  t.tool = tool("6mm end mill", 6.0f, 18000.0f, 1000.0f, 300.0f);
  return t;
}

// The clearance tool is filled in whether or not `clearance` is set, so a test can tell that the
// switch, not a missing tool, decides what is shown.
inline Toolpath vcarve(std::string name, bool clearance) {
  Toolpath t = Toolpath::new_vcarve_for_unit(std::move(name), Unit::Millimeter);
  t.start_depth = 0.0f;
  // 3.25 is exact in binary, so it really lies halfway between 3.2 and 3.3.
  t.finish_depth = 3.25f;  // a tie, written "3.2"
  t.shape_indices = {1, 2, 3};
  t.tool = tool("90\u00b0 V-bit", 6.0f, 16000.0f, 800.0f, 200.0f);
  t.tool.included_angle_deg = 90.0f;
  t.tool.tip_diameter = 0.0f;
  t.clearance_enabled = clearance;
  t.clearance_tool = tool("3mm end mill", 3.175f, 18000.0f, 900.0f, 300.0f);
  return t;
}

inline Toolpath drill(std::string name) {
  Toolpath t = Toolpath::new_drill_for_unit(std::move(name), Unit::Millimeter);
  t.start_depth = 0.0f;
  t.finish_depth = 12.5f;
  t.shape_indices = {4, 5, 6, 7};
  t.tool = tool("6mm end mill", 6.0f, 18000.0f, 1000.0f, 300.0f);
  return t;
}

inline ToolpathMap store_of(std::vector<Toolpath> toolpaths) {
  ToolpathMap store;
  for (Toolpath& t : toolpaths) {
    // Copied before the insert, because moving the toolpath takes its own name along and the key
    // would depend on evaluation order.
    std::string name = t.name;
    store.insert({std::move(name), std::move(t)});
  }
  return store;
}

}  // namespace app::toolpaths_tab::testing

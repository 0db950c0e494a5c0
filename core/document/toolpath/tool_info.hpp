#pragma once
// The cutter stored with a toolpath. Lengths are in project units and feeds
// in project units per minute, like the shapes the tool cuts. The record has
// no cutter kind: callers tell a V-bit, an end mill or a ball nose from the
// name tests and the included angle.

#include <cstdint>
#include <string>
#include <string_view>

#include "core_types/json/record_decl.hpp"

namespace core::project_store {

struct ToolInfo {
  std::string name;
  std::string manufacturer;
  float diameter = 0.0f;
  float feed_rate = 0.0f;
  float step_over = 0.0f;
  float clearance_step_over = 0.0f;  // V-bit area clearance; 0 means not set
  float step_down = 0.0f;
  float plunge_rate = 0.0f;
  float spindle_speed = 0.0f;  // revolutions per minute
  bool is_group = false;
  float included_angle_deg = 0.0f;  // full cone angle of a V-bit, 0 otherwise
  float tip_diameter = 0.0f;        // flat or round tip of a V-bit, 0 for a point
  std::uint32_t tool_number = 0;    // 0 when not set
  bool ball_nose = false;

  bool operator==(const ToolInfo&) const = default;

  // A name that looks like an end mill is never a V-bit; otherwise a name
  // that looks like a V-bit is one, and failing both an included angle above
  // 0.001 degrees makes one.
  bool is_vbit() const;

  // Each test lower-cases the ASCII letters of the name (every other byte
  // stays) and looks for one of its spellings anywhere in it:
  // "v-bit", "vbit", "v bit", "v-carve", "vcarve";
  static bool name_looks_like_vbit(std::string_view name);
  // "end mill", "endmill", "end-mill";
  static bool name_looks_like_end_mill(std::string_view name);
  // "ball nose", "ballnose", "ball-nose".
  static bool name_looks_like_ball_nose(std::string_view name);
};

}  // namespace core::project_store

template <>
struct core_types::json::Record<core::project_store::ToolInfo> {
  static constexpr std::string_view name = "ToolInfo";
  static auto fields() {
    using core::project_store::ToolInfo;
    return std::make_tuple(json::field("name", &ToolInfo::name), json::field("manufacturer", &ToolInfo::manufacturer),
                           json::field("diameter", &ToolInfo::diameter), json::field("feed_rate", &ToolInfo::feed_rate),
                           json::field("step_over", &ToolInfo::step_over),
                           json::field("clearance_step_over", &ToolInfo::clearance_step_over).or_default(),
                           json::field("step_down", &ToolInfo::step_down),
                           json::field("plunge_rate", &ToolInfo::plunge_rate),
                           json::field("spindle_speed", &ToolInfo::spindle_speed),
                           json::field("is_group", &ToolInfo::is_group),
                           json::field("included_angle_deg", &ToolInfo::included_angle_deg).or_default(),
                           json::field("tip_diameter", &ToolInfo::tip_diameter).or_default(),
                           json::field("tool_number", &ToolInfo::tool_number).or_default(),
                           json::field("ball_nose", &ToolInfo::ball_nose).or_default());
  }
};

#pragma once
// The cutting tool as the interface keeps it: the stored tool's values in
// the project unit, plus a copy of the lengths and feeds in the tool's own
// unit for display, the cutter kind and the tests that tell a V-bit, an end
// mill or a ball nose by its name.

#include <cstdint>
#include <string>
#include <string_view>

#include "core_types/units.hpp"

namespace app::toolpath_model {

// The cutter kinds of the tool library, in its order.
enum class ToolType : std::uint8_t { end_mill, ball_nose, v_bit, tapered_ball_nose, drill };

// Millimetres to inches and back, as the 32-bit floats every unit change of
// a tool uses.
inline constexpr float kMillimetresToInches = core_types::units::kInchesPerMillimetre<float>;
inline constexpr float kInchesToMillimetres = core_types::units::kMillimetresPerInch<float>;

// The factor that takes values in the `from` unit to the `to` unit.
float unit_factor(bool from_imperial, bool to_imperial);

struct ToolInfo {
  std::string name;
  std::string manufacturer;
  // The main values, in the project unit (per minute for the feeds).
  float diameter = 3.175f;
  float feed_rate = 200.0f;
  float step_over = 1.0f;
  float clearance_step_over = 0.0f;  // V-bit flat clearing; at or below 0.0001 not set
  float step_down = 1.0f;
  float plunge_rate = 100.0f;
  float spindle_speed = 10000.0f;  // revolutions per minute, never rescaled
  bool is_imperial = false;        // the main values were set in an inch project
  // The main values in the tool's own unit.
  float display_diameter = 3.175f;
  float display_feed_rate = 200.0f;
  float display_step_over = 1.0f;
  float display_clearance_step_over = 0.0f;
  float display_step_down = 1.0f;
  float display_plunge_rate = 100.0f;
  bool display_is_imperial = false;  // the tool's own unit is inches
  bool is_group = false;
  float included_angle_deg = 0.0f;  // at or below 0.001: not set
  float tip_diameter = 0.0f;
  float display_included_angle_deg = 0.0f;  // degrees, never rescaled
  float display_tip_diameter = 0.0f;
  std::uint32_t tool_number = 0;
  ToolType tool_type = ToolType::end_mill;

  // Floats compare by value, so a not-a-number field is never equal.
  bool operator==(const ToolInfo&) const = default;

  // A default-made tool is the metric default: a 3.175 mm end mill.
  // The default tool of a project unit, both unit flags set for inches.
  static ToolInfo new_for_unit(core_types::units::Unit unit);

  // The ASCII letters of the name lower-cased, searched for
  // "v-bit", "vbit", "v bit", "v-carve", "vcarve";
  static bool name_looks_like_vbit(std::string_view name);
  // "end mill", "endmill", "end-mill";
  static bool name_looks_like_end_mill(std::string_view name);
  // "ball nose", "ballnose", "ball-nose".
  static bool name_looks_like_ball_nose(std::string_view name);

  // Not named like an end mill, and either of a V-bit or tapered kind or
  // named like a V-bit.
  bool is_vbit_like() const;

  // The included angle: the tool's own when above 0.001 and finite, else the
  // shown one under the same test, else the one written in the name, else 90.
  float vbit_included_angle_deg() const;

  // Tells the kind of an end mill from its name: a name like an end mill's
  // makes any tool an end mill without angles; an end mill named like a V-bit
  // becomes one (with the angle of the rule above where it had none), one
  // named like a ball nose a ball nose. Other kinds stay.
  void infer_cutter_type_from_name_if_needed();
};

}  // namespace app::toolpath_model

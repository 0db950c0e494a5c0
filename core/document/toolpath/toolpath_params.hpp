#pragma once
// The kind-specific settings of a stored toolpath: milling (CNC), laser,
// drilling, V-carving and fluting. Stored as one JSON object that names its
// kind under the key "type", followed by the kind's keys.
//
// Lengths are in project units, depths measured down from the material's top
// surface, angles in degrees. The enumerated settings are kept as the texts
// the panel writes; the G-code code converts them with the `*_from_str`
// functions of tool_compensation, gcode and ramp, which accept other letter
// cases and spellings:
//   profile_type       "Inside", "Outside", "On-line", "Pocket"
//   milling_direction  "Conventional", "Climb"
//   pocket_strategy    "Spiral", "Zigzag" (a V-carve without one reads "Offset")
//   ramp_mode          "None", "Smooth", "ZigZag", "Spiral"
//   peck_retract_mode  "PreviousPeck", "AboveStart"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/document/toolpath/fluting.hpp"
#include "core/document/toolpath/tool_info.hpp"
#include "core_types/json/record_decl.hpp"
#include "core_types/machine.hpp"

namespace core::project_store {

// "None": a straight plunge.
std::string default_ramp_mode();
// "Offset": a V-carve's flat field is cleared by offset rings.
std::string default_vcarve_pocket_strategy();

// Profile cuts inside, outside or on the line, and pockets.
struct CncParams {
  std::string profile_type;
  bool sharp_corners = false;  // turn sharply around corners instead of arcing
  float start_depth = 0.0f;
  float finish_depth = 0.0f;
  ToolInfo tool;
  std::string milling_direction;
  std::uint64_t start_point_index = 0;  // path corner at which the cut starts
  bool start_point_mid_edge = false;    // start at the following edge's midpoint instead
  std::string pocket_strategy;
  bool pocket_subtract_nested_shapes = true;
  bool pocket_finishing_pass = false;
  float pocket_finishing_allowance = 0.0f;
  std::string ramp_mode = default_ramp_mode();
  float ramp_distance = 0.0f;  // 0 leaves the distance to the generator
  bool lead_in_enabled = false;
  float lead_angle_deg = 45.0f;
  float lead_out_angle_deg = 45.0f;
  float lead_length = 0.0f;  // 0 leaves the length to the generator
  bool lead_out_enabled = false;

  bool operator==(const CncParams&) const = default;
};

struct LaserParams {
  core_types::machine::LaserOperation operation;
  float power = 0.0f;                  // percent of full power
  std::uint32_t max_power_value = 0;   // the power word of full power
  float cut_speed = 0.0f;              // project units per minute
  float travel_speed = 0.0f;           // project units per minute
  std::uint32_t passes = 0;
  float kerf_compensation = 0.0f;      // beam path offset, half the kerf; 0 for none
  bool air_assist = false;             // M8 while the operation runs
  bool dynamic_power = false;          // M4 when true, M3 when false
  // A fill's nested shapes: one region on the outermost shape, depth 1
  // nests left out, depth 2 filled again.
  bool pocket_subtract_nested_shapes = true;

  bool operator==(const LaserParams&) const = default;
};

struct DrillParams {
  float start_depth = 0.0f;
  float finish_depth = 0.0f;
  ToolInfo tool;  // its step-down is the peck depth
  bool peck_enabled = false;
  std::string peck_retract_mode;
  float peck_clearance_z = 0.0f;  // above the start depth, for "AboveStart"

  bool operator==(const DrillParams&) const = default;
};

// V-bit carving with an optional clearance pass over the flat field that a
// restricted carve leaves.
struct VCarveParams {
  float start_depth = 0.0f;
  float finish_depth = 0.0f;
  bool restrict_depth_enabled = true;  // carve no deeper than finish_depth
  ToolInfo tool;                       // the V-bit
  std::string milling_direction;
  bool pocket_subtract_nested_shapes = true;
  bool clearance_enabled = false;
  std::optional<ToolInfo> clearance_tool;
  std::string pocket_strategy = default_vcarve_pocket_strategy();
  bool pocket_finishing_pass = true;
  float pocket_finishing_allowance = 0.25f;
  bool emit_clearance = true;  // this toolpath makes the clearance passes
  bool emit_carve = true;      // this toolpath makes the V-bit passes
  float rest_from_tool_diameter = 0.0f;  // an earlier, larger tool's diameter; 0 for none
  std::vector<ToolInfo> clearance_prior_tools;
  std::string ramp_mode = default_ramp_mode();
  float ramp_distance = 0.0f;

  bool operator==(const VCarveParams&) const = default;
};

struct FlutingParams {
  float start_depth = 0.0f;   // the flute's shallow end
  float finish_depth = 0.0f;  // the flute's full depth
  ToolInfo tool;
  FlutingSettings settings;  // ramp length 25 when the stored params have none

  bool operator==(const FlutingParams&) const = default;
};

struct ToolpathParams : std::variant<CncParams, LaserParams, DrillParams, VCarveParams, FlutingParams> {
  using variant::variant;
  using variant::operator=;

  const variant& base() const { return *this; }
  bool operator==(const ToolpathParams& other) const { return base() == other.base(); }
};

// "CNC", "Laser", "Drill", "VCarve" or "Fluting".
std::string_view kind_name(const ToolpathParams& params);

// The tool of the milling, drilling, V-carve (its V-bit, never the
// clearance tool) and fluting kinds; nullptr for a laser.
const ToolInfo* tool_of(const ToolpathParams& params);
ToolInfo* tool_of(ToolpathParams& params);

// The kind and every field with its value, in declaration order. Distinct
// values give distinct texts; the generation cache keys hash it.
std::string debug_string(const ToolpathParams& params);

}  // namespace core::project_store

template <>
struct core_types::json::Record<core::project_store::CncParams> {
  static constexpr std::string_view name = "CNC";
  static constexpr std::string_view label = "struct variant ToolpathParams::CNC";
  static auto fields() {
    using namespace core::project_store;
    using P = CncParams;
    return std::make_tuple(
        json::field("profile_type", &P::profile_type), json::field("sharp_corners", &P::sharp_corners),
        json::field("start_depth", &P::start_depth), json::field("finish_depth", &P::finish_depth),
        json::field("tool", &P::tool), json::field("milling_direction", &P::milling_direction),
        json::field("start_point_index", &P::start_point_index),
        json::field("start_point_mid_edge", &P::start_point_mid_edge).or_default(),
        json::field("pocket_strategy", &P::pocket_strategy),
        json::field("pocket_subtract_nested_shapes", &P::pocket_subtract_nested_shapes).or_default(),
        json::field("pocket_finishing_pass", &P::pocket_finishing_pass),
        json::field("pocket_finishing_allowance", &P::pocket_finishing_allowance),
        json::field("ramp_mode", &P::ramp_mode).or_default(),
        json::field("ramp_distance", &P::ramp_distance).or_default(),
        json::field("lead_in_enabled", &P::lead_in_enabled).or_default(),
        json::field("lead_angle_deg", &P::lead_angle_deg).or_default(),
        json::field("lead_out_angle_deg", &P::lead_out_angle_deg).or_default(),
        json::field("lead_length", &P::lead_length).or_default(),
        json::field("lead_out_enabled", &P::lead_out_enabled).or_default());
  }
};

template <>
struct core_types::json::Record<core::project_store::LaserParams> {
  static constexpr std::string_view name = "Laser";
  static constexpr std::string_view label = "struct variant ToolpathParams::Laser";
  static auto fields() {
    using P = core::project_store::LaserParams;
    return std::make_tuple(
        json::field("operation", &P::operation).with<core_types::machine::LaserOperationInParams>(),
        json::field("power", &P::power), json::field("max_power_value", &P::max_power_value),
        json::field("cut_speed", &P::cut_speed), json::field("travel_speed", &P::travel_speed),
        json::field("passes", &P::passes), json::field("kerf_compensation", &P::kerf_compensation),
        json::field("air_assist", &P::air_assist), json::field("dynamic_power", &P::dynamic_power),
        // Written only when off: a file whose fills all leave out their
        // nested shapes keeps the bytes it had before the key existed.
        json::field("pocket_subtract_nested_shapes", &P::pocket_subtract_nested_shapes)
            .or_default()
            .skip_if([](bool on) { return on; }));
  }
};

template <>
struct core_types::json::Record<core::project_store::DrillParams> {
  static constexpr std::string_view name = "Drill";
  static constexpr std::string_view label = "struct variant ToolpathParams::Drill";
  static auto fields() {
    using P = core::project_store::DrillParams;
    return std::make_tuple(json::field("start_depth", &P::start_depth), json::field("finish_depth", &P::finish_depth),
                           json::field("tool", &P::tool), json::field("peck_enabled", &P::peck_enabled),
                           json::field("peck_retract_mode", &P::peck_retract_mode),
                           json::field("peck_clearance_z", &P::peck_clearance_z));
  }
};

template <>
struct core_types::json::Record<core::project_store::VCarveParams> {
  static constexpr std::string_view name = "VCarve";
  static constexpr std::string_view label = "struct variant ToolpathParams::VCarve";
  static auto fields() {
    using namespace core::project_store;
    using P = VCarveParams;
    return std::make_tuple(
        json::field("start_depth", &P::start_depth), json::field("finish_depth", &P::finish_depth),
        json::field("restrict_depth_enabled", &P::restrict_depth_enabled).or_default(),
        json::field("tool", &P::tool), json::field("milling_direction", &P::milling_direction),
        json::field("pocket_subtract_nested_shapes", &P::pocket_subtract_nested_shapes).or_default(),
        json::field("clearance_enabled", &P::clearance_enabled).or_default(),
        json::field("clearance_tool", &P::clearance_tool),
        json::field("pocket_strategy", &P::pocket_strategy).or_default(),
        json::field("pocket_finishing_pass", &P::pocket_finishing_pass).or_default(),
        json::field("pocket_finishing_allowance", &P::pocket_finishing_allowance).or_default(),
        json::field("emit_clearance", &P::emit_clearance).or_default(),
        json::field("emit_carve", &P::emit_carve).or_default(),
        json::field("rest_from_tool_diameter", &P::rest_from_tool_diameter).or_default(),
        json::field("clearance_prior_tools", &P::clearance_prior_tools).or_default(),
        json::field("ramp_mode", &P::ramp_mode).or_default(),
        json::field("ramp_distance", &P::ramp_distance).or_default());
  }
};

template <>
struct core_types::json::Record<core::project_store::FlutingParams> {
  static constexpr std::string_view name = "Fluting";
  static constexpr std::string_view label = "struct variant ToolpathParams::Fluting";
  static auto fields() {
    using namespace core::project_store;
    using P = FlutingParams;
    return std::make_tuple(json::field("start_depth", &P::start_depth), json::field("finish_depth", &P::finish_depth),
                           json::field("tool", &P::tool),
                           json::field("settings", &P::settings).or_default());
  }
};

// The internally tagged form: {"type": "CNC", ...the kind's keys} or the
// array ["CNC", ...the kind's values in declaration order].
template <>
struct core_types::json::Codec<core::project_store::ToolpathParams> {
  static core::project_store::ToolpathParams read(const Value& v, const ReadContext& cx);
  static Value write(const core::project_store::ToolpathParams& params);
  static void emit(const core::project_store::ToolpathParams& params, TextWriter& w);
};

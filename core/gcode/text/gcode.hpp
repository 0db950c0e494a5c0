#pragma once
// The settings of one CNC generation and the way every CNC writer puts
// numbers and statements into toolpath body text.
//
// Body text: one G-code statement a line, each ended by a single line feed,
// words separated by one blank in the order G, X, Y, Z, I, J, F; absolute
// coordinates in the project unit with the work surface at Z 0; no header,
// footer or line numbers (export adds those). Notes and problems that do not
// stop a generation are whole comment lines "(...)".
//
// Lengths are written with exactly `decimals` digits after the point, rounded
// from the exact 32-bit value with ties to even; a value that rounds to zero
// is written without a sign. Feeds are written in the shortest form that
// reads back as the same 32-bit float, never with an exponent. A NaN or an
// infinity is never written: the writers refuse it (NonFiniteNumber).

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/fill_tune_record.hpp"
#include "core/shapes/kinds/fillet.hpp"
#include "core/shapes/kinds/ramp.hpp"
#include "core/shapes/kinds/tool_compensation.hpp"
#include "core_types/units.hpp"

namespace core::project_store {
struct ToolInfo;
}

namespace core::gcode::gcode {

// The largest `decimals` a length may be written with; more is a programming
// fault ("Formatting argument out of range", thrown as std::out_of_range).
inline constexpr std::uint64_t kMaxDecimals = 65535;

// What the number writers throw instead of writing a NaN or an infinity.
// Settings are checked before anything is generated, so a generator that
// reaches it has computed a value it should not have; the export's fault
// guard turns it into an issue. The text names the word the value was meant
// for: the letters that end the text written so far ("Z" after "G1 Z"), or
// none when the number stands on its own.
class NonFiniteNumber : public std::domain_error {
 public:
  explicit NonFiniteNumber(std::string word);
  const std::string& word() const { return word_; }

 private:
  std::string word_;
};

// Appends `value` in the length form with `decimals` digits. Throws
// NonFiniteNumber for a NaN or an infinity, appending nothing.
void append_length(std::string& out, float value, std::uint64_t decimals);

// The same for a 64-bit value, rounded from its own exact value, for the
// passes that work in 64 bits.
void append_length64(std::string& out, double value, std::uint64_t decimals);

// Appends `value` in the feed form: 1000 as "1000", 1000.5 as "1000.5",
// 1e-7 as "0.0000001", -0 as "0". Throws NonFiniteNumber for a NaN or an
// infinity, appending nothing.
void append_feed(std::string& out, float value);

// Data for rest machining after a paired roughing toolpath.
struct RestBevel {
  float flank_tan = 0.0f;    // tangent of half the V-bit's included angle
  float level_step = 0.0f;   // depth step of the earlier passes
  float base_offset = 0.0f;  // extra inset of the larger tool's region
  float depth_limit = 0.0f;  // deepest level of the earlier passes
  bool operator==(const RestBevel&) const = default;
};

// The unit a short text names: "in" (exactly) is inches, every other text
// millimetres, as the unit's precision has always been chosen.
constexpr core_types::units::Unit unit_of_text(std::string_view text) {
  return text == "in" ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter;
}

// The settings of one CNC generation, built once per generation by the
// generation service (from the panel's toolpath and the project) or by export
// (from a stored toolpath), and read by every CNC writer. Lengths are in the
// project unit, feeds in project units per minute, angles in degrees.
//
// There are no default settings: every builder sets every field. A value made
// from nothing holds zeros, false and empty texts only so that it is never
// indeterminate; it is not a usable configuration (0 decimals).
//
// Writers receive the record mutable and change only the start fields and,
// for rectangles, `corner_radii` and `corner_fillet_types`; per-shape and
// per-level variations are made on copies.
struct GCodeConfig {
  std::vector<core::geometry::fill_tune::FillManualIsland> pocket_manual_toggles;
  core_types::units::Unit unit{};       // the project unit; inches select the inch precision
  std::array<float, 4> corner_radii{};  // of the rectangle being written, in corner order
  std::uint64_t start_point_index = 0;
  std::uint64_t decimals = 0;  // digits after the point of written lengths
  std::optional<RestBevel> rest_bevel;
  std::array<fillet::FilletType, 4> corner_fillet_types{};  // of the rectangle being written
  float feed_rate = 0.0f;                                   // cutting feed
  float feed_rate_x2 = 0.0f;  // twice the cutting feed (the pocket code keys its cache with it)
  float finish_depth = 0.0f;  // final depth; writers cut to its magnitude below Z 0
  float safe_z = 0.0f;        // height of rapid moves
  std::uint32_t spindle_speed = 0;
  float cutter_diameter = 0.0f;   // effective diameter for every offset
  float tool_diameter = 0.0f;     // the tool record's own diameter
  float vbit_angle = 0.0f;        // included angle of a V-bit or tapered tool, 0 otherwise
  float tip_diameter = 0.0f;      // flat or ball tip of a V-bit or tapered tool
  float plunge_rate = 0.0f;       // feed of vertical entries
  float step_over = 0.0f;         // pocket step-over (V-bit pockets: the clearance step-over)
  float finish_step_over = 0.0f;  // V-bit pocket finishing step-over
  float step_down = 0.0f;         // depth per pass
  float home_x = 0.0f;
  float home_y = 0.0f;
  float home_z = 0.0f;
  float pocket_finishing_allowance = 0.0f;
  float pocket_rest_from_tool_diameter = 0.0f;
  float rough_bevel_tan = 0.0f;  // bevelled roughing of V-bit pockets when above 1e-6
  float pocket_zigzag_angle = 0.0f;
  float pocket_full_depth_overcut = 0.0f;
  float ramp_distance = 0.0f;
  float lead_angle_deg = 0.0f;
  float lead_out_angle_deg = 0.0f;
  float lead_length = 0.0f;
  bool tapered_ball_nose = false;
  bool is_pocket = false;  // a plain pocket toolpath
  bool ball_nose = false;
  bool sharp_corners = false;  // no rounding at convex corners
  bool climb = false;          // climb milling
  bool shaped_cutter = false;  // V-bit or ball tool
  bool vbit_pocket_valleys = false;
  bool start_point_mid_edge = false;
  bool zigzag = false;  // zigzag rather than offset pocket
  bool pocket_subtract_nested_shapes = false;
  bool pocket_finishing_pass = false;
  bool pocket_area_clear = false;
  bool pocket_emit_finishing_contour = false;
  bool pocket_emit_roughing_perimeter = false;
  bool pocket_zigzag_vertical = false;
  bool lead_in_enabled = false;
  bool lead_out_enabled = false;
  tool_compensation::ProfileType profile_type = tool_compensation::ProfileType::Inside;
  ramp::RampMode ramp_mode = ramp::RampMode::Plunge;
  // Pocket flags that builders set to fixed values; only the pocket code
  // reads them. `pocket_inner_clearing` is true in every build (text pockets
  // clear it), the others false unless a pocket driver sets them on a copy.
  bool pocket_inner_clearing = false;
  bool pocket_skip_rest_machining = false;
  float pocket_extra_stock = 0.0f;
  bool pocket_cross_region_links = false;
  bool retract_between_paths = false;
  bool separate_centre_regions = false;
  bool skip_finishing_contour = false;
  bool vbit_level = false;
  bool zigzag_variant = false;
  bool pocket_full_clear = false;    // finishing rings cut at every level (no roughing to rely on)
  bool pocket_tapered_rest = false;  // rest regions of a tapered pair: no cross raster, step-over kept
  float bevel_wall_allowance = 0.0f; // wall stock left by a bevelled roughing

  bool is_inch() const { return unit == core_types::units::Unit::Inch; }
  // "mm" or "in", as comment lines name the unit.
  std::string_view unit_text() const { return core_types::units::short_name(unit); }

  // "G0 Z{z}\n".
  void write_g0_z(std::string& out, float z) const;
  // "G0 X{x} Y{y}\n".
  void write_g0_xy(std::string& out, float x, float y) const;
  // "G1 X{x} Y{y} F{feed}\n".
  void write_g1_xy_f(std::string& out, float x, float y, float feed) const;
  // The value in the length form.
  std::string fmt(float value) const;

  // The diameter at which the tool touches the material at `depth` below the
  // surface (its sign ignored): the cone or ball section for V-bits and ball
  // tools, capped at the tool diameter; `cutter_diameter` for flat tools.
  float contact_diameter_at_cut_depth(float depth) const;

  // For a pocket cut with a V-bit (by name, or by an included angle on a
  // tool not named an end mill): the clearance step-over of the tool (20% of
  // its diameter when unset) becomes `step_over`, the tool's own step-over,
  // capped at that, `finish_step_over`; the cutter counts as shaped and the
  // pocket gets V-bit valley passes. Any other toolpath is left alone.
  void apply_vbit_pocket_step_overs_from_tool(const core::project_store::ToolInfo& tool);

  bool operator==(const GCodeConfig&) const = default;
};

}  // namespace core::gcode::gcode

#pragma once
// A post-processor definition: everything needed to turn toolpath bodies into
// a program for one machine controller. Definitions are written by people as
// TOML texts (see post_processor/reader.hpp); the records here mirror that
// file format, one field per key, and hold the values that stand in for
// left-out keys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::gcode::post_processor::types {

// How arc centres or radii are written.
enum class ArcFormat {
  IjkAbsolute,     // "ijk_absolute": I and J give the centre in absolute coordinates
  IjkIncremental,  // "ijk_incremental": I and J relative to the arc start
  Radius,          // "radius": an R word gives the radius
};

// How the comments written by the export are formed.
enum class CommentStyle {
  Parentheses,  // "parentheses"
  Semicolon,    // "semicolon"
  None,         // "none": comments are left out
};

// Which machine kinds a definition serves.
enum class PostProcessorTarget {
  Cnc,    // "cnc"
  Laser,  // "laser"
  Both,   // "both"
};

// The texts of the enumeration values as written in definition files.
std::string_view to_text(ArcFormat value);
std::string_view to_text(CommentStyle value);
std::string_view to_text(PostProcessorTarget value);

// [meta]: who the definition is for.
struct PostMeta {
  std::string name;
  std::string vendor;
  std::string description;
  std::vector<std::string> file_extensions;  // without the leading dot
  std::optional<std::string> version;
  PostProcessorTarget target = PostProcessorTarget::Both;

  bool operator==(const PostMeta&) const = default;
};

// [capabilities]: what the controller can do.
struct Capabilities {
  bool arcs = true;
  ArcFormat arc_format = ArcFormat::IjkIncremental;
  std::optional<float> max_arc_radius;  // none: no limit
  bool canned_cycles = false;
  bool tool_change = false;
  bool work_offsets = false;
  bool cutter_compensation = false;

  bool operator==(const Capabilities&) const = default;
};

// [format]: how words are written.
struct FormatOptions {
  std::uint8_t decimal_places_mm = 3;
  std::uint8_t decimal_places_inch = 4;
  std::optional<std::uint8_t> feed_decimals;  // none: the coordinate decimals
  bool line_numbers = false;
  std::uint32_t line_number_start = 10;
  std::uint32_t line_number_increment = 10;
  std::uint32_t line_number_max = 99999;
  bool modal_groups = true;
  CommentStyle comment_style = CommentStyle::Parentheses;
  bool coordinate_spacing = true;

  bool operator==(const FormatOptions&) const = default;
};

// The texts of the fourteen commands that always have one.
std::string default_units_mm();
std::string default_units_inch();
std::string default_absolute();
std::string default_incremental();
std::string default_plane_xy();
std::string default_rapid();
std::string default_linear();
std::string default_arc_cw();
std::string default_arc_ccw();
std::string default_spindle_cw();
std::string default_spindle_ccw();
std::string default_spindle_off();
std::string default_program_end();
std::string default_dwell();

// [commands]: the command words, each a template that may hold placeholders
// in braces. A default-constructed map is the coded command map, which also
// has coolant and stop commands; a [commands] table read from a text gets
// those only where it names them.
struct CommandMap {
  std::string units_mm = default_units_mm();
  std::string units_inch = default_units_inch();
  std::string absolute = default_absolute();
  std::string incremental = default_incremental();
  std::string plane_xy = default_plane_xy();
  std::string rapid = default_rapid();
  std::string linear = default_linear();
  std::string arc_cw = default_arc_cw();
  std::string arc_ccw = default_arc_ccw();
  std::string spindle_cw = default_spindle_cw();
  std::string spindle_ccw = default_spindle_ccw();
  std::string spindle_off = default_spindle_off();
  std::optional<std::string> coolant_flood = "M8";
  std::optional<std::string> coolant_mist = "M7";
  std::optional<std::string> coolant_off = "M9";
  std::string program_end = default_program_end();
  std::optional<std::string> program_stop = "M0";
  std::string dwell = default_dwell();
  std::optional<std::string> tool_change;
  std::optional<std::string> tool_length_offset;
  std::vector<std::string> tool_change_retract;

  bool operator==(const CommandMap&) const = default;
};

// [header] and [footer]: one output line a text, in output order.
struct SequenceTemplate {
  std::vector<std::string> sequence;

  // Across at safe Z, spindle off, over to home X and Y, then straight down
  // or up to home Z (never a diagonal into the work), then the program end.
  static SequenceTemplate default_footer();

  bool operator==(const SequenceTemplate&) const = default;
};

// [safety]: the controller's limits.
struct SafetyLimits {
  std::optional<float> max_feed_rate;  // mm/min; none: no limit
  std::optional<std::uint32_t> max_spindle_speed;
  bool require_safe_z_before_rapid = true;
  bool warn_plunge_without_spindle = true;
  float spindle_spinup_seconds = 0.0f;

  bool operator==(const SafetyLimits&) const = default;
};

// [laser_export_rewrite]: rewrites of laser commands for controllers whose
// laser words differ from those of the generated laser bodies.
struct LaserExportRewrite {
  bool map_m4_laser_on_to_m3 = false;
  bool inline_laser_mode = false;
  std::optional<std::uint32_t> power_full_scale;

  bool operator==(const LaserExportRewrite&) const = default;
};

struct PostProcessor {
  PostMeta meta;
  Capabilities capabilities;
  FormatOptions format;
  CommandMap commands;
  SequenceTemplate header;
  SequenceTemplate footer;
  SafetyLimits safety;
  LaserExportRewrite laser_export_rewrite;

  // The coded GRBL 1.1 definition: the default definition, which stands in
  // when the built-in "GRBL 1.1" text cannot be read.
  static PostProcessor grbl_default();

  bool operator==(const PostProcessor&) const = default;
};

}  // namespace core::gcode::post_processor::types

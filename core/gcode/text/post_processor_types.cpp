/*
 * Holds the fixed texts and values behind a post-processor definition: enumeration names as files
 * spell them, default command words, and the coded GRBL definition with its footer. The member
 * initialisers of CommandMap call the default functions, so a default-constructed map already
 * carries these texts. The GRBL definition is assembled from such defaults and then overridden
 * field by field.
 */
#include "core/gcode/text/post_processor_types.hpp"

namespace core::gcode::post_processor::types {

std::string_view to_text(ArcFormat value) {
  switch (value) {
    case ArcFormat::IjkAbsolute: return "ijk_absolute";
    case ArcFormat::IjkIncremental: return "ijk_incremental";
    case ArcFormat::Radius: return "radius";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast; it gets the text
  // of the default arc format in Capabilities.
  return "ijk_incremental";
}

std::string_view to_text(CommentStyle value) {
  switch (value) {
    case CommentStyle::Parentheses: return "parentheses";
    case CommentStyle::Semicolon: return "semicolon";
    case CommentStyle::None: return "none";
  }
  return "parentheses";
}

std::string_view to_text(PostProcessorTarget value) {
  switch (value) {
    case PostProcessorTarget::Cnc: return "cnc";
    case PostProcessorTarget::Laser: return "laser";
    case PostProcessorTarget::Both: return "both";
  }
  return "both";
}

std::string default_units_mm() { return "G21"; }
std::string default_units_inch() { return "G20"; }
std::string default_absolute() { return "G90"; }
std::string default_incremental() { return "G91"; }
std::string default_plane_xy() { return "G17"; }
std::string default_rapid() { return "G0"; }
std::string default_linear() { return "G1"; }
std::string default_arc_cw() { return "G2"; }
std::string default_arc_ccw() { return "G3"; }
// The braces stay in the returned text as a placeholder; no speed is put in here.
std::string default_spindle_cw() { return "M3 S{speed}"; }
std::string default_spindle_ccw() { return "M4 S{speed}"; }
std::string default_spindle_off() { return "M5"; }
std::string default_program_end() { return "M2"; }
std::string default_dwell() { return "G4 P{seconds}"; }

SequenceTemplate SequenceTemplate::default_footer() {
  // The outer braces initialise the struct, the inner ones its vector of lines.
  return SequenceTemplate{{
      "G0 Z{safe_z}",
      "{spindle_off}",
      "G0 X{home_x} Y{home_y}",
      "G0 Z{home_z}",
      "{program_end}",
  }};
}

// Fields not set here keep their member initialisers, so canned cycles, tool change and work
// offsets stay off.
PostProcessor PostProcessor::grbl_default() {
  PostProcessor p;
  p.meta.name = "GRBL 1.1";
  p.meta.vendor = "Built-in";
  p.meta.description = "Standard GRBL 1.1 compatible controller";
  p.meta.file_extensions = {"gcode", "nc"};
  p.meta.version = "1.0";
  p.meta.target = PostProcessorTarget::Cnc;

  p.capabilities.arcs = true;
  p.capabilities.arc_format = ArcFormat::IjkIncremental;
  p.capabilities.max_arc_radius = 1000.0f;

  p.format.decimal_places_mm = 3;
  p.format.decimal_places_inch = 4;
  // Without this value feeds would take the coordinate decimals, three in millimetres.
  p.format.feed_decimals = 1;
  p.format.line_numbers = false;
  p.format.line_number_start = 10;
  p.format.line_number_increment = 10;
  p.format.line_number_max = 99999;
  p.format.modal_groups = true;
  p.format.comment_style = CommentStyle::Parentheses;
  p.format.coordinate_spacing = true;

  p.commands = CommandMap{};

  // Order matters: plane, units and absolute mode come before the first coordinates, which depend
  // on them. Z then goes to the safe height before the move across to home, and the spindle starts
  // only after that move.
  p.header.sequence = {
      "{plane_xy}",
      "{units}",
      "{absolute}",
      "T{tool_number}",
      "G0 Z{safe_z}",
      "G0 X{home_x} Y{home_y}",
      "{spindle_on}",
      "{spindle_dwell}",
  };
  p.footer = SequenceTemplate::default_footer();

  p.safety.max_feed_rate = 5000.0f;
  p.safety.max_spindle_speed = 30000;
  p.safety.require_safe_z_before_rapid = true;
  p.safety.warn_plunge_without_spindle = true;
  p.safety.spindle_spinup_seconds = 3.0f;

  p.laser_export_rewrite = LaserExportRewrite{};
  return p;
}

}  // namespace core::gcode::post_processor::types

/*
 * Judges an already parsed post-processor definition and collects its findings as errors and
 * warnings in one result. The main check runs through metadata, capabilities, number format,
 * commands, header and footer, then safety limits, without stopping at a fault, so findings come
 * out in that order. Command texts and sequence lines go through a shared template scan, which
 * pulls out the names in braces and warns about those not in a fixed table. Findings hold a kind
 * plus a few strings; their wording is built only when text() is called.
 */
#include "core/gcode/post_processor/validator.hpp"

#include <array>
#include <charconv>

#include "core/gcode/post_processor/white_space.hpp"

namespace core::gcode::post_processor::validator {

namespace {

// The size is written out, so it must change with the list: too small does not compile, too large
// leaves empty names at the end. Matching is exact, case included.
constexpr std::array<std::string_view, 28> kKnownVariables = {
    "name",        "date",          "units",       "plane_xy",      "absolute",
    "incremental", "safe_z",        "home_x",      "home_y",        "home_z",
    "spindle_on",  "spindle_off",   "spindle_speed", "speed",       "feed",
    "feed_rate",   "program_end",   "coolant_on",  "coolant_off",   "seconds",
    "tool_number", "tool_diameter", "tool_change", "tool_length_offset", "spindle_dwell",
    "tool_change_retract", "start_x", "start_y",
};

std::string_view variant_name(types::ArcFormat format) {
  switch (format) {
    case types::ArcFormat::IjkAbsolute: return "IjkAbsolute";
    case types::ArcFormat::IjkIncremental: return "IjkIncremental";
    case types::ArcFormat::Radius: return "Radius";
  }
  return "IjkIncremental";
}

// Taking unsigned makes an 8-bit count print as digits, not as a character. to_chars writes no
// terminating null, hence the string is built from the pointer range; 16 characters leave ample
// room for the ten digits of a 32-bit value.
std::string number_text(unsigned value) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

void error(ValidationResult& result, ValidationError::Kind kind, std::string field = {}, std::string detail = {}) {
  result.errors.push_back(ValidationError{kind, std::move(field), std::move(detail)});
}

// Leaves the field empty, so it does not suit UnknownVariable, whose text needs both the name and
// the place.
void warning(ValidationResult& result, ValidationWarning::Kind kind, std::string detail = {}) {
  result.warnings.push_back(ValidationWarning{kind, {}, std::move(detail)});
}

// Labels count from zero: an unknown name in the second header line is reported in 'header[1]'.
void check_sequence(std::string_view section, const std::vector<std::string>& sequence, ValidationResult& result) {
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    std::string label(section);
    label += '[';
    label += number_text(static_cast<unsigned>(i));
    label += ']';
    validate_command_template(label, sequence[i], result);
  }
}

}  // namespace

std::string ValidationError::text() const {
  switch (kind) {
    case Kind::MissingField: return "Missing required field: " + field;
    case Kind::InvalidCommandTemplate: return "Invalid command template for '" + field + "': " + detail;
    case Kind::EmptyHeader: return "Header sequence cannot be empty";
    case Kind::EmptyFooter: return "Footer sequence cannot be empty";
    case Kind::NoFileExtensions: return "At least one file extension must be specified";
  }
  return {};
}

// Which strings matter depends on the kind: a missing optional command has its key in detail, not
// in field.
std::string ValidationWarning::text() const {
  switch (kind) {
    case Kind::OptionalCommandMissing: return "Optional command not specified: " + detail;
    case Kind::UnknownVariable: return "Unknown template variable '" + detail + "' in '" + field + "'";
    case Kind::NoMaxFeedRate: return "No maximum feed rate limit specified";
    case Kind::NoMaxSpindleSpeed: return "No maximum spindle speed limit specified";
    case Kind::UnusualArcFormat:
      return "Arc format " + std::string(variant_name(arc_format)) + " may not be widely supported";
    case Kind::InconsistentCapabilities: return "Inconsistent capabilities: " + detail;
    case Kind::ShortDescription: return "Description is empty or very short";
    case Kind::NoVersion: return "No version number specified";
  }
  return {};
}

bool is_known_variable(std::string_view name) {
  for (std::string_view known : kKnownVariables) {
    if (known == name) return true;
  }
  return false;
}

// For "M3 S{speed}" the braces stand at 4 and 10, giving "speed". An empty pair is skipped, an
// unclosed brace ends the scan, and repeated names are kept, so each use gets its own warning.
// Braces do not nest: "{a{b}" yields "a{b".
std::vector<std::string> extract_template_vars(std::string_view text) {
  std::vector<std::string> names;
  std::size_t at = text.find('{');
  while (at != std::string_view::npos) {
    const std::size_t close = text.find('}', at + 1);
    if (close == std::string_view::npos) break;
    if (close > at + 1) names.emplace_back(text.substr(at + 1, close - at - 1));
    at = text.find('{', close + 1);
  }
  return names;
}

void validate_command_template(std::string_view label, std::string_view text, ValidationResult& result) {
  for (std::string& name : extract_template_vars(text)) {
    if (is_known_variable(name)) continue;
    result.warnings.push_back(
        ValidationWarning{ValidationWarning::Kind::UnknownVariable, std::string(label), std::move(name)});
  }
}

ValidationResult validate(const types::PostProcessor& post) {
  using E = ValidationError::Kind;
  using W = ValidationWarning::Kind;
  ValidationResult result;
  const types::PostMeta& meta = post.meta;
  const types::Capabilities& caps = post.capabilities;
  const types::FormatOptions& format = post.format;
  const types::CommandMap& cmd = post.commands;

  if (white_space::is_blank(meta.name)) error(result, E::MissingField, "meta.name");
  if (white_space::is_blank(meta.vendor)) error(result, E::MissingField, "meta.vendor");
  if (meta.file_extensions.empty()) error(result, E::NoFileExtensions);
  // Counts bytes, blanks included: nine bytes warn, ten pass.
  if (meta.description.size() < 10) warning(result, W::ShortDescription);
  if (!meta.version) warning(result, W::NoVersion);

  if (caps.arcs && caps.arc_format == types::ArcFormat::Radius) {
    // Built by hand because the helper has no parameter for the arc format, which the text prints.
    ValidationWarning w{W::UnusualArcFormat, {}, {}};
    w.arc_format = caps.arc_format;
    result.warnings.push_back(std::move(w));
  } else if (!caps.arcs && caps.arc_format != types::ArcFormat::IjkIncremental) {
    warning(result, W::InconsistentCapabilities, "Arc format specified but arcs are disabled");
  }
  if (caps.cutter_compensation && !caps.work_offsets) {
    warning(result, W::InconsistentCapabilities, "Cutter compensation enabled without work offsets");
  }
  if (format.decimal_places_mm > 6) {
    warning(result, W::InconsistentCapabilities, "Unusual decimal places for mm: " + number_text(format.decimal_places_mm));
  }
  if (format.decimal_places_inch > 6) {
    warning(result, W::InconsistentCapabilities,
            "Unusual decimal places for inch: " + number_text(format.decimal_places_inch));
  }
  // A zero increment matters only while line numbers are switched on.
  if (format.line_numbers && format.line_number_increment == 0) {
    error(result, E::InvalidCommandTemplate, "line_number_increment", "Line number increment cannot be zero");
  }

  // Points at the strings inside post instead of copying them; the order here is the order of the
  // errors.
  const std::array<std::pair<std::string_view, const std::string*>, 5> required = {{
      {"rapid", &cmd.rapid},
      {"linear", &cmd.linear},
      {"spindle_cw", &cmd.spindle_cw},
      {"spindle_off", &cmd.spindle_off},
      {"absolute", &cmd.absolute},
  }};
  for (const auto& [key, value] : required) {
    if (white_space::is_blank(*value)) error(result, E::MissingField, "commands." + std::string(key));
  }

  validate_command_template("spindle_cw", cmd.spindle_cw, result);
  validate_command_template("spindle_ccw", cmd.spindle_ccw, result);
  validate_command_template("dwell", cmd.dwell, result);

  if (caps.arcs) {
    if (white_space::is_blank(cmd.arc_cw)) error(result, E::MissingField, "commands.arc_cw (arcs enabled)");
    if (white_space::is_blank(cmd.arc_ccw)) error(result, E::MissingField, "commands.arc_ccw (arcs enabled)");
  }

  // A missing coolant_off is reported only when coolant_flood is given, so leaving out both yields
  // a single warning.
  if (!cmd.coolant_flood) {
    warning(result, W::OptionalCommandMissing, "coolant_flood");
  } else if (!cmd.coolant_off) {
    warning(result, W::InconsistentCapabilities, "coolant_flood specified but coolant_off is missing");
  }

  // The reader accepts `sequence = []`, so this is where an empty header or footer is turned down.
  if (post.header.sequence.empty()) error(result, E::EmptyHeader);
  if (post.footer.sequence.empty()) error(result, E::EmptyFooter);
  check_sequence("header", post.header.sequence, result);
  check_sequence("footer", post.footer.sequence, result);

  // Only the presence of a limit is checked, not its value.
  if (!post.safety.max_feed_rate) warning(result, W::NoMaxFeedRate);
  if (!post.safety.max_spindle_speed) warning(result, W::NoMaxSpindleSpeed);
  return result;
}

}  // namespace core::gcode::post_processor::validator

/*
 * Turns the TOML text of a post-processor definition into its typed record. The first part says
 * how each record is filled: tables that pair TOML keys with struct members and enum texts with
 * their values, each with a function that makes the record to start from. The second part parses
 * the text and hands the document with the outermost table to the record reader. Both steps report
 * faults by exception, which is caught here and returned as an error, with the source line quoted
 * when its place is known. A new key needs its member entered in the matching table.
 */
#include "core/gcode/post_processor/reader.hpp"

#include <string>

#include "core/gcode/post_processor/toml_record.hpp"

namespace core::gcode::post_processor {

namespace toml_record {

using namespace types;

// Specialisations have to be declared before the first use that would instantiate them, so enums
// and inner records come before the records that hold them. The array size is written out, so a
// fourth text needs it raised too or the code does not compile.
template <>
struct EnumTexts<ArcFormat> {
  static constexpr std::array<EnumVariant<ArcFormat>, 3> variants{{
      {"ijk_absolute", ArcFormat::IjkAbsolute},
      {"ijk_incremental", ArcFormat::IjkIncremental},
      {"radius", ArcFormat::Radius},
  }};
};

// "none" is a text to be written like the others. Leaving the key out is a different case and
// gives the record's starting value.
template <>
struct EnumTexts<CommentStyle> {
  static constexpr std::array<EnumVariant<CommentStyle>, 3> variants{{
      {"parentheses", CommentStyle::Parentheses},
      {"semicolon", CommentStyle::Semicolon},
      {"none", CommentStyle::None},
  }};
};

template <>
struct EnumTexts<PostProcessorTarget> {
  static constexpr std::array<EnumVariant<PostProcessorTarget>, 3> variants{{
      {"cnc", PostProcessorTarget::Cnc},
      {"laser", PostProcessorTarget::Laser},
      {"both", PostProcessorTarget::Both},
  }};
};

// Marks keys and sections that a text must hold. An entry without it may be left out.
constexpr Presence kRequired = Presence::Required;

template <>
struct RecordMappingOf<PostMeta> {
  // The table is a local static: it is built once, at the first call, even with several threads,
  // and the reference stays valid until the program ends. The lambda makes a fresh record for each
  // read, so keys left out keep the struct's own defaults.
  static const RecordMapping<PostMeta>& get() {
    static const RecordMapping<PostMeta> mapping{
        "PostMeta",
        [] { return PostMeta{}; },
        {
            field("name", &PostMeta::name, kRequired),
            field("vendor", &PostMeta::vendor, kRequired),
            field("description", &PostMeta::description, kRequired),
            field("file_extensions", &PostMeta::file_extensions, kRequired),
            field("version", &PostMeta::version),
            field("target", &PostMeta::target),
        }};
    return mapping;
  }
};

// No key is required here, so an empty table is enough, but the section itself has to be there
// because PostProcessor requires it.
template <>
struct RecordMappingOf<Capabilities> {
  static const RecordMapping<Capabilities>& get() {
    static const RecordMapping<Capabilities> mapping{
        "Capabilities",
        [] { return Capabilities{}; },
        {
            field("arcs", &Capabilities::arcs),
            field("arc_format", &Capabilities::arc_format),
            field("max_arc_radius", &Capabilities::max_arc_radius),
            field("canned_cycles", &Capabilities::canned_cycles),
            field("tool_change", &Capabilities::tool_change),
            field("work_offsets", &Capabilities::work_offsets),
            field("cutter_compensation", &Capabilities::cutter_compensation),
        }};
    return mapping;
  }
};

// `feed_decimals` may stay unset after reading. The motion rewrite then writes feeds with the
// decimals of the coordinates.
template <>
struct RecordMappingOf<FormatOptions> {
  static const RecordMapping<FormatOptions>& get() {
    static const RecordMapping<FormatOptions> mapping{
        "FormatOptions",
        [] { return FormatOptions{}; },
        {
            field("decimal_places_mm", &FormatOptions::decimal_places_mm),
            field("decimal_places_inch", &FormatOptions::decimal_places_inch),
            field("feed_decimals", &FormatOptions::feed_decimals),
            field("line_numbers", &FormatOptions::line_numbers),
            field("line_number_start", &FormatOptions::line_number_start),
            field("line_number_increment", &FormatOptions::line_number_increment),
            field("line_number_max", &FormatOptions::line_number_max),
            field("modal_groups", &FormatOptions::modal_groups),
            field("comment_style", &FormatOptions::comment_style),
            field("coordinate_spacing", &FormatOptions::coordinate_spacing),
        }};
    return mapping;
  }
};

template <>
struct RecordMappingOf<CommandMap> {
  static const RecordMapping<CommandMap>& get() {
    static const RecordMapping<CommandMap> mapping{
        "CommandMap",
        [] {
          // A table read from a text has the fourteen default texts but no
          // optional command it does not name.
          CommandMap commands;
          // A CommandMap made in code may start with texts in these members. Without the resets, a
          // definition that names no `coolant_flood`, for example, could end up with a coolant
          // command it never asked for.
          commands.coolant_flood.reset();
          commands.coolant_mist.reset();
          commands.coolant_off.reset();
          commands.program_stop.reset();
          commands.tool_change.reset();
          commands.tool_length_offset.reset();
          commands.tool_change_retract.clear();
          return commands;
        },
        {
            field("units_mm", &CommandMap::units_mm),
            field("units_inch", &CommandMap::units_inch),
            field("absolute", &CommandMap::absolute),
            field("incremental", &CommandMap::incremental),
            field("plane_xy", &CommandMap::plane_xy),
            field("rapid", &CommandMap::rapid),
            field("linear", &CommandMap::linear),
            field("arc_cw", &CommandMap::arc_cw),
            field("arc_ccw", &CommandMap::arc_ccw),
            field("spindle_cw", &CommandMap::spindle_cw),
            field("spindle_ccw", &CommandMap::spindle_ccw),
            field("spindle_off", &CommandMap::spindle_off),
            field("coolant_flood", &CommandMap::coolant_flood),
            field("coolant_mist", &CommandMap::coolant_mist),
            field("coolant_off", &CommandMap::coolant_off),
            field("program_end", &CommandMap::program_end),
            field("program_stop", &CommandMap::program_stop),
            field("dwell", &CommandMap::dwell),
            field("tool_change", &CommandMap::tool_change),
            field("tool_length_offset", &CommandMap::tool_length_offset),
            field("tool_change_retract", &CommandMap::tool_change_retract),
        }};
    return mapping;
  }
};

// The single key is required, so a table without `sequence` is an error and not an empty sequence.
template <>
struct RecordMappingOf<SequenceTemplate> {
  static const RecordMapping<SequenceTemplate>& get() {
    static const RecordMapping<SequenceTemplate> mapping{
        "SequenceTemplate",
        [] { return SequenceTemplate{}; },
        {
            field("sequence", &SequenceTemplate::sequence, kRequired),
        }};
    return mapping;
  }
};

// The limits are only read here, not applied. A key left out is accepted, but one of the wrong
// type, such as a feed rate given as a string, is still an error.
template <>
struct RecordMappingOf<SafetyLimits> {
  static const RecordMapping<SafetyLimits>& get() {
    static const RecordMapping<SafetyLimits> mapping{
        "SafetyLimits",
        [] { return SafetyLimits{}; },
        {
            field("max_feed_rate", &SafetyLimits::max_feed_rate),
            field("max_spindle_speed", &SafetyLimits::max_spindle_speed),
            field("require_safe_z_before_rapid", &SafetyLimits::require_safe_z_before_rapid),
            field("warn_plunge_without_spindle", &SafetyLimits::warn_plunge_without_spindle),
            field("spindle_spinup_seconds", &SafetyLimits::spindle_spinup_seconds),
        }};
    return mapping;
  }
};

template <>
struct RecordMappingOf<LaserExportRewrite> {
  static const RecordMapping<LaserExportRewrite>& get() {
    static const RecordMapping<LaserExportRewrite> mapping{
        "LaserExportRewrite",
        [] { return LaserExportRewrite{}; },
        {
            field("map_m4_laser_on_to_m3", &LaserExportRewrite::map_m4_laser_on_to_m3),
            field("inline_laser_mode", &LaserExportRewrite::inline_laser_mode),
            field("power_full_scale", &LaserExportRewrite::power_full_scale),
        }};
    return mapping;
  }
};

// Seven sections are required, and only `laser_export_rewrite` may be missing. An empty safety
// table satisfies this, while an empty meta table still fails on its own required keys.
template <>
struct RecordMappingOf<PostProcessor> {
  static const RecordMapping<PostProcessor>& get() {
    static const RecordMapping<PostProcessor> mapping{
        "PostProcessor",
        [] { return PostProcessor{}; },
        {
            field("meta", &PostProcessor::meta, kRequired),
            field("capabilities", &PostProcessor::capabilities, kRequired),
            field("format", &PostProcessor::format, kRequired),
            field("commands", &PostProcessor::commands, kRequired),
            field("header", &PostProcessor::header, kRequired),
            field("footer", &PostProcessor::footer, kRequired),
            field("safety", &PostProcessor::safety, kRequired),
            field("laser_export_rewrite", &PostProcessor::laser_export_rewrite),
        }};
    return mapping;
  }
};

}  // namespace toml_record

namespace reader {

namespace {

// Line `number` (1-based) of the text, without its line ending.
std::string_view line_of(std::string_view text, std::uint32_t number) {
  std::size_t start = 0;
  for (std::uint32_t line = 1; line < number; ++line) {
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) return {};
    start = newline + 1;
  }
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(start, end - start);
  // With CRLF endings the carriage return would otherwise end up inside the message.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The heading with line and column, the line with the place marked under it,
// then the message.
std::string located_message(std::string_view text, const toml_record::Place& place,
                            std::string_view message) {
  const std::string number = std::to_string(place.line);
  const std::string gutter(number.size() + 1, ' ');
  std::string out = "TOML parse error at line " + number + ", column " + std::to_string(place.column) + "\n";
  out += gutter + "|\n";
  out += number + " | " + std::string(line_of(text, place.line)) + "\n";
  // Columns count from 1, and the quoted line has one blank after its bar, so `column` blanks put
  // the mark exactly under the character.
  out += gutter + "|" + std::string(place.column, ' ') + "^";
  // The end column is exclusive and the first mark is already written: columns 17 to 23 add five
  // more, six in all. A range that runs over several lines keeps the single mark at its start.
  if (place.end_line == place.line && place.end_column > place.column + 1) {
    out += std::string(place.end_column - place.column - 1, '^');
  }
  out += "\n";
  out += message;
  return out;
}

}  // namespace

core_types::Result<types::PostProcessor> read_definition(std::string_view text) {
  toml::table document;
  try {
    document = toml::parse(text);
  } catch (const toml::parse_error& error) {
    const auto& begin = error.source().begin;
    // A syntax error gives only a point, so the range is made one column wide and gets one mark.
    toml_record::Place place{begin.line, begin.column, begin.line, begin.column + 1};
    if (begin.line == 0) return core_types::Error(std::string(error.description()));
    return core_types::Error(located_message(text, place, error.description()));
  }
  try {
    return toml_record::read_record(document,
                                    toml_record::RecordMappingOf<types::PostProcessor>::get(),
                                    /*is_document=*/true);
  } catch (const toml_record::MappingFailure& failure) {
    // The most exact information wins: the quoted place, else the path of the key, else the
    // message alone. Exceptions of other types, such as running out of memory, are not caught and
    // reach the caller.
    if (failure.place) return core_types::Error(located_message(text, *failure.place, failure.message));
    if (failure.key_path.empty()) return core_types::Error(failure.message);
    return core_types::Error(failure.message + "\nin " + failure.key_path);
  }
}

}  // namespace reader

}  // namespace core::gcode::post_processor

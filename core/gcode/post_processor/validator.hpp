#pragma once
// Checks of one post-processor definition: what is wrong with it (errors)
// and what is doubtful (warnings), each with a sentence for the user.
// Reading a definition judges only its form; these checks run when a
// program is exported with it. They change nothing and never fail.

#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/post_processor_types.hpp"

namespace core::gcode::post_processor::validator {

struct ValidationError {
  enum class Kind {
    MissingField,            // "Missing required field: <field>"
    InvalidCommandTemplate,  // "Invalid command template for '<field>': <detail>"
    EmptyHeader,             // "Header sequence cannot be empty"
    EmptyFooter,             // "Footer sequence cannot be empty"
    NoFileExtensions,        // "At least one file extension must be specified"
  };
  Kind kind;
  std::string field;   // the label of the field, where the kind has one
  std::string detail;  // the message of an invalid template

  std::string text() const;
  bool operator==(const ValidationError&) const = default;
};

struct ValidationWarning {
  enum class Kind {
    OptionalCommandMissing,    // "Optional command not specified: <detail>"
    UnknownVariable,           // "Unknown template variable '<detail>' in '<field>'"
    NoMaxFeedRate,             // "No maximum feed rate limit specified"
    NoMaxSpindleSpeed,         // "No maximum spindle speed limit specified"
    UnusualArcFormat,          // "Arc format <arc_format> may not be widely supported"
    InconsistentCapabilities,  // "Inconsistent capabilities: <detail>"
    ShortDescription,          // "Description is empty or very short"
    NoVersion,                 // "No version number specified"
  };
  Kind kind;
  std::string field;   // the template's label (UnknownVariable)
  std::string detail;  // command name, variable name or message
  types::ArcFormat arc_format = types::ArcFormat::IjkIncremental;  // UnusualArcFormat

  std::string text() const;
  bool operator==(const ValidationWarning&) const = default;
};

// Findings in the order the checks found them.
struct ValidationResult {
  std::vector<ValidationError> errors;
  std::vector<ValidationWarning> warnings;
};

ValidationResult validate(const types::PostProcessor& post);

// Adds an UnknownVariable warning under `label` for every variable of
// `text` that the template engine does not know (or "seconds").
void validate_command_template(std::string_view label, std::string_view text, ValidationResult& result);

// The names written in braces in `text`, in order, repeats included: from a
// "{" up to the next "}" (a further "{" is part of the name); "{}" and an
// unclosed "{" at the end give nothing.
std::vector<std::string> extract_template_vars(std::string_view text);

// Whether the template engine fills `name` ("seconds" included, which only
// the dwell command expands). Exact and case-sensitive.
bool is_known_variable(std::string_view name);

}  // namespace core::gcode::post_processor::validator

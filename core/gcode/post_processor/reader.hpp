#pragma once
// Reading one post-processor definition from its TOML text. Reading checks the
// syntax, the presence of required sections and keys and the type of every
// value, and fills in left-out keys; it judges nothing else. Only the first
// fault of a text is reported, in text order: values as they stand, a missing
// key at the end of its table, a missing section after all sections.

#include <string_view>

#include "core/gcode/text/post_processor_types.hpp"
#include "core_types/result.hpp"

namespace core::gcode::post_processor::reader {

// The definition held by `text` (UTF-8), or an error whose message says what
// is wrong and, where the place is known, shows it:
//   TOML parse error at line 3, column 14
//     |
//   3 | max_feed_rate = "fast"
//     |                 ^^^^^^
//   invalid type: string "fast", expected f32
core_types::Result<types::PostProcessor> read_definition(std::string_view text);

}  // namespace core::gcode::post_processor::reader

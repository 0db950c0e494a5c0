#pragma once
// File names for imported post-processor definitions.

#include <string>
#include <string_view>

namespace core::gcode::post_processor::file_names {

// Whether a code point is alphabetic or numeric in the Unicode sense.
bool is_alphanumeric(char32_t code_point);

// The file name under which a definition named `name` is kept: letters and
// digits of any script and "-" stay, every other character becomes "_", and
// ".toml" follows. "Mach3 (copy)" gives "Mach3__copy_.toml". An empty name
// gives ".toml", which has no stem; callers refuse to write that.
std::string file_name_for(std::string_view name);

}  // namespace core::gcode::post_processor::file_names

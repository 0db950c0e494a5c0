#pragma once
// Rewriting one toolpath body into the words and number formats of one
// post-processor definition: its motion commands, its decimals, its arc form,
// and straight moves in place of arcs where it cannot take them (or not of
// that radius). Pure text to text: no header, footer, line numbers, units
// conversion or limits. It never fails; lines it cannot read as motion pass
// through unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/gcode/text/post_processor_types.hpp"

namespace core::gcode::post_processor::motion_transform {

// The body rewritten line by line, every line ended by one line feed.
// Comment-only and blank lines become empty lines. `is_inch` chooses the
// decimals and makes radii count in inches where the definition's maximum
// arc radius and the split of arcs into straight moves count millimetres.
std::string transform_toolpath_body_for_post_processor(std::string_view body, const types::PostProcessor& post,
                                                       bool is_inch);

// The number of a G word: "G" or "g", then an unsigned decimal integer (an
// optional "+", one or more digits, at most 4294967295) and nothing else;
// white space around the word is ignored. G1 and g01 give 1; G1.0, G, G-1
// and G1X5 give none.
std::optional<std::uint32_t> parse_leading_g(std::string_view word);

}  // namespace core::gcode::post_processor::motion_transform

#pragma once
// User texts (shape, tool, toolpath and job names, texts of text shapes,
// fault messages) that go into a comment line of a program. A comment must
// open and close on its own line, so nothing in the text may end it early
// (")" in a parenthesised comment, or ";", which a control that reads
// semicolon comments first takes for the start of one, leaving the "("
// unclosed), start a new line (line feed, carriage return, the Unicode line
// and paragraph separators, next-line U+0085), or mark the start or end of
// the program ("%" on several controls). This is the one way user text
// reaches program text.

#include <string>
#include <string_view>

#include "core/gcode/text/post_processor_types.hpp"

namespace core::gcode::gcode {

// The text made safe inside a comment of the given style: every control
// character (U+0000 to U+001F, U+007F to U+009F) and the line and paragraph
// separators U+2028 and U+2029 become a blank, "(" becomes "[", ")" becomes
// "]", "%" becomes "pct", and ";" becomes "," except inside a semicolon
// comment, which it cannot end. Every other character, multi-byte ones
// included, stays, so a text without any of these is returned unchanged.
// Bodies hold parenthesised comments; `None` is cleaned as parentheses.
std::string clean_comment_text(
    std::string_view text,
    post_processor::types::CommentStyle style = post_processor::types::CommentStyle::Parentheses);

}  // namespace core::gcode::gcode

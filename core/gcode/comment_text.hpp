#pragma once
// User texts (shape names, texts of text shapes, fault messages) that go
// into a comment line of body text. A comment line runs from "(" to ")" and
// ends at the line feed, so a raw ")" or line feed in a name would end the
// comment and let the rest of the name be read as motion.

#include <string>
#include <string_view>

namespace core::gcode::gcode {

// The text made safe inside a comment: every control character (U+0000 to
// U+001F, U+007F to U+009F) becomes a blank, "(" becomes "[" and ")" becomes
// "]"; every other character, multi-byte ones included, stays.
std::string clean_comment_text(std::string_view text);

}  // namespace core::gcode::gcode

#pragma once
// White space in definition texts, job names and body lines: the ASCII
// blanks and controls \t \n \v \f \r and the Unicode white-space characters
// (U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000) in UTF-8.

#include <string_view>
#include <vector>

namespace core::gcode::post_processor::white_space {

// `text` without white space at either end.
std::string_view trim(std::string_view text);

// Whether `text` is empty or white space only.
bool is_blank(std::string_view text);

// The pieces of `text` between runs of white space, none empty.
std::vector<std::string_view> split(std::string_view text);

}  // namespace core::gcode::post_processor::white_space

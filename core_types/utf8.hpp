#pragma once
// Checking text from outside the program for UTF-8.

#include <string_view>

namespace core_types {

// Whether `bytes` is well-formed UTF-8: no stray continuation bytes, no
// sequence cut short, no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

}  // namespace core_types

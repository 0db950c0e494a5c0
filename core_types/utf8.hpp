#pragma once
// Checking text from outside the program for UTF-8.

#include <string>
#include <string_view>

namespace core_types {

// Whether `bytes` is well-formed UTF-8: no stray continuation bytes, no
// sequence cut short, no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes with every byte that starts no well-formed sequence replaced by
// U+FFFD; well-formed sequences are kept as they are.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace core_types

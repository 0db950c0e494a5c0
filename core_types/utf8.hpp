#pragma once
// Checking text from outside the program for UTF-8.

#include <cstddef>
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

// The number of characters (code points) of UTF-8 text: its bytes that are
// not continuation bytes.
std::size_t utf8_character_count(std::string_view text);

// The text's first `count` characters; the whole text when it has no more.
// Never ends inside a character.
std::string_view first_utf8_characters(std::string_view text, std::size_t count);

}  // namespace core_types

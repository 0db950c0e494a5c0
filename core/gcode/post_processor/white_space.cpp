#include "core/gcode/post_processor/white_space.hpp"

#include <cstddef>

namespace core::gcode::post_processor::white_space {

namespace {

// The length in bytes of the white-space character that starts at `i`, or 0.
// Every multi-byte white-space character starts with a lead byte, so a
// continuation byte is never taken for the start of one.
std::size_t length_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  const std::size_t left = s.size() - i;
  if (c == 0xC2 && left >= 2) return (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0) ? 2 : 0;
  if (left < 3) return 0;
  const unsigned char c1 = byte(i + 1);
  const unsigned char c2 = byte(i + 2);
  if (c == 0xE1) return (c1 == 0x9A && c2 == 0x80) ? 3 : 0;  // U+1680
  if (c == 0xE3) return (c1 == 0x80 && c2 == 0x80) ? 3 : 0;  // U+3000
  if (c == 0xE2 && c1 == 0x80) {
    // U+2000 to U+200A, U+2028, U+2029, U+202F
    return ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) ? 3 : 0;
  }
  if (c == 0xE2 && c1 == 0x81) return c2 == 0x9F ? 3 : 0;  // U+205F
  return 0;
}

}  // namespace

std::string_view trim(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t w = length_at(text, i)) {
      i += w;
      continue;
    }
    if (begin == text.size()) begin = i;
    end = ++i;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  bool in_piece = false;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t w = length_at(text, i)) {
      if (in_piece) pieces.push_back(text.substr(start, i - start));
      in_piece = false;
      i += w;
      continue;
    }
    if (!in_piece) start = i;
    in_piece = true;
    ++i;
  }
  if (in_piece) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace core::gcode::post_processor::white_space

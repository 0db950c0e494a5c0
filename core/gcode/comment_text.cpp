/*
 * Works in one pass over the bytes, replacing unsafe ones and copying the rest, so longer UTF-8
 * characters come through intact.
 */
#include "core/gcode/comment_text.hpp"

namespace core::gcode::gcode {

std::string clean_comment_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c == '(') {
      out += '[';
    } else if (c == ')') {
      out += ']';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += ' ';  // U+0080 to U+009F, two bytes in UTF-8
      ++i;
    } else {
      // The degree sign, C2 B0, ends up here: its second byte is above 9F.
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace core::gcode::gcode

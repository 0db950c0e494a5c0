/*
 * Rewrites text byte by byte in one pass, replacing whatever could end a comment, break its line
 * or mark a program's end, and copying all other bytes.
 */
#include "core/gcode/text/comment_text.hpp"

namespace core::gcode::gcode {

namespace {

// Gives 0 past the end, which matches no continuation byte tested below, so a sequence cut short
// is copied as it is.
unsigned char byte_at(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

}  // namespace

std::string clean_comment_text(std::string_view text, post_processor::types::CommentStyle style) {
  const bool semicolon_comment = style == post_processor::types::CommentStyle::Semicolon;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the control character
    // test.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c == '(') {
      out += '[';
    } else if (c == ')') {
      out += ']';
    } else if (c == '%') {
      out += "pct";
    } else if (c == ';' && !semicolon_comment) {
      out += ',';
    } else if (c == 0xC2 && byte_at(text, i + 1) >= 0x80 && byte_at(text, i + 1) <= 0x9F) {
      out += ' ';  // U+0080 to U+009F, two bytes in UTF-8
      ++i;
    } else if (c == 0xE2 && byte_at(text, i + 1) == 0x80 &&
               (byte_at(text, i + 2) == 0xA8 || byte_at(text, i + 2) == 0xA9)) {
      out += ' ';  // U+2028 and U+2029, three bytes in UTF-8
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace core::gcode::gcode

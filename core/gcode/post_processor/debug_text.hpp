#pragma once
// Texts shown inside messages, quoted and with control characters escaped
// the way the messages have always shown them ("\n", "\u{1}").

#include <string>

namespace core::gcode::post_processor {

// Appends one byte below 0x80 to `out`, escaped where it needs to be.
inline void append_escaped_ascii(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\0': out += "\\0"; break;
    default:
      if (c < 0x20 || c == 0x7f) {
        out += "\\u{";
        if (c >= 0x10) out += kHex[c >> 4];
        out += kHex[c & 0xf];
        out += '}';
      } else {
        out += static_cast<char>(c);
      }
  }
}

}  // namespace core::gcode::post_processor

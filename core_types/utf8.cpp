/*
 * Checks, mends, counts and cuts UTF-8 text. The checker decodes each sequence and judges its code
 * point; the mender picks out one candidate sequence at a time and asks the checker about it.
 * Counting and cutting only tell continuation bytes from others and do not validate.
 */
#include "core_types/utf8.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace core_types {

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    std::size_t extra = 0;
    std::uint32_t code = 0;
    // The smallest code point that needs this length; a lower one is overlong. C0 80 decodes to 0,
    // below 0x80, and is refused.
    std::uint32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
      lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
      lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
      lowest = 0x10000;
    } else {
      return false;  // a continuation byte or 0xF8..0xFF where a sequence starts
    }
    // Stops reads past the end: with only E2 82 left, 2 <= 2 refuses it before p[2] is touched.
    if (static_cast<std::size_t>(end - p) <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[k] & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += extra + 1;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t k = 0;
  while (k < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[k]);
    const std::size_t len =
        lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (len != 0 && k + len <= bytes.size() && is_valid_utf8(bytes.substr(k, len))) {
      out.append(bytes.substr(k, len));
      k += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Moves on one byte only, so a valid character after a broken lead is kept; a cut-off E2 82
      // becomes two replacement characters.
      ++k;
    }
  }
  return out;
}

namespace {
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::size_t utf8_character_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !is_continuation(c); }));
}

std::string_view first_utf8_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (is_continuation(text[k])) continue;
    // Tested at the next character's first byte, so the last one kept is whole: C3 A9 21 with
    // count 1 returns two bytes.
    if (seen == count) return text.substr(0, k);
    ++seen;
  }
  return text;
}

}  // namespace core_types

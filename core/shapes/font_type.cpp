/*
 * Names fonts, applies a text's bold and italic switches to them, and converts an optional font
 * file path to and from JSON. The functions branch on which font the variant holds, so a new
 * alternative needs a look at each of them.
 */
#include "core/shapes/font_type.hpp"

#include "core_types/json/record.hpp"

namespace core::fonts {

std::optional<std::filesystem::path> OptionalPathCodec::read(const core_types::json::Value& v,
                                                             const core_types::json::ReadContext&) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) core_types::json::invalid_type(v, "path string");
  return std::filesystem::path(v.as_string());
}

FontType default_text_font() { return SystemFont{"Arial", std::nullopt, FontFaceStyle::Regular}; }

std::string display_name(const FontType& font) {
  if (std::holds_alternative<OpenSansRegular>(font)) return "Open Sans";
  if (std::holds_alternative<OpenSansBold>(font)) return "Open Sans Bold";
  // Only SystemFont is left here; another alternative would make std::get throw.
  return std::get<SystemFont>(font).family;
}

std::string_view face_display_word(FontFaceStyle face) {
  switch (face) {
    case FontFaceStyle::Bold:
      return "Bold";
    case FontFaceStyle::Italic:
      return "Italic";
    case FontFaceStyle::BoldItalic:
      return "Bold Italic";
    case FontFaceStyle::Regular:
      break;
  }
  return "";
}

// For a system font the switches replace the face: BoldItalic with both off becomes Regular. The
// embedded bold face stays bold even when `bold` is false.
FontType with_style(const FontType& font, bool bold, bool italic) {
  if (const auto* system = std::get_if<SystemFont>(&font)) {
    if (italic) return SystemFont{system->family, std::nullopt, bold ? FontFaceStyle::BoldItalic : FontFaceStyle::Italic};
    return SystemFont{system->family, system->path, bold ? FontFaceStyle::Bold : FontFaceStyle::Regular};
  }
  const bool embedded_bold = bold || std::holds_alternative<OpenSansBold>(font);
  if (italic) return SystemFont{"Open Sans", std::nullopt, embedded_bold ? FontFaceStyle::BoldItalic : FontFaceStyle::Italic};
  if (embedded_bold) return OpenSansBold{};
  return OpenSansRegular{};
}

// No path is written as null, which read() turns back into no path.
core_types::json::Value OptionalPathCodec::write(const std::optional<std::filesystem::path>& p) {
  if (!p) return core_types::json::Value::null();
  return core_types::json::Value::string(p->string());
}

}  // namespace core::fonts

#pragma once
// The font a Text shape asks for: one of the two faces built into the program
// or an installed system font, and its stored form inside the Text geometry.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core_types/json/record_decl.hpp"

namespace core::fonts {

enum class FontFaceStyle : unsigned char { Regular, Bold, Italic, BoldItalic };

struct OpenSansRegular {
  bool operator==(const OpenSansRegular&) const = default;
};

struct OpenSansBold {
  bool operator==(const OpenSansBold&) const = default;
};

// An installed font. `path` is present only when the font list recorded the
// file; paths compare component by component ("a//b" equals "a/b").
struct SystemFont {
  std::string family;
  std::optional<std::filesystem::path> path;
  FontFaceStyle face = FontFaceStyle::Regular;
  bool operator==(const SystemFont&) const = default;
};

using FontType = std::variant<OpenSansRegular, OpenSansBold, SystemFont>;

// The font of new text: the system family Arial, regular.
FontType default_text_font();

// "Open Sans", "Open Sans Bold", or a system font's family (its face is not
// named). The font list sorts by it and fallback messages name fonts by it.
std::string display_name(const FontType& font);

// The word that names a face to people and in cache keys: "Bold", "Italic",
// "Bold Italic"; empty for the regular face.
std::string_view face_display_word(FontFaceStyle face);

// The same family with a text's bold and italic switches applied. The
// embedded faces have no italic: italic Open Sans is asked of the system. An
// italic system font drops its file path; an upright one keeps it.
FontType with_style(const FontType& font, bool bold, bool italic);

// Stored form of an optional font file path: a JSON string, null or absent
// for none.
struct OptionalPathCodec {
  static std::optional<std::filesystem::path> read(const core_types::json::Value& v,
                                                   const core_types::json::ReadContext& cx);
  static core_types::json::Value write(const std::optional<std::filesystem::path>& p);
};

}  // namespace core::fonts

template <>
struct core_types::json::EnumNames<core::fonts::FontFaceStyle> {
  static constexpr std::array<std::string_view, 4> names{"regular", "bold", "italic", "bold_italic"};
};

template <>
struct core_types::json::Record<core::fonts::OpenSansRegular> {
  static constexpr std::string_view name = "OpenSansRegular";
  static auto fields() { return std::tuple<>(); }
};

template <>
struct core_types::json::Record<core::fonts::OpenSansBold> {
  static constexpr std::string_view name = "OpenSansBold";
  static auto fields() { return std::tuple<>(); }
};

template <>
struct core_types::json::Record<core::fonts::SystemFont> {
  static constexpr std::string_view name = "System";
  static constexpr std::string_view label = "struct variant FontType::System";
  static auto fields() {
    using core::fonts::SystemFont;
    using core_types::json::field;
    return std::make_tuple(field("family", &SystemFont::family),
                           field("path", &SystemFont::path).with<core::fonts::OptionalPathCodec>().skip_if_none(),
                           field("face", &SystemFont::face).or_default());
  }
};

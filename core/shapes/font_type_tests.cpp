/*
 * Checks how a font choice is written to JSON, read back, restyled by bold and italic switches,
 * and named for display. The stored-form tests compare exact compact text, the accepted spellings,
 * a write-then-read cycle and the opening words of refusal messages. The style and name tests call
 * the font functions directly on literal values. The tests share no state, so they can run in any
 * order.
 */
#include "core/shapes/font_type.hpp"

#include <gtest/gtest.h>

#include "core_types/json/record.hpp"

namespace core::fonts {
namespace font_type_tests {

namespace json = core_types::json;

// Goes through a generic value, while RoundTrips covers to_text. The compact form has no spaces,
// so key order and left-out keys can be compared as one string.
std::string compact(const FontType& font) {
  auto v = json::to_value(font);
  EXPECT_TRUE(v.ok());
  return json::to_compact_string(v.value());
}

TEST(FontTypeStoredForm, Writes) {
  EXPECT_EQ(compact(OpenSansRegular{}), R"("OpenSansRegular")");
  EXPECT_EQ(compact(OpenSansBold{}), R"("OpenSansBold")");
  EXPECT_EQ(compact(SystemFont{"Arial", "/Library/Fonts/Arial.ttf", FontFaceStyle::BoldItalic}),
            R"({"System":{"family":"Arial","path":"/Library/Fonts/Arial.ttf","face":"bold_italic"}})");
  // No path: the key is left out; the face is always written.
  EXPECT_EQ(compact(SystemFont{"Arial", std::nullopt, FontFaceStyle::Regular}),
            R"({"System":{"family":"Arial","face":"regular"}})");
}

TEST(FontTypeStoredForm, ReadsEveryAcceptedForm) {
  struct Case {
    const char* text;
    FontType font;
  };
  // A kind without fields may be a bare string or a one-key object over null. A System record may
  // lack path and face, give path as null, order its keys freely and carry an unknown key: "size":
  // 12 is skipped and Futura Italic is still read.
  const Case cases[] = {
      {R"("OpenSansRegular")", OpenSansRegular{}},
      {R"({"OpenSansBold": null})", OpenSansBold{}},
      {R"({"System": {"family": "Futura"}})", SystemFont{"Futura", std::nullopt, FontFaceStyle::Regular}},
      {R"({"System": {"face": "italic", "path": null, "family": "Futura", "size": 12}})",
       SystemFont{"Futura", std::nullopt, FontFaceStyle::Italic}},
      {R"({"System": {"family": "Futura", "path": "/f/futura.ttc", "face": "bold"}})",
       SystemFont{"Futura", "/f/futura.ttc", FontFaceStyle::Bold}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = json::from_text<FontType>(c.text);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(read.value(), c.font);
    // The same through a generic document.
    auto doc = json::parse_document(c.text);
    ASSERT_TRUE(doc.ok());
    auto from_doc = json::from_value<FontType>(doc.value());
    ASSERT_TRUE(from_doc.ok()) << from_doc.message();
    EXPECT_EQ(from_doc.value(), c.font);
  }
}

TEST(FontTypeStoredForm, RoundTrips) {
  // Avenir has no path, so its key is not written; the reader must turn the missing key back into
  // nullopt for the fonts to compare equal.
  const FontType fonts[] = {OpenSansRegular{}, OpenSansBold{},
                            SystemFont{"Helvetica Neue", "/System/Library/Fonts/HelveticaNeue.ttc",
                                       FontFaceStyle::Bold},
                            SystemFont{"Avenir", std::nullopt, FontFaceStyle::Italic}};
  for (const FontType& font : fonts) {
    auto text = json::to_text(font);
    ASSERT_TRUE(text.ok());
    auto back = json::from_text<FontType>(text.value());
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(back.value(), font);
  }
}

TEST(FontTypeStoredForm, RefusesOtherForms) {
  struct Case {
    const char* text;
    const char* message_start;
  };
  // Names are matched with letter case: "opensansregular" and the face "Bold" are refused, while
  // "OpenSansRegular" and "bold" are read. A bare "System" fails because that kind needs its
  // fields, and family has no default.
  const Case cases[] = {
      {R"({"System": {"path": "/f.ttf"}})", "missing field `family`"},
      {R"("System")", "invalid type: unit variant, expected struct variant"},
      {R"("Comic Sans")", "unknown variant `Comic Sans`, expected one of `OpenSansRegular`, `OpenSansBold`, `System`"},
      {R"("opensansregular")", "unknown variant `opensansregular`"},
      {R"({"System": {"family": "A", "face": "Bold"}})", "unknown variant `Bold`"},
      {R"({"System": {"family": "A", "family": "B"}})", "duplicate field `family`"},
      {R"({"System": {"family": "A", "path": 3}})", "invalid type: integer `3`"},
      {"12", "invalid type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = json::from_text<FontType>(c.text);
    ASSERT_FALSE(read.ok());
    // rfind from position 0 can match only at index 0, so this tests a prefix; the message may go
    // on after it.
    EXPECT_EQ(read.message().rfind(c.message_start, 0), 0u) << read.message();
  }
}

TEST(FontTypeWithStyle, AppliesTheSwitches) {
  const auto sys = [](const char* family, std::optional<std::filesystem::path> path, FontFaceStyle face) {
    return FontType(SystemFont{family, std::move(path), face});
  };
  // Starts as bold italic so that the futura rows show the switches replacing the face, not adding
  // to it: false, false gives Regular.
  const FontType futura = sys("Futura", "/f/futura.ttc", FontFaceStyle::BoldItalic);
  struct Case {
    const char* name;
    FontType font;
    bool bold;
    bool italic;
    FontType expected;
  };
  // Open Sans has kinds of its own only for regular and bold, so italic moves it to a system font
  // named "Open Sans" without a path. OpenSansBold stays bold with the bold switch off, so italic
  // alone gives BoldItalic.
  const Case cases[] = {
      {"regular stays", OpenSansRegular{}, false, false, OpenSansRegular{}},
      {"regular made bold", OpenSansRegular{}, true, false, OpenSansBold{}},
      {"regular made italic", OpenSansRegular{}, false, true, sys("Open Sans", std::nullopt, FontFaceStyle::Italic)},
      {"regular made bold italic", OpenSansRegular{}, true, true,
       sys("Open Sans", std::nullopt, FontFaceStyle::BoldItalic)},
      {"bold counts as bold", OpenSansBold{}, false, false, OpenSansBold{}},
      {"bold made italic", OpenSansBold{}, false, true, sys("Open Sans", std::nullopt, FontFaceStyle::BoldItalic)},
      {"system upright keeps its path", futura, false, false, sys("Futura", "/f/futura.ttc", FontFaceStyle::Regular)},
      {"system bold keeps its path", futura, true, false, sys("Futura", "/f/futura.ttc", FontFaceStyle::Bold)},
      {"system italic drops its path", futura, false, true, sys("Futura", std::nullopt, FontFaceStyle::Italic)},
      {"system bold italic", sys("Futura", std::nullopt, FontFaceStyle::Regular), true, true,
       sys("Futura", std::nullopt, FontFaceStyle::BoldItalic)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(with_style(c.font, c.bold, c.italic), c.expected);
  }
}

TEST(FontTypeNames, DisplayNamesAndFaceWords) {
  EXPECT_EQ(display_name(OpenSansRegular{}), "Open Sans");
  EXPECT_EQ(display_name(OpenSansBold{}), "Open Sans Bold");
  // The face does not enter the display name; face_display_word supplies it separately.
  EXPECT_EQ(display_name(SystemFont{"Futura", std::nullopt, FontFaceStyle::BoldItalic}), "Futura");
  EXPECT_EQ(display_name(default_text_font()), "Arial");
  EXPECT_EQ(face_display_word(FontFaceStyle::Regular), "");
  EXPECT_EQ(face_display_word(FontFaceStyle::Bold), "Bold");
  EXPECT_EQ(face_display_word(FontFaceStyle::Italic), "Italic");
  EXPECT_EQ(face_display_word(FontFaceStyle::BoldItalic), "Bold Italic");
}

}  // namespace font_type_tests
}  // namespace core::fonts

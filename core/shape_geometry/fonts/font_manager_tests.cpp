#include "core/shape_geometry/fonts/font_manager.hpp"

#include <gtest/gtest.h>

#include "core/shape_geometry/fonts/font_test_fixture.hpp"

namespace core::fonts {
namespace font_manager_tests {

using test::dejavu;
using test::FixtureFont;
using test::open_sans;

FontType system(std::string family, FontFaceStyle face = FontFaceStyle::Regular,
                std::optional<std::filesystem::path> path = std::nullopt) {
  return SystemFont{std::move(family), std::move(path), face};
}

const FixtureFont dejavu_sans{dejavu("DejaVuSans.ttf"), "DejaVuSans.ttf", ""};
const FixtureFont dejavu_sans_bold{dejavu("DejaVuSans-Bold.ttf"), "DejaVuSans-Bold.ttf", ""};
const FixtureFont dejavu_serif{dejavu("DejaVuSerif.ttf"), "DejaVuSerif.ttf", ""};
const FixtureFont arial{dejavu("DejaVuSansMono.ttf"), "arial.ttf", "Arial"};

class FontManagerTest : public test::FontFixture {};

// ---------------------------------------------------------------------------
// Embedded faces and the font list

TEST_F(FontManagerTest, NewManagerHoldsBothEmbeddedFaces) {
  FontManager fonts;
  struct Case {
    FontType font;
    const char* postscript;
    std::uint16_t advance_of_a;  // from the embedded files
  };
  for (const Case& c : {Case{OpenSansRegular{}, "OpenSans", 1296}, Case{OpenSansBold{}, "OpenSans-Bold", 1413}}) {
    SCOPED_TRACE(c.postscript);
    const FontData* data = fonts.face_for(c.font);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->kind, FontData::Kind::Embedded);
    EXPECT_EQ(data->face->family_name(), "Open Sans");
    EXPECT_EQ(data->face->postscript_name(), c.postscript);
    EXPECT_EQ(data->face->units_per_em(), 2048);
    EXPECT_EQ(data->face->advance(data->face->glyph_index(U'A')), c.advance_of_a);
    EXPECT_EQ(fonts.resolve_text_font(c.font), c.font);
  }
}

TEST_F(FontManagerTest, AllFontsWithNoInstalledFontsAreTheEmbeddedOnes) {
  FontManager fonts;
  EXPECT_EQ(fonts.all_fonts(), (std::vector<FontType>{OpenSansRegular{}, OpenSansBold{}}));
}

TEST_F(FontManagerTest, AllFontsSortByteWiseAndStably) {
  use_fonts({dejavu_serif, {dejavu("DejaVuSans.ttf"), "upper.ttf", "Zebra"},
             {dejavu("DejaVuSans.ttf"), "lower.ttf", "zebra"},
             {open_sans("OpenSans-Italic.ttf"), "OpenSans-Italic.ttf", ""},
             {dejavu("DejaVuSans.ttf"), "accent.ttf", "\xC3\x89toile"}});
  FontManager fonts;
  // Upper case before lower case, a name before the longer names it
  // begins, bytes above 0x7F last; the installed "Open Sans" after the
  // embedded one of the same name.
  EXPECT_EQ(fonts.all_fonts(), (std::vector<FontType>{system("DejaVu Serif"), OpenSansRegular{}, system("Open Sans"),
                                                      OpenSansBold{}, system("Zebra"), system("zebra"),
                                                      system("\xC3\x89toile")}));
}

// ---------------------------------------------------------------------------
// Resolution

TEST_F(FontManagerTest, UninstalledFamilyFallsBackThroughTheChain) {
  struct Case {
    const char* name;
    std::vector<FixtureFont> installed;
    FontType expected;
    const char* line;
  };
  const Case cases[] = {
      {"Arial installed", {dejavu_sans, arial}, system("Arial"),
       "[FontManager] Font 'Nope' unavailable, using 'Arial'\n"},
      {"no Arial", {dejavu_sans}, OpenSansRegular{}, "[FontManager] Font 'Nope' unavailable, using 'Open Sans'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_fonts(c.installed);
    FontManager fonts;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fonts.resolve_text_font(system("Nope")), c.expected);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
}

TEST_F(FontManagerTest, AFailedFamilyIsNotSearchedAgainInTheSameRun) {
  use_fonts({dejavu_sans, arial});
  {
    FontManager fonts;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fonts.resolve_text_font(system("Nope")), system("Arial"));
    ::testing::internal::GetCapturedStderr();
  }
  // "Nope" is installed now, but the run remembers that it failed.
  change_fonts_keeping_caches({dejavu_sans, arial, {dejavu("DejaVuSerif.ttf"), "nope.ttf", "Nope"}});
  FontManager second;
  auto loaded = second.ensure_font_loaded(system("Nope"));
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.message(), "Font family 'Nope' not found after trying multiple matching strategies");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(second.resolve_text_font(system("Nope")), system("Arial"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[FontManager] Font 'Nope' unavailable, using 'Arial'\n");
  // A new run finds it.
  use_fonts({dejavu_sans, arial, {dejavu("DejaVuSerif.ttf"), "nope.ttf", "Nope"}});
  FontManager next_run;
  EXPECT_EQ(next_run.resolve_text_font(system("Nope")), system("Nope"));
}

TEST_F(FontManagerTest, LoadsInstalledFacesAndReportsWhatIsMissing) {
  use_fonts({dejavu_sans, dejavu_sans_bold, dejavu_serif, arial});
  struct Case {
    const char* name;
    FontType font;
    const char* error;  // empty: loads
    FontType resolved;
  };
  const Case cases[] = {
      {"installed regular", system("DejaVu Sans"), "", system("DejaVu Sans")},
      {"installed bold", system("DejaVu Sans", FontFaceStyle::Bold), "", system("DejaVu Sans", FontFaceStyle::Bold)},
      {"missing bold gives the regular face", system("DejaVu Serif", FontFaceStyle::Bold),
       "Family 'DejaVu Serif' has no Bold face", system("DejaVu Serif")},
      {"missing italic", system("DejaVu Sans", FontFaceStyle::Italic), "Family 'DejaVu Sans' has no Italic face",
       system("DejaVu Sans")},
      {"missing bold italic", system("DejaVu Sans", FontFaceStyle::BoldItalic),
       "Family 'DejaVu Sans' has no Bold Italic face", system("DejaVu Sans")},
      {"italic of an unknown family", system("Nope", FontFaceStyle::Italic), "Family 'Nope' has no Italic face",
       system("Arial")},
      {"unknown family", system("Nope"), "Font family 'Nope' not found after trying multiple matching strategies",
       system("Arial")},
      // Family lookups are exact; only the name search for a regular face
      // ignores case.
      {"family names are exact", system("dejavu sans", FontFaceStyle::Bold),
       "Family 'dejavu sans' has no Bold face", system("dejavu sans")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontManager fonts;
    auto loaded = fonts.ensure_font_loaded(c.font);
    EXPECT_EQ(loaded.ok(), std::string_view(c.error).empty());
    if (!loaded.ok()) {
      EXPECT_EQ(loaded.message(), c.error);
    }
    // Only a replacement by the chain is reported.
    const bool chained = std::get<SystemFont>(c.font).family != std::get<SystemFont>(c.resolved).family;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fonts.resolve_text_font(c.font), c.resolved);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().empty(), !chained);
  }
}

TEST_F(FontManagerTest, SystemFontWithAPathResolvesToItsOwnFace) {
  // The font list records file paths when it derives families from full
  // names; such a font is loaded and answered without the path.
  use_fonts({dejavu_sans, dejavu_sans_bold, arial});
  const std::filesystem::path path = current_font_dir() / "DejaVuSans.ttf";
  FontManager fonts;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(fonts.resolve_text_font(system("DejaVu Sans", FontFaceStyle::Regular, path)), system("DejaVu Sans"));
  EXPECT_EQ(fonts.resolve_text_font(system("DejaVu Sans", FontFaceStyle::Bold, path)),
            system("DejaVu Sans", FontFaceStyle::Bold));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const float with_path = fonts.measure_line_width("A", system("DejaVu Sans", FontFaceStyle::Regular, path), 2048, 0);
  EXPECT_EQ(with_path, 1401);  // DejaVu Sans, not the fallback
}

TEST_F(FontManagerTest, ItalicOpenSansIsAskedOfTheSystem) {
  const FontType italic = with_style(OpenSansRegular{}, false, true);
  {
    // Not installed: the regular face of the system family, not installed
    // either, then the chain.
    FontManager fonts;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fonts.resolve_text_font(italic), FontType(OpenSansRegular{}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[FontManager] Font 'Open Sans' unavailable, using 'Open Sans'\n");
  }
  use_fonts({{open_sans("OpenSans-Italic.ttf"), "OpenSans-Italic.ttf", ""}});
  FontManager fonts;
  EXPECT_EQ(fonts.resolve_text_font(italic), italic);
  EXPECT_EQ(fonts.face_for(italic)->face->postscript_name(), "OpenSans-Italic");
}

// ---------------------------------------------------------------------------
// Measuring (Open Sans at an em of 2048 units: one unit a unit; A 1296,
// V 1219, kerning A V -82, glyph 0 1229)

TEST_F(FontManagerTest, MeasuresTextAndLines) {
  FontManager fonts;
  const FontType font = OpenSansRegular{};
  struct Case {
    const char* text;
    TextSize text_size;  // letter spacing 10, line spacing 1.5
    float line_width;    // letter spacing 10
  };
  const Case cases[] = {
      {"", {0, 3072}, 0},
      {"A", {10 + 1296, 3072}, 1296},
      {"AV", {10 + 1296 - 82 + 10 + 1219, 3072}, 1296 - 82 + 10 + 1219},
      // A line feed ends a line in a text and breaks its kerning; in a line
      // it is a character like any other.
      {"AV\nA", {10 + 1296 - 82 + 10 + 1219, 2 * 3072}, -1},
      {"A\nAV\n", {10 + 1296 - 82 + 10 + 1219, 3 * 3072}, -1},
      // Unmapped: glyph 0.
      {"\xF0\x9F\x98\x80", {10 + 1229, 3072}, 1229},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fonts.measure_text(c.text, font, 2048, 10, 1.5f), c.text_size);
    if (c.line_width >= 0) {
      EXPECT_EQ(fonts.measure_line_width(c.text, font, 2048, 10), c.line_width);
    }
  }
  const std::uint32_t line_feed = fonts.face_for(font)->face->glyph_index(U'\n');
  EXPECT_EQ(fonts.measure_line_width("A\nA", font, 2048, 0),
            2 * 1296 + fonts.face_for(font)->face->advance(line_feed));
  // Scaled to an em of 10.
  EXPECT_FLOAT_EQ(fonts.measure_line_width("A", font, 10, 0), 1296 * 10 / 2048.f);
}

TEST_F(FontManagerTest, KerningComesFromTheFacesKernTable) {
  use_fonts({dejavu_serif});
  FontManager fonts;
  // DejaVu Serif kerns A V by -102 and V A by -139; A and V advance 1479.
  EXPECT_EQ(fonts.measure_line_width("AV", system("DejaVu Serif"), 2048, 0), 1479 * 2 - 102);
  EXPECT_EQ(fonts.measure_line_width("VA", system("DejaVu Serif"), 2048, 0), 1479 * 2 - 139);
}

TEST_F(FontManagerTest, StyleSupport) {
  use_fonts({dejavu_sans, dejavu_sans_bold, dejavu_serif,
             {open_sans("OpenSans-Italic.ttf"), "OpenSans-Italic.ttf", ""}});
  FontManager fonts;
  EXPECT_EQ(FontManager::family_style_support("DejaVu Sans"), (StyleSupport{true, false, false}));
  EXPECT_EQ(FontManager::family_style_support("DejaVu Serif"), (StyleSupport{}));
  EXPECT_EQ(FontManager::family_style_support("Nope"), (StyleSupport{}));
  // The embedded bold face always exists; italic only when installed.
  EXPECT_EQ(fonts.style_support_for(OpenSansRegular{}), (StyleSupport{true, true, false}));
  EXPECT_EQ(fonts.style_support_for(system("DejaVu Sans", FontFaceStyle::Italic)), (StyleSupport{true, false, false}));
  use_fonts({});
  EXPECT_EQ(fonts.style_support_for(OpenSansBold{}), (StyleSupport{true, false, false}));
}

}  // namespace font_manager_tests
}  // namespace core::fonts
